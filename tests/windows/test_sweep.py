"""vorn.exe under Wine with its output redirected: what goes, what stays, the reports, the parameters as Windows
splits them, names past 255 bytes, case twins, hidden, system and read-only files, a long folder, the keep
patterns that the system's wildcards call for, the exit statuses and the timer."""
import datetime
import os
import re
import subprocess
import time
import unittest

import winerun
from winerun import (BANNER, CLOSING, attrib, folder, listing, made_folder, read_until, run, run_in_cmd, start,
                     touch, windows_path)

# Each byte of a Linux name that is no UTF-8 is a U+FFFD to Wine, three bytes as UTF-8: 100 of them make
# a name of 300 bytes.
LONG_NAME = b"\xff" * 100
LONG_SHOWN = "\ufffd" * 85  # the whole characters of its first 255 bytes


def kinds_folder(test):
    """A folder of every kind of entry, beside a file and a folder of its parent that links lead to."""
    parent, work = folder(test)
    touch(parent, "target.txt")
    os.mkdir(os.path.join(parent, "target_dir"))
    touch(work, "a.txt", "B.TXT", ".dotted", "hidden.dat", "system.dat", "ro.txt", "Vorn.Exe", "vorn.exe.bak")
    attrib(work, "+h", "hidden.dat")
    attrib(work, "+s +h", "system.dat")
    attrib(work, "+r", "ro.txt")
    os.symlink("../target_dir", os.path.join(work, "link_dir"))
    for d in ("sub", "empty"):
        os.mkdir(os.path.join(work, d))
    touch(os.path.join(work, "sub"), "inner.txt")
    return parent, work


GONE = {"B.TXT", ".dotted", "hidden.dat", "system.dat", "vorn.exe.bak"}


def system_listing(cwd, pattern):
    """The files that the system's own dir lists for the pattern, hidden ones too."""
    done = subprocess.run([winerun.WINE, "cmd", "/c", "dir", "/b", "/a:-d", pattern], cwd=cwd, capture_output=True,
                          env=winerun.environment(), timeout=winerun.GUARD)
    lines = done.stdout.decode("utf-8").splitlines()
    return set() if done.returncode != 0 else set(lines)


class Sweep(unittest.TestCase):
    def test_every_kind_of_entry(self):
        parent, work = kinds_folder(self)
        before = listing(work)
        v = run(self, ["a.txt"], work)
        self.assertEqual(v.status, 1)   # the read-only file stayed
        # Kept: the keep pattern, the read-only file, the program's name in any case, folders and a link
        # to one. Gone: the rest, hidden and system files included.
        self.assertEqual(listing(work), before - GONE)
        self.assertEqual(listing(parent) & {"target.txt", "target_dir/"}, {"target.txt", "target_dir/"})
        self.assertEqual(v.lines[0], "")
        self.assertRegex(v.lines[1], "^" + BANNER + "$")
        self.assertEqual(v.lines[2], "-" * 80)
        # What stayed is said on the error stream, the counts with the rest.
        self.assertEqual(v.errors, ["file: ro.txt - not deleted: read-only."])
        self.assertEqual(v.lines[3:6], ["", "5 files deleted, 2 kept. 1 stayed.", "done!"])
        self.assertRegex(v.lines[6], "^" + CLOSING + "$")
        self.assertEqual(len(v.lines), 7)
        self.assertNotIn(b"\x1b", v.raw)

    def test_listing_then_verbose_run(self):
        _, work = kinds_folder(self)
        before = listing(work)
        v = run(self, ["/L", "/p", "a.txt"], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(v.reports(), sorted(["file: %s - would be deleted." % n for n in GONE] +
                                             ["file: ro.txt - would stay: read-only."]))
        self.assertEqual(listing(work), before)
        v = run(self, ["/v", "a.txt"], work)
        self.assertEqual(v.reports(), sorted(["file: %s - deleted." % n for n in GONE] +
                                             ["file: ro.txt - not deleted: read-only."]))
        self.assertEqual(before - listing(work), GONE)

    def test_link_to_a_file(self):
        # Wine shows a Linux link to a file as the file itself, and every call on it reaches the target;
        # vorn.exe sees that the name does not open itself and leaves both, the kept target above all.
        parent, work = folder(self)
        touch(parent, "outside.txt")
        touch(work, "kept.txt", "gone.txt")
        os.symlink("kept.txt", os.path.join(work, "to_kept"))
        os.symlink("../outside.txt", os.path.join(work, "to_outside"))
        v = run(self, ["/v", "kept.txt"], work)
        self.assertEqual(v.reports(), ["file: gone.txt - deleted.", "file: to_kept - not deleted.",
                                       "file: to_outside - not deleted."])
        self.assertEqual(listing(work), {"kept.txt", "to_kept", "to_outside"})
        self.assertIn("outside.txt", listing(parent))

    def test_the_newest_and_the_newer_than_an_age(self):
        # Times as the search gives them (100 ns): two at the same one, where the name decides; one in
        # the future; a read-only file and a folder, newer still, count for nothing.
        now = time.time_ns() // 100 * 100
        times = {"old.bak": now - 3 * 86400 * 10 ** 9, "b.bak": now - 3600 * 10 ** 9, "a.bak": now - 3600 * 10 ** 9,
                 "new.bak": now - 60 * 10 ** 9, "future.bak": now + 3600 * 10 ** 9, "ro.txt": now + 7200 * 10 ** 9}
        cases = [
            (["/N:2"], {"future.bak", "new.bak"}),
            (["/n:3"], {"future.bak", "new.bak", "b.bak"}),
            (["/A:2h"], {"future.bak", "new.bak", "b.bak", "a.bak"}),
            (["/A:10m", "old.bak"], {"future.bak", "new.bak", "old.bak"}),
            (["/N:1", "/A:2m"], {"future.bak", "new.bak"}),
            # From the local midnight that starts yesterday: between one and two days ago.
            (["/A:" + (datetime.date.today() - datetime.timedelta(days=1)).isoformat()],
             {"future.bak", "new.bak", "b.bak", "a.bak"}),
        ]
        for args, kept in cases:
            with self.subTest(args=args):
                _, work = folder(self)
                touch(work, *times)
                os.mkdir(os.path.join(work, "sub"))
                for name, ns in times.items():
                    os.utime(os.path.join(work, name), ns=(ns, ns))
                os.utime(os.path.join(work, "sub"), ns=(now + 7200 * 10 ** 9,) * 2)
                attrib(work, "+r", "ro.txt")
                listed = run(self, ["/L"] + args, work)
                self.assertEqual(listed.status, 0)
                self.assertEqual(run(self, args, work).status, 1)   # the read-only file
                self.assertEqual(listing(work), kept | {"ro.txt", "sub/"})
                gone = set(times) - kept - {"ro.txt"}
                self.assertEqual(sorted(r for r in listed.reports() if "would be deleted" in r),
                                 sorted("file: %s - would be deleted." % n for n in gone))
        _, work = folder(self)
        touch(work, "a.bak")
        later = (datetime.date.today() + datetime.timedelta(days=2)).isoformat()
        for args, warning in [(["/N:0"], "/N:0 is not a whole number from 1 up!"),
                              (["/A:7"], "/A:7 is no age such as 30m, 12h, 7d, 2w or 2026-12-01!"),
                              (["/A:" + later], "/A:%s is no date up to today!" % later),
                              (["/A:2026-02-30"], "/A:2026-02-30 is no date up to today!"),
                              (["/N:5"], None)]:
            v = run(self, args, work)
            if warning is None:
                self.assertEqual(v.status, 0)
                self.assertIn("Nothing goes: the folder has no more files than the newest 5.", v.lines)
            else:
                self.assertEqual(v.status, 2)
                self.assertIn(warning, "\n".join(v.errors))
            self.assertEqual(listing(work), {"a.bak"})

    def test_keep_patterns(self):
        names = {"a.txt", "B.TXT", "readme", "archive.tar.txt", "notes.doc", "x"}
        cases = [
            (["A.TXT"], {"a.txt"}),
            # As the system's own wildcards have it too: a.b.txt for *.txt, a.txt for a*.
            (["*.TXT"], {"a.txt", "B.TXT", "archive.tar.txt"}),
            (["*.*"], names),
            (["a*"], {"a.txt", "archive.tar.txt"}),
            (["?.txt", "x"], {"a.txt", "B.TXT", "x"}),
            # Directory parts that lead back to this folder, as the system resolves them.
            ([".\\a.txt"], {"a.txt"}),
            (["..\\WORK\\a.txt"], {"a.txt"}),
            (["sub\\..\\readme"], {"readme"}),
            (["z:a.txt"], {"a.txt"}),
        ]
        for args, kept in cases:
            with self.subTest(args=args):
                parent, work = folder(self)
                touch(work, *names)
                os.mkdir(os.path.join(work, "sub"))
                touch(parent, *names)
                self.assertEqual(run(self, args, work).status, 0)
                self.assertEqual(listing(work), kept | {"sub/"})
                self.assertEqual(len(listing(parent)), len(names) + 2 + len(kept))

    def test_keeps_what_the_system_wildcards_list(self):
        # The system's own wildcards (dir's, as Wine has them) list no file that the pattern does not keep: '*'
        # and '?' take a leading '.', '*.txt' takes a.b.txt; '?' also matches nothing at a '.' or the end of
        # the name, and a '.' before a wildcard nothing at the end, as Windows' own search has it.
        names = {".dotted", ".a.txt", "a.b.txt", "a.txt", "readme", "file.txt", "file1.txt", "ab"}
        cases = [
            ("*", names),
            ("*.*", names),
            ("*.TXT", {".a.txt", "a.b.txt", "a.txt", "file.txt", "file1.txt"}),
            ("?dotted", {".dotted"}),
            ("readme.*", {"readme"}),
            ("readme.??", {"readme"}),
            ("file?.txt", {"file.txt", "file1.txt"}),
            ("a??", {"ab", "a.txt", "a.b.txt"}),  # a.txt and a.b.txt by the program's own rules
        ]
        for pattern, kept in cases:
            with self.subTest(pattern=pattern):
                _, work = folder(self)
                touch(work, *names)
                listed = system_listing(work, pattern)
                if kept == names:   # dir lists something here, or the comparison below would hold for nothing
                    self.assertTrue(listed, "dir listed nothing")
                self.assertEqual(run(self, [pattern], work).status, 0)
                self.assertEqual(listing(work), kept)
                self.assertLessEqual(listed, kept)

    def test_keeps_what_the_search_finds_by_short_names(self):
        # Wine makes 8.3 names on its Linux drives too (PAGE~DPA.HTM for page.html), and its search matches
        # them, as Windows' does where the volume makes them: dir lists page.html for *.htm, and vorn keeps
        # exactly what dir lists, also where that is the only file, and by the short name itself.
        names = {"index.htm", "page.html", "a.htmx", "notes.txt", "verylongname.txt"}
        _, work = folder(self)
        touch(work, *names)
        short = re.search(r" (\S+~\S+) page\.html\r?$", subprocess.run(
            [winerun.WINE, "cmd", "/c", "dir", "/x"], cwd=work, capture_output=True, env=winerun.environment(),
            timeout=winerun.GUARD).stdout.decode(), re.M).group(1)
        cases = [({"index.htm", "page.html", "a.htmx", "notes.txt"}, "*.htm"),
                 ({"page.html", "notes.txt"}, "*.htm"),
                 (names, short),
                 (names, "*~*")]
        for present, pattern in cases:
            with self.subTest(present=sorted(present), pattern=pattern):
                _, work = folder(self)
                touch(work, *present)
                listed = system_listing(work, pattern)
                self.assertIn("page.html", listed)
                self.assertEqual(run(self, [pattern], work).status, 0)
                self.assertEqual(listing(work), listed)

    def test_dash_names_are_keep_patterns(self):
        # Options are the '/' ones, --help and --version: any other parameter that starts with '-' is a name.
        _, work = folder(self)
        touch(work, "-notes.txt", "-i", "--", "--verbose", "-x.doc", "gone")
        v = run(self, ["-notes.txt", "-I", "--", "--verbose", "-?.doc"], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(listing(work), {"-notes.txt", "-i", "--", "--verbose", "-x.doc"})
        v = run(self, ["-i", "-v"], work)
        self.assertEqual((v.status, v.errors), (2, ["Warning: -v does not exist!"]))
        self.assertEqual(len(listing(work)), 5)

    def test_quiet_run_writes_nothing_when_nothing_went_wrong(self):
        # /Q: no banner, no counts, no closing; -q is a keep pattern here.
        _, work = folder(self)
        touch(work, "keep", "-q", "gone")
        v = run(self, ["/Q", "keep", "-q"], work)
        self.assertEqual((v.status, v.lines), (0, []))
        self.assertEqual(listing(work), {"keep", "-q"})

    def test_a_file_gone_before_its_turn_and_the_time_waited(self):
        # While /P waits for its key, another program removes the file: vorn.exe says so, and nothing stayed.
        # The time waited counts in the elapsed line, which no longer than the whole run.
        _, work = folder(self)
        touch(work, "keep", "gone")
        started = time.monotonic()
        proc = start(self, ["/p", "/v", "keep"], work)
        out = read_until(proc, b"Delete gone (Y/n)? ")
        os.remove(os.path.join(work, "gone"))
        time.sleep(1)
        rest, err = proc.communicate(b"y", timeout=winerun.GUARD)
        took = time.monotonic() - started
        self.assertEqual(err, b"")
        v = winerun.Run(proc.returncode, out + rest)
        self.assertEqual(v.status, 0)
        # One already gone is neither deleted nor stayed.
        self.assertEqual(v.lines[3:-1], ["Delete gone (Y/n)? y", "file: gone - already gone.", "",
                                         "0 files deleted, 1 kept.", "done!"])
        seconds = float(re.fullmatch(r"Time elapsed: (\d+\.\d\d) seconds", v.lines[-1]).group(1))
        self.assertGreaterEqual(seconds, 1)
        self.assertLessEqual(seconds, took)

    def test_a_file_held_open_with_deletion_shared(self):
        # Another program holds the file open and lets others delete it, as viewers do: what the run says of it
        # is what the system's dir lists while that program still holds it, and what stays after.
        _, work = folder(self)
        touch(work, "keep", "held.txt", "gone")
        holder = subprocess.Popen([winerun.WINE, os.path.join(os.path.dirname(winerun.VORN), "holder.exe"),
                                   "held.txt"], cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  env=winerun.environment())
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        judged = run(self, ["/l", "keep"], work)
        v = run(self, ["/v", "keep"], work)
        listed = system_listing(work, "*")
        self.assertIn("keep", listed)
        if "held.txt" in listed:
            self.assertEqual(v.status, 1)
            self.assertEqual(sorted(v.reports() + v.errors), ["file: gone - deleted.", "file: held.txt - not deleted: in use."])
            self.assertIn("file: held.txt - would stay: in use.", judged.reports())
        else:
            self.assertEqual((v.status, v.reports()), (0, ["file: gone - deleted.", "file: held.txt - deleted."]))
        holder.communicate(b"\n", timeout=winerun.GUARD)
        self.assertEqual(listing(work), {"keep"} | ({"held.txt"} & listed))

    def test_the_runs_own_output_files_stay(self):
        # The files that cmd redirects the output and the errors to stay, unsaid, as vorn.exe does, whatever
        # case the redirection named them in; another name of one (a link) stays as in use.
        cases = [
            ("vorn /v keep > log.txt", set(), {"log.txt"}, 0),
            ("vorn /v keep >> OLD.LOG", {"old.log"}, {"old.log"}, 0),
            ("vorn /v keep 2> err.txt", set(), {"err.txt"}, 0),
            ("vorn /v keep >> old.log", {"old.log", "link.log"}, {"old.log", "link.log"}, 1),
        ]
        for line, made, stayed, status in cases:
            with self.subTest(line=line):
                _, work = folder(self)
                touch(work, "keep", "gone")
                if made:
                    with open(os.path.join(work, "old.log"), "w") as f:
                        f.write("history\n")
                if "link.log" in made:
                    os.link(os.path.join(work, "old.log"), os.path.join(work, "link.log"))
                done = run_in_cmd(work, line)
                self.assertEqual(done.returncode, status)
                self.assertEqual(listing(work), {"keep"} | stayed)
                said = done.stdout.decode()
                for name in stayed:
                    with open(os.path.join(work, name)) as f:
                        said += f.read()
                self.assertTrue(said.startswith("history") or "old.log" not in made)
                self.assertIn("file: gone - deleted.", said)
                self.assertNotIn("file: log.txt", said)
                self.assertNotIn("file: err.txt", said)
                self.assertNotIn("file: old.log", said)
                self.assertEqual("file: link.log - not deleted: in use." in said, "link.log" in made)

    def test_output_a_linux_shell_redirected_stays(self):
        # Wine tells no name of a file a Linux shell redirected the output to, only its id: the file stays, said
        # to be in use.
        _, work = folder(self)
        touch(work, "keep", "gone")
        with open(os.path.join(work, "old.log"), "ab") as log:
            done = subprocess.run([winerun.WINE, winerun.VORN, "/v", "keep"], cwd=work, stdout=log,
                                  env=winerun.environment(), timeout=winerun.GUARD)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(listing(work), {"keep", "old.log"})
        with open(os.path.join(work, "old.log")) as f:
            self.assertIn("file: old.log - not deleted: in use.", f.read())

    def test_absolute_keep_pattern(self):
        _, work = folder(self)
        touch(work, "a.txt", "b.txt")
        run(self, [windows_path(work).lower() + "\\A.TXT"], work)
        self.assertEqual(listing(work), {"a.txt"})

    def test_refusals_delete_nothing(self):
        cases = [
            (["nosuch"], "Warning: nosuch does not exist!"),
            # Wine's search takes a trailing '.' for nothing and finds every file by "*."; no rule here keeps
            # by it a name without a '.' at its end.
            (["*."], "Warning: *. would keep nothing!"),
            (["..\\gone.txt"], "Warning: ..\\gone.txt is not in the current directory!"),
            (["a.txt", "/x"], "Warning: /x is not a valid parameter!"),
            (["n" * 256], "Warning: " + "n" * 200 + "... is too long!"),
            (["/v"], "You must specify the files to keep!"),
        ]
        for args, last in cases:
            with self.subTest(args=args[-1][:8]):
                parent, work = folder(self)
                touch(work, "a.txt", "gone.txt", ".bashrc")
                touch(parent, "gone.txt")
                v = run(self, args, work)
                self.assertEqual(v.status, 2)
                # The warning alone goes to standard error, after the banner on standard output.
                self.assertEqual(v.errors, [last])
                self.assertEqual(v.lines[-1], "-" * 80)
                self.assertEqual(listing(work), {"a.txt", "gone.txt", ".bashrc"})

    def test_usage_and_version(self):
        # One screen for /?, --help and no parameters, from the program's own table: every option
        # after '/', --help and --version, no other long name.
        _, work = folder(self)
        usage = run(self, ["--help"], work).lines[3:]
        options = [line[2:4] for line in usage if line.startswith("  /")]
        self.assertEqual(options, ["/?", "/P", "/V", "/L", "/T", "/U", "/Q", "/N", "/A"])
        self.assertIn("  /T  Move the files to the Recycle Bin instead of deleting them.", usage)
        self.assertEqual(re.findall(r"--[a-z]+", "\n".join(usage)), ["--help", "--version"])
        for args, status in ((["/?"], 0), ([], 2)):
            v = run(self, args, work)
            self.assertEqual((v.status, v.lines[3:]), (status, usage))
        v = run(self, ["--version"], work)
        self.assertEqual((v.status, v.lines), (0, ["vorn " + winerun.vornpty.VERSION]))

    def test_parameters_as_windows_splits_them(self):
        # Wine quotes each argument into one command line, as a Windows shell would have it typed.
        _, work = folder(self)
        names = ["my file.txt", 'say"hi', "two  spaces"]
        touch(work, *names, "gone", "my", "file.txt")
        v = run(self, ["/v"] + names, work)
        self.assertEqual(v.reports(), ["file: file.txt - deleted.", "file: gone - deleted.",
                                       "file: my - deleted."])
        self.assertEqual(listing(work), set(names))

    def test_names_beyond_ascii(self):
        _, work = folder(self)
        exactly = "é" * 127 + "x"  # 255 bytes as UTF-8
        touch(work, "日本語.txt", "café.doc", exactly, "k")
        with open(os.path.join(os.fsencode(work), LONG_NAME), "wb"):
            pass
        v = run(self, ["/l", "k"], work)
        self.assertEqual(v.reports(), sorted(["file: 日本語.txt - would be deleted.", "file: café.doc - would be deleted.",
                                              "file: %s - would be deleted." % exactly,
                                              "file: %s - would stay: name too long." % LONG_SHOWN]))
        v = run(self, ["/v", "CAFÉ.DOC", "k"], work)  # beyond A-Z, case counts
        self.assertEqual(v.errors, ["Warning: cafÉ.doc would keep nothing!"])
        v = run(self, ["/v", "café.doc", "k"], work)
        self.assertEqual(v.reports(), sorted(["file: 日本語.txt - deleted.", "file: %s - deleted." % exactly,
                                              "file: %s - not deleted: name too long." % LONG_SHOWN]))
        self.assertEqual(os.listdir(os.fsencode(work)).__len__(), 3)
        self.assertIn(LONG_NAME, os.listdir(os.fsencode(work)))
        # A quiet run, a prompt and every pattern leave it too.
        for args, keys in ((["k"], b""), (["/p", "k"], b"yyy"), (["*.*"], b"")):
            v = run(self, args, work, keys=keys)
            self.assertIn(LONG_NAME, os.listdir(os.fsencode(work)))
        self.assertNotIn("Delete " + LONG_SHOWN, v.text)

    def test_names_that_could_read_as_others(self):
        # The characters of the table every host shares show as U+FFFD: a word joiner,
        # an Arabic letter mark, a soft hyphen, a direction override, a zero-width space, a tag character.
        _, work = folder(self)
        names = {"a\u2060b.txt": "a\ufffdb.txt", "c\u061cd": "c\ufffdd", "soft\u00adhyphen": "soft\ufffdhyphen",
                 "txt.\u202eexe": "txt.\ufffdexe", "e\u200bf": "e\ufffdf", "g\U000e0041h": "g\ufffdh",
                 "plain\u00e9": "plain\u00e9"}
        touch(work, "k", *names)
        v = run(self, ["/l", "k"], work)
        self.assertEqual(v.reports(), sorted("file: %s - would be deleted." % shown for shown in names.values()))

    def test_case_twins(self):
        # Wine's Z: drive holds names that Windows takes as one side by side.
        cases = [
            (["é.txt", "É.txt"], ["é.txt"], {"é.txt"}, None),
            (["a.txt", "A.TXT"], ["a.txt"], {"a.txt", "A.TXT"}, None),
            (["É.txt"], ["é.txt"], {"É.txt"}, "Warning: é.txt would keep nothing!"),
        ]
        for names, args, kept, warning in cases:
            with self.subTest(names=names):
                _, work = folder(self)
                touch(work, "other", *names)
                v = run(self, args, work)
                if warning:
                    self.assertEqual(v.errors, [warning])
                    kept = kept | {"other"}
                self.assertEqual(listing(work), kept)

    def test_prompt_with_keys_from_standard_input(self):
        _, work = folder(self)
        touch(work, "keep", "one", "three", "two")
        v = run(self, ["/p", "keep"], work, keys=b"xyn")
        prompts = [line for line in v.lines if "(Y/n)?" in line]
        self.assertEqual(prompts, ["Delete one (Y/n)? x", "Delete one (Y/n)? y", "Delete three (Y/n)? n",
                                   "Delete two (Y/n)? N"])
        self.assertEqual(listing(work), {"keep", "three", "two"})

    def test_folder_past_the_old_path_limit(self):
        # The path of the folder and a name pass 260 units; the folder's path, in UTF-8, passes the 255
        # bytes of a text, so the sweep goes by the folder held at start.
        parent, _ = folder(self)
        deep = os.path.join(parent, "é" * 100, "ü" * 100)
        os.makedirs(deep)
        made_folder(self, deep)
        long_file = "f" * 200
        touch(deep, "keep.txt", long_file, "gone.txt")
        touch(os.path.dirname(deep), "gone.txt")
        v = run(self, ["/v", ".\\keep.txt"], deep)
        self.assertEqual(v.reports(), ["file: %s - deleted." % long_file, "file: gone.txt - deleted."])
        self.assertEqual(listing(deep), {"keep.txt"})
        self.assertIn("gone.txt", os.listdir(os.path.dirname(deep)))


if __name__ == "__main__":
    winerun.main()
