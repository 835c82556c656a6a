"""The sweep of VORN.EXE in DOSBox over FAT images: what goes and what stays by attribute, the
reports of /V, read-only files in a quiet run, the listing of /L, directories with other bits, a
run in a subdirectory, the program's own name, a screen that scrolls, and names of the longest
kind."""
import unittest

from dosrun import KEY_Y_LOWER, VORN, DosCase, Job

WHITE, GREY, RED = 0x0F, 0x07, 0x0C
CLOSING = r"^Time elapsed: \d+\.\d\d seconds$"


def report(name, outcome="deleted."):
    return f"file: {name} - {outcome}"


class Sweep(DosCase):
    jobs = {"root": Job("keep.txt /v")}

    @classmethod
    def make_disk(cls, disk):
        disk.add("KEEP.TXT")
        for name, attrs in (("PLAIN.DOC", "a"), ("HIDDEN.SYS", "h"), ("SYSTEM.BIN", "s"),
                            ("RDONLY.TXT", "r"), ("BARE.DAT", "")):
            disk.add(name, attrs)
        disk.mkdir("DIR1")          # attribute byte 0x10
        disk.add("DIR1/INNER.TXT")
        disk.mkdir("DIR2", "a")     # attribute byte 0x30

    def test_reports_every_entry_acted_on_in_directory_order(self):
        r = self.results["root"]
        self.assertEndedWith(r, 0)
        # Hidden, system and read-only files are acted on like any other; the label and the
        # folders, the one with a second attribute bit too, are passed over. Each report tells
        # what the attempt did, without a reason: DOS tells none.
        lines = [report("PLAIN.DOC"), report("HIDDEN.SYS"), report("SYSTEM.BIN"),
                 report("RDONLY.TXT", "not deleted."), report("BARE.DAT")]
        self.assertEqual(r.rows()[4:4 + len(lines)], lines)
        self.assertEqual(r.runs(4), [("file: ", GREY), ("PLAIN.DOC ", WHITE), ("- deleted.", GREY)])
        self.assertEqual(r.runs(7), [("file: ", GREY), ("RDONLY.TXT ", WHITE),
                                     ("- not deleted.", RED)])
        end = 4 + len(lines)
        self.assertEqual(r.rows()[end:end + 2], ["", "done!"])
        self.assertRegex(r.text(end + 2), CLOSING)
        self.assertEqual(r.attr(end + 2, 0), GREY)
        self.assertEqual(r.cursor, (end + 3, 0))

    def test_what_stays(self):
        # The host refuses the read-only file itself, since DOSBox's FAT driver would erase it.
        self.assertEqual(self.disk.names(), ["DIR1/", "DIR2/", "KEEP.TXT", "RDONLY.TXT"])
        self.assertEqual(self.disk.names("/DIR1"), ["INNER.TXT"])
        self.assertEqual(self.disk.label(), "VORNDISK")


class ReadOnly(DosCase):
    # Without /P and /V the erases are handed to the host's queue, which judges them alike.
    jobs = {"quiet": Job("*.txt")}

    @classmethod
    def make_disk(cls, disk):
        for name, attrs in (("A.TXT", ""), ("RO.DAT", "r"), ("B.DOC", ""), ("HIDRO.BIN", "hr")):
            disk.add(name, attrs)

    def test_read_only_files_stay(self):
        r = self.results["quiet"]
        self.assertEndedWith(r, 0)
        # What stayed is said without /V, with the run's output; nothing of what went.
        self.assertEqual(r.rows()[4:8], ["file: RO.DAT - not deleted.", "file: HIDRO.BIN - not deleted.", "", "done!"])
        self.assertEqual(self.disk.names(), ["A.TXT", "HIDRO.BIN", "RO.DAT"])


class Listing(DosCase):
    # The listing first, then a real run in the same folder; /P is not asked under /L.
    jobs = {"list": Job("keep.txt /l /P", folder="\\LIST"),
            "before": Job("keep.txt /L", folder="\\REAL"),
            "real": Job("keep.txt /v", folder="\\REAL")}
    files = (("KEEP.TXT", ""), ("A.DOC", ""), ("RO.DAT", "r"), ("README", ""), ("HID.SYS", "h"))

    @classmethod
    def make_disk(cls, disk):
        for folder in ("LIST", "REAL"):
            disk.mkdir(folder)
            disk.mkdir(f"{folder}/DIR")
            for name, attrs in cls.files:
                disk.add(f"{folder}/{name}", attrs)

    def test_lists_each_entry_the_sweep_acts_on(self):
        r = self.results["list"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.rows()[4:10], [
            report("A.DOC", "would be deleted."), report("RO.DAT", "would stay: read-only."),
            report("README", "would be deleted."), report("HID.SYS", "would be deleted."),
            "", "done!"])
        self.assertEqual(r.runs(5), [("file: ", GREY), ("RO.DAT ", WHITE),
                                     ("- would stay: read-only.", GREY)])
        self.assertEqual(r.cursor, (11, 0))

    def test_deletes_nothing(self):
        self.assertEqual(self.disk.names("/LIST"), sorted([n for n, _ in self.files] + ["DIR/"]))

    def test_a_real_run_deletes_what_was_listed(self):
        def named(job, outcome):
            return [line.split(" ")[1] for line in self.results[job].rows() if line.endswith(outcome)]

        listed = named("before", " - would be deleted.")
        self.assertEqual(listed, ["A.DOC", "README", "HID.SYS"])
        self.assertEqual(named("real", " - deleted."), listed)
        self.assertEqual(self.disk.names("/REAL"), ["DIR/", "KEEP.TXT", "RO.DAT"])


class LongestNames(DosCase):
    # Names of eight and three characters, each line whole with its outcome.
    jobs = {"ask": Job("/p /v keep.me", keys=[KEY_Y_LOWER, KEY_Y_LOWER], folder="\\ASK"),
            "list": Job("/l keep.me", folder="\\LIST")}

    @classmethod
    def make_disk(cls, disk):
        for folder in ("ASK", "LIST"):
            disk.mkdir(folder)
            for name, attrs in (("KEEP.ME", ""), ("LONGNAME.TXT", ""), ("READONLY.DAT", "r")):
                disk.add(f"{folder}/{name}", attrs)

    def test_prompt_reports_and_listing_are_whole(self):
        asked, listed = self.results["ask"], self.results["list"]
        self.assertEndedWith(asked, 0)
        self.assertEqual(asked.rows()[4:10], [
            "Delete LONGNAME.TXT (Y/n)? y", report("LONGNAME.TXT"),
            "Delete READONLY.DAT (Y/n)? y", report("READONLY.DAT", "not deleted."), "", "done!"])
        self.assertEqual(asked.runs(4), [("Delete ", GREY), ("LONGNAME.TXT", WHITE), (" (Y/n)? y", GREY)])
        self.assertEqual(asked.runs(7), [("file: ", GREY), ("READONLY.DAT ", WHITE), ("- not deleted.", RED)])
        self.assertEndedWith(listed, 0)
        self.assertEqual(listed.rows()[4:8], [
            report("LONGNAME.TXT", "would be deleted."), report("READONLY.DAT", "would stay: read-only."),
            "", "done!"])
        self.assertEqual(self.disk.names("/ASK"), ["KEEP.ME", "READONLY.DAT"])
        self.assertEqual(self.disk.names("/LIST"), ["KEEP.ME", "LONGNAME.TXT", "READONLY.DAT"])


class MarkedDirectories(DosCase):
    """Folders that carry other attribute bits (0x11, 0x12, 0x16, 0x30) are passed over silently,
    as a plain one is: no prompt, no report, no listing."""
    folders = (("D11", "r"), ("D12", "h"), ("D16", "hs"), ("D30", "a"))
    jobs = {"prompt": Job("keep.txt /p /v", keys=(KEY_Y_LOWER,), folder="\\P"),
            "verbose": Job("keep.txt /v", folder="\\V"),
            "list": Job("keep.txt /l", folder="\\L")}
    shown = {"prompt": ["Delete GO.TXT (Y/n)? y", report("GO.TXT")],
             "verbose": [report("GO.TXT")],
             "list": [report("GO.TXT", "would be deleted.")]}

    @classmethod
    def make_disk(cls, disk):
        for folder in ("P", "V", "L"):
            disk.mkdir(folder)
            for name, attrs in cls.folders:
                disk.mkdir(f"{folder}/{name}", attrs)
            disk.add(f"{folder}/KEEP.TXT")
            disk.add(f"{folder}/GO.TXT")

    def test_only_the_file_is_acted_on(self):
        for job, lines in self.shown.items():
            with self.subTest(job):
                r = self.results[job]
                self.assertEndedWith(r, 0)
                self.assertEqual(r.rows()[4:4 + len(lines) + 2], lines + ["", "done!"])

    def test_the_folders_stay(self):
        for name, attrs in self.folders:   # with the bits they were made with
            shown = self.disk.mtools("mattrib", f"::/P/{name}").split("::")[0]
            self.assertEqual(set(shown.replace(" ", "")), set(attrs.upper()), name)
        folders = [name + "/" for name, _ in self.folders]
        self.assertEqual(self.disk.names("/P"), sorted(folders + ["KEEP.TXT"]))
        self.assertEqual(self.disk.names("/V"), sorted(folders + ["KEEP.TXT"]))
        self.assertEqual(self.disk.names("/L"), sorted(folders + ["GO.TXT", "KEEP.TXT"]))


class Subdirectory(DosCase):
    jobs = {
        "elsewhere": Job("..\\parent.txt", folder="\\WORK\\SUB"),
        # A tab separates like a blank; a path back into the folder keeps what it names.
        "sweep": Job("keep.txt\t/V ..\\SUB\\other.txt", folder="\\WORK\\SUB"),
    }

    @classmethod
    def make_disk(cls, disk):
        disk.mkdir("WORK")
        disk.add("WORK/PARENT.TXT")
        disk.mkdir("WORK/SUB")
        for name in ("KEEP.TXT", "DEL1.TXT", "OTHER.TXT", "DEL2.TXT"):
            disk.add(f"WORK/SUB/{name}")

    def test_a_keep_pattern_in_another_folder_is_refused(self):
        r = self.results["elsewhere"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.text(4), "Warning: ..\\parent.txt is not in the current directory!")

    def test_the_dot_entries_are_passed_over(self):
        r = self.results["sweep"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.rows()[4:8], [report("DEL1.TXT"), report("DEL2.TXT"), "", "done!"])
        self.assertEqual(self.disk.names("/WORK/SUB"), ["KEEP.TXT", "OTHER.TXT"])
        self.assertEqual(self.disk.names("/WORK"), ["PARENT.TXT", "SUB/"])


class SlashSeparator(DosCase):
    # DOS takes '/' in a path as it takes '\': a keep pattern's directory part may use either.
    jobs = {
        "dot": Job("./keep.txt /v", folder="\\WORK\\DOT"),
        "back": Job("sub/../keep.txt a:/work\\back/other.txt /v", folder="\\WORK\\BACK"),
        "elsewhere": Job("../dot/keep.txt", folder="\\WORK\\BACK"),
    }

    @classmethod
    def make_disk(cls, disk):
        disk.mkdir("WORK")
        for folder in ("DOT", "BACK"):
            disk.mkdir(f"WORK/{folder}")
            for name in ("KEEP.TXT", "OTHER.TXT", "GONE.TXT"):
                disk.add(f"WORK/{folder}/{name}")

    def test_a_path_back_into_the_folder_keeps_what_it_names(self):
        dot, back = self.results["dot"], self.results["back"]
        self.assertEndedWith(dot, 0)
        self.assertEqual(dot.rows()[4:8], [report("OTHER.TXT"), report("GONE.TXT"), "", "done!"])
        self.assertEqual(self.disk.names("/WORK/DOT"), ["KEEP.TXT"])
        self.assertEndedWith(back, 0)
        self.assertEqual(back.rows()[4:7], [report("GONE.TXT"), "", "done!"])
        self.assertEqual(self.disk.names("/WORK/BACK"), ["KEEP.TXT", "OTHER.TXT"])

    def test_a_path_to_another_folder_is_refused(self):
        r = self.results["elsewhere"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.text(4), "Warning: ../dot/keep.txt is not in the current directory!")


class OwnName(DosCase):
    jobs = {"self": Job("keep.txt /v", program="A:\\VORN.EXE")}

    @classmethod
    def make_disk(cls, disk):
        disk.add("KEEP.TXT")
        disk.add("VORN.EXE", source=VORN)
        disk.add("VORN2.EXE", source=VORN)
        disk.add("X.TXT")

    def test_vorn_exe_is_spared_and_nothing_else(self):
        r = self.results["self"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.rows()[4:7], [report("VORN2.EXE"), report("X.TXT"), ""])
        self.assertEqual(self.disk.names(), ["KEEP.TXT", "VORN.EXE"])


class Scrolling(DosCase):
    files = [f"F{n:02}.TXT" for n in range(1, 31)]
    jobs = {"many": Job("keep.txt /v", attribute=0x1E)}

    @classmethod
    def make_disk(cls, disk):
        disk.add("KEEP.TXT")
        for name in cls.files:
            disk.add(name)

    def test_the_screen_scrolls_at_the_bottom_row(self):
        r = self.results["many"]
        self.assertEndedWith(r, 0)
        # 37 lines on 25 rows: the first 13 have scrolled away.
        self.assertEqual(r.rows()[:21], [report(n) for n in self.files[9:]])
        self.assertEqual(r.rows()[21:23], ["", "done!"])
        self.assertRegex(r.text(23), CLOSING)
        self.assertEqual(r.cursor, (24, 0))
        # Lines scrolled in are blank in the colours of the moment, light grey on the blue
        # that the program found, not in those the screen was cleared with.
        self.assertEqual({r.attr(24, c) for c in range(80)}, {0x17})
        self.assertEqual(self.disk.names(), ["KEEP.TXT"])


if __name__ == "__main__":
    unittest.main()
