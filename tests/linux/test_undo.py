"""vorn /U end to end: what a run to the trash moved comes back, byte for byte, with its mode and times,
through the home trash and the trash at the top of a mount; runs undone in turn; what trash-cli did in
between (a file brought back, the trash emptied, a file of the same name trashed later); a name taken
again in the folder; kill -9 part-way; a journal cut short, foreign, unwritable and past its bound; the
listing, the prompt and the refusals.

Each test has a home, a data folder (the trash) and a state folder (the journal) of its own. As root
the script runs itself again in a mount namespace of its own (as the trash's tests do); without one,
the case that mounts is skipped."""
import os
import random
import re
import resource
import signal
import subprocess
import time
import unittest

import test_trash
import vornpty
from test_trash import each_file_in_one_place, new_home, records, tmpfs
from vornpty import REFUSED, SOME_STAYED, folder, listing, made_folder, touch

# The line of counts of a run to the trash that /U can take back, and how warnings start.
MOVED = re.compile(rb"^(\d+) files? moved to the trash, \d+ kept\.(?: \d+ stayed\.)? vorn /U brings them back\.$", re.M)
WARNING = b"vorn: Warning: "


class UndoCase(unittest.TestCase):
    def setUp(self):
        """A home of the test's own, with its trash and its journal, for vorn and trash-cli alike."""
        self.home = new_home(self)
        self.data = os.path.join(self.home, "data")
        self.state = os.path.join(self.home, "state")
        self.trash = os.path.join(self.data, "Trash")
        self.runs = os.path.join(self.state, "vorn", "runs")
        self.env = {"HOME": self.home, "XDG_DATA_HOME": self.data, "XDG_STATE_HOME": self.state}

    def vorn(self, args, work, status=None, **options):
        """A run with its output redirected: (status, standard output, standard error)."""
        assert work in vornpty._made
        p = subprocess.run([vornpty.VORN] + [os.fsencode(a) for a in args], cwd=work, capture_output=True,
                           env=dict(os.environ, **self.env), timeout=300, **options)
        if status is not None:
            self.assertEqual(p.returncode, status, p.stdout + p.stderr)
        return p.returncode, p.stdout, p.stderr

    def said(self, out):
        """{name: what its line says} of a /V run or a listing, for names without control characters."""
        return {n.decode(): w.decode() for n, w in re.findall(rb"^file: (.*?) - (.*?)\.$", out, re.M)}

    def trash_cli(self, args, given=""):
        return subprocess.run(args, env=dict(os.environ, **self.env), input=given, capture_output=True, text=True,
                              timeout=60)

    def restore(self, path):
        """Brings one file back with trash-restore, which lists what it can restore and reads its number."""
        offered = self.trash_cli(["trash-restore", path]).stdout
        m = re.search(r"^ *(\d+) \S+ \S+ %s$" % re.escape(path), offered, re.M)
        self.assertIsNotNone(m, offered)
        self.assertEqual(self.trash_cli(["trash-restore", path], m[1] + "\n").returncode, 0)

    def make(self, work, contents):
        for name, data in contents.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)

    def trash_run(self, work, moved, keep="keep"):
        _, out, err = self.vorn(["/T", keep], work, 0)
        self.assertEqual(err, b"")
        self.assertEqual([int(n) for n in MOVED.findall(out)], [moved])

    def journal(self):
        return sorted(os.listdir(self.runs)) if os.path.isdir(self.runs) else []

    def journal_text(self):
        text = {}
        for name in self.journal():
            with open(os.path.join(self.runs, name), "rb") as f:
                text[name] = f.read()
        return text


# Names a journal must hold as they are: blanks, '%', a line end, bytes that are no UTF-8, the longest
# a name may be (which the trash must shorten for its record), and numbered ones for the erasers.
ODD_NAMES = [b"with space", b"100%", b"%41", b"line\nend", b"\xff\xfe not utf-8", b"x" * 255,
             "\u00e9".encode() * 127 + b"y", b"-dash", b"tab\there"]


class RoundTrip(UndoCase):
    """A thousand files go to the trash and come back, as they were, and trash-cli lists none of them."""

    def check_round_trip(self, work, trash, top=None):
        names = ODD_NAMES + [b"f%04d.dat" % i for i in range(1000 - len(ODD_NAMES))]
        rng = random.Random(7)
        before = {}
        for i, name in enumerate(names):
            path = os.path.join(os.fsencode(work), name)
            with open(path, "wb") as f:
                f.write(bytes(rng.randrange(256) for _ in range(i % 50)))
            os.chmod(path, (0o600, 0o644, 0o755, 0o640)[i % 4])
            os.utime(path, ns=(1_600_000_000_000_000_000 + i, 1_500_000_000_123_456_789 + i * 1000))
        touch(work, "keep")
        for name in names:
            path = os.path.join(os.fsencode(work), name)
            st = os.lstat(path)
            with open(path, "rb") as f:
                before[name] = (f.read(), st.st_mode, st.st_mtime_ns, st.st_ino)
        self.trash_run(work, len(names))
        self.assertEqual(listing(work), {"keep"})
        found = records(self, trash, top)
        self.assertEqual(len(found), len(names))
        # A file made read-only in the trash comes back read-only.
        os.chmod(os.path.join(trash, "files", found[os.path.join(work, "with space")]), 0o444)
        _, out, err = self.vorn(["/U"], work, 0)
        self.assertEqual((re.findall(rb"^file: .*$", out, re.M), err), ([], b""))   # quiet: nothing stayed
        for name in names:
            path = os.path.join(os.fsencode(work), name)
            st = os.lstat(path)
            with open(path, "rb") as f:
                data = f.read()
            mode = 0o100444 if name == b"with space" else before[name][1]
            self.assertEqual((data, st.st_mode, st.st_mtime_ns, st.st_ino), (before[name][0], mode) + before[name][2:],
                             name)
        self.assertEqual(records(self, trash, top), {})
        self.assertEqual(os.listdir(os.path.join(trash, "files")), [])
        self.assertNotIn(work, self.trash_cli(["trash-list"]).stdout)
        self.assertEqual(self.journal(), [])
        _, _, err = self.vorn(["/U"], work, REFUSED)
        self.assertEqual(err, WARNING + b"nothing to undo in this folder!\n")

    def test_home_trash(self):
        _, work = folder(self)
        self.check_round_trip(work, self.trash)

    def test_trash_at_the_top_of_a_mount(self):
        parent, _ = folder(self)
        top = os.path.join(parent, "mnt")
        tmpfs(self, top, "size=16m")
        work = made_folder(self, os.path.join(top, "sub", "work"))
        os.makedirs(work)
        self.check_round_trip(work, os.path.join(top, ".Trash-%d" % os.getuid()), top)
        self.assertFalse(os.path.exists(self.trash))


class Runs(UndoCase):
    """Which run an undo takes, and what it finds of the files when others have been at them."""

    def test_two_runs_undone_in_turn(self):
        _, work = folder(self)
        touch(work, "keep")
        first = {"a1": b"1", "a2": b"2"}
        second = {"b1": b"3", "b2": b"4", "b3": b""}
        self.make(work, first)
        self.trash_run(work, 2)
        self.make(work, second)
        self.trash_run(work, 3)
        # Another folder has nothing to undo, and takes nothing of these runs.
        other = made_folder(self, os.path.join(os.path.dirname(work), "other"))
        os.mkdir(other)
        self.assertEqual(self.vorn(["/U"], other, REFUSED)[2], WARNING + b"nothing to undo in this folder!\n")
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]), {n: "restored" for n in second})
        self.assertEqual(listing(work), {"keep"} | set(second))
        self.assertEqual(self.said(self.vorn(["-vu"], work, 0)[1]), {n: "restored" for n in first})
        self.assertEqual(listing(work), {"keep"} | set(first) | set(second))
        self.assertEqual(records(self, self.trash), {})
        self.assertEqual(self.vorn(["--undo"], work, REFUSED)[2], WARNING + b"nothing to undo in this folder!\n")

    def test_name_taken_again_before_the_undo(self):
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"a": b"old", "b": b"b"})
        self.trash_run(work, 2)
        self.make(work, {"a": b"new"})
        # Without /V only what did not come back is told, as a warning.
        _, out, err = self.vorn(["/U"], work, SOME_STAYED)
        self.assertEqual((self.said(out), self.said(err)), ({}, {"a": "not restored: a exists"}))
        with open(os.path.join(work, "a"), "rb") as f:
            self.assertEqual(f.read(), b"new")
        each_file_in_one_place(self, work, {"b": b"b"}, self.trash)
        self.assertEqual(set(records(self, self.trash)), {os.path.join(work, "a")})
        # The run is not undone while a file of it can still come back.
        os.unlink(os.path.join(work, "a"))
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]), {"a": "restored", "b": "already restored"})
        each_file_in_one_place(self, work, {"a": b"old", "b": b"b"}, self.trash)
        self.assertEqual(self.journal(), [])

    def test_file_brought_back_by_trash_restore(self):
        _, work = folder(self)
        touch(work, "keep")
        contents = {"a": b"1", "b b": b"2", "c": b"3"}
        self.make(work, contents)
        self.trash_run(work, 3)
        self.restore(os.path.join(work, "b b"))
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]),
                         {"a": "restored", "b b": "already restored", "c": "restored"})
        self.assertEqual(each_file_in_one_place(self, work, contents, self.trash), {})

    def test_trash_emptied_before(self):
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"a": b"1", "b": b"2"})
        self.trash_run(work, 2)
        self.assertEqual(self.trash_cli(["trash-empty"]).returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.trash, "files")), [])
        _, _, err = self.vorn(["/U"], work, SOME_STAYED)
        self.assertEqual(self.said(err), {"a": "not restored: no longer in the trash",
                                          "b": "not restored: no longer in the trash"})
        self.assertEqual(listing(work), {"keep"})
        # Nothing of that run can come back any more: it is done with.
        self.assertEqual(self.vorn(["/U"], work, REFUSED)[2], WARNING + b"nothing to undo in this folder!\n")

    def test_trash_that_cannot_be_found_keeps_the_run(self):
        # As a drive whose trash it was is not mounted: nothing comes back, and the run waits for it.
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"a": b"1"})
        self.trash_run(work, 1)
        os.rename(self.trash, self.trash + ".away")
        _, _, err = self.vorn(["/U"], work, SOME_STAYED)
        self.assertEqual(self.said(err), {"a": "not restored: the trash cannot be found"})
        os.rename(self.trash + ".away", self.trash)
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]), {"a": "restored"})

    def test_file_of_the_same_name_trashed_later_is_never_taken(self):
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"x": b"ours x", "y": b"ours y"})
        self.trash_run(work, 2)
        # x: another x trashed beside ours. y: ours brought back by trash-restore, changed, trashed again.
        self.make(work, {"x": b"their x"})
        self.assertEqual(self.trash_cli(["trash-put", os.path.join(work, "x")]).returncode, 0)
        self.restore(os.path.join(work, "y"))
        self.make(work, {"y": b"their y"})
        self.assertEqual(self.trash_cli(["trash-put", os.path.join(work, "y")]).returncode, 0)
        _, out, _ = self.vorn(["/V", "/U"], work, SOME_STAYED)
        self.assertEqual(self.said(out), {"x": "restored", "y": "not restored: no longer in the trash"})
        with open(os.path.join(work, "x"), "rb") as f:
            self.assertEqual(f.read(), b"ours x")
        self.assertEqual(listing(work), {"keep", "x"})
        left = records(self, self.trash)
        self.assertEqual(set(left), {os.path.join(work, "x"), os.path.join(work, "y")})
        for path, name in left.items():
            with open(os.path.join(self.trash, "files", name), "rb") as f:
                self.assertEqual(f.read(), b"their " + os.path.basename(path).encode())


class KilledUndo(UndoCase):
    """An undo of 2,000 files killed with SIGKILL at random points loses nothing, and the next one
    brings back what is left."""

    def check_each_file_somewhere(self, work, contents):
        """Each file is in the folder, as it was, or in the trash with its record; a record may be left
        only for a file that is back (the window between the move back and the record's removal)."""
        found = records(self, self.trash)
        in_trash = set(os.listdir(os.path.join(self.trash, "files")))
        for name, data in contents.items():
            path = os.path.join(work, name)
            if os.path.lexists(path):
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data, name)
                self.assertNotIn(found.get(path), in_trash, "both back and in the trash")
            else:
                self.assertIn(path, found, "lost")
                with open(os.path.join(self.trash, "files", found[path]), "rb") as f:
                    self.assertEqual(f.read(), data, name)

    def test_kill_at_random_points(self):
        _, work = folder(self)
        touch(work, "keep")
        contents = {"file %04d" % i: b"%d" % i for i in range(2000)}
        rng = random.Random(2000)
        self.make(work, contents)
        self.trash_run(work, 2000)
        start = time.monotonic()
        self.vorn(["/U"], work, 0)
        whole = time.monotonic() - start
        for _ in range(8):
            self.trash_run(work, 2000)
            for _ in range(3):
                p = subprocess.Popen([vornpty.VORN, "/U"], cwd=work, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=dict(os.environ, **self.env))
                time.sleep(rng.uniform(0, whole))
                p.send_signal(signal.SIGKILL)
                p.wait()
                self.check_each_file_somewhere(work, contents)
            status, out, err = self.vorn(["/U"], work)
            # Every file is back, and what the killed runs left for it is gone, or none was left.
            if status != REFUSED:
                self.assertEqual((status, err), (0, b""))
            self.assertEqual(listing(work), {"keep"} | set(contents))
            self.assertEqual(records(self, self.trash), {})
            self.assertEqual(self.journal(), [])
        self.check_each_file_somewhere(work, contents)


class Journal(UndoCase):
    """The journal: its modes, lines that cannot be read, one that cannot be written, and its bound."""

    def one_run(self, work, contents):
        touch(work, "keep")
        self.make(work, contents)
        self.trash_run(work, len(contents))
        [run] = self.journal()
        return os.path.join(self.runs, run)

    def test_modes_and_lines(self):
        _, work = folder(self)
        run = self.one_run(work, {"a": b"1"})
        self.assertEqual(os.stat(self.runs).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(os.path.dirname(self.runs)).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(run).st_mode & 0o777, 0o600)
        with open(run, "rb") as f:
            lines = f.read().split(b"\n")
        self.assertEqual(len(lines), 3)   # the run, its one file, and the end of the last line
        self.assertTrue(all(line.startswith(b"v1 ") for line in lines[:2]), lines)

    def test_journal_cut_short(self):
        _, work = folder(self)
        contents = {"a": b"1", "b": b"2", "c": b"3"}
        run = self.one_run(work, contents)
        with open(run, "rb") as f:
            text = f.read()
        with open(run, "wb") as f:
            f.write(text[:-10])   # as a power cut leaves it: the last line without its end
        _, out, err = self.vorn(["/V", "/U"], work, 0)
        self.assertEqual(err, WARNING + b"1 line of the journal cannot be read, and was skipped.\n")
        back = set(self.said(out))
        self.assertEqual(len(back), 2)
        self.assertEqual(len(each_file_in_one_place(self, work, contents, self.trash)), 1)
        self.assertEqual(self.journal(), [])

    def test_foreign_lines(self):
        _, work = folder(self)
        contents = {"a": b"1", "b": b"2"}
        run = self.one_run(work, contents)
        with open(run, "ab") as f:
            f.write(b"v2 file 1 2 3 4 5 a%20b c\n"   # another version's
                    b"v1 file 1 2 3 4 five a b\n"   # edited by hand
                    b"v1 file 1 2 3 4 5 ../etc x\n"   # no name of this folder
                    b"\x00\xff garbage\n")
        # A newer run's file that is none of ours, and a file that is no run.
        with open(os.path.join(self.runs, "ffffffffffffffff-1"), "wb") as f:
            f.write(b"vorn journal 9\n")
        with open(os.path.join(self.runs, "notes.txt"), "wb") as f:
            f.write(b"mine\n")
        _, out, err = self.vorn(["/V", "/U"], work, 0)
        self.assertEqual(err, WARNING + b"5 lines of the journal cannot be read, and were skipped.\n")
        self.assertEqual(self.said(out), {"a": "restored", "b": "restored"})
        self.assertEqual(listing(work), {"keep", "a", "b"})
        self.assertEqual(self.journal(), ["ffffffffffffffff-1", "notes.txt"])

    def test_journal_that_cannot_be_written(self):
        _, work = folder(self)
        os.makedirs(self.state)
        with open(os.path.join(self.state, "vorn"), "w") as f:   # a file where the folder would be
            f.write("")
        touch(work, "keep")
        self.make(work, {"a": b"1", "b": b"2"})
        _, out, err = self.vorn(["/T", "keep"], work, 0)
        self.assertEqual(err, b"vorn: this run cannot be undone with /U: the journal's folder is not a folder\n")
        self.assertNotIn(b"vorn /U", out)
        self.assertEqual(listing(work), {"keep"})
        self.assertEqual(len(records(self, self.trash)), 2)
        self.assertEqual(self.vorn(["/U"], work, REFUSED)[2], WARNING + b"nothing to undo in this folder!\n")

    def test_journal_that_cannot_be_read(self):
        # Descriptors for the held folder and the journal's, not for reading the journal's folder,
        # or for neither: the run is there, and /U says why it cannot find it.
        _, work = folder(self)
        self.one_run(work, {"a": b"1"})
        for descriptors in (4, 5):
            with self.subTest(descriptors=descriptors):
                few = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
                _, _, err = self.vorn(["/U"], work, REFUSED, preexec_fn=few)
                self.assertEqual(err, b"vorn: the journal cannot be read: Too many open files\n" +
                                 WARNING + b"nothing to undo in this folder!\n")
        self.assertEqual(listing(work), {"keep"})
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]), {"a": "restored"})

    def test_journal_past_its_bound(self):
        _, work = folder(self)
        os.makedirs(self.runs)
        # 130 older runs of another folder, the oldest of them past the bound of bytes on its own.
        old = ["%016x-%d" % (i + 1, i) for i in range(130)]
        for name in old:
            with open(os.path.join(self.runs, name), "wb") as f:
                f.write(b"v1 run 1 1 1 /elsewhere /trash\n")
        os.truncate(os.path.join(self.runs, old[0]), 300 << 20)   # sparse: costs no room
        run = self.one_run_among(work)
        left = self.journal()
        self.assertEqual(len(left), 128)
        self.assertEqual(left, old[3:] + [run])
        self.assertLessEqual(sum(os.path.getsize(os.path.join(self.runs, n)) for n in left), 256 << 20)
        self.assertEqual(self.said(self.vorn(["/V", "/U"], work, 0)[1]), {"a": "restored"})

    def one_run_among(self, work):
        before = set(self.journal())
        touch(work, "keep")
        self.make(work, {"a": b"1"})
        self.trash_run(work, 1)
        [run] = set(self.journal()) - before
        return run


class Dialogue(UndoCase):
    """The listing, which names what the undo then does, the prompt, and the refusals."""

    def test_listing_then_undo(self):
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"a": b"1", "b": b"2", "c": b"3"})
        self.trash_run(work, 3)
        self.make(work, {"b": b"taken"})
        journal = self.journal_text()
        _, listed, _ = self.vorn(["/L", "/U"], work, 0)
        self.assertEqual(self.said(listed), {"a": "would be restored", "b": "would not be restored: b exists",
                                             "c": "would be restored"})
        self.assertEqual(listing(work), {"keep", "b"})
        self.assertEqual(self.journal_text(), journal)
        _, done, _ = self.vorn(["-v", "-u"], work, SOME_STAYED)
        self.assertEqual(self.said(done), {n: w.replace("would be", "").replace("would not be", "not").strip()
                                           for n, w in self.said(listed).items()})
        self.assertEqual(listing(work), {"keep", "a", "b", "c"})

    def test_prompt(self):
        _, work = folder(self)
        touch(work, "keep")
        self.make(work, {"a": b"1", "b": b"2"})
        self.trash_run(work, 2)
        v = vornpty.run(self, ["/P", "/V", "/U"], work, keys=[b"y", b"n"], env=self.env)
        self.assertEqual(v.status, 0)
        asked = re.findall(rb"Restore (.*?) \(Y/n\)\? ", vornpty.strip_colours(v.out))
        self.assertEqual(len(asked), 2)
        yes, no = asked[0].decode(), asked[1].decode()
        self.assertIn("file: %s - restored." % yes, v.screen().lines())
        self.assertEqual(listing(work), {"keep", yes})
        self.assertEqual(set(records(self, self.trash)), {os.path.join(work, no)})

    def test_refusals(self):
        _, work = folder(self)
        touch(work, "keep")
        for args, said in ((["/U", "keep"], WARNING + b"/U takes no files to keep!\n"),
                           (["keep", "-u"], WARNING + b"/U takes no files to keep!\n"),
                           (["/U"], WARNING + b"nothing to undo in this folder!\n")):
            self.assertEqual(self.vorn(args, work, REFUSED)[2], said, args)
        self.assertEqual(listing(work), {"keep"})


if __name__ == "__main__":
    os.environ.pop("XDG_DATA_HOME", None)
    os.environ.pop("XDG_STATE_HOME", None)
    test_trash.own_mount_namespace()
    vornpty.main()
