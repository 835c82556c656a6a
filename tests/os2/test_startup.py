"""Start-up of the OS/2 build through the stand-in: banner, usage, warnings, and the parameters
as OS/2 reads them from its command line."""
import os
import re
import unittest

import os2pty
from os2pty import run, usage_screen
import vornpty
from vornpty import DARK_GREY, GREY, WHITE, folder, listing, touch

BANNER = "vorn v%s :: coded by tavik[zolt!] :: tavik@zolt.example" % vornpty.VERSION


def rows_of(text, cols=80):
    """The rows a text fills on the screen from column 1."""
    return [text[i:i + cols].rstrip() for i in range(0, len(text), cols)]


class Screen(unittest.TestCase):
    def test_usage_in_colour_on_screens_of_every_size(self):
        # On 6 rows the screen scrolls as it goes, on 40 columns every line wraps; what scrolled
        # off the top stays in the terminal's history, in order.
        _, work = folder(self)
        usage = usage_screen(self, work)
        self.assertEqual(usage[:4], ["usage:  VORN [options] files to keep...", "", "options:", "  /?  This screen."])
        for rows, cols in [(25, 80), (6, 80), (25, 40)]:
            with self.subTest(rows=rows, cols=cols):
                _, work = folder(self)
                v = run(self, [], work, rows=rows, cols=cols)
                self.assertEqual(v.status, 0)
                expected = [""] + rows_of(BANNER, cols) + rows_of("-" * 80, cols) + [""]
                for line in usage:
                    expected += rows_of(line, cols) or [""]
                self.assertEqual(v.vio.lines(), expected)
        screen = run(self, ["/?"], work).vio
        # The background stays the one of the cell under the cursor at the start: black.
        self.assertEqual({bg for row in screen.all_rows() for _, _, bg in row}, {None})
        self.assertEqual(screen.runs(1)[:2], [("vorn v%s " % vornpty.VERSION, WHITE), (":: ", GREY)])
        self.assertEqual(screen.runs(2), [("-" * 80, DARK_GREY)])
        self.assertEqual(screen.runs(6), [("options:", WHITE)])

    def test_cursor_stays_after_the_last_line(self):
        _, work = folder(self)
        screen = run(self, ["/p"], work).vio
        self.assertEqual(screen.lines()[4:], ["You must specify the files to keep!"])
        self.assertEqual((screen.row, screen.col), (5, 0))


class EarlyEndings(unittest.TestCase):
    """Runs that end before the sweep: status 0, nothing touched, and every search closed (the
    stand-in would report one left open)."""

    def check(self, args, body):
        parent, work = folder(self)
        touch(work, "a.txt", "b.doc")
        os.mkdir(os.path.join(work, "sub"))
        before = listing(work)
        v = run(self, args, work)
        self.assertEqual(v.status, 0)
        self.assertEqual(v.vio.lines()[4:], body)
        self.assertEqual(listing(work), before)

    def test_warnings(self):
        cases = [
            (["/x"], "/x is not a valid parameter!"),
            (["a.txt", "/PV"], "/pv is not a valid parameter!"),
            (["a.txt", "/T"], "/t is not a valid parameter!"),   # OS/2 has no trash
            (["/U"], "/u is not a valid parameter!"),   # nor an undo
            (["README.TXT"], "readme.txt does not exist!"),
            (["a.txt", "*.zip"], "*.zip does not exist!"),
            (["sub", "nosuch"], "sub keeps only directories, which stay anyway!"),
            (["..\\a.txt"], "..\\a.txt is not in the current directory!"),
            (["SUB\\a.txt"], "sub\\a.txt is not in the current directory!"),
            (["D:a.txt"], "d:a.txt is not in the current directory!"),
            # Without long options, '-' starts a keep pattern like any other character.
            (["-n", "/v"], "-n does not exist!"),
            (["--help"], "--help does not exist!"),
        ]
        for args, warning in cases:
            with self.subTest(args=args):
                self.check(args, ["Warning: " + warning])

    def test_usage_and_only_options(self):
        usage = usage_screen(self, folder(self)[1])
        for args in [["A.TXT", "/?", "nosuch"], ["/p", "/?"]]:
            with self.subTest(args=args):
                self.check(args, usage)
        self.check(["/P", "/v"], ["You must specify the files to keep!"])

    def test_dot_patterns_keep_nothing(self):
        # The search delivers "." and ".." as entries, but they name folders: no pattern that only
        # they match lets the run go on, whichever of the two warnings the core gives.
        for pattern in [".", "..", ".\\.", ".?", "?.", "..\\work\\.."]:
            with self.subTest(pattern=pattern):
                _, work = folder(self)
                touch(work, "keep.txt", "report.doc", "data.dat")
                v = run(self, ["keep.txt", pattern, "/v"], work)
                self.assertEqual(v.status, 0)
                self.assertRegex("\n".join(v.vio.lines()[4:]),
                                 r"^Warning: %s (would keep nothing|does not exist)!$" % re.escape(pattern))
                self.assertEqual(listing(work), {"keep.txt", "report.doc", "data.dat"})


class LongParameters(unittest.TestCase):
    def test_a_parameter_past_255_characters_is_refused_not_cut(self):
        # Cut to 255, ".\\" and 254 k's would keep the file of 253 k's and let the one named go.
        names = ["k" * 253, "k" * 254, "k" * 255, "x"]
        cases = [
            (["K" * 255], {"k" * 255}),
            ([".\\" + "k" * 253], {"k" * 253}),
            (["k" * 255 + "x"], None),
            ([".\\" + "k" * 254], None),
            (["Q" * 300], None),
            ([".\\" + "k" * 255 + "q" * 43], None),
        ]
        for args, left in cases:
            with self.subTest(length=len(args[0]), name=args[0][:3]):
                _, work = folder(self)
                touch(work, *names)
                v = run(self, args, work)
                self.assertEqual(v.status, 0)
                if left is None:
                    shown = "Warning: " + args[0].lower()[:200] + "... is too long!"
                    self.assertEqual(v.vio.lines()[4:], rows_of(shown))
                    self.assertEqual(listing(work), set(names))
                else:
                    self.assertEqual(listing(work), left)


class CommandLine(unittest.TestCase):
    """The stand-in gives the program a command line built from the arguments, with quotes around
    one that holds a blank; the program reads its parameters from that line as OS/2 does."""

    def sweep(self, args, names):
        _, work = folder(self)
        touch(work, *names)
        v = run(self, args, work)
        self.assertEqual(v.status, 0)
        return listing(work)

    def test_quoted_name_with_a_blank_is_one_parameter(self):
        left = self.sweep(["my file.txt", "b"], ["my file.txt", "b", "my", "file.txt", "c"])
        self.assertEqual(left, {"my file.txt", "b"})

    def test_other_separators_are_grouped_too(self):
        # One parameter with a tab, which no OS/2 name holds: it names nothing, so all stays.
        _, work = folder(self)
        touch(work, "x", "y", "z", "w")
        v = run(self, ["x\ty", "z"], work)
        self.assertEqual(v.vio.lines()[4:], ["Warning: x?y does not exist!"])
        self.assertEqual(listing(work), {"x", "y", "z", "w"})

    def test_an_empty_argument_is_no_parameter(self):
        # A pair of quotes where a parameter would begin is skipped: no usage screen here.
        self.assertEqual(self.sweep(["", "b"], ["a", "b"]), {"b"})

    def test_a_thousand_parameters(self):
        names = ["f%04d" % i for i in range(1000)]
        self.assertEqual(self.sweep(names, names + ["gone1", "gone2"]), set(names))
        # Validation goes on to the last parameter too.
        _, work = folder(self)
        touch(work, *names, "gone1")
        v = run(self, names + ["/x"], work)
        self.assertEqual(v.vio.lines()[4:], ["Warning: /x is not a valid parameter!"])
        self.assertEqual(listing(work), set(names + ["gone1"]))

    def test_command_line_longer_than_os2_allows_is_refused(self):
        # The command line holds the program's name, a NUL, the arguments and two NULs: at 32 KB
        # the run goes on (to refuse the parameter itself), one byte more and OS/2 would not
        # have started it.
        room = 32 * 1024 - len(os.fsencode(vornpty.VORN)) - 3
        _, work = folder(self)
        touch(work, "a.txt")
        v = run(self, ["k" * room], work)
        self.assertEqual((v.status, v.vio.lines()[4:]), (0, rows_of("Warning: " + "k" * 200 + "... is too long!")))
        v = run(self, ["k" * (room + 1)], work, report=True)
        self.assertEqual(v.status, 70)
        self.assertIn(os2pty.REPORT + " the command line has 32769 bytes", v.errors)
        self.assertEqual(listing(work), {"a.txt"})

if __name__ == "__main__":
    os2pty.main()
