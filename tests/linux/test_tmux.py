"""The real vorn in tmux, a real terminal emulator: what a person sees on an 80x25 screen, and keys typed at its prompt."""
import os
import shlex
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import tmuxpane  # noqa: E402  (the tmux pane that the Windows tests drive too)
import vornpty  # noqa: E402
from vornpty import folder, listing, touch  # noqa: E402


class Tmux(tmuxpane.Pane):
    """vorn in a tmux window of 80x25, run by a shell that writes its exit status beside its folder."""

    def __init__(self, test, work, args):
        self.status = os.path.join(os.path.dirname(work), "status")
        command = "cd %s && %s %s; echo $? > %s; sleep 60" % (
            shlex.quote(work), shlex.quote(vornpty.VORN), " ".join(map(shlex.quote, args)), shlex.quote(self.status))
        super().__init__(test, command)

    def prompts(self):
        return [line for line in self.screen() if "(Y/n)?" in line]

    def wait_for_prompts(self, count):
        self.wait(lambda lines: len([line for line in lines if "(Y/n)?" in line]) >= count, "%d prompts" % count)

    def exit_status(self):
        deadline = time.monotonic() + tmuxpane.GUARD
        while time.monotonic() < deadline:
            if os.path.exists(self.status):
                with open(self.status) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise AssertionError("vorn did not end; screen: %r" % self.screen())


class InTmux(unittest.TestCase):
    def test_screen_of_a_verbose_sweep(self):
        _, work = folder(self)
        touch(work, "a.txt", "b.doc")
        t = Tmux(self, work, ["*.TXT", "/v"])
        self.assertEqual(t.exit_status(), 0)
        lines = t.screen()
        self.assertEqual(lines[0], "")
        self.assertTrue(lines[1].startswith("vorn v%s :: coded by tavik[zolt!] :: " % vornpty.VERSION), lines[1])
        self.assertEqual(lines[2], "-" * 80)
        # The dash in the last column moves the cursor on; the line end after it leaves a blank line.
        self.assertEqual(lines[3:9], ["", "file: b.doc - deleted.", "", "1 file deleted, 1 kept.", "done!", lines[8]])
        self.assertRegex(lines[8], r"^Time elapsed: \d+\.\d\d seconds$")
        coloured = t.screen(colours=True)
        # The highlight is bold in the terminal's own foreground, never bright white or light grey,
        # which one of a light or a dark background would hide.
        self.assertTrue(coloured[1].startswith("\x1b[1mvorn v%s \x1b[0m" % vornpty.VERSION), coloured[1])
        self.assertIn("file: \x1b[1mb.doc", coloured[4])
        self.assertEqual(vornpty.sgr_parameters("".join(coloured)) & {37, 97}, set())
        self.assertEqual(vornpty.sgr_parameters(coloured[2].split("-")[0]) - {0, 49}, {90})
        self.assertEqual(listing(work), {"a.txt"})

    def test_keys_typed_at_the_prompt(self):
        _, work = folder(self)
        touch(work, "keep.txt", "one", "two")
        t = Tmux(self, work, ["/p", "keep.txt"])
        # Enter asks again; F1 is two keys (0 and its scan code 59, shown as ';'), so it asks twice
        # more; y answers the first entry and n the second.
        for shown, key in [(1, "Enter"), (2, "F1"), (4, "y"), (5, "n")]:
            t.wait_for_prompts(shown)
            t.keys(key)
        self.assertEqual(t.exit_status(), 0)
        prompts = t.prompts()
        self.assertEqual(len(prompts), 5, prompts)
        self.assertTrue(prompts[3].endswith("(Y/n)? y"), prompts)
        self.assertTrue(prompts[4].endswith("(Y/n)? n"), prompts)
        self.assertEqual(len(listing(work)), 2)
        self.assertIn("keep.txt", listing(work))


if __name__ == "__main__":
    vornpty.VORN = sys.argv.pop(1)
    unittest.main()
