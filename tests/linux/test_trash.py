"""vorn /T end to end: files moved into the trash of a home of the test's own and into the trash at the
top of a mount of the test's own, listed and restored by trash-list and trash-restore; the trash's
failures (a full file system, a trash the user cannot write, a trash on another mount, a mount whose
top the user cannot write), in which every file is in the trash with its record or where it was, and
the listing says what the run then does; /L, /P and /V with /T.

As root the script runs itself again in a mount namespace of its own, so that every file system it
mounts goes with it; without one, the cases that mount are skipped."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

import vornpty
from test_faults import NOBODY, as_nobody, may_become_nobody, others_may_run, reports, unmount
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


def nobody_may_run(test):
    if os.geteuid() != 0 or not may_become_nobody() or not others_may_run(vornpty.VORN):
        test.skipTest("needs root that may run vorn as an unprivileged user")


def nobodys(*paths):
    for path in paths:
        os.chown(path, NOBODY, NOBODY)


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

    def listed_then_run(self, work, home, preexec=None):
        env = {"HOME": home}
        before = listing(work)
        listed_words = said(run(self, ["/L", "/T", "keep"], work, env=env, preexec=preexec))
        self.assertEqual(listing(work), before)
        v = run(self, ["/V", "/T", "keep"], work, env=env, preexec=preexec)
        reported = said(v)
        self.assertEqual(v.status, 1 if any(w.startswith("not moved") for w in reported.values()) else 0)
        self.assertEqual({n: w.replace("would stay", "not moved").replace("would go to", "moved to")
                          for n, w in listed_words.items()}, reported)
        return v, reported

    def check(self, work, home, contents, trash, words, preexec=None, top=None):
        v, reported = self.listed_then_run(work, home, preexec)
        self.assertEqual(reported, {n: words for n in contents})
        # The files the trash did not take, once more after their own lines, with the reason and the
        # trash (the screen wraps the line).
        self.assertIn("vorn: %d files not moved: %s (trash: %s)" % (len(contents), words[len("not moved: "):], trash),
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
        nobody_may_run(self)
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
        nobody_may_run(self)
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
