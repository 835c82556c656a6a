"""Faults made for the real vorn: places it cannot delete in, listings judged there as the run acts, a
directory that fails to read part-way, a racing process, its folder renamed under it, little memory."""
import contextlib
import errno
import fcntl
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

import vornpty
from as_user import NOBODY, as_nobody, need_nobody
from vornpty import COMPLETE, PROMPT, REFUSED, SOME_STAYED, at_prompt, folder, listing, run, strip_colours, touch

# A sweep of many files on a busy machine takes longer than a prompt does.
SWEEP_GUARD = max(vornpty.GUARD, 300)


def need_root(test, why):
    if os.geteuid() != 0:
        test.skipTest("needs root " + why)


def reports(out):
    """(name, what the line says of it, without its full stop) for every line of /V or /L, in the
    order shown: b"deleted", b"not deleted: permission denied", b"would be deleted", ..."""
    return re.findall(rb"file: (.*?) - ([^\r\n]*?)\.\r\n", strip_colours(out))


def prompted(out):
    return re.findall(rb"Delete (.*?) \(Y/n\)\? ", strip_colours(out))


def unmount(where):
    if subprocess.run(["umount", where], stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run(["umount", "-l", where], stderr=subprocess.DEVNULL)  # still busy: detach it


@contextlib.contextmanager
def read_only_file_system(test, work, names):
    """The files on a small tmpfs of the test's own, mounted over `work` and then made read-only."""
    need_root(test, "to mount a file system")
    if shutil.which("mount") is None:
        test.skipTest("no mount command")
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "vorn-fault", work],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if made.returncode != 0:
        test.skipTest("cannot mount a tmpfs here: " + made.stderr.decode(errors="replace").strip())
    try:
        touch(work, *names)
        if subprocess.run(["mount", "-o", "remount,ro", work]).returncode != 0:
            test.skipTest("cannot make the tmpfs read-only")
        yield None
    finally:
        unmount(work)


@contextlib.contextmanager
def folder_the_user_cannot_write(test, work, names):
    """Files of an unprivileged user in a folder that only root may write; vorn runs as that user."""
    need_nobody(test)
    touch(work, *names)
    for name in names:
        os.chown(os.path.join(work, name), NOBODY, NOBODY)  # so that only the folder's mode is in the way
    os.chmod(os.path.dirname(work), 0o755)
    os.chmod(work, 0o755)
    yield as_nobody


class NothingCanGo(unittest.TestCase):
    """Places where no file can be deleted: nothing goes, every report and every line of the listing
    says why, and the run ends as usual but with the status that says files stayed (a listing,
    which was asked to delete nothing, with 0)."""

    FILES = {"keep", "a.txt", "b.dat", "c"}
    FAULTS = [(read_only_file_system, "read-only file system"), (folder_the_user_cannot_write, "permission denied")]
    # (options, prompts answered y, what each line says before the reason, the exit status)
    RUNS = [([], 0, None, SOME_STAYED), (["/v"], 0, "not deleted", SOME_STAYED),
            (["/p", "/v"], 3, "not deleted", SOME_STAYED), (["/l"], 0, "would stay", 0)]

    def test_every_file_stays_and_the_run_says_why(self):
        for fault, reason in self.FAULTS:
            for args, prompts, said, status in self.RUNS:
                with self.subTest(fault.__name__, args=args):
                    _, work = folder(self)
                    with fault(self, work, self.FILES) as preexec:
                        v = run(self, args + ["keep"], work, keys=[b"y"] * prompts, preexec=preexec)
                        self.assertEqual(v.status, status)
                        self.assertEqual(listing(work), self.FILES)
                    if said:
                        words = "%s: %s" % (said, reason)
                        self.assertEqual(sorted(reports(v.out)),
                                         sorted((n.encode(), words.encode()) for n in self.FILES - {"keep"}))
                    self.assertEqual(len(prompted(v.out)), prompts)
                    lines = v.screen().lines()
                    self.assertEqual(lines[-2], "done!")
                    for name in prompted(v.out):
                        # Each report follows its own prompt and echo.
                        at = lines.index("Delete %s (Y/n)? y" % name.decode())
                        self.assertEqual(lines[at + 1], "file: %s - %s." % (name.decode(), words))


FS_IOC_SETFLAGS, FS_IMMUTABLE_FL = 0x40086602, 0x10


def set_inode_flags(path, flags):
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    try:
        fcntl.ioctl(fd, FS_IOC_SETFLAGS, struct.pack("i", flags))
    finally:
        os.close(fd)


class ListingIsTheRun(unittest.TestCase):
    """What /L says would be deleted is what the real run then deletes, and each file it says would
    stay stays, for the reason the run then gives."""

    def listed_then_run(self, work, preexec=None):
        """The listing's line for each file, after checking it against the real run that follows."""
        before = listing(work)
        listed = dict(reports(run(self, ["/l", "keep"], work, preexec=preexec).out))
        self.assertEqual(listing(work), before)
        reported = dict(reports(run(self, ["/v", "keep"], work, preexec=preexec).out))
        gone = {n.encode() for n in before - listing(work)}
        self.assertEqual({n for n, what in listed.items() if what == b"would be deleted"}, gone)
        self.assertEqual({n for n, what in reported.items() if what == b"deleted"}, gone)
        stays = {n: what.replace(b"would stay", b"not deleted") for n, what in listed.items() if n not in gone}
        self.assertEqual(stays, {n: what for n, what in reported.items() if n not in gone})
        return {n.decode(): what.decode() for n, what in listed.items()}

    def test_as_an_unprivileged_user(self):
        need_nobody(self)
        denied, goes = "would stay: permission denied", "would be deleted"
        # (folder's mode and owner, {file: (owner, mode, what the listing says)})
        cases = [
            (0o1777, 0, {"mine": (NOBODY, 0o644, goes), "theirs": (0, 0o644, denied),
                         "other": (1234, 0o666, denied), "ro": (NOBODY, 0o444, "would stay: read-only")}),
            (0o1777, NOBODY, {"theirs": (0, 0o644, goes), "other": (1234, 0o444, "would stay: read-only")}),
            (0o755, 0, {"mine": (NOBODY, 0o644, denied), "ro": (NOBODY, 0o444, "would stay: read-only")}),
            (0o777, 0, {"theirs": (0, 0o644, goes), "other": (1234, 0o644, goes)}),
        ]
        for mode, owner, files in cases:
            with self.subTest(mode=oct(mode), owner=owner):
                parent, work = folder(self)
                os.chmod(parent, 0o755)
                touch(work, "keep", *files)
                for name, (file_owner, file_mode, _) in files.items():
                    os.chown(os.path.join(work, name), file_owner, file_owner)
                    os.chmod(os.path.join(work, name), file_mode)
                os.chown(work, owner, owner)
                os.chmod(work, mode)
                self.assertEqual(self.listed_then_run(work, preexec=as_nobody),
                                 {name: said for name, (_, _, said) in files.items()})

    def test_read_only_file_system(self):
        _, work = folder(self)
        with read_only_file_system(self, work, {"keep", "a", "b"}):
            self.assertEqual(self.listed_then_run(work), {"a": "would stay: read-only file system",
                                                          "b": "would stay: read-only file system"})

    def test_a_name_with_a_mount_on_it_is_in_use(self):
        need_root(self, "to mount over a file")
        parent, work = folder(self)
        touch(parent, "elsewhere")
        touch(work, "keep", "mounted", "plain")
        target = os.path.join(work, "mounted")
        if subprocess.run(["mount", "--bind", os.path.join(parent, "elsewhere"), target],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot bind-mount here")
        self.addCleanup(unmount, target)
        self.assertEqual(self.listed_then_run(work), {"mounted": "would stay: in use", "plain": "would be deleted"})

    def test_an_immutable_file_even_for_root(self):
        need_root(self, "to make a file immutable")
        _, work = folder(self)
        touch(work, "keep", "fixed", "other")
        os.chmod(work, 0o1777)
        os.chown(os.path.join(work, "other"), 1234, 1234)   # root passes the sticky bit
        try:
            set_inode_flags(os.path.join(work, "fixed"), FS_IMMUTABLE_FL)
        except OSError:
            self.skipTest("the file system here has no immutable files")
        self.addCleanup(set_inode_flags, os.path.join(work, "fixed"), 0)
        self.assertEqual(self.listed_then_run(work), {"fixed": "would stay: permission denied",
                                                      "other": "would be deleted"})


class AlreadyGone(unittest.TestCase):
    def test_a_file_removed_during_the_prompt_is_no_failure(self):
        _, work = folder(self)
        touch(work, "keep", "a")
        v = at_prompt(self, ["/p", "/v", "keep"], work)
        os.remove(os.path.join(work, "a"))
        v.send(b"y")
        self.assertEqual(v.wait(), 0)
        self.assertEqual(reports(v.out), [(b"a", b"already gone")])
        self.assertEqual(v.screen().lines()[-2], "done!")


def traced(test, *options):
    """A command that runs vorn under strace with these options."""
    if shutil.which("strace") is None:
        test.skipTest("no strace")
    if subprocess.run(["strace", "-o", "/dev/null", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        test.skipTest("strace cannot trace here")
    return ["strace"] + list(options)


def read_fails_at_second_call(test, error):
    """A command that runs vorn with its second directory read failing with the error."""
    return traced(test, "-o", "/dev/null", "-e", "trace=getdents64", "-e", "inject=getdents64:error=%s:when=2" % error)


class ReadErrorPartWay(unittest.TestCase):
    """A directory whose reading fails after the first part: the run never takes that for its end.
    EXDEV's number is that of "no more files" on other systems."""

    NAMES = {"f%04d" % i for i in range(3000)}   # more than one read takes
    ERRORS = ["EIO", "EXDEV"]
    UNREADABLE = "vorn: Warning: the current directory cannot be read!"

    def test_the_sweep_ends_on_the_error_after_what_was_done(self):
        for error in self.ERRORS:
            for options in (["/v"], [], ["/l"]):
                with self.subTest(error, options=options):
                    _, work = folder(self)
                    touch(work, "keep", *self.NAMES)
                    v = run(self, options + ["keep"], work, under=read_fails_at_second_call(self, error))
                    self.assertEqual(v.status, SOME_STAYED)
                    lines = v.screen().lines()
                    self.assertEqual(lines[-1], self.UNREADABLE)
                    self.assertNotIn("done!", lines)
                    gone = self.NAMES - listing(work)
                    said = {n.decode(): what for n, what in reports(v.out)}
                    if options == ["/l"]:
                        self.assertEqual(gone, set())
                        self.assertTrue(0 < len(said) < len(self.NAMES))
                        self.assertEqual(set(said.values()), {b"would be deleted"})
                    else:
                        self.assertTrue(0 < len(gone) < len(self.NAMES))
                        self.assertEqual(said, dict.fromkeys(gone, b"deleted") if options else {})
                    self.assertIn("keep", listing(work))

    def test_validation_ends_on_the_error(self):
        # The search finds .bashrc for *rc, but neither vorn's rules nor the shell's keep it; only a
        # whole reading of the folder may say so.
        _, work = folder(self)
        touch(work, ".bashrc", *self.NAMES)
        for under, warning in ([], "vorn: Warning: *rc would keep nothing!"), \
                              (read_fails_at_second_call(self, "EIO"), self.UNREADABLE):
            v = run(self, ["*rc"], work, under=under)
            self.assertEqual(v.status, REFUSED)
            self.assertEqual(v.screen().lines()[-1], warning)
            self.assertEqual(len(listing(work)), len(self.NAMES) + 1)


class FewDescriptors(unittest.TestCase):
    """Descriptors for the standard streams and the held folder, none for reading it: the run says
    why it cannot read the folder, and nothing goes."""

    def test_the_warning_names_the_reason(self):
        _, work = folder(self)
        touch(work, "keep", "a.txt")
        few = lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))
        v = run(self, ["keep"], work, preexec=few)
        self.assertEqual(v.status, SOME_STAYED)
        self.assertEqual(v.screen().lines()[-2:], [ReadErrorPartWay.UNREADABLE, "vorn: too many open files"])
        self.assertEqual(listing(work), {"keep", "a.txt"})


def with_unlinks_waiting(test, log):
    """A command that runs vorn with each unlink waiting 2 ms on its way back, as on a server's
    file system, logging the threads the process starts, its unlinks and its look-ups."""
    if len(os.sched_getaffinity(0)) < 2:
        test.skipTest("the erasers need two processors")
    return traced(test, "-f", "-o", log, "-e", "trace=clone,clone3,unlinkat,newfstatat",
                  "-e", "inject=unlinkat:delay_exit=2000")


def look_ups_beside_unlinks(log):
    """How many look-ups of a file began while a thread that had looked up files before was inside
    an unlink: the threads that take turns never do it."""
    in_unlink, taking_turns, beside = set(), set(), 0
    for line in log.splitlines():
        thread, call = line.split(None, 1)
        if re.match(r'newfstatat\(\d+, "f', call):
            beside += bool(in_unlink & taking_turns - {thread})
            taking_turns.add(thread)
        elif call.startswith("unlinkat(") and "<unfinished" in call:
            in_unlink.add(thread)
        elif call.startswith("<... unlinkat resumed"):
            in_unlink.discard(thread)
    return beside


class WaitingCalls(unittest.TestCase):
    """Where every unlink waits, the erasers may grow, bounded (whether and how far depends on the
    machine's load, which the benchmarks measure), and those that grew take turns: all look up
    their names, then all dispose of them. They still dispose of exactly the files not kept."""

    def test_erasers_grow_and_take_turns(self):
        parent, work = folder(self)
        names = {"f%04d" % i for i in range(3000)}
        touch(work, "keep", *names)
        log = os.path.join(parent, "strace.log")
        v = run(self, ["keep"], work, under=with_unlinks_waiting(self, log))
        self.assertEqual(v.status, COMPLETE)
        self.assertEqual(listing(work), {"keep"})
        with open(log) as f:
            traced = f.read()
        self.assertLessEqual(len(re.findall(r"\bclone3?\(", traced)), 16)
        self.assertEqual(len(re.findall(r'\bunlinkat\(\d+, "f', traced)), len(names))
        self.assertGreater(len(re.findall(r'\bnewfstatat\(\d+, "f', traced)), 0)
        self.assertEqual(look_ups_beside_unlinks(traced), 0)


def dirent_bytes(names):
    """What one whole reading of a folder of these names gets from getdents64: a record of 19
    bytes, the name and its NUL, rounded up to 8 bytes, for each entry and for "." and ".."."""
    return sum((19 + len(n) + 1 + 7) // 8 * 8 for n in list(names) + [".", ".."])


class OneReading(unittest.TestCase):
    """Validation's pass over the folder and the sweep's read it once between them: the sweep goes
    through what validation found and reads on where it stopped. When what validation found does
    not fit in the store, the sweep reads the folder again, and does the same."""

    # 200 names, past those looked up one by one, so that validation reads the folder.
    NAMED = ["n%03d" % i for i in range(200)]

    def bytes_read(self, work, others):
        touch(work, *others, *self.NAMED)
        log = os.path.join(os.path.dirname(work), "strace.log")
        v = run(self, self.NAMED, work, under=traced(self, "-o", log, "-e", "trace=getdents64"))
        self.assertEqual(v.status, COMPLETE)
        self.assertEqual(listing(work), set(self.NAMED))
        with open(log) as f:
            return sum(int(n) for n in re.findall(r"^getdents64\(.*\) = (\d+)$", f.read(), re.M))

    def test_the_folder_is_read_once(self):
        _, work = folder(self)
        # More than one read of the folder takes, unless the store holds 4 KB.
        others = ["o%04d" % i for i in range(50 if vornpty.SMALL_LIMITS else 3000)]
        self.assertEqual(self.bytes_read(work, others), dirent_bytes(others + self.NAMED))

    def test_a_folder_past_the_store_is_read_again(self):
        _, work = folder(self)
        others = ["%s%05d" % ("o" * 200, i) for i in range(12000)]   # 2.5 MB of records
        whole = dirent_bytes(others + self.NAMED)
        self.assertGreater(self.bytes_read(work, others), whole)


# Creates and removes files, directories (each with a file in it) and links into the sibling folder
# beside the sweep, under names the originals never have, until its input ends; then tells how many
# directories it made.
RACER = r"""
import os, select, sys
made = i = 0
while not select.select([sys.stdin], [], [], 0)[0]:
    open("racer-%d.tmp" % i, "wb").close()
    if i % 8 == 0 and made < 2000:
        os.mkdir("racer-dir-%d" % made)
        open("racer-dir-%d/inside" % made, "wb").close()
        os.symlink("../sibling/s-%d" % (made % 20), "racer-link-%d" % made)
        made += 1
    for gone in ("racer-%d.tmp" % (i - 4), "racer-link-%d" % (made - 3)):
        try:
            os.unlink(gone)
        except FileNotFoundError:
            pass
    if i == 0:
        print("ready", flush=True)
    i += 1
print(made, flush=True)
"""


def outside(parent):
    """What a sweep of parent/work must leave as it was: every entry below parent but that folder's."""
    found = {}
    for base, dirs, files in os.walk(parent):
        for name in dirs + files:
            path = os.path.relpath(os.path.join(base, name), parent)
            if path != "work" and not path.startswith("work" + os.sep):
                st = os.lstat(os.path.join(base, name))
                found[path] = (st.st_ino, st.st_mode, st.st_size, st.st_mtime_ns)
    return found


class Racer(unittest.TestCase):
    ORIGINALS = 50000
    KEPT = {"keep.me"} | {"k%d.kept" % i for i in range(10)}

    def setUp(self):
        self.addCleanup(setattr, vornpty, "GUARD", vornpty.GUARD)
        vornpty.GUARD = SWEEP_GUARD

    def start_racer(self, work):
        racer = subprocess.Popen([sys.executable, "-c", RACER], cwd=work, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE)
        self.addCleanup(racer.stdout.close)
        self.addCleanup(racer.wait)
        self.addCleanup(racer.kill)
        self.assertEqual(racer.stdout.readline(), b"ready\n")
        return racer

    def stop_racer(self, racer):
        """Ends the racer; returns how many directories it made."""
        racer.stdin.close()
        made = int(racer.stdout.readline())
        self.assertEqual(racer.wait(), 0)
        return made

    def test_entries_come_and_go_during_a_sweep(self):
        # Quiet, the erases go to the host's erasers; with /V, each is reported as it happens.
        for options in ([], ["/v"]):
            with self.subTest(options=options):
                parent, work = folder(self)
                sibling = os.path.join(parent, "sibling")
                os.mkdir(sibling)
                for i in range(20):
                    with open(os.path.join(sibling, "s-%d" % i), "w") as f:
                        f.write("sibling file %d\n" % i)
                doomed = {"orig-%05d" % i for i in range(self.ORIGINALS - len(self.KEPT))}
                touch(work, *doomed, *self.KEPT)
                before = outside(parent)

                racer = self.start_racer(work)
                v = run(self, options + ["keep.me", "*.kept"], work)
                made = self.stop_racer(racer)

                left = listing(work)
                self.assertEqual(left & (doomed | self.KEPT), self.KEPT)
                self.assertEqual({"racer-dir-%d/" % d for d in range(made)} - left, set())
                self.assertEqual({"racer-dir-%d/inside" % d for d in range(made)} - left, set())
                self.assertEqual(outside(parent), before)
                # A racer's file that goes before vorn gets to it did not stay: the status says a
                # file stayed only when a report says one was not deleted.
                said = dict(reports(v.out))
                self.assertEqual(v.status, SOME_STAYED if b"not deleted" in said.values() else COMPLETE)
                if options:
                    self.assertEqual({n for n in doomed if said.get(n.encode()) != b"deleted"}, set())
                    self.assertEqual({n.decode() for n, what in said.items() if what == b"deleted"} & left, set())
                    self.assertEqual({n.encode() for n in self.KEPT} & said.keys(), set())


class UnsearchableAncestor(unittest.TestCase):
    def test_a_folder_reached_only_through_its_start_is_swept(self):
        # vorn starts in work as an unprivileged user who may not search its parent: work's path
        # leads nowhere for it, so only a run that keeps to the folder it started in deletes anything.
        need_nobody(self)
        parent, work = folder(self)
        touch(work, "keep", "a", "b")
        os.chmod(work, 0o777)
        os.chmod(parent, 0o700)
        self.addCleanup(os.chmod, parent, 0o755)
        v = run(self, ["/v", "keep"], work, preexec=as_nobody)
        self.assertEqual(v.status, 0)
        self.assertEqual(sorted(reports(v.out)), [(b"a", b"deleted"), (b"b", b"deleted")])
        self.assertEqual(listing(work), {"keep"})


class RenamedFolder(unittest.TestCase):
    def test_folder_renamed_and_replaced_at_the_first_prompt(self):
        parent, work = folder(self)
        touch(parent, "a")
        touch(work, "keep", "a", "b", "c")
        v = at_prompt(self, ["/p", "/v", "keep"], work)
        os.rename(work, os.path.join(parent, "work.old"))
        # The same names at the old path, where a run that follows the path would go.
        os.mkdir(work)
        touch(work, "a", "b", "c", "new")
        v.send(b"y")
        for shown in (2, 3):
            v.expect(PROMPT, shown)
            v.send(b"y")
        self.assertEqual(v.wait(), 0)
        self.assertEqual(listing(parent), {"a", "work.old/", "work.old/keep",
                                           "work/", "work/a", "work/b", "work/c", "work/new"})
        self.assertEqual(sorted(prompted(v.out)), [b"a", b"b", b"c"])
        self.assertEqual(sorted(reports(v.out)), [(b"a", b"deleted"), (b"b", b"deleted"), (b"c", b"deleted")])


def address_space(kb, stack_mb=None):
    """Limits the run to kb KB of address space, as `ulimit -v` does; with a stack limit of stack_mb MB,
    for which the kernel takes a quarter in arguments."""
    def limit():
        if stack_mb:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_mb << 20, stack_mb << 20))
        resource.setrlimit(resource.RLIMIT_AS, (kb << 10, kb << 10))
    return limit


class LittleMemory(unittest.TestCase):
    """The keep index takes memory for the parameters given, and says so when there is not enough."""

    def setUp(self):
        if vornpty.sanitized():
            self.skipTest("AddressSanitizer reserves more address space than any such limit leaves")

    def test_a_small_run_under_40_mb(self):
        _, work = folder(self)
        touch(work, "keep.txt", "a.dat", "b.dat")
        v = run(self, ["/v", "*.txt"], work, preexec=address_space(40000))
        self.assertEqual(v.status, 0)
        self.assertEqual(listing(work), {"keep.txt"})
        self.assertEqual(sorted(reports(v.out)), [(b"a.dat", b"deleted"), (b"b.dat", b"deleted")])

    def test_a_command_line_too_long_for_the_memory_is_refused(self):
        # 300,000 parameters need some 28 MB of index, more than the 20 MB the run may have.
        _, work = folder(self)
        touch(work, "keep.txt", "a.dat")
        v = run(self, ["keep.txt"] * 300000, work, preexec=address_space(20000, stack_mb=64))
        self.assertEqual(v.status, REFUSED)
        self.assertEqual(v.screen().lines()[4:], ["vorn: Warning: not enough memory for 300000 parameters!"])
        self.assertEqual(listing(work), {"keep.txt", "a.dat"})


def verbose_sweep(work, out, preexec=None):
    """vorn /v keep with no terminal, its output into `out`; its standard error is read back."""
    return subprocess.run([vornpty.VORN, "/v", "keep"], cwd=work, stdin=subprocess.DEVNULL, stdout=out,
                          stderr=subprocess.PIPE, start_new_session=True, preexec_fn=preexec, timeout=SWEEP_GUARD)


@contextlib.contextmanager
def full_file_system(test, parent):
    """A file on a tmpfs of the test's own that fills after a few kilobytes."""
    need_root(test, "to mount a file system")
    where = os.path.join(parent, "small")
    os.mkdir(where)
    made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "vorn-full", where],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if made.returncode != 0:
        test.skipTest("cannot mount a tmpfs here: " + made.stderr.decode(errors="replace").strip())
    try:
        with open(os.path.join(where, "log"), "wb") as out:
            yield out
    finally:
        unmount(where)


@contextlib.contextmanager
def file_of_8_blocks(test, parent):
    """A file the run may not write past 8 KiB of, as `ulimit -f 8` sets it."""
    with open(os.path.join(parent, "log"), "wb") as out:
        yield out


@contextlib.contextmanager
def device_full(test, parent):
    with open("/dev/full", "wb") as out:
        yield out


def limit_file_size():
    resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))


class LostOutput(unittest.TestCase):
    """Output that cannot be written ends nothing: every file goes, and the loss is told once on
    standard error at the end, with status 1."""

    FILES = 3000
    # (where the output goes, what the run is started with, the reason told)
    CASES = [(file_of_8_blocks, limit_file_size, errno.EFBIG), (device_full, None, errno.ENOSPC),
             (full_file_system, None, errno.ENOSPC)]

    def test_every_file_goes_and_the_loss_is_told(self):
        for where, preexec, reason in self.CASES:
            with self.subTest(where.__name__):
                parent, work = folder(self)
                touch(work, "keep", *("a-file-whose-report-line-is-long-%04d" % i for i in range(self.FILES)))
                with where(self, parent) as out:
                    p = verbose_sweep(work, out, preexec)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(p.stderr, b"vorn: output was lost: %s\n" % os.strerror(reason).encode())
                self.assertEqual(listing(work), {"keep"})


def default_signals():
    # Whoever runs the tests may ignore some, and vorn keeps those ignored.
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


class SignalWithoutTerminal(unittest.TestCase):
    """A signal part-way through a verbose sweep with no terminal at all ends the run by that signal,
    after every file it deleted is in the report."""

    FILES = 200000

    def test_every_deleted_file_is_reported(self):
        parent, work = folder(self)
        names = {"f%06d" % i for i in range(self.FILES)}
        touch(work, "keep", *names)
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(sig).name):
                log = os.path.join(parent, "log-%d" % sig)
                with open(log, "wb") as out:
                    proc = subprocess.Popen([vornpty.VORN, "/v", "keep"], cwd=work, stdin=subprocess.DEVNULL,
                                            stdout=out, start_new_session=True, preexec_fn=default_signals)
                self.addCleanup(proc.kill)
                # Part-way: once some of the report is written, long before all of it.
                deadline = time.monotonic() + SWEEP_GUARD
                while os.path.getsize(log) < 100000 and proc.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.001)
                proc.send_signal(sig)
                self.assertEqual(proc.wait(timeout=SWEEP_GUARD), -sig)
                with open(log, "rb") as f:
                    written = f.read()
                reported = set(re.findall(rb"^file: (f\d+) - deleted\.$", written, re.M))
                gone = names - set(os.listdir(work))
                self.assertTrue(0 < len(gone) < self.FILES, len(gone))
                self.assertEqual({n.decode() for n in reported}, gone)
                self.assertTrue(written.endswith(b"\n"))  # no report cut short
                touch(work, *gone)



class StalledReader(unittest.TestCase):
    def test_a_reader_that_stopped_reading_does_not_keep_the_run_going(self):
        # The signal still ends the run; what the reader never took is lost, the rest is true.
        parent, work = folder(self)
        names = {"f%05d" % i for i in range(20000)}  # a report that fills a pipe many times over
        touch(work, "keep", *names)
        r, w = os.pipe()
        self.addCleanup(os.close, r)
        proc = subprocess.Popen([vornpty.VORN, "/v", "keep"], cwd=work, stdin=subprocess.DEVNULL, stdout=w,
                                start_new_session=True, preexec_fn=default_signals)
        os.close(w)
        self.addCleanup(proc.kill)
        # Once the pipe is full (every page of it but a part of the last), vorn waits for a reader
        # that does not come.
        full = fcntl.fcntl(r, fcntl.F_GETPIPE_SZ) - os.sysconf("SC_PAGE_SIZE")
        deadline = time.monotonic() + SWEEP_GUARD
        while unread(r) <= full and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=vornpty.GUARD), -signal.SIGTERM)
        written = b""
        while chunk := os.read(r, 65536):
            written += chunk
        reported = {n.decode() for n in re.findall(rb"^file: (f\d+) - deleted\.$", written, re.M)}
        gone = names - set(os.listdir(work))
        self.assertTrue(reported)
        self.assertEqual(reported - gone, set())
        self.assertLess(len(gone), len(names))


def unread(fd):
    """How many bytes wait in the pipe."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


if __name__ == "__main__":
    vornpty.main()
