"""vorn /T end to end: files moved into the trash of a home of the test's own and into the trash at the
top of a mount of the test's own, listed and restored by trash-list and trash-restore; the trash's
failures (a full file system, a trash the user cannot write, a trash on another mount, a mount whose
top the user cannot write), in which every file is in the trash with its record or where it was, and
the listing says what the run then does; /L, /P and /V with /T.

As root the script runs itself again in a mount namespace of its own, so that every file system it
mounts goes with it; without one, the cases that mount are skipped."""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

import vornpty
from as_user import NOBODY, as_nobody, need_nobody, nobodys
from test_faults import reports, traced, unmount
from vornpty import PROMPT, folder, listing, made_folder, run, strip_colours, touch

MOUNTS = os.environ.get("VORN_TRASH_MOUNTS") == "1"  # whether this run has a mount namespace of its own
RECORD = re.compile(r"\[Trash Info\]\nPath=([^\n]*)\nDeletionDate=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)\n")

# Names a trash must record as they are, a link, and numbered files enough for the erasers' threads.
CONTENTS = {"a.txt": b"one\n", "with space": b"two", "100%": b"three", "\u00fcn\u00efc\u00f6de": b"four",
            "#?&=;+": b"five", "empty": b"", "link": "link to a.txt"}
CONTENTS.update({"f%03d.dat" % i: b"%d" % i for i in range(200)})


def make(where, contents):
    for name, data in contents.items():
        path = os.path.join(where, name)
        if isinstance(data, str):
            os.symlink(data[len("link to "):], path)
        else:
            with open(path, "wb") as f:
                f.write(data)


def read(path):
    """A file's bytes, or where a link points."""
    if os.path.islink(path):
        return "link to " + os.readlink(path)
    with open(path, "rb") as f:
        return f.read()


def new_home(test, parent=None):
    """A home of the test's own, removed after it; the trash's paths and trash-cli's follow HOME."""
    home = tempfile.mkdtemp(prefix="vorn-home-", dir=parent)
    test.addCleanup(shutil.rmtree, home, ignore_errors=True)
    return home


def home_trash(home):
    return os.path.join(home, ".local", "share", "Trash")


def records(test, trash, top=None):
    """{original path: name in files/} of the trash's records; a path relative to top is made absolute."""
    found = {}
    info = os.path.join(trash, "info")
    for entry in sorted(os.listdir(info)) if os.path.isdir(info) else []:
        test.assertTrue(entry.endswith(".trashinfo"), entry)
        with open(os.path.join(info, entry)) as f:
            text = f.read()
        m = RECORD.fullmatch(text)
        test.assertIsNotNone(m, text)
        path = urllib.parse.unquote(m[1])
        if not path.startswith("/"):
            path = os.path.join(top, path)
        test.assertNotIn(path, found, "two records of one file")
        found[path] = entry[:-len(".trashinfo")]
    return found


def each_file_in_one_place(test, work, contents, trash, top=None):
    """Each file is where it was, as it was, or in files/ under a record of its path and not where it
    was; the trash holds nothing else. Gives the records."""
    found = records(test, trash, top)
    files = os.path.join(trash, "files")
    test.assertEqual(sorted(os.listdir(files)) if os.path.isdir(files) else [], sorted(found.values()),
                     "files/ and info/ differ")
    for name, data in contents.items():
        path = os.path.join(work, name)
        if os.path.lexists(path):
            test.assertEqual(read(path), data, path)
            test.assertNotIn(path, found, "both in place and in the trash")
        else:
            test.assertIn(path, found, "lost")
            test.assertEqual(read(os.path.join(files, found[path])), data, path)
    return found


def trash_cli(home, args, given=""):
    return subprocess.run(args, env=dict(os.environ, HOME=home), input=given, capture_output=True, text=True,
                          timeout=60)


def listed(home, under):
    """The original paths that trash-list shows under a folder."""
    out = trash_cli(home, ["trash-list"]).stdout
    return {m[1] for m in re.finditer(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$", out, re.M) if m[1].startswith(under + "/")}


def restore(test, home, path):
    """Brings one file back with trash-restore, which lists what it can restore and reads its number."""
    offered = trash_cli(home, ["trash-restore", path]).stdout
    m = re.search(r"^ *(\d+) \S+ \S+ %s$" % re.escape(path), offered, re.M)
    test.assertIsNotNone(m, offered)
    test.assertEqual(trash_cli(home, ["trash-restore", path], m[1] + "\n").returncode, 0)


def said(v):
    """{name: what its line says, without the full stop} of a /V run or a listing."""
    return {n.decode(): what.decode() for n, what in reports(v.out)}


def tmpfs(test, where, options):
    """A tmpfs of the test's own at where, in the script's own mount namespace."""
    if not MOUNTS:
        test.skipTest("mounting needs root and a mount namespace of the test's own")
    os.makedirs(where, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "vorn-trash", where], check=True)
    test.addCleanup(unmount, where)


def fill(where):
    """Writes into the file system of where until it refuses more."""
    fd = os.open(os.path.join(where, "filler"), os.O_CREAT | os.O_WRONLY, 0o644)
    try:
        while os.write(fd, b"f" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


class RoundTrip(unittest.TestCase):
    """What goes, goes into the trash, where trash-cli lists it and brings it back."""

    def check_round_trip(self, work, home, trash, top=None):
        make(work, CONTENTS)
        touch(work, "keep.me", "ro")
        os.chmod(os.path.join(work, "ro"), 0o444)
        os.mkdir(os.path.join(work, "sub"))
        v = run(self, ["/T", "keep.me"], work, env={"HOME": home})
        self.assertEqual(v.status, 1)   # ro stayed
        self.assertEqual(listing(work), {"keep.me", "ro", "sub/"})
        # The read-only file stayed, and says so; the trash took every other file, so it has nothing
        # to say.
        lines = v.screen().lines()
        self.assertIn("file: ro - not moved: read-only.", lines)
        self.assertIn("%d files moved to the trash, 1 kept. 1 stayed. vorn /U brings them back." % len(CONTENTS),
                      lines)
        self.assertNotIn("not moved (", "".join(lines))
        found = each_file_in_one_place(self, work, CONTENTS, trash, top)
        self.assertEqual(set(found), {os.path.join(work, n) for n in CONTENTS})
        self.assertEqual(listed(home, work), set(found))
        restore(self, home, os.path.join(work, "with space"))
        self.assertEqual(listing(work), {"keep.me", "ro", "sub/", "with space"})
        each_file_in_one_place(self, work, CONTENTS, trash, top)
        return found

    def test_home_trash(self):
        _, work = folder(self)
        home = new_home(self)
        self.check_round_trip(work, home, home_trash(home))

    def test_trash_at_the_top_of_a_mount(self):
        parent, _ = folder(self)
        top = os.path.join(parent, "mnt")
        tmpfs(self, top, "size=8m")
        work = made_folder(self, os.path.join(top, "sub", "work"))
        os.makedirs(work)
        home = new_home(self)  # on another file system than the mount
        found = self.check_round_trip(work, home, os.path.join(top, ".Trash-%d" % os.getuid()), top)
        # The records name the files from the top of the mount.
        trash = os.path.join(top, ".Trash-%d" % os.getuid())
        with open(os.path.join(trash, "info", found[os.path.join(work, "a.txt")] + ".trashinfo")) as f:
            self.assertIn("\nPath=sub/work/a.txt\n", f.read())
        self.assertFalse(os.path.exists(home_trash(home)))


class Dialogue(unittest.TestCase):
    """The listing, the prompt and the reports of a run to the trash."""

    def test_listing_makes_no_trash(self):
        _, work = folder(self)
        home = new_home(self)
        touch(work, "keep", "a", "b", "ro")
        os.chmod(os.path.join(work, "ro"), 0o444)
        v = run(self, ["/L", "/T", "keep"], work, env={"HOME": home})
        self.assertEqual(said(v), {"a": "would go to the trash", "b": "would go to the trash",
                                   "ro": "would stay: read-only"})
        self.assertEqual(listing(work), {"keep", "a", "b", "ro"})
        self.assertEqual(os.listdir(home), [])

    def test_prompt_and_reports(self):
        _, work = folder(self)
        home = new_home(self)
        contents = {"a": b"1", "b": b"2", "c": b"3"}
        make(work, contents)
        touch(work, "keep")
        v = run(self, ["/P", "/V", "-t", "keep"], work, keys=[b"y", b"n", b"Y"], env={"HOME": home})
        self.assertEqual(v.status, 0)
        prompts = re.findall(rb"Move (.*?) to the trash \(Y/n\)\? ", strip_colours(v.out))
        self.assertEqual(sorted(prompts), [b"a", b"b", b"c"])
        lines = v.screen().lines()
        answers = dict(zip(prompts, ["y", "n", "Y"]))
        for name, answer in answers.items():
            at = lines.index("Move %s to the trash (Y/n)? %s" % (name.decode(), answer))
            if answer != "n":
                self.assertEqual(lines[at + 1], "file: %s - moved to the trash." % name.decode())
        kept = {n.decode() for n, a in answers.items() if a == "n"}
        self.assertEqual(listing(work), {"keep"} | kept)
        found = each_file_in_one_place(self, work, contents, home_trash(home))
        self.assertEqual(len(found), 2)
        self.assertEqual(v.out.count(PROMPT), 3)


class Failures(unittest.TestCase):
    """Where the trash cannot take the files: each file stays where it was or is in the trash with its
    record, the listing says before what the run then says, and the run says where it looked."""

    def listed_then_run(self, work, home, preexec=None, env=None):
        env = dict(env or {}, HOME=home)
        before = listing(work)
        listed_words = said(run(self, ["/L", "/T", "keep"], work, env=env, preexec=preexec))
        self.assertEqual(listing(work), before)
        v = run(self, ["/V", "/T", "keep"], work, env=env, preexec=preexec)
        reported = said(v)
        self.assertEqual(v.status, 1 if any(w.startswith("not moved") for w in reported.values()) else 0)
        self.assertEqual({n: w.replace("would stay", "not moved").replace("would go to", "moved to")
                          for n, w in listed_words.items()}, reported)
        return v, reported

    def check(self, work, home, contents, trash, words, preexec=None, top=None, env=None):
        v, reported = self.listed_then_run(work, home, preexec, env)
        self.assertEqual(reported, {n: words for n in contents})
        # The files the trash did not take, once more after their own lines, with the reason and the
        # trash (the screen wraps the line).
        self.assertIn("vorn: %d file%s not moved: %s (trash: %s)" % (len(contents), "" if len(contents) == 1 else "s",
                                                               words[len("not moved: "):], trash),
                      "".join(v.screen().lines()))
        self.assertEqual(listing(work), {"keep"} | set(contents))
        self.assertEqual(each_file_in_one_place(self, work, contents, trash, top), {})

    def test_full_file_system(self):
        parent, _ = folder(self)
        top = os.path.join(parent, "t")
        tmpfs(self, top, "size=1m")
        home = os.path.join(top, "home")
        os.makedirs(os.path.join(home_trash(home), "files"))
        os.makedirs(os.path.join(home_trash(home), "info"))
        work = made_folder(self, os.path.join(top, "work"))
        os.mkdir(work)
        contents = {"a": b"1", "b": b"22", "c": b""}
        make(work, contents)
        touch(work, "keep")
        fill(top)
        self.check(work, home, contents, home_trash(home), "not moved: no room in the trash")

    def test_trash_the_user_cannot_write(self):
        need_nobody(self)
        parent, work = folder(self)
        os.chmod(parent, 0o755)
        home = new_home(self)
        os.chmod(home, 0o755)
        trash = home_trash(home)
        os.makedirs(os.path.join(trash, "files"))
        os.makedirs(os.path.join(trash, "info"))
        contents = {"a": b"1", "b": b"22"}
        make(work, contents)
        touch(work, "keep")
        nobodys(work, *(os.path.join(work, n) for n in list(contents) + ["keep"]))
        for path in (home, os.path.dirname(os.path.dirname(trash)), os.path.dirname(trash), trash,
                     os.path.join(trash, "files"), os.path.join(trash, "info")):
            nobodys(path)
        os.chmod(os.path.join(trash, "info"), 0o500)
        self.check(work, home, contents, trash, "not moved: permission denied", preexec=as_nobody)

    def test_trash_on_another_mount(self):
        # The run's folder reached through a bind mount: on the home trash's file system, but no
        # rename crosses from one mount to another.
        parent, _ = folder(self)
        top = os.path.join(parent, "t")
        tmpfs(self, top, "size=4m")
        home = os.path.join(top, "home")
        os.mkdir(home)
        os.mkdir(os.path.join(top, "run"))
        work = made_folder(self, os.path.join(parent, "bound"))
        os.mkdir(work)
        subprocess.run(["mount", "--bind", os.path.join(top, "run"), work], check=True)
        self.addCleanup(unmount, work)
        contents = {"a": b"1", "b": b"22"}
        make(work, contents)
        touch(work, "keep")
        self.check(work, home, contents, home_trash(home), "not moved: the trash is on another file system")

    def test_top_of_the_mount_the_user_cannot_write(self):
        need_nobody(self)
        parent, _ = folder(self)
        os.chmod(parent, 0o755)
        top = os.path.join(parent, "t")
        tmpfs(self, top, "size=4m,mode=0755")
        work = made_folder(self, os.path.join(top, "work"))
        os.mkdir(work)
        home = new_home(self)  # on another file system than the mount
        os.chmod(home, 0o755)
        nobodys(home)
        contents = {"a": b"1", "b": b"22"}
        make(work, contents)
        touch(work, "keep")
        nobodys(work, *(os.path.join(work, n) for n in list(contents) + ["keep"]))
        trash = os.path.join(top, ".Trash-%d" % NOBODY)
        self.check(work, home, contents, trash, "not moved: permission denied", preexec=as_nobody, top=top)
        self.assertFalse(os.path.exists(trash))


    def trash_case(self, name, prepare, words, mounted=False, env=None, preexec=None, contents=None):
        """One trash the run cannot use, made by prepare(home, top) (top: a tmpfs that holds the run's
        folder when mounted, else None): every file stays with the words, the listing says so first,
        and the run names the trash prepare gives."""
        parent, work = folder(self)
        home = new_home(self)
        top = None
        with self.subTest(name):
            os.chmod(parent, 0o755)
            if mounted:
                top = os.path.join(parent, "t")
                tmpfs(self, top, "size=4m")
                work = made_folder(self, os.path.join(top, "work"))
                os.mkdir(work)
            os.chmod(home, 0o755)
            contents = contents or {"a": b"1", "b": b"22"}
            make(work, contents)
            touch(work, "keep")
            trash = prepare(home, top)
            self.check(work, home, contents, trash, words, preexec=preexec, top=top,
                       env=env(home) if env else None)
        return home, top

    def test_a_home_trash_that_is_not_the_users(self):
        # As root with the HOME of another user (sudo -E, su -m): that user owns the trash.
        def theirs(home, _):
            trash = home_trash(home)
            os.makedirs(os.path.join(trash, "files"))
            os.makedirs(os.path.join(trash, "info"))
            nobodys(trash, os.path.join(trash, "files"), os.path.join(trash, "info"))
            return trash

        def made_by_another(part):
            def prepare(home, _):
                trash = home_trash(home)
                os.makedirs(os.path.join(trash, part))
                nobodys(os.path.join(trash, part))
                return trash
            return prepare

        def linked(home, _):
            elsewhere = os.path.join(home, "elsewhere")
            os.makedirs(os.path.join(elsewhere, "files"))
            os.makedirs(os.path.join(elsewhere, "info"))
            os.makedirs(os.path.dirname(home_trash(home)))
            os.symlink(elsewhere, home_trash(home))
            return home_trash(home)

        def open_to_others(home, _):
            os.makedirs(home_trash(home))
            os.chmod(home_trash(home), 0o777)
            return home_trash(home)

        # XDG_DATA_HOME in a folder every user may write, where another made files/ first.
        def shared_data_home(home, _):
            shared = os.path.join(home, "shared")
            os.makedirs(os.path.join(shared, "Trash", "files"))
            os.chmod(shared, 0o1777)
            nobodys(os.path.join(shared, "Trash", "files"))
            return os.path.join(shared, "Trash")

        def a_file_on_its_path(home, _):
            with open(os.path.join(home, "afile"), "w"):
                pass
            return os.path.join(home, "afile", "Trash")

        def home_of_another(home, _):
            nobodys(home)
            return home_trash(home)

        self.trash_case("another user's trash", theirs, "not moved: the trash is not yours")
        # Nor does root make folders in another user's home, which would be in that user's way.
        home, _ = self.trash_case("another user's home without a trash", home_of_another,
                                  "not moved: the trash is not yours")
        self.assertEqual(os.listdir(home), [])
        self.trash_case("info/ made by another user", made_by_another("info"), "not moved: the trash is not yours")
        self.trash_case("Trash a link", linked, "not moved: the trash is not a folder")
        self.trash_case("Trash writable by others", open_to_others, "not moved: the trash is not yours")
        self.trash_case("files/ made by another in a shared XDG_DATA_HOME", shared_data_home,
                        "not moved: the trash is not yours",
                        env=lambda home: {"XDG_DATA_HOME": os.path.join(home, "shared")})
        # A home trash that cannot be looked at is still the trash meant: no other takes the files.
        _, top = self.trash_case("a file on the path of XDG_DATA_HOME", a_file_on_its_path,
                                 "not moved: the trash is not a folder", mounted=True,
                                 env=lambda home: {"XDG_DATA_HOME": os.path.join(home, "afile")})
        if top is not None:
            self.assertEqual(os.listdir(top), ["work"])

    def test_a_mount_trash_that_is_not_the_users(self):
        own = ".Trash-%d" % os.getuid()

        def prepared(make_it):
            def prepare(_, top):
                make_it(os.path.join(top, own))
                return os.path.join(top, own)
            return prepare

        def open_to_others(trash):
            os.mkdir(trash)
            os.chmod(trash, 0o777)

        def files_of_another(trash):
            os.makedirs(os.path.join(trash, "files"))
            nobodys(os.path.join(trash, "files"))

        def linked(trash):
            os.makedirs(os.path.join(os.path.dirname(trash), "elsewhere", "files"))
            os.makedirs(os.path.join(os.path.dirname(trash), "elsewhere", "info"))
            os.symlink("elsewhere", trash)

        for name, make_it, words in (("open to others", open_to_others, "not moved: the trash is not yours"),
                                     ("files/ of another user", files_of_another, "not moved: the trash is not yours"),
                                     ("a FIFO", os.mkfifo, "not moved: the trash is not a folder"),
                                     ("a link", linked, "not moved: the trash is not a folder")):
            self.trash_case(own + " " + name, prepared(make_it), words, mounted=True)

    def test_a_shared_trash_of_an_ordinary_user_is_passed_over(self):
        parent, _ = folder(self)
        top = os.path.join(parent, "t")
        tmpfs(self, top, "size=4m")
        shared = os.path.join(top, ".Trash")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        nobodys(shared)
        work = made_folder(self, os.path.join(top, "work"))
        os.mkdir(work)
        make(work, {"a": b"1"})
        touch(work, "keep")
        home = new_home(self)
        v = run(self, ["/T", "keep"], work, env={"HOME": home})
        self.assertEqual(v.status, 0)
        self.assertEqual(os.listdir(shared), [])
        own = os.path.join(top, ".Trash-%d" % os.getuid())
        self.assertEqual(set(each_file_in_one_place(self, work, {"a": b"1"}, own, top)), {os.path.join(work, "a")})

    def test_limits_of_the_process(self):
        def limited(which, value):
            return lambda: resource.setrlimit(which, (value, value))

        def made(home, _):
            os.makedirs(os.path.join(home_trash(home), "files"))
            os.makedirs(os.path.join(home_trash(home), "info"))
            return home_trash(home)

        # Descriptors enough for the run's folder and its reading, not for the trash's folders.
        self.trash_case("few descriptors", made, "not moved: too many open files",
                        preexec=limited(resource.RLIMIT_NOFILE, 7))
        self.trash_case("no file may grow", made, "not moved: the file size limit",
                        preexec=limited(resource.RLIMIT_FSIZE, 0))

    def test_a_mount_on_a_name_is_in_use(self):
        def bound(home, top):
            subprocess.run(["mount", "--bind", os.path.join(top, "over"), os.path.join(top, "work", "busy")],
                           check=True)
            self.addCleanup(unmount, os.path.join(top, "work", "busy"))
            return os.path.join(top, ".Trash-%d" % os.getuid())

        def mounted_over(home, top):
            with open(os.path.join(top, "over"), "wb") as f:
                f.write(b"over")
            return bound(home, top)

        parent, _ = folder(self)
        self.trash_case("a file mounted over", mounted_over, "not moved: in use", mounted=True,
                        contents={"busy": b"over"})


class InsideATrash(unittest.TestCase):
    """A run to the trash from a trash's own files/ or info/ is refused before anything goes."""

    def test_refused(self):
        cases = [("home", "files"), ("home", "info"), ("mount", "files"), ("shared", "info")]
        for place, part in cases:
            for options in (["/T"], ["/V", "/T"], ["/L", "/T"]):
                with self.subTest(place=place, part=part, options=options):
                    parent, _ = folder(self)
                    home = new_home(self, parent)
                    if place == "home":
                        trash = home_trash(home)
                    else:
                        top = os.path.join(parent, "t")
                        tmpfs(self, top, "size=4m")
                        trash = os.path.join(top, ".Trash-%d" % os.getuid())
                        if place == "shared":
                            os.mkdir(os.path.join(top, ".Trash"), 0o1777)
                            os.chmod(os.path.join(top, ".Trash"), 0o1777)
                            trash = os.path.join(top, ".Trash", str(os.getuid()))
                    os.makedirs(os.path.join(trash, "files"))
                    os.makedirs(os.path.join(trash, "info"))
                    work = made_folder(self, os.path.join(trash, part))
                    touch(work, "keep", "a.trashinfo", "b")
                    v = run(self, options + ["keep"], work, env={"HOME": home})
                    self.assertEqual(v.status, 2)
                    self.assertIn(b"Warning: this folder belongs to a trash!", strip_colours(v.out))
                    self.assertEqual(listing(work), {"keep", "a.trashinfo", "b"})
                    self.assertEqual(sorted(os.listdir(trash)), ["files", "info"])
                    if place != "home":
                        made = ".Trash" if place == "shared" else ".Trash-%d" % os.getuid()
                        self.assertEqual(os.listdir(top), [made])


def flushes_before_moves(log):
    """{name in files/: whether a flush of the file system began after its record was written and
    ended before its rename began}, from an strace -f log of the run."""
    written, flushes, moves = {}, [], {}
    fds, begun, started = {}, {}, {}
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for at, line in enumerate(lines):
        pid, call = line.split(None, 1)
        resumed = re.match(r"<\.\.\. (\w+) resumed>(.*)", call)
        if call.endswith("<unfinished ...>"):
            begun[pid] = (at, call[:-len("<unfinished ...>")].rstrip())
            continue
        start = at
        if resumed:
            start, head = begun.pop(pid)
            call = head + resumed[2]
        m = re.match(r'openat\(\d+, "([^"]*)\.trashinfo", .*\) += (\d+)$', call)
        if m:
            fds[pid, m[2]] = m[1]
        m = re.match(r"writev\((\d+), .*\) += \d+$", call)
        if m and (pid, m[1]) in fds:
            written[fds.pop((pid, m[1]))] = at
        if re.match(r"syncfs\(\d+\) += 0$", call):
            flushes.append((start, at))
        m = re.match(r'renameat2\(\d+, "[^"]*", \d+, "([^"]*)", RENAME_NOREPLACE\)', call)
        if m:
            moves[m[1]] = start
    return {name: name in written and any(written[name] < s and e < moved for s, e in flushes)
            for name, moved in moves.items()}


def in_memory(path):
    """Whether the folder is on a file system that keeps its files in memory only."""
    kind = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True).stdout.strip()
    return kind in ("tmpfs", "ramfs")


class RecordsOnTheDisk(unittest.TestCase):
    """Each record is on the disk before its file moves, so that a power cut after the run leaves
    every file's record whole; the records of a quiet run share their flushes."""

    def test_each_record_is_flushed_before_its_file_moves(self):
        for options, count in (([], 600), (["/V"], 20)):
            with self.subTest(options=options):
                parent, work = folder(self)
                if in_memory(work):
                    self.skipTest("a file system in memory has nothing to flush")
                home = new_home(self)
                contents = {"f%04d" % i: b"%d" % i for i in range(count)}
                make(work, contents)
                touch(work, "keep")
                log = os.path.join(parent, "trace")
                v = run(self, options + ["/T", "keep"], work, env={"HOME": home},
                        under=traced(self, "-f", "-o", log, "-e", "trace=openat,writev,syncfs,renameat2"))
                self.assertEqual(v.status, 0)
                self.assertEqual(flushes_before_moves(log), {n: True for n in contents})
                each_file_in_one_place(self, work, contents, home_trash(home))

    def test_a_power_cut_after_the_run_leaves_every_record_whole(self):
        if not MOUNTS or shutil.which("mkfs.ext4") is None:
            self.skipTest("needs a mount namespace of the test's own and mkfs.ext4")
        parent, _ = folder(self)
        image, top = os.path.join(parent, "disk.img"), os.path.join(parent, "disk")
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True)
        os.mkdir(top)
        if subprocess.run(["mount", "-o", "loop", image, top]).returncode != 0:
            self.skipTest("no loop device")
        self.addCleanup(unmount, top)
        home = os.path.join(top, "home")
        os.mkdir(home)
        runs = {}
        for name, options in (("quiet", []), ("verbose", ["/V"])):
            work = made_folder(self, os.path.join(top, name))
            os.mkdir(work)
            runs[work] = {"%s%02d" % (name, i): b"content %d\n" % i for i in range(50)}
            make(work, runs[work])
            touch(work, "keep")
            self.assertEqual(run(self, options + ["/T", "keep"], work, env={"HOME": home}).status, 0)
        # The journal commits the renames within seconds of the run (an fsync of a folder commits
        # them now), while the data of the records may wait in memory. The loop device's image
        # then holds what a power cut would leave on the disk.
        for work in runs:
            fd = os.open(work, os.O_RDONLY)
            os.fsync(fd)
            os.close(fd)
        shutil.copyfile(image, image + ".cut")
        unmount(top)
        subprocess.run(["mount", "-o", "loop", image + ".cut", top], check=True)
        for work, contents in runs.items():
            found = {path for path in each_file_in_one_place(self, work, contents, home_trash(home))
                     if path.startswith(work + "/")}
            self.assertEqual(found, {os.path.join(work, n) for n in contents})
            self.assertEqual(listed(home, work), found)


class FailedMoves(unittest.TestCase):
    """A move that fails leaves no record behind, or says where its record stayed."""

    def test_failed_renames(self):
        rename_fails = ["-e", "inject=renameat2:error=EIO"]
        record_stays = rename_fails + ["-e", "inject=unlinkat:error=EIO"]
        for injected, options, stays in ((rename_fails, ["/V"], False), (record_stays, ["/V"], True),
                                         (rename_fails, [], False), (record_stays, [], True)):
            with self.subTest(injected=injected, options=options):
                _, work = folder(self)
                home = new_home(self)
                contents = {"a": b"1", "b": b"22"}
                make(work, contents)
                touch(work, "keep")
                v = run(self, options + ["/T", "keep"], work, env={"HOME": home}, cols=200,
                        under=traced(self, "-f", "-o", "/dev/null", *injected))
                self.assertEqual(v.status, 1)
                info = os.path.join(home_trash(home), "info")
                # Quiet, the files that stayed are told too, after their moves waited for their batch.
                self.assertEqual(said(v), {n: "not moved: its record stayed: " + os.path.join(info, n + ".trashinfo")
                                           if stays else "not moved" for n in contents})
                self.assertEqual(listing(work), {"keep"} | set(contents))
                self.assertEqual(sorted(os.listdir(info)), sorted(n + ".trashinfo" for n in contents) if stays else [])

    def test_many_renames_fail_in_a_quiet_run(self):
        # Immutable files take their records but refuse the rename: far more files stay than the
        # batches hold, before the main thread hears of them.
        from test_faults import FS_IMMUTABLE_FL, need_root, set_inode_flags
        need_root(self, "to make files immutable")
        _, work = folder(self)
        if in_memory(work):
            self.skipTest("a file system in memory moves each file at once")
        home = new_home(self)
        names = ["f%05d" % i for i in range(20000)]
        touch(work, "keep", *names)
        try:
            set_inode_flags(os.path.join(work, names[0]), FS_IMMUTABLE_FL)
        except OSError:
            self.skipTest("the file system here has no immutable files")
        self.addCleanup(set_inode_flags, os.path.join(work, names[0]), 0)
        for name in names[1:]:
            set_inode_flags(os.path.join(work, name), FS_IMMUTABLE_FL)
            self.addCleanup(set_inode_flags, os.path.join(work, name), 0)
        p = subprocess.run([vornpty.VORN, "/T", "keep"], cwd=work, env=dict(os.environ, HOME=home),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=vornpty.GUARD)
        self.assertEqual(p.returncode, 1, p.stderr[-300:])
        self.assertIn(b"0 files moved to the trash, 1 kept. 20000 stayed.", p.stdout)
        self.assertEqual(p.stderr.count(b" - not moved: permission denied.\n"), 20000)
        self.assertEqual(listing(work), {"keep"} | set(names))
        self.assertEqual(os.listdir(os.path.join(home_trash(home), "info")), [])

def own_mount_namespace():
    """As root, runs this script again in a mount namespace of its own; returns where it cannot."""
    if MOUNTS or os.geteuid() != 0 or shutil.which("unshare") is None:
        return
    if subprocess.run(["unshare", "--mount", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        return
    os.environ["VORN_TRASH_MOUNTS"] = "1"
    os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, "-B"] + sys.argv)


if __name__ == "__main__":
    os.environ.pop("XDG_DATA_HOME", None)  # the home trash is the test's home's, for vorn and trash-cli alike
    os.environ.pop("XDG_STATE_HOME", None)  # and so is the journal of the runs to the trash
    own_mount_namespace()
    vornpty.main()
