"""Start-up of the OS/2 build through the stand-in: banner, usage, warnings, and the parameters
as OS/2 reads them from its command line."""
import os
import unittest

import os2pty
from os2pty import run
from vornpty import DARK_GREY, GREY, USAGE, WHITE, folder, listing, touch

BANNER = "vorn v1.4 :: coded by tavik[zolt!] :: tavik@zolt.example"


def rows_of(text, cols=80):
    """The rows a text fills on the screen from column 1."""
    return [text[i:i + cols].rstrip() for i in range(0, len(text), cols)]


class Screen(unittest.TestCase):
    def test_usage_in_colour_on_screens_of_every_size(self):
        # On 6 rows the screen scrolls as it goes, on 40 columns every line wraps; what scrolled
        # off the top stays in the terminal's history, in order.
        for rows, cols in [(25, 80), (6, 80), (25, 40)]:
            with self.subTest(rows=rows, cols=cols):
                _, work = folder(self)
                v = run(self, [], work, rows=rows, cols=cols)
                self.assertEqual(v.status, 0)
                expected = [""] + rows_of(BANNER, cols) + rows_of("-" * 80, cols) + [""]
                for line in USAGE:
                    expected += rows_of(line, cols) or [""]
                self.assertEqual(v.vio.lines(), expected)
        screen = run(self, ["/?"], work).vio
        # The background stays the one of the cell under the cursor at the start: black.
        self.assertEqual({bg for row in screen.all_rows() for _, _, bg in row}, {None})
        self.assertEqual(screen.runs(1)[:2], [("vorn v1.4 ", WHITE), (":: ", GREY)])
        self.assertEqual(screen.runs(2), [("-" * 80, DARK_GREY)])
        self.assertEqual(screen.runs(6), [("options:", WHITE)])

    def test_cursor_stays_after_the_last_line(self):
        _, work = folder(self)
        screen = run(self, ["/p"], work).vio
        self.assertEqual(screen.lines()[4:], ["You must specify files to be deleted!"])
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
            (["README.TXT"], "readme.txt does not exist!"),
            (["a.txt", "*.zip"], "*.zip does not exist!"),
            (["sub", "nosuch"], "nosuch does not exist!"),
            (["..\\a.txt"], "..\\a.txt is not in the current directory!"),
            (["SUB\\a.txt"], "sub\\a.txt is not in the current directory!"),
            (["D:a.txt"], "d:a.txt is not in the current directory!"),
        ]
        for args, warning in cases:
            with self.subTest(args=args):
                self.check(args, ["Warning: " + warning])

    def test_usage_and_only_options(self):
        for args in [["/?"], ["A.TXT", "/?", "nosuch"]]:
            with self.subTest(args=args):
                self.check(args, USAGE)
        self.check(["/P", "/v"], ["You must specify files to be deleted!"])

    def test_warning_for_a_long_parameter_is_cut_at_255_characters(self):
        # The parameter itself keeps 255 characters; the warning keeps 255 with its colour codes,
        # so the shown text ends in the parameter, without its tail or a line end.
        _, work = folder(self)
        v = run(self, ["Q" * 300], work)
        shown = "Warning: " + "q" * 240
        self.assertEqual(v.vio.lines()[4:], rows_of(shown))
        self.assertEqual((v.vio.row, v.vio.col), (4 + len(shown) // 80, len(shown) % 80))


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
        self.assertEqual(self.sweep(["x\ty", "z"], ["x\ty", "x", "y", "z", "w"]), {"x\ty", "z"})

    def test_an_empty_argument_is_no_parameter(self):
        # A pair of quotes where a parameter would begin is skipped: no usage screen here.
        self.assertEqual(self.sweep(["", "b"], ["a", "b"]), {"b"})

    def test_more_than_255_parameters(self):
        names = ["f%03d" % i for i in range(300)]
        self.assertEqual(self.sweep(names, names + ["gone1", "gone2"]), set(names))
        # Validation goes on past the 255th parameter too.
        parent, work = folder(self)
        touch(work, *names, "gone1")
        v = run(self, names + ["/x"], work)
        self.assertEqual(v.vio.lines()[4:], ["Warning: /x is not a valid parameter!"])
        self.assertEqual(listing(work), set(names + ["gone1"]))


if __name__ == "__main__":
    os2pty.main()
