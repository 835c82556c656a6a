"""The sweep of the real vorn over real folders: what goes, what stays, the reports of /V and the closing lines."""
import os
import re
import subprocess
import time
import unittest

import vornpty
from as_user import as_nobody, need_nobody
from vornpty import (BANNER, CLOSING, COMPLETE, COUNTS, GREY, LIGHT_RED, REFUSED, SOME_STAYED, WHITE, folder, listing,
                     long_names_folder, made_folder, run, touch)


def mixed_folder(test):
    """A folder of every kind of entry, beside files and folders of its parent that links point to."""
    parent, work = folder(test)
    touch(parent, "target.txt", "outside.txt")
    os.mkdir(os.path.join(parent, "target_dir"))
    touch(os.path.join(parent, "target_dir"), "inner.txt")
    touch(work, "a.txt", "B.TXT", ".hidden", "readonly.txt", "vorn", "VORN.EXE", "vorn.exe.bak")
    os.chmod(os.path.join(work, "readonly.txt"), 0o444)
    os.symlink("../target.txt", os.path.join(work, "link_file"))
    os.symlink("../target_dir", os.path.join(work, "link_dir"))
    os.symlink("nowhere", os.path.join(work, "dangling"))
    os.mkfifo(os.path.join(work, "fifo"))
    for d in ("sub", "empty", ".dotdir"):
        os.mkdir(os.path.join(work, d))
    touch(os.path.join(work, "sub"), "inner.txt")
    return parent, work


def redirected(test, args, cwd, keys=None, status=COMPLETE, stayed=b""):
    """Runs vorn with its output in a pipe and keys (if any) from standard input, what stayed on
    standard error; gives the lines between the separator and the counts."""
    p = subprocess.run([vornpty.VORN] + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       start_new_session=True, timeout=vornpty.GUARD,
                       **({"stdin": subprocess.DEVNULL} if keys is None else {"input": keys}))
    test.assertEqual((p.returncode, p.stderr), (status, stayed))
    lines = p.stdout.decode().split("\n")
    test.assertRegex(lines[1], "^" + BANNER + "$")
    test.assertEqual(lines[-5], "")
    test.assertRegex(lines[-4], "^" + COUNTS + "$")
    test.assertEqual(lines[-3], "done!")
    test.assertRegex(lines[-2], "^" + CLOSING + "$")
    return lines[3:-5]


class Sweep(unittest.TestCase):
    def test_every_kind_of_entry(self):
        parent, work = mixed_folder(self)
        outside = listing(parent) - {"work/" + e for e in listing(work)} - {"work/"}
        v = run(self, ["a.txt"], work)
        self.assertEqual(v.status, SOME_STAYED)   # the read-only file
        # Kept: the keep pattern, the read-only file that cannot be erased, the folders, links to
        # folders and the program's own names. Gone: the rest, links to files included, but not
        # what they point to.
        self.assertEqual(listing(work), {"a.txt", "readonly.txt", "vorn", "VORN.EXE", "sub/", "sub/inner.txt",
                                         "empty/", ".dotdir/", "link_dir"})
        self.assertTrue(outside <= listing(parent))
        # What stayed is said, and the counts: directories are none of them.
        lines = v.screen().lines()
        self.assertEqual(lines[4:8], ["file: readonly.txt - not deleted: read-only.", "",
                                      "6 files deleted, 3 kept. 1 stayed.", "done!"])
        self.assertRegex(lines[8], "^" + CLOSING + "$")
        self.assertEqual(len(lines), 9)

    def test_verbose_reports_each_entry_acted_on(self):
        _, work = mixed_folder(self)
        v = run(self, ["/V", "a.txt"], work)
        self.assertEqual(v.status, SOME_STAYED)
        screen = v.screen()
        lines = screen.lines()
        reports = lines[4:-4]
        self.assertEqual(lines[-4:-1], ["", "6 files deleted, 3 kept. 1 stayed.", "done!"])
        self.assertRegex(lines[-1], "^" + CLOSING + "$")
        # The read-only file is reported as it stays, and why; folders and kept names are not reported.
        names = {"B.TXT", ".hidden", "vorn.exe.bak", "link_file", "dangling", "fifo"}
        self.assertEqual(sorted(reports), sorted(["file: %s - deleted." % n for n in names] +
                                                 ["file: readonly.txt - not deleted: read-only."]))
        for i in range(4, 4 + len(reports)):
            name, outcome = re.match(r"file: (.*) (- (?:not )?deleted(?:: read-only)?\.)$", lines[i]).groups()
            colour = LIGHT_RED if outcome.startswith("- not") else GREY
            self.assertEqual(screen.runs(i), [("file: ", GREY), (name + " ", WHITE), (outcome, colour)])
        self.assertEqual(screen.runs(len(lines) - 1)[0][1], GREY)
        self.assertIn("readonly.txt", listing(work))

    def test_listing_deletes_nothing(self):
        _, work = mixed_folder(self)
        before = listing(work)
        v = run(self, ["/L", "/p", "a.txt"], work)
        self.assertEqual(v.status, COMPLETE)
        lines = v.screen().lines()
        self.assertEqual(lines[-4:-1], ["", "6 files would be deleted, 3 kept. 1 would stay. Nothing was deleted.",
                                        "done!"])
        # A link to a folder is passed over in silence, as the folder is.
        names = {"B.TXT", ".hidden", "vorn.exe.bak", "link_file", "dangling", "fifo"}
        self.assertEqual(sorted(lines[4:-4]), sorted(["file: %s - would be deleted." % n for n in names] +
                                                     ["file: readonly.txt - would stay: read-only."]))
        self.assertEqual(listing(work), before)
        # The real run then deletes what the listing named, and nothing else.
        self.assertEqual(run(self, ["a.txt"], work).status, SOME_STAYED)
        self.assertEqual(before - listing(work), names)

    def test_empty_folder_but_the_kept_file(self):
        _, work = folder(self)
        touch(work, "keep")
        v = run(self, ["/v", "/p", "keep"], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(v.screen().lines()[4:7], ["", "0 files deleted, 1 kept.", "done!"])
        self.assertEqual(len(v.screen().lines()), 8)

    def test_keep_patterns(self):
        names = {"a.txt", "B.TXT", "readme", "README.TXT", "archive.tar.txt", "holiday.2024.jpg", "notes.doc",
                 ".profile", "x", "[a].txt"}
        txt = {"a.txt", "B.TXT", "README.TXT", "archive.tar.txt", "[a].txt"}
        cases = [
            (["A.TXT"], {"a.txt"}),
            (["a.txt", "NOTES.doc", "a.txt"], {"a.txt", "notes.doc"}),
            # A pattern keeps what the program's own rules keep and what the shell's would: '*.*'
            # spares a name without '.' by the first, '*.TXT' a name with several dots by the second.
            (["*.TXT"], txt),
            (["*.*"], names - {".profile"}),
            (["*.jpg"], {"holiday.2024.jpg"}),
            (["readme*"], {"readme", "README.TXT"}),
            (["*txt"], txt),
            (["a*"], {"a.txt", "archive.tar.txt"}),
            (["?.txt", "x"], {"a.txt", "B.TXT", "x"}),
            # By neither rule does '*' or '?' take a leading '.'; vorn's own '?' does.
            (["*"], names - {".profile"}),
            ([".*"], {".profile"}),
            (["?"], names),
            # The shell's brackets, escapes and classes, and '[' for itself.
            (["[a].txt"], {"[a].txt", "a.txt"}),
            (["[!a]*.txt"], {"[a].txt"}),   # the shell's rules in the letter case typed
            (["\\[a\\].txt"], {"[a].txt"}),
            (["[[:upper:]]*"], {"B.TXT", "README.TXT"}),
            (["[0-9x]"], {"x"}),
            # A directory part that leads back to this folder protects the entry it names.
            (["./a.txt"], {"a.txt"}),
            ([".//A.TXT"], {"a.txt"}),
            (["../work/a.txt"], {"a.txt"}),
            (["./../work/./*.doc"], {"notes.doc"}),
            (["sub/../readme"], {"readme"}),
            # The keep test's own rules spare a.txt, though no search of the host finds it.
            (["*.*.*"], names - {".profile"}),
        ]
        for args, kept in cases:
            with self.subTest(args=args):
                parent, work = folder(self)
                touch(work, *names)
                os.mkdir(os.path.join(work, "sub"))
                touch(parent, *names)
                # The listing names what the run then deletes: the same keep test.
                listed = run(self, ["/L"] + args, work).screen().lines()
                self.assertEqual(sorted(line for line in listed if line.startswith("file: ")),
                                 sorted("file: %s - would be deleted." % n for n in names - kept))
                v = run(self, args, work)
                self.assertEqual(v.status, 0)
                self.assertEqual(listing(work), kept | {"sub/"})
                self.assertEqual(listing(parent), names | {"work/", "work/sub/"} | {"work/" + k for k in kept})

    def test_three_hundred_parameters(self):
        files = ["f%03d" % i for i in range(300)]
        cases = [
            # (parameters, what stays, the last row shown, the exit status)
            (files, set(files), CLOSING, COMPLETE),
            (files[:200] + ["/v"] + files[200:], set(files), CLOSING, COMPLETE),
            (files[:299] + ["nosuch"], set(files) | {"gone.txt"}, "vorn: Warning: nosuch does not exist!", REFUSED),
            (files[:299] + ["/x"], set(files) | {"gone.txt"}, "Try 'vorn --help'.", REFUSED),
            (files[:299] + ["../gone.txt"], set(files) | {"gone.txt"},
             "vorn: Warning: ../gone.txt is not in the current directory!", REFUSED),
        ]
        for args, kept, last, status in cases:
            with self.subTest(last=args[-1]):
                parent, work = folder(self)
                touch(work, "gone.txt", *files)
                touch(parent, "gone.txt")
                v = run(self, args, work)
                self.assertEqual(v.status, status)
                self.assertEqual(listing(work), kept)
                self.assertRegex(v.screen().lines()[-1], "^" + last + "$")
                if "/v" in args:
                    self.assertIn("file: gone.txt - deleted.", v.screen().lines())

    def test_folder_whose_path_is_longer_than_255(self):
        parent, _ = folder(self)
        deep = parent
        for part in "defgh":
            touch(deep, "outside.txt")
            deep = os.path.join(deep, part * 60)
            os.mkdir(deep)
        made_folder(self, deep)
        self.assertGreater(len(deep), 255)
        touch(deep, "keep.txt", "gone.txt", "Gone.Doc")
        os.mkdir(os.path.join(deep, "sub"))
        touch(os.path.join(deep, "sub"), "inner.txt")
        before = listing(parent)
        for args in [["keep.txt"], ["./KEEP.TXT"]]:
            with self.subTest(args=args):
                touch(deep, "gone.txt", "Gone.Doc")
                v = run(self, args, deep)
                self.assertEqual(v.status, 0)
                self.assertEqual(listing(deep), {"keep.txt", "sub/", "sub/inner.txt"})
                self.assertEqual(listing(parent), before - {e for e in before if re.search(r"/gone", e, re.I)})

    def test_names_of_255_characters(self):
        long_name = "n" * 251 + ".txt"
        other = "o" * 255
        cases = [
            (["k"], {"k"}),
            ([long_name.upper()], {long_name}),
            (["n*.txt"], {long_name}),
            (["?" * 255], {long_name, other}),
        ]
        for args, kept in cases:
            with self.subTest(args=args[0][:5]):
                _, work = folder(self)
                touch(work, "k", long_name, other)
                v = run(self, args, work)
                self.assertEqual(v.status, 0)
                self.assertEqual(listing(work), kept)

    def test_long_names_never_cut_a_line(self):
        # Redirected, each prompt, report and listing line holds the whole name and all that
        # follows it, however long the name; so does the terminal, wrapped.
        for length in (200, 228, 240, 255):
            with self.subTest(length=length):
                work, gone, stays = long_names_folder(self, length)
                listed = redirected(self, ["/l", "keep"], work)
                self.assertEqual(sorted(listed), ["file: %s - would be deleted." % gone,
                                                  "file: %s - would stay: read-only." % stays])
                asked = redirected(self, ["/p", "/v", "keep"], work, b"y\ny\n", SOME_STAYED)
                # Without /V, what stayed is said on standard error, and only that.
                touch(work, gone)
                self.assertEqual(sorted(redirected(self, ["/p", "keep"], work, b"y\ny\n", SOME_STAYED,
                                                   ("file: %s - not deleted: read-only.\n" % stays).encode())),
                                 sorted(["Delete %s (Y/n)? y" % gone, "Delete %s (Y/n)? y" % stays]))
                self.assertEqual(sorted(asked), sorted(["Delete %s (Y/n)? y" % gone, "file: %s - deleted." % gone,
                                                        "Delete %s (Y/n)? y" % stays,
                                                        "file: %s - not deleted: read-only." % stays]))
                self.assertEqual(listing(work), {"keep", stays})
                touch(work, gone)
                shown = "".join(run(self, ["/v", "keep"], work).screen().lines()[4:-4])
                reports = ["file: %s - deleted." % gone, "file: %s - not deleted: read-only." % stays]
                self.assertIn(shown, {reports[0] + reports[1], reports[1] + reports[0]})

    def test_bars_in_names_are_shown_as_they_are(self):
        # A '|' in a name is no colour code: rep|00ort.txt is named as it is, and report.txt, kept,
        # is not named at all.
        _, work = folder(self)
        touch(work, "keep.me", "report.txt", "rep|00ort.txt")
        self.assertEqual(redirected(self, ["/l", "keep.me", "report.txt"], work),
                         ["file: rep|00ort.txt - would be deleted."])
        self.assertEqual(redirected(self, ["/p", "keep.me", "report.txt"], work, b"n"),
                         ["Delete rep|00ort.txt (Y/n)? n"])
        screen = run(self, ["/v", "keep.me", "report.txt"], work).screen()
        self.assertEqual(screen.runs(4), [("file: ", GREY), ("rep|00ort.txt ", WHITE), ("- deleted.", GREY)])
        self.assertEqual(listing(work), {"keep.me", "report.txt"})

    def test_parameters_past_255_characters_are_refused_not_cut(self):
        # The 255-character parameter keeps its file; a longer one would, cut to 255, name the
        # shorter file beside it, so it must end the run with every file still there.
        name = "n" * 253
        cases = [
            ("./" + name, None),
            ("./" + name + "xy", "./" + "n" * 198),
            (name + "xyz", "n" * 200),
            ("./" + "n" * 298, "./" + "n" * 198),
        ]
        for param, shown in cases:
            with self.subTest(length=len(param)):
                _, work = folder(self)
                touch(work, name, name + "xy", "gone")
                v = run(self, [param], work)
                self.assertEqual(v.status, COMPLETE if shown is None else REFUSED)
                if shown is None:
                    self.assertEqual(listing(work), {name})
                else:
                    self.assertEqual("".join(v.screen().lines()[4:]), "vorn: Warning: " + shown + "... is too long!")
                    self.assertEqual(listing(work), {name, name + "xy", "gone"})


class ExitStatus(unittest.TestCase):
    def test_each_ending_has_its_status(self):
        # (parameters, keys for /P, the status, whether a and b go); the folder holds keep, a, b
        # and a read-only ro.
        cases = [
            (["keep", "ro"], [], COMPLETE, True),
            (["/v", "keep", "ro"], [], COMPLETE, True),
            (["-i", "keep"], [b"n"] * 3, COMPLETE, False),   # what is answered N was not to go
            (["/l", "keep"], [], COMPLETE, False),           # ro is listed as staying
            (["--help"], [], COMPLETE, False),
            (["-h", "nosuch"], [], COMPLETE, False),
            (["--version"], [], COMPLETE, False),
            (["keep"], [], SOME_STAYED, True),
            (["-v", "keep"], [], SOME_STAYED, True),
            (["-i", "keep"], [b"y"] * 3, SOME_STAYED, True),
            ([], [], REFUSED, False),
            (["-v"], [], REFUSED, False),
            (["keep", "/x"], [], REFUSED, False),
            (["keep", "-x"], [], REFUSED, False),
            (["keep", "nosuch"], [], REFUSED, False),
            (["../keep"], [], REFUSED, False),
        ]
        for args, keys, status, gone in cases:
            with self.subTest(args=args, keys=keys):
                _, work = folder(self)
                touch(work, "keep", "a", "b", "ro")
                os.chmod(os.path.join(work, "ro"), 0o444)
                v = run(self, args, work, keys=keys)
                self.assertEqual(v.status, status)
                self.assertEqual(listing(work), {"keep", "ro"} if gone else {"keep", "a", "b", "ro"})


def plain_run(args, cwd, env=None, **streams):
    """Runs vorn with no terminal: (status, standard output, standard error), as text."""
    streams.setdefault("stdout", subprocess.PIPE)
    streams.setdefault("stderr", subprocess.PIPE)
    p = subprocess.run([vornpty.VORN] + args, cwd=cwd, stdin=subprocess.DEVNULL, start_new_session=True,
                       timeout=vornpty.GUARD, env=env, **streams)
    decode = lambda b: b.decode("utf-8", "replace") if b is not None else ""
    return p.returncode, decode(p.stdout), decode(p.stderr)


def warning_of(stderr):
    """The text after "Warning: " of the one warning a refused run gave."""
    found = re.findall(r"Warning: (.*)", stderr)
    return found[0] if len(found) == 1 else stderr


class WhatIsNamed(unittest.TestCase):
    def test_a_pattern_that_keeps_only_directories_is_refused(self):
        for args in (["old"], ["old/"], ["thesis.tex", "old"], ["ol?"], ["link"], ["./link", "refs.bib"]):
            with self.subTest(args=args):
                parent, work = folder(self)
                touch(work, "thesis.tex", "refs.bib")
                os.mkdir(os.path.join(work, "old"))
                os.mkdir(os.path.join(parent, "elsewhere"))
                os.symlink("../elsewhere", os.path.join(work, "link"))
                status, _, err = plain_run(args, work)
                named = [a for a in args if a.lower() not in ("thesis.tex", "refs.bib")][0]
                self.assertEqual((status, warning_of(err)),
                                 (REFUSED, "%s keeps only directories, which stay anyway!" % named))
                self.assertEqual(listing(work), {"thesis.tex", "refs.bib", "old/", "link"})

    def test_question_mark_is_one_character(self):
        cases = [
            ({"caf\u00e9.txt", "cafe.txt", "notes.txt"}, {"caf\u00e9.txt", "cafe.txt"}),
            ({"caf\u00e9.txt", "notes.txt"}, {"caf\u00e9.txt"}),   # no false "does not exist!"
            ({"caf\u20ac.txt", "caf\U0001d11e.txt", "ca.txt"}, {"caf\u20ac.txt", "caf\U0001d11e.txt"}),
        ]
        for names, kept in cases:
            with self.subTest(names=names):
                _, work = folder(self)
                touch(work, *names)
                status, _, err = plain_run(["caf?.txt"], work)
                self.assertEqual((status, err), (COMPLETE, ""))
                self.assertEqual(listing(work), kept)

    def test_a_full_path_leads_into_this_folder_or_is_refused(self):
        parent, work = folder(self)
        other = os.path.join(parent, "other")
        os.mkdir(other)
        made_folder(self, other)
        touch(work, "x", "b.txt")
        touch(other, "x", "b.txt")
        # From another folder, the path of a file here points out of it.
        status, _, err = plain_run([os.path.join(work, "x")], other)
        self.assertEqual((status, warning_of(err)), (REFUSED, "%s is not in the current directory!" %
                                                     os.path.join(work, "x").lower()))
        self.assertEqual(listing(other), {"x", "b.txt"})
        status, _, err = plain_run([os.path.join(work, "x")], work)
        self.assertEqual((status, err), (COMPLETE, ""))
        self.assertEqual(listing(work), {"x"})
        # An option's two characters and a name with no further '/' stay options.
        self.assertEqual(warning_of(plain_run(["/xy"], other)[2]), "/xy is not a valid parameter!")

    def test_the_runs_own_output_file_stays(self):
        for stream in ("stdout", "stderr"):
            with self.subTest(stream=stream):
                _, work = folder(self)
                touch(work, "keep", "gone")
                log = os.path.join(work, "old.log")
                with open(log, "w") as f:
                    f.write("history\n")
                with open(log, "ab") as out:
                    status, _, _ = plain_run(["/v", "keep"], work, **{stream: out})
                self.assertEqual(status, COMPLETE)
                self.assertEqual(listing(work), {"keep", "old.log"})
                with open(log) as f:
                    text = f.read()
                self.assertTrue(text.startswith("history\n"), text)
                if stream == "stdout":
                    self.assertIn("file: gone - deleted.", text)
                    self.assertNotIn("old.log", text)   # passed over in silence
                # A listing says nothing of it either.
                touch(work, "gone")
                with open(log, "ab") as out:
                    _, listed, _ = plain_run(["/l", "keep"], work, **{"stderr" if stream == "stdout" else "stdout": out})
                self.assertNotIn("old.log", listed)


def mounted_case_folding(test):
    """A folder on a case-folding file system, mounted for the test: casefoldfs, our own FUSE file
    system. Skips when it cannot be."""
    server = os.environ.get("VORN_CASEFOLDFS")
    if not server:
        test.skipTest("casefoldfs was not built: libfuse3-dev is not installed")
    if not os.path.exists("/dev/fuse"):
        test.skipTest("no /dev/fuse on this machine: FUSE file systems cannot be mounted")
    parent, _ = folder(test)
    mount = os.path.join(parent, "fold")
    os.mkdir(mount)
    p = subprocess.Popen([server, mount], stderr=subprocess.PIPE)
    deadline = time.monotonic() + vornpty.GUARD
    while not os.path.ismount(mount):
        if p.poll() is not None or time.monotonic() > deadline:
            p.kill()
            test.skipTest("casefoldfs could not mount: %s" % p.communicate()[1].decode(errors="replace"))
        time.sleep(0.02)

    def unmount():
        # The kernel may still hold the mount for a moment after a run ends (busy); then try
        # again, and at last detach it lazily and end the server by hand.
        for _ in range(20):
            if subprocess.run(["fusermount3", "-u", mount], stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        else:
            subprocess.run(["fusermount3", "-u", "-z", mount], stderr=subprocess.DEVNULL)
        try:
            p.wait(timeout=vornpty.GUARD)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        p.stderr.close()
    test.addCleanup(unmount)
    return made_folder(test, mount)


def mounted_ext4_casefold(test):
    """A case-folding folder of an ext4 image on a loop device, where the kernel has casefold."""
    if not os.path.exists("/sys/fs/ext4/features/casefold"):
        test.skipTest("this kernel's ext4 has no casefold")
    parent, _ = folder(test)
    image, mount = os.path.join(parent, "ext4.img"), os.path.join(parent, "ext4")
    os.mkdir(mount)
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    made = subprocess.run(["mkfs.ext4", "-q", "-O", "casefold", "-E", "encoding=utf8", image],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if made.returncode != 0 or subprocess.run(["mount", "-o", "loop", image, mount],
                                              stderr=subprocess.DEVNULL).returncode != 0:
        test.skipTest("no ext4 image with casefold could be made and mounted here")
    test.addCleanup(subprocess.run, ["umount", mount])
    work = os.path.join(mount, "work")
    os.mkdir(work)
    subprocess.run(["chattr", "+F", work], check=True)
    return made_folder(test, work)


class CaseFolding(unittest.TestCase):
    """On a file system that ignores case, a name finds a file whose name the keep test would not
    match (É.txt for é.txt): the file the system opens by the name stays."""

    def check(self, work):
        e_upper, e_lower = "\u00c9.txt", "\u00e9.txt"
        others = ["k%02d" % i for i in range(70)]
        cases = [
            # (parameters, what stays)
            ([e_lower], {e_upper}),
            (["/v", e_lower, "x.c"], {e_upper, "x.c"}),
            (others + [e_lower], set(others) | {e_upper}),   # past the names looked up one by one
            (["readme", "*.C"], {"README", "x.c"}),
        ]
        for args, kept in cases:
            with self.subTest(args=args[-2:]):
                touch(work, e_upper, "other", "README", "x.c", *others)
                status, out, err = plain_run(["/l"] + args, work)
                self.assertEqual((status, err), (COMPLETE, ""))
                listed = set(re.findall(r"^file: (.*) - would be deleted\.$", out, re.M))
                self.assertEqual(listed, set(os.listdir(work)) - kept)
                status, out, err = plain_run(args, work)
                self.assertEqual((status, err), (COMPLETE, ""))
                self.assertEqual(set(os.listdir(work)), kept)
                for name in os.listdir(work):
                    os.unlink(os.path.join(work, name))

    def test_on_a_fuse_file_system_of_our_own(self):
        self.check(mounted_case_folding(self))

    def test_on_ext4_casefold(self):
        self.check(mounted_ext4_casefold(self))


# Names and patterns for the comparison with the shell: brackets with ranges, negation and classes,
# escapes, '?' over characters of several bytes, a leading '.'.
GLOB_NAMES = ["a.txt", "b.txt", "B.TXT", "ab", "abc", "a.b.c", ".hidden", ".a", "x1", "x22", "caf\u00e9", "cafe",
              "\u00e9t\u00e9", "[a].txt", "a*", "a?", "-dash", "!bang", "Zebra", "7up", "a]b", "a\\b"]
GLOB_PATTERNS = ["[ab].txt", "[!a]*", "[^a]*", "[[:digit:]]*", "[[:upper:]]*", "[[:alpha:]][[:alnum:]]",
                 "x[0-9]", "x[0-9][0-9]", "[a-c]*", "[A-Z]*", "\\[a\\].txt", "a\\*", "a\\?", "[.]*", ".[a-z]*",
                 "caf?", "caf[\u00e9e]", "\u00e9t?", "?t?", "[!.]*", "*[]]*", "a[]]b", "[-]*", "[!-]dash",
                 "[\\!]bang", "*[[:punct:]]*", "a\\\\b", "[[:lower:]]*[[:digit:]]"]


def bash_lists(pattern, where):
    """What bash's globbing lists for the pattern, typed unquoted, in a UTF-8 locale, of the files
    there: a word that matches nothing, or holds no wildcard, bash gives as it is."""
    script = "shopt -s nullglob; for f in %s; do printf '%%s\\0' \"$f\"; done" % pattern
    out = subprocess.run(["bash", "-c", script], cwd=where, stdout=subprocess.PIPE, check=True,
                         env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
    return {n for n in out.decode().split("\0") if n} & set(os.listdir(where))


class ShellGlob(unittest.TestCase):
    """vorn keeps every file that bash's globbing lists for the pattern it is given quoted."""

    def kept_by_vorn(self, work, names, pattern):
        status, out, err = plain_run(["/l", pattern], work, env=dict(os.environ, LC_ALL="C.UTF-8"))
        if status == REFUSED:
            self.assertRegex(err, "does not exist!|would keep nothing!")
            return None
        self.assertEqual(status, COMPLETE, err)
        listed = set(re.findall(r"^file: (.*) - would be deleted\.$", out, re.M))
        self.assertTrue(listed <= set(names), listed)
        return set(names) - listed

    def compare(self, names, patterns):
        _, work = folder(self)
        touch(work, *names)
        for pattern in patterns:
            with self.subTest(pattern=pattern):
                listed = bash_lists(pattern, work)
                kept = self.kept_by_vorn(work, names, pattern)
                if kept is None:
                    self.assertEqual(listed, set())
                else:
                    self.assertTrue(listed <= kept, "bash lists %s, vorn keeps %s" % (listed, kept))

    def test_table(self):
        self.compare(GLOB_NAMES, GLOB_PATTERNS)
        # What bash lists, nothing beside it, where the program's own rules add nothing.
        _, work = folder(self)
        touch(work, *GLOB_NAMES)
        for pattern in ("[ab].txt", "x[0-9]", "caf?", "[[:upper:]]*", "\\[a\\].txt"):
            with self.subTest(exactly=pattern):
                self.assertEqual(self.kept_by_vorn(work, GLOB_NAMES, pattern), bash_lists(pattern, work))

    def test_seeded_random_patterns(self):
        import random
        rng = random.Random(2027)
        pieces = ["a", "b", "A", ".", "\u00e9", "1", "?", "*", "[ab]", "[!a]", "[a-c]", "[[:upper:]]",
                  "[[:digit:]]", "[\u00e9e]", "\\a", "\\*", "\\[", "[]a]", "[!.]"]
        patterns = set()
        while len(patterns) < 150:
            patterns.add("".join(rng.choice(pieces) for _ in range(rng.randint(1, 4))))
        names = sorted({"".join(rng.choice("abA.\u00e91*[]") for _ in range(rng.randint(1, 4))) for _ in range(60)} -
                       {".", ".."})
        self.compare(names, sorted(patterns))


class StreamsApart(unittest.TestCase):
    """What a run writes, standard output and standard error apart: the reports, the counts and the
    closing on the first; what stayed, unless /V or /L reports it with the rest, and what the trash
    did not take, on the second; with -q nothing at all on the first."""

    def run_apart(self, args, setup):
        parent, work = folder(self)
        os.chmod(parent, 0o755)
        touch(work, "keep", "a", "b", "ro")
        os.chmod(os.path.join(work, "ro"), 0o444)
        xdg = os.path.join(parent, "xdg")   # the home trash, on the folder's file system
        os.mkdir(xdg)
        preexec = setup(work, xdg) if setup else None
        p = subprocess.run([vornpty.VORN] + args, cwd=work, capture_output=True, stdin=subprocess.DEVNULL,
                           start_new_session=True, timeout=vornpty.GUARD, preexec_fn=preexec,
                           env=dict(os.environ, HOME=parent, XDG_DATA_HOME=xdg, XDG_STATE_HOME=xdg))
        return p, work, xdg

    def unwritable(self, work, xdg):
        """The folder as one its user may read but not change; skipped where no such user can be had."""
        need_nobody(self)
        os.chmod(work, 0o555)
        self.addCleanup(os.chmod, work, 0o755)
        return as_nobody

    @staticmethod
    def no_trash(work, xdg):
        """Where the home trash should be, a file."""
        touch(xdg, "Trash")

    def test_each_kind_of_run(self):
        ro = "file: ro - not deleted: read-only."
        gone = ["file: a - deleted.", "file: b - deleted."]
        cases = [
            # (parameters, set-up, exit status, standard output after the separator, standard error;
            # the lines of each in any order but the last three of standard output)
            (["keep"], None, SOME_STAYED, ["", "2 files deleted, 1 kept. 1 stayed.", "done!"], [ro]),
            (["keep", "ro"], None, COMPLETE, ["", "2 files deleted, 2 kept.", "done!"], []),
            (["/V", "keep"], None, SOME_STAYED, gone + [ro, "", "2 files deleted, 1 kept. 1 stayed.", "done!"], []),
            (["/L", "keep"], None, COMPLETE,
             ["file: a - would be deleted.", "file: b - would be deleted.", "file: ro - would stay: read-only.", "",
              "2 files would be deleted, 1 kept. 1 would stay. Nothing was deleted.", "done!"], []),
            (["/T", "keep"], None, SOME_STAYED,
             ["", "2 files moved to the trash, 1 kept. 1 stayed. vorn /U brings them back.", "done!"],
             ["file: ro - not moved: read-only."]),
            (["-q", "keep"], None, SOME_STAYED, None, [ro]),
            (["--quiet", "keep", "ro"], None, COMPLETE, None, []),
            (["-q", "nosuch"], None, REFUSED, None, ["vorn: Warning: nosuch does not exist!"]),
            (["keep"], self.unwritable, SOME_STAYED, ["", "0 files deleted, 1 kept. 3 stayed.", "done!"],
             ["file: a - not deleted: permission denied.", "file: b - not deleted: permission denied.", ro]),
            (["-q", "/T", "keep"], self.no_trash, SOME_STAYED, None,
             ["file: a - not moved: the trash is not a folder.", "file: b - not moved: the trash is not a folder.",
              "file: ro - not moved: read-only.", "vorn: 2 files not moved: the trash is not a folder (trash: %s)"]),
        ]
        for args, setup, status, out, err in cases:
            with self.subTest(args=args, setup=setup and setup.__name__):
                p, work, xdg = self.run_apart(args, setup)
                self.assertEqual(p.returncode, status)
                err = [line.replace("%s", os.path.join(xdg, "Trash")) for line in err]
                self.assertEqual(sorted(p.stderr.decode().splitlines()), sorted(err))
                stdout = p.stdout.decode()
                if out is None:
                    self.assertEqual(stdout, "")
                    continue
                lines = stdout.split("\n")
                self.assertEqual(lines[:3], ["", lines[1], "-" * 80])
                self.assertRegex(lines[1], "^" + BANNER + "$")
                self.assertRegex(lines[-2], "^" + CLOSING + "$")
                self.assertEqual(lines[-1], "")
                body = lines[3:-2]
                self.assertEqual(body[-3:], out[-3:])
                self.assertEqual(sorted(body[:-3]), sorted(out[:-3]))


class DashOptions(unittest.TestCase):
    def test_options_combine_and_two_dashes_end_them(self):
        cases = [
            # (parameters, keys for /P, what stays, the lines between separator and closing)
            (["-iv", "keep"], [b"y"], {"keep"}, ["Delete -x (Y/n)? y", "file: -x - deleted."]),
            (["-nv", "keep"], [], {"keep", "-x"}, ["file: -x - would be deleted."]),
            (["--dry-run", "--verbose", "keep"], [], {"keep", "-x"}, ["file: -x - would be deleted."]),
            (["--interactive", "keep"], [b"n"], {"keep", "-x"}, ["Delete -x (Y/n)? n"]),
            (["-v", "--", "-x"], [], {"-x"}, ["file: keep - deleted."]),
            (["./-x", "-v"], [], {"-x"}, ["file: keep - deleted."]),
        ]
        for args, keys, kept, lines in cases:
            with self.subTest(args=args):
                _, work = folder(self)
                touch(work, "keep", "-x")
                v = run(self, args, work, keys=keys)
                self.assertEqual(v.status, COMPLETE)
                self.assertEqual(listing(work), kept)
                self.assertEqual(v.screen().lines()[4:-4], lines)

    def test_after_two_dashes_a_full_path_is_a_keep_pattern(self):
        _, work = folder(self)
        touch(work, "a.txt", "b.txt")
        v = run(self, ["--", os.path.join(work, "a.txt")], work)
        self.assertEqual(v.status, COMPLETE)
        self.assertEqual(listing(work), {"a.txt"})


if __name__ == "__main__":
    vornpty.main()
