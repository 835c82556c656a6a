"""The sweep of the OS/2 build through the stand-in: the dialogue of /P with OS/2 keys, the reports
of /V, what is spared, long names, and the ways a run can be cut short."""
import os
import re
import signal
import unittest

import os2pty
from os2pty import finish, run, start
from vornpty import PROMPT, folder, listing, long_names_folder, made_folder, touch

ESC = b"\x1b"
CLOSING = re.compile(r"Time elapsed: \d+\.\d\d seconds")


def rows_of(text, cols=80):
    return [text[i:i + cols].rstrip() for i in range(0, len(text), cols)]


class Dialogue(unittest.TestCase):
    def test_answers(self):
        # (keys typed at the first, second, ... prompt, the key each prompt shows after it, whether
        # x.txt goes). A cursor-block key comes from the keyboard as 0xE0 and its scan code, F1 as 0
        # and its scan code; either answers twice: 0 (a blank cell), then the scan code.
        cases = [
            ([b"y"], ["y"], True),
            ([b"N"], ["N"], False),
            ([b"\r", b"Y"], ["", "Y"], True),
            ([ESC + b"[A", b"", b"y"], ["", "H", "y"], True),
            ([ESC + b"[6~", b"", b"n"], ["", "Q", "n"], False),
            ([ESC + b"OP", b"", b"n"], ["", ";", "n"], False),
        ]
        for keys, shown, goes in cases:
            with self.subTest(keys=keys):
                _, work = folder(self)
                touch(work, "keep.txt", "x.txt")
                v = run(self, ["/P", "keep.txt", "/v"], work, keys=keys)
                self.assertEqual(v.status, 0)
                self.assertEqual("x.txt" not in listing(work), goes)
                expected = [("Delete x.txt (Y/n)? " + key).rstrip() for key in shown]
                expected += ["file: x.txt - deleted."] if goes else []
                lines = v.vio.lines()
                self.assertEqual(lines[4:-3], expected)
                self.assertEqual(lines[-3:-1], ["", "done!"])
                self.assertRegex(lines[-1], CLOSING)

    def test_ctrl_c_ends_the_run_at_once(self):
        # The system's own handling of Ctrl-C: the program ends by the signal, the terminal as it
        # was, and what it was asked about stays.
        _, work = folder(self)
        touch(work, "keep.txt", "x.txt")
        v = start(self, ["/p", "keep.txt"], work)
        v.expect(PROMPT)
        v.send(b"\x03")
        self.assertEqual(finish(self, v).status, -signal.SIGINT)
        self.assertEqual(v.modes(), v.modes_before)
        self.assertEqual(listing(work), {"keep.txt", "x.txt"})

    def test_end_of_input_ends_the_session(self):
        _, work = folder(self)
        touch(work, "keep.txt", "x.txt")
        v = start(self, ["/p", "keep.txt"], work)
        v.expect(PROMPT)
        v.hang_up()
        self.assertEqual(finish(self, v).status, -signal.SIGHUP)
        self.assertEqual(listing(work), {"keep.txt", "x.txt"})


class Sweep(unittest.TestCase):
    def test_what_goes_and_what_is_reported(self):
        parent, work = folder(self)
        touch(work, "a.txt", "B.TXT", "c.log", ".profile", "keep.txt", "VORN.EXE", "vorn", "ro.txt")
        os.chmod(os.path.join(work, "ro.txt"), 0o444)
        os.mkdir(os.path.join(work, "sub"))
        os.symlink("sub", os.path.join(work, "link"))
        touch(parent, "a.txt")
        v = run(self, ["/V", "KEEP.TXT"], work)
        self.assertEqual(v.status, 0)
        # Only "vorn.exe" protects itself in this build; the read-only file stays, and says so.
        self.assertEqual(listing(work), {"keep.txt", "VORN.EXE", "ro.txt", "sub/"})
        self.assertEqual(listing(parent), {"a.txt", "work/", "work/keep.txt", "work/VORN.EXE",
                                           "work/ro.txt", "work/sub/"})
        lines = v.vio.lines()
        reported = {"file: %s - deleted." % n for n in ["a.txt", "B.TXT", "c.log", ".profile", "vorn",
                                                         "link"]} | {"file: ro.txt - not deleted."}
        self.assertEqual(set(lines[4:-3]), reported)
        self.assertEqual(len(lines[4:-3]), len(reported))
        self.assertEqual(lines[-3:-1], ["", "done!"])

    def test_keep_patterns(self):
        parent, work = folder(self)
        drive_path = "C:" + work.replace("/", "\\")
        cases = [
            (["*.TXT"], {"a.txt", "B.TXT"}),
            (["b.txt", "a?"], {"B.TXT", "a.txt", "ab", "a.b"}),
            # A drive or directory part that leads back to this folder keeps the bare name.
            ([drive_path + "\\A.TXT"], {"a.txt"}),
            ([".\\ab", "..\\work\\a.b"], {"ab", "a.b"}),
            # '/' separates as the backslash does.
            (["./ab", "sub/../a.b", "C:" + work + "/A.TXT"], {"ab", "a.b", "a.txt"}),
            (["../work\\sub/..\\*.TXT"], {"a.txt", "B.TXT"}),
        ]
        for args, left in cases:
            with self.subTest(args=args):
                touch(work, "a.txt", "B.TXT", "ab", "a.b", "c")
                self.assertEqual(run(self, args, work).status, 0)
                self.assertEqual(listing(work), left)
                for name in listing(work):
                    os.remove(os.path.join(work, name))

    def test_report_lines_scroll_on_a_small_screen(self):
        _, work = folder(self)
        names = ["file%02d.dat" % i for i in range(30)]
        touch(work, "keep", *names)
        v = run(self, ["/v", "keep"], work, rows=10)
        lines = v.vio.lines()
        self.assertEqual(sorted(lines[4:-3]), ["file: %s - deleted." % n for n in names])
        self.assertEqual(lines[-3:-1], ["", "done!"])
        self.assertEqual(v.vio.row, 9)  # on the bottom row, under the closing line
        self.assertEqual(listing(work), {"keep"})

    def test_long_names_never_cut_a_line(self):
        # However long the name, the prompt, each report and the listing show it whole and all
        # that follows it, on as many rows as that takes. The two files come in either order.
        def either_order(rows):
            return [rows["g"] + rows["s"], rows["s"] + rows["g"]]

        for length in (200, 228, 240, 255):
            with self.subTest(length=length):
                work, gone, stays = long_names_folder(self, length)
                listed = {"g": rows_of("file: %s - would be deleted." % gone),
                          "s": rows_of("file: %s - would stay: read-only." % stays)}
                self.assertIn(run(self, ["/l", "keep"], work).vio.lines()[4:-3], either_order(listed))
                v = start(self, ["/p", "/v", "keep"], work)
                for count in (1, 2):
                    v.expect(b")? ", count)  # the screen's rows may part "(Y/n" from it
                    v.send(b"y")
                asked = {"g": rows_of("Delete %s (Y/n)? y" % gone) + rows_of("file: %s - deleted." % gone),
                         "s": rows_of("Delete %s (Y/n)? y" % stays) + rows_of("file: %s - not deleted." % stays)}
                self.assertIn(finish(self, v).vio.lines()[4:-3], either_order(asked))
                self.assertEqual(listing(work), {"keep", stays})

    def test_list_deletes_nothing_and_names_what_a_run_deletes(self):
        _, work = folder(self)
        touch(work, "a.txt", "B.TXT", "keep.txt", "ro.txt")
        os.chmod(os.path.join(work, "ro.txt"), 0o444)
        os.mkdir(os.path.join(work, "sub"))
        before = listing(work)
        # /P is ignored: no prompt waits for a key.
        v = run(self, ["/L", "keep.txt", "/p"], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(listing(work), before)
        listed = v.vio.lines()[4:-3]
        self.assertEqual(sorted(listed), ["file: B.TXT - would be deleted.", "file: a.txt - would be deleted.",
                                          "file: ro.txt - would stay: read-only."])
        reported = run(self, ["/v", "keep.txt"], work).vio.lines()[4:-3]
        self.assertEqual({n for n in before if "file: %s - would be deleted." % n in listed},
                         {n for n in before if "file: %s - deleted." % n in reported})
        self.assertEqual(listing(work), {"keep.txt", "ro.txt", "sub/"})
        # Without /V, what stays is said all the same, with the run's output, and nothing of what went.
        touch(work, "a.txt")
        self.assertEqual(run(self, ["keep.txt"], work).vio.lines()[4:-3], ["file: ro.txt - not deleted."])
        self.assertEqual(listing(work), {"keep.txt", "ro.txt", "sub/"})

    def test_current_directory_of_250_to_259_characters(self):
        # C:\path\*.* would pass 255 characters from a path of 252 on: the run then searches its
        # folder as ".", never a path cut short (which would lead to the parent, or nowhere).
        parent, _ = folder(self)
        touch(parent, "a.txt", "p.txt")
        for length in range(250, 260):
            with self.subTest(length=length):
                here = made_folder(self, os.path.join(parent, "d" * (length - len("C:") - len(parent) - 1)))
                self.assertEqual(len("C:" + here), length)
                os.mkdir(here)
                touch(here, "keep.txt", "a.txt")
                v = run(self, [".\\KEEP.TXT", "/v"], here)
                self.assertEqual(v.status, 0)
                self.assertEqual(v.vio.lines()[4:-1], ["file: a.txt - deleted.", "", "done!"])
                self.assertEqual(listing(here), {"keep.txt"})
                os.remove(os.path.join(here, "keep.txt"))
                os.rmdir(here)
        self.assertEqual(listing(parent), {"a.txt", "p.txt", "work/"})


class StandIn(unittest.TestCase):
    # Linux names that no OS/2 file system holds; some would read as foo in an OS/2 path.
    NO_OS2_NAMES = ["c:foo", "C:FOO", ".\\foo", "c:.\\foo", "x:y", "a*b", "a?b", "*", 'a"b', "a<b",
                    "a>b", "a|b", "a\x01b", "tab\tfoo", "\x1f"]

    def test_names_os2_cannot_hold_are_not_there(self):
        # The program never sees them: none is reported, none goes, and foo is kept.
        _, work = folder(self)
        touch(work, "foo", "other", *self.NO_OS2_NAMES)
        v = run(self, ["/v", "foo"], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(v.vio.lines()[4:-1], ["file: other - deleted.", "", "done!"])
        self.assertEqual(listing(work), {"foo", *self.NO_OS2_NAMES})

    def test_folder_without_an_os2_path_is_not_swept(self):
        # C:\...\a\b would lead back to a/b, another folder: the stand-in refuses to start.
        parent, _ = folder(self)
        here = made_folder(self, os.path.join(parent, "a\\b"))
        elsewhere = os.path.join(parent, "a", "b")
        os.makedirs(here)
        os.makedirs(elsewhere)
        touch(here, "x")
        touch(elsewhere, "y")
        v = run(self, ["nosuch*"], here, report=True)
        self.assertEqual(v.status, 70)
        self.assertIn(os2pty.REPORT + " the current directory has no OS/2 path", v.errors)
        self.assertEqual(listing(here), {"x"})
        self.assertEqual(listing(elsewhere), {"y"})


if __name__ == "__main__":
    os2pty.main()
