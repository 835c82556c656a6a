"""What VORN.EXE writes where DOS users keep it: with standard output redirected by the shell to a
file (> and >>, in the folder it sweeps or elsewhere) the lines go there as plain text with CR LF
line ends, and nothing to the screen's colours, but for /P, whose questions show on the screen too;
and a command tail as full as DOS passes, which may have been cut, is refused before anything
goes."""
import os
import sys
import tempfile
import unittest
from pathlib import Path

from dosrun import KEY_N_LOWER, KEY_Y_LOWER, DosCase, Disk, Job, Result, dosbox

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
from vornpty import VERSION  # noqa: E402  (the project's version, read where the other tests read it)

BANNER = b"vorn v%s :: coded by tavik[zolt!] :: tavik@zolt.example" % VERSION.encode()
# Parameters that each keep a file of the disk below, "KEEP.TXT" and then " B" as often as it takes.
FULL_TAIL = "KEEP.TXT" + " B" * 59   # 126 characters, all DOS passes
SHORT_TAIL = "KEEP.TXT" + " B" * 58 + " "   # 125


class Redirected(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="vorn-dos-")
        cls.disk = Disk(cls.scratch.name)
        for name in ("KEEP.TXT", "B.DOC", "C.DAT"):
            cls.disk.add(name)
        (Path(cls.scratch.name) / "old").write_bytes(b"history\r\n")
        cls.disk.add("OLD.LOG", source=Path(cls.scratch.name) / "old")
        # /P in a folder of its own, by the harness, which reads back the screen.
        cls.disk.mkdir("ASK")
        for name in ("KEEP.TXT", "B.DOC", "C.DAT"):
            cls.disk.add(f"ASK/{name}")
        drive_c = Path(cls.scratch.name) / "c"
        drive_c.mkdir()
        (drive_c / "JOB1.DAT").write_bytes(Job("/P KEEP.TXT", keys=[KEY_Y_LOWER, KEY_N_LOWER]).encode())
        cls.said = dosbox(cls.scratch.name, cls.disk, [
            r"c:\vorn.exe /L *.TXT > LIST.TXT",
            r"c:\vorn.exe /L *.TXT >> OLD.LOG",
            r"c:\vorn.exe /L /X > C:\WARN.OUT",
            r"cd \ASK",
            r"c:\harness.exe c:\job1.dat c:\res1.dat > C:\ASK.OUT",
            "cd \\",
        ])
        cls.asked = Result((drive_c / "RES1.DAT").read_bytes())

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def lines(self, raw):
        self.assertTrue(raw.endswith(b"\r\n"), raw)
        self.assertNotIn(b"\n", raw.replace(b"\r\n", b""))
        # No colour codes of the program's own and no terminal's.
        self.assertNotIn(b"|", raw)
        self.assertNotIn(b"\x1b", raw)
        return raw[:-2].split(b"\r\n")

    def test_a_listing_into_a_file_of_the_folder(self):
        lines = self.lines(self.disk.read("LIST.TXT"))
        self.assertEqual(lines[:3], [b"", BANNER, b"-" * 80])
        # LIST.TXT is there before the run, and *.TXT keeps it.
        self.assertEqual(lines[3:-1], [b"file: B.DOC - would be deleted.", b"file: C.DAT - would be deleted.",
                                       b"file: OLD.LOG - would be deleted.", b"", b"done!"])
        self.assertRegex(lines[-1], rb"^Time elapsed: \d+\.\d\d seconds$")

    def test_a_listing_added_to_a_file(self):
        raw = self.disk.read("OLD.LOG")
        self.assertTrue(raw.startswith(b"history\r\n\r\n" + BANNER + b"\r\n"), raw)
        self.assertIn(b"\r\nfile: B.DOC - would be deleted.\r\n", raw)

    def test_a_warning_into_a_file_elsewhere(self):
        lines = self.lines((Path(self.scratch.name) / "c" / "WARN.OUT").read_bytes())
        self.assertEqual(lines, [b"", BANNER, b"-" * 80, b"Warning: /x is not a valid parameter!"])

    def test_questions_of_p_on_the_screen_and_in_the_file(self):
        # Each question is seen where its key is typed, and kept with the rest of the run.
        self.assertEqual((self.asked.exec_error, self.asked.status), (0, 0), self.said)
        questions = ["Delete B.DOC (Y/n)? y", "Delete C.DAT (Y/n)? n"]
        rows = self.asked.rows()
        self.assertEqual([row for row in rows if row.startswith("Delete ")], questions)
        self.assertIn("done!", rows)
        lines = self.lines((Path(self.scratch.name) / "c" / "ASK.OUT").read_bytes())
        self.assertEqual([line for line in lines if line.startswith(b"Delete ")], [q.encode() for q in questions])
        self.assertEqual(self.disk.names("/ASK"), ["C.DAT", "KEEP.TXT"])

    def test_nothing_is_deleted(self):
        self.assertEqual(self.disk.names(), ["ASK/", "B.DOC", "C.DAT", "KEEP.TXT", "LIST.TXT", "OLD.LOG"], self.said)


class FullTail(DosCase):
    jobs = {
        "full": Job(FULL_TAIL, folder="\\FULL"),
        "short": Job(SHORT_TAIL, folder="\\SHORT"),
    }

    @classmethod
    def make_disk(cls, disk):
        for folder in ("FULL", "SHORT"):
            disk.mkdir(folder)
            for name in ("KEEP.TXT", "B", "OTHER.DOC"):
                disk.add(f"{folder}/{name}")

    def test_tails(self):
        self.assertEqual((len(FULL_TAIL), len(SHORT_TAIL)), (126, 125))

    def test_a_full_tail_is_refused(self):
        r = self.results["full"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.rows()[4:6], ["Warning: the command line is too long!", ""])
        self.assertEqual(self.disk.names("/FULL"), ["B", "KEEP.TXT", "OTHER.DOC"])

    def test_a_tail_one_short_runs(self):
        r = self.results["short"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.rows()[4:6], ["", "done!"])
        self.assertEqual(self.disk.names("/SHORT"), ["B", "KEEP.TXT"])


if __name__ == "__main__":
    unittest.main()
