"""What the real vorn does to its terminal: where output goes, the modes during and after a run, signals, and names that hold control sequences."""
import os
import signal
import termios
import unittest

import vornpty
from vornpty import RED, WHITE, at_prompt, folder, listing, run, touch

LFLAG, IFLAG, OFLAG = 3, 0, 1


class Modes(unittest.TestCase):
    def test_keys_mode_during_the_run_and_the_old_modes_after(self):
        _, work = folder(self)
        touch(work, "keep", "x")
        v = at_prompt(self, ["/p", "keep"], work)
        during = v.modes()
        self.assertEqual(during[LFLAG] & (termios.ICANON | termios.ECHO), 0)
        self.assertNotEqual(during[LFLAG] & termios.ISIG, 0)
        self.assertEqual(during[IFLAG] & termios.ICRNL, 0)
        self.assertEqual(during[OFLAG] & termios.ONLCR, 0)
        v.send(b"y")
        self.assertEqual(v.wait(), 0)
        self.assertEqual(v.modes(), v.modes_before)
        self.assertTrue(v.out.endswith(b"\x1b[0m"), v.out[-20:])  # the terminal's own colours again

    def test_signal_at_the_prompt_leaves_the_terminal_as_it_was(self):
        cases = [
            ("Ctrl-C", lambda v: v.send(b"\x03"), signal.SIGINT),
            ("Ctrl-\\", lambda v: v.send(b"\x1c"), signal.SIGQUIT),
            ("SIGTERM", lambda v: v.proc.send_signal(signal.SIGTERM), signal.SIGTERM),
        ]
        for name, deliver, sig in cases:
            with self.subTest(name):
                _, work = folder(self)
                touch(work, "keep", "x1", "x2")
                v = at_prompt(self, ["/p", "keep"], work)
                deliver(v)
                self.assertEqual(v.wait(), -sig)
                self.assertEqual(v.modes(), v.modes_before)
                self.assertTrue(v.out.endswith(b"\x1b[0m"), v.out[-20:])
                self.assertNotIn(b"done!", v.out)
                self.assertEqual(listing(work), {"keep", "x1", "x2"})

    def test_ctrl_z_stops_with_the_old_modes_and_fg_brings_the_keys_mode_back(self):
        _, work = folder(self)
        touch(work, "keep", "x")
        v = at_prompt(self, ["/p", "keep"], work, shell=True)
        v.send(b"\x1a")
        v.expect(b"<stopped>")
        self.assertEqual(v.modes(), v.modes_before)
        v.send(b"fg\n")
        v.expect_modes(lambda m: m[LFLAG] & termios.ICANON == 0)
        v.send(b"y")
        self.assertEqual(v.wait(), 0)
        self.assertEqual(listing(work), {"keep"})
        self.assertEqual(v.modes(), v.modes_before)

    def test_ctrl_z_that_cannot_stop_the_run_leaves_it_taking_keys(self):
        # vorn leads a session of its own here, so the system refuses to stop it.
        _, work = folder(self)
        touch(work, "keep", "x")
        v = at_prompt(self, ["/p", "keep"], work)
        v.send(b"\x1a")
        v.expect(b"\x1b[0m")  # the colours put back as the stop is taken
        v.send(b"y")
        self.assertEqual(v.wait(), 0)
        self.assertEqual(listing(work), {"keep"})
        self.assertEqual(v.modes(), v.modes_before)

    def test_output_goes_to_the_terminal_not_to_standard_output(self):
        _, work = folder(self)
        touch(work, "keep", "x")
        r, w = os.pipe()
        v = run(self, ["/v", "keep"], work, stdout=w)
        os.close(w)
        with os.fdopen(r, "rb") as stdout:
            self.assertEqual(stdout.read(), b"")
        self.assertIn("file: x - deleted.", v.screen().lines())


class ShownNames(unittest.TestCase):
    # (name on disk, as the prompt and the report show it)
    NAMES = [
        (b"\x1b[2J\x1b[Hwipe", "?[2J?[Hwipe"),
        (b"\x1b]0;title\x07x", "?]0;title?x"),
        (b"\x1b[31mred", "?[31mred"),
        (b"tab\tcr\rnl\nbell\x07", "tab?cr?nl?bell?"),
        (b"del\x7fx", "del?x"),
        (b"c1\xc2\x9b2Jutf", "c1\ufffd2Jutf"),
        (b"raw\x9b2J", "raw\ufffd2J"),
        (b"bad\xff", "bad\ufffd"),
        ("café".encode(), "café"),
    ]

    def setUp(self):
        _, self.work = folder(self)
        touch(self.work, "keep", *[name for name, _ in self.NAMES])

    def check(self, screen):
        self.assertEqual(screen.strays, [])
        self.assertEqual(listing(self.work), {"keep"})

    def test_reports_show_no_control_sequence(self):
        v = run(self, ["/v", "keep"], self.work)
        self.assertEqual(v.status, 0)
        screen = v.screen()
        self.check(screen)
        self.assertEqual(sorted(screen.lines()[4:-3]), sorted("file: %s - deleted." % s for _, s in self.NAMES))

    def test_prompts_show_no_control_sequence(self):
        v = run(self, ["/p", "keep"], self.work, keys=[b"y"] * len(self.NAMES))
        self.assertEqual(v.status, 0)
        screen = v.screen()
        self.check(screen)
        self.assertEqual(sorted(screen.lines()[4:-3]), sorted("Delete %s (Y/n)? y" % s for _, s in self.NAMES))

    def test_a_character_takes_one_column_whatever_its_bytes(self):
        # On 40 columns the report wraps after 40 characters, however many bytes they are.
        for name, shown in [("é" * 30, "é" * 30), (b"\xff" * 30, "\ufffd" * 30), ("☺" * 30, "☺" * 30)]:
            with self.subTest(shown=shown[0]):
                _, work = folder(self)
                touch(work, "keep", name)
                lines = run(self, ["/v", "keep"], work, cols=40).screen().lines()
                report = "file: %s - deleted." % shown
                row = lines.index(report[:40])
                self.assertEqual(lines[row + 1], report[40:])

    def test_colour_codes_in_names_still_act(self):
        touch(self.work, "|04red|20|15white|16")
        v = run(self, ["/v", "keep"], self.work)
        screen = v.screen()
        row = screen.lines().index("file: redwhite - deleted.")
        self.assertEqual(screen.runs(row)[1:3], [("red", RED), ("white ", WHITE)])
        # Background 4 (red) is ANSI 41; background 0 is the terminal's own.
        backgrounds = [bg for _, _, bg in screen.all_rows()[row][:len("file: redwhite - deleted.")]]
        self.assertEqual(backgrounds, [None] * 9 + [41] * 5 + [None] * 11)
        self.assertTrue(v.out.endswith(b"\x1b[0m"))


if __name__ == "__main__":
    vornpty.main()
