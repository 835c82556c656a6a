"""vorn.exe under Wine with a tmux pane as its console: the PC colours, the /P dialogue with keys sent to it,
wide characters, NO_COLOR, and Ctrl-C putting the colours and the input mode back. A probe of ours starts
vorn.exe on the console after setting its colours and input mode, and tells what they are once it ended."""
import os
import re
import time
import unittest

import winerun
from winerun import Tmux, folder, listing, touch

PROBED = re.compile(r"attribute=0x([0-9a-f]+) mode=0x([0-9a-f]+) status=0x([0-9a-f]+)\.")


def probed(t):
    """What the probe tells once vorn.exe has ended: attribute, input mode and exit status, in hex."""
    deadline = time.monotonic() + winerun.GUARD
    while not PROBED.search("\n".join(t.screen())):
        if time.monotonic() > deadline:
            raise AssertionError("the probe never told; screen: %r" % t.screen())
        time.sleep(0.05)
    return PROBED.search("\n".join(t.screen())).groups()


def vorn(attribute, *args):
    return [winerun.PROBE, attribute, winerun.VORN] + list(args)


def sgr(line):
    """Each run of text of a captured line with the foreground SGR numbers in force for it."""
    pieces, fg = [], "39"
    for code, text in re.findall(r"\x1b\[([0-9;]*)m|([^\x1b]+)", line):
        if text:
            pieces.append((text, fg))
        for n in code.split(";") if code else []:
            if n in ("39", "0") or re.fullmatch(r"3[0-7]|9[0-7]", n):
                fg = "39" if n == "0" else n
    return pieces


class Console(unittest.TestCase):
    def test_colours_and_the_prompt_with_keys(self):
        _, work = folder(self)
        touch(work, "keep", "one", "three", "two", "日本語.txt")
        t = Tmux(self, work, vorn("07", "/p", "/v", "keep"))
        t.wait_for("(Y/n)?")
        # An other key asks again; F1 gives the character 0 and then its scan code, 59 (';'); each asks
        # again. Y deletes, N spares.
        for key, count in (("x", 2), ("F1", 4), ("y", 5), ("n", 6), ("Y", 7), ("y", 8)):
            t.keys(key)
            t.wait_for("(Y/n)?" if count < 8 else "done!", count if count < 8 else 1)
        self.assertEqual(probed(t), ("07", "7", "0"))
        lines = t.screen()
        self.assertEqual(lines[2], "-" * 80)
        self.assertEqual([line for line in lines if "(Y/n)?" in line],
                         ["Delete one (Y/n)? x", "Delete one (Y/n)? \ufffd", "Delete one (Y/n)? ;",
                          "Delete one (Y/n)? y", "Delete three (Y/n)? n", "Delete two (Y/n)? Y",
                          "Delete 日本語.txt (Y/n)? y"])
        # A wide character takes two cells: what follows it stands where it belongs.
        self.assertIn("file: 日本語.txt - deleted.", lines)
        self.assertEqual(listing(work), {"keep", "three"})
        coloured = t.screen(colours=True)
        # White (15) is bright white, light grey (7) the console's normal text, dark grey (8) bright black.
        self.assertEqual(sgr(coloured[1])[:3], [("vorn v%s " % winerun.vornpty.VERSION, "97"), (":: ", "39"), ("coded by tavik[zolt!] ", "97")])
        self.assertEqual({fg for text, fg in sgr(coloured[2]) if "-" in text}, {"90"})
        report = [line for line in coloured if "file: " in line][0]
        self.assertEqual(sgr(report), [("file: ", "39"), ("one ", "97"), ("- deleted.", "39")])

    def test_a_warning_on_the_console_error_stream(self):
        # Standard error is the console too: the warning shows there after the banner, in its colours.
        _, work = folder(self)
        touch(work, "keep")
        t = Tmux(self, work, vorn("07", "nosuch"))
        self.assertEqual(probed(t), ("07", "7", "2"))
        lines = t.screen()
        self.assertEqual(lines[2:4], ["-" * 80, "Warning: nosuch does not exist!"])
        warning = [line for line in t.screen(colours=True) if "Warning: " in line][0]
        self.assertEqual(sgr(warning)[:2], [("Warning: ", "97"), ("nosuch does not exist!", "39")])
        self.assertEqual(listing(work), {"keep"})

    def test_no_color(self):
        _, work = folder(self)
        touch(work, "keep", "gone")
        t = Tmux(self, work, vorn("07", "/v", "keep"), env={"NO_COLOR": "1"})
        self.assertEqual(probed(t), ("07", "7", "0"))
        text = "".join(t.screen(colours=True))
        self.assertIn("file: gone - deleted.", text)
        self.assertEqual(re.findall(r"\x1b\[(?:9[0-7]|3[0-8])m", text), [])

    def test_ctrl_c_puts_colours_and_input_mode_back(self):
        _, work = folder(self)
        touch(work, "keep", "one")
        # Yellow on blue, in line mode with echo: vorn changes both while it runs.
        t = Tmux(self, work, vorn("1e", "/p", "keep"))
        t.wait_for("(Y/n)?")
        t.keys("C-c")
        self.assertEqual(probed(t), ("1e", "7", "c000013a"))
        self.assertEqual(listing(work), {"keep", "one"})


if __name__ == "__main__":
    winerun.main()
