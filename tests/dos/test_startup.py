"""Start-up and the command line of VORN.EXE in DOSBox: the banner and separator in their
colours, the usage screen, the warnings, and parameters cut from the DOS command tail."""
import os
import sys
import unittest

from dosrun import DosCase, Job

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
from vornpty import VERSION  # noqa: E402  (the project's version, read where the other tests read it)

WHITE, GREY, DARK_GREY = 0x0F, 0x07, 0x08
USAGE = [
    "usage:  VORN [options] files to keep...",
    "",
    "options:",
    "  /?  This screen.",
    "  /P  Prompt for confirmation on delete of each file.",
    "  /V  Verbose mode. Tell what is happening.",
    "  /L  List the files that would be deleted; delete nothing.",
]
LONG_OPTION = "/" + "Q" * 99


class StartUp(DosCase):
    jobs = {
        "bare": Job(""),
        "help": Job("KEEP.TXT /?"),
        "invalid": Job("/p /X"),
        "trash": Job("KEEP.TXT /T"),   # DOS has no trash
        "undo": Job("/U"),   # nor an undo
        "missing": Job("README.TXT"),
        "options": Job("/p /V"),
        # Without long options, '-' starts a keep pattern like any other character.
        "dash": Job("-n /v"),
        "quotes": Job('"my file.txt" b'),
        "long": Job(LONG_OPTION),
        # A blinking cell under the cursor on the bottom row: its colours are taken, the blink
        # bit is not, and the first line end scrolls.
        "colours": Job("/?", attribute=0x9E, cursor=(24, 0)),
    }

    @classmethod
    def make_disk(cls, disk):
        for name in ("KEEP.TXT", "B", "OTHER.DOC"):
            disk.add(name)

    def test_banner_and_separator(self):
        r = self.results["bare"]
        self.assertEqual(r.text(0), "")
        banner = r.runs(1)
        self.assertEqual([attr for _, attr in banner], [WHITE, GREY, WHITE, GREY, WHITE])
        self.assertEqual([text for text, _ in banner[:4]], ["vorn v%s " % VERSION, ":: ", "coded by tavik[zolt!] ", ":: "])
        # Eighty dashes fill the row, so the cursor wraps and the line end leaves an empty line.
        self.assertEqual(r.runs(2, 0, 80), [("-" * 80, DARK_GREY)])
        self.assertEqual(r.text(3), "")

    def test_usage_screen(self):
        for name in ("bare", "help"):
            with self.subTest(name):
                r = self.results[name]
                self.assertEndedWith(r, 0)
                self.assertEqual(r.rows()[4:12], USAGE + [""])
                self.assertEqual(r.cursor, (11, 0))
                self.assertEqual(r.runs(6), [("options:", WHITE)])
                self.assertEqual(r.runs(7), [(USAGE[3], GREY)])

    def test_warnings_show_the_parameter_lower_cased(self):
        cases = {
            "invalid": "Warning: /x is not a valid parameter!",
            "trash": "Warning: /t is not a valid parameter!",
            "undo": "Warning: /u is not a valid parameter!",
            "missing": "Warning: readme.txt does not exist!",
            "options": "You must specify the files to keep!",
            "dash": "Warning: -n does not exist!",
            # DOS keeps quotes as characters, and the blank inside them separates.
            "quotes": 'Warning: "my does not exist!',
        }
        for name, line in cases.items():
            with self.subTest(name):
                r = self.results[name]
                self.assertEndedWith(r, 0)
                self.assertEqual(r.rows()[4:6], [line, ""])
                self.assertEqual(r.cursor, (5, 0))
        self.assertEqual(self.results["invalid"].runs(4), [("Warning: ", WHITE),
                                                           ("/x is not a valid parameter!", GREY)])

    def test_a_line_longer_than_the_screen_wraps(self):
        r = self.results["long"]
        line = "Warning: " + LONG_OPTION.lower() + " is not a valid parameter!"
        self.assertEqual(r.text(4), line[:80])
        self.assertEqual(r.text(5), line[80:])
        self.assertEqual(r.cursor, (6, 0))

    def test_colours_start_from_the_cell_under_the_cursor(self):
        r = self.results["colours"]
        # Ten lines end after the banner, so it has scrolled up from the bottom row to row 14.
        self.assertEqual(r.rows()[14:25], [r.text(14)] + ["-" * 80, ""] + USAGE + [""])
        self.assertTrue(r.text(14).startswith("vorn v%s " % VERSION))
        # The banner's line was scrolled in blank in yellow on blue, without the blink, and the
        # codes change only the foreground on it.
        self.assertEqual({attr for _, attr in r.runs(14)}, {0x1F, 0x17})
        self.assertEqual(r.attr(14, 79), 0x1E)
        self.assertEqual(r.runs(15, 0, 80), [("-" * 80, 0x18)])
        self.assertEqual(r.attr(0, 0), 0x9E)

    def test_nothing_is_deleted(self):
        self.assertEqual(self.disk.names(), ["B", "KEEP.TXT", "OTHER.DOC"])
        self.assertEqual(self.disk.label(), "VORNDISK")


if __name__ == "__main__":
    unittest.main()
