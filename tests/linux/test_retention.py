"""The real vorn keeping files by their modification times (--newest, --newer-than) in folders whose
times the tests set to the nanosecond: what goes and what stays, the refusals, the listing against
the run, the move to the trash, and random folders against a plain sort by time and name."""
import datetime
import os
import random
import subprocess
import tempfile
import time
import unittest

import vornpty
from vornpty import COMPLETE, REFUSED, SOME_STAYED, folder, listing, touch

NS = 10 ** 9
NOW = time.time_ns()
HOUR = 3600 * NS
DAY = 24 * HOUR
YESTERDAY = (datetime.date.today() - datetime.timedelta(days=1)).isoformat()


def run(test, args, cwd, env=None):
    """Runs vorn with its output in a pipe; gives (status, the lines after the separator, the
    warning's text after "Warning: " or nothing, all of standard error)."""
    p = subprocess.run([vornpty.VORN] + args, cwd=cwd, capture_output=True, timeout=vornpty.GUARD,
                       stdin=subprocess.DEVNULL, env=env)
    lines = p.stdout.decode().split("\n")
    err = p.stderr.decode()
    warning = err.split("Warning: ", 1)[1].rstrip("\n") if "Warning: " in err else ""
    return p.returncode, lines[3:], warning, err


def set_time(work, name, ns):
    os.utime(os.path.join(work, name), ns=(ns, ns), follow_symlinks=False)


def timed_folder(test):
    """A folder of files modified at times the test sets: two at the very same nanosecond, two in
    the same second, names that differ only in case at one time, one in the future, a link to a
    file. Newer than all of them, what the rules never count and vorn never deletes: a folder, a
    link to a folder, a read-only file and the program's own name."""
    parent, work = folder(test)
    times = {
        "old-1.tar": NOW - 3 * DAY,
        "old-2.tar": NOW - 2 * DAY,
        "hour-a": NOW - HOUR + 500,
        "hour-b": NOW - HOUR + 500,   # the same nanosecond: the name decides, hour-b is the newer
        "hour-c": NOW - HOUR + 499,
        "Log": NOW - 30 * 60 * NS,
        "log": NOW - 30 * 60 * NS,   # 'l' sorts after 'L'
        "min-10": NOW - 10 * 60 * NS,
        "future": NOW + HOUR,
    }
    touch(work, *times)
    os.symlink("old-1.tar", os.path.join(work, "link-file"))
    times["link-file"] = NOW - 20 * 60 * NS   # the link's own time, not its target's
    for name, ns in times.items():
        set_time(work, name, ns)
    os.mkdir(os.path.join(work, "dir"))
    os.mkdir(os.path.join(parent, "elsewhere"))
    os.symlink("../elsewhere", os.path.join(work, "link-dir"))
    touch(work, "readonly", "vorn")
    for name in ("dir", "link-dir", "readonly", "vorn"):
        set_time(work, name, NOW + 2 * HOUR)
    os.chmod(os.path.join(work, "readonly"), 0o444)
    return parent, work


# What never goes.
NEVER_GO = {"dir/", "link-dir", "readonly", "vorn"}


class Rules(unittest.TestCase):
    def test_each_rule_alone_with_patterns_and_with_the_other(self):
        cases = [
            (["--newest", "1"], {"future"}),
            (["--newest", "2"], {"future", "min-10"}),
            (["--newest", "3"], {"future", "min-10", "link-file"}),
            (["--newest", "4"], {"future", "min-10", "link-file", "log"}),
            (["--newest", "5"], {"future", "min-10", "link-file", "log", "Log"}),
            (["--newest", "6"], {"future", "min-10", "link-file", "log", "Log", "hour-b"}),
            (["/N:7"], {"future", "min-10", "link-file", "log", "Log", "hour-b", "hour-a"}),
            (["--newest", "1", "old-1.tar"], {"future", "old-1.tar"}),
            (["old-*", "--newest", "2"], {"future", "min-10", "old-1.tar", "old-2.tar"}),
            (["--newer-than", "15m"], {"future", "min-10"}),
            (["--newer-than", "2h"], {"future", "min-10", "link-file", "log", "Log", "hour-a", "hour-b", "hour-c"}),
            (["/A:1d"], {"future", "min-10", "link-file", "log", "Log", "hour-a", "hour-b", "hour-c"}),
            (["--newer-than", "1w"], {"future", "min-10", "link-file", "log", "Log", "hour-a", "hour-b", "hour-c",
                                      "old-1.tar", "old-2.tar"}),
            (["--newer-than", "15m", "hour-c"], {"future", "min-10", "hour-c"}),
            # From the local midnight that starts yesterday: between one and two days ago.
            (["--newer-than", YESTERDAY], {"future", "min-10", "link-file", "log", "Log", "hour-a", "hour-b", "hour-c"}),
            (["--newest", "2", "--newer-than", "25m"], {"future", "min-10", "link-file"}),
            (["--newer-than", "15m", "-n", "--newest", "3"], None),   # a listing: nothing goes
        ]
        for args, kept in cases:
            with self.subTest(args=args):
                _, work = timed_folder(self)
                before = listing(work)
                status, _, _, err = run(self, args, work)
                self.assertEqual((status, err), (COMPLETE, "") if kept is None else
                                 (SOME_STAYED, "file: readonly - not deleted: read-only.\n"))
                self.assertEqual(listing(work), before if kept is None else kept | NEVER_GO)

    def test_the_nightly_backups(self):
        _, work = folder(self)
        names = ["backup-%02d.tar" % day for day in range(1, 13)]
        touch(work, *names)
        for day, name in enumerate(names):
            set_time(work, name, NOW - (12 - day) * DAY)
        status, lines, _, _ = run(self, ["--newest", "7", "-n"], work)
        self.assertEqual(status, COMPLETE)
        listed = [line for line in lines if line.startswith("file: ")]
        self.assertEqual(sorted(listed), sorted(["file: %s - would be deleted." % n for n in names[:5]] +
                                                ["file: %s - kept: among the newest 7." % n for n in names[5:]]))
        self.assertEqual(run(self, ["--newest", "7"], work)[0], COMPLETE)
        self.assertEqual(sorted(os.listdir(work)), names[5:])
        # A folder of no more files than that: nothing goes, and the run is no failure.
        status, lines, _, err = run(self, ["--newest", "7"], work)
        self.assertEqual((status, err), (COMPLETE, ""))
        self.assertEqual(lines[0], "Nothing goes: the folder has no more files than the newest 7.")
        self.assertIn("0 files deleted, 7 kept.", lines)
        self.assertEqual(sorted(os.listdir(work)), names[5:])

    def test_the_listing_names_what_the_run_then_deletes(self):
        for args in (["--newest", "3"], ["--newer-than", "2h"], ["--newest", "2", "--newer-than", "25m", "old-2.tar"]):
            with self.subTest(args=args):
                _, work = timed_folder(self)
                before = listing(work)
                status, lines, _, _ = run(self, ["-n"] + args, work)
                self.assertEqual(status, COMPLETE)
                would = {line[6:-len(" - would be deleted.")] for line in lines if line.endswith(" - would be deleted.")}
                kept = {line[6:line.index(" - kept: ")] for line in lines if " - kept: " in line}
                self.assertEqual(run(self, args, work)[0], SOME_STAYED)
                self.assertEqual(before - listing(work), would)
                self.assertTrue(kept <= listing(work))
                self.assertEqual(listing(work), (before - would))

    def test_the_reasons_a_listing_gives(self):
        _, work = timed_folder(self)
        _, lines, _, _ = run(self, ["-n", "--newest", "2", "--newer-than", "25m"], work)
        self.assertIn("file: future - kept: among the newest 2.", lines)
        self.assertIn("file: min-10 - kept: among the newest 2.", lines)
        self.assertIn("file: link-file - kept: newer than 25m.", lines)
        self.assertIn("file: log - would be deleted.", lines)

    def test_to_the_trash_and_back(self):
        parent, work = timed_folder(self)
        before = listing(work)
        data = os.path.join(parent, "data")
        env = dict(os.environ, XDG_DATA_HOME=data, XDG_STATE_HOME=os.path.join(parent, "state"))
        status, _, _, _ = run(self, ["-t", "--newest", "3"], work, env=env)
        self.assertEqual(status, SOME_STAYED)   # the read-only file
        self.assertEqual(listing(work), {"future", "min-10", "link-file"} | NEVER_GO)
        self.assertEqual(sorted(os.listdir(os.path.join(data, "Trash", "files"))),
                         sorted(["old-1.tar", "old-2.tar", "hour-a", "hour-b", "hour-c", "Log", "log"]))
        # The undo brings back exactly what went, with the times it had.
        status, _, _, err = run(self, ["-u"], work, env=env)
        self.assertEqual((status, err), (COMPLETE, ""))
        self.assertEqual(listing(work), before)
        self.assertEqual(os.lstat(os.path.join(work, "hour-b")).st_mtime_ns, NOW - HOUR + 500)
        # Undone, it takes no rule of times: those keep files, and the undo keeps none.
        self.assertEqual(run(self, ["-u", "--newest", "3"], work, env=env)[0::2],
                         (REFUSED, "/U takes no files to keep!"))

    def test_a_folder_past_the_shared_store_keeps_the_same_files(self):
        # More names than validation's reading keeps for the sweep, which then reads the folder
        # again: the newest are still known by their identities.
        _, work = folder(self)
        names = ["%s%05d" % ("n" * 200, i) for i in range(12000)]
        touch(work, *names)
        order = list(range(len(names)))
        random.Random(7).shuffle(order)
        for rank, i in enumerate(order):
            set_time(work, names[i], NOW - rank * NS)
        self.assertEqual(run(self, ["--newest", "3"], work)[0], COMPLETE)
        self.assertEqual(sorted(os.listdir(work)), sorted(names[i] for i in order[:3]))


class Refusals(unittest.TestCase):
    def test_bad_values_are_refused_before_anything_goes(self):
        later = (datetime.date.today() + datetime.timedelta(days=2)).isoformat()
        cases = [
            (["--newest", "0"], "--newest 0 is not a whole number from 1 up!"),
            (["--newest", "-2"], "--newest -2 is not a whole number from 1 up!"),
            (["--newest", "two"], "--newest two is not a whole number from 1 up!"),
            (["--newest"], "--newest has no value!"),
            (["/N:3", "--newest", "4"], "--newest 4 is given twice!"),
            (["--newer-than", "7"], "--newer-than 7 is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"),
            (["--newer-than", "7y"], "--newer-than 7y is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"),
            (["--newer-than", later], "--newer-than %s is no date up to today!" % later),
            (["--newer-than", "2026-02-30"], "--newer-than 2026-02-30 is no date up to today!"),
            (["--newer-than", "1d", "/A:2d"], "/A:2d is given twice!"),
            (["--newer-than"], "--newer-than has no value!"),
            (["--newest", "99999999999999"], "not enough memory for the newest 99999999999999 files!"),
            (["nosuch", "--newest", "0"], "nosuch does not exist!"),
        ]
        for args, warning in cases:
            with self.subTest(args=args):
                _, work = timed_folder(self)
                before = listing(work)
                self.assertEqual(run(self, args, work)[0::2], (REFUSED, warning))
                self.assertEqual(listing(work), before)

    def test_the_newest_beyond_what_memory_allows(self):
        if vornpty.sanitized():
            self.skipTest("AddressSanitizer takes the address space for itself")
        _, work = timed_folder(self)
        before = listing(work)
        # 100,000,000 of the newest need some 29 GB, past this address space.
        p = subprocess.run(["sh", "-c", "ulimit -v 2000000 && exec \"$0\" --newest 100000000", vornpty.VORN],
                           cwd=work, capture_output=True, timeout=vornpty.GUARD)
        self.assertEqual(p.returncode, REFUSED)
        self.assertIn(b"Warning: not enough memory for the newest 100000000 files!", p.stderr)
        self.assertEqual(listing(work), before)


class Random(unittest.TestCase):
    def test_the_newest_are_those_of_a_sort_by_time_and_name(self):
        rng = random.Random(20270115)
        for round_ in range(12):
            _, work = folder(self)
            files = {}
            for i in range(rng.randrange(1, 80)):
                name = rng.choice(["a", "A", "b", "B", "x.log", "X.log"]) + str(rng.randrange(50))
                # Few distinct times, so that ties at the nanosecond and in the second are common.
                files[name] = NOW - rng.randrange(3) * NS - rng.randrange(3)
            touch(work, *files)
            for name, ns in files.items():
                set_time(work, name, ns)
            n = rng.randrange(1, 15)
            expected = [name for _, name in sorted((ns, os.fsencode(name)) for name, ns in files.items())][-n:]
            with self.subTest(round=round_, n=n):
                self.assertEqual(run(self, ["--newest", str(n)], work)[0], COMPLETE)
                self.assertEqual(sorted(os.listdir(work)), sorted(os.fsdecode(e) for e in expected))


if __name__ == "__main__":
    vornpty.main()
