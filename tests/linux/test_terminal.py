"""What the real vorn does to its terminal: where output goes, the modes during and after a run, signals, and names that hold control sequences."""
import os
import pty
import re
import resource
import signal
import subprocess
import termios
import unittest

import vornpty
from vornpty import BANNER, CLOSING, GREY, PROMPT, WHITE, at_prompt, folder, listing, run, sgr_parameters, touch

LFLAG, IFLAG, OFLAG = 3, 0, 1


def stty(fd):
    """The modes of the terminal as `stty -a` tells them, but its size."""
    out = subprocess.run(["stty", "-a"], stdin=fd, capture_output=True, text=True, check=True).stdout
    return re.sub(r"rows \d+; columns \d+;", "", out)


def no_core_file():
    # Signals that dump core would write one into the folder under test.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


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
        # Every signal whose default action ends the program (or dumps core) but KILL; INT and QUIT
        # typed as keys. Each ends the run by its default action, after the first entry was deleted.
        keys = {signal.SIGINT: b"\x03", signal.SIGQUIT: b"\x1c"}
        ending = [signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV, signal.SIGABRT,
                  signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGXCPU, signal.SIGUSR1,
                  signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGSYS, signal.SIGTRAP,
                  signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX]
        master, slave = pty.openpty()
        untouched = stty(slave)  # a terminal as it comes, as vorn's was before the run
        os.close(master)
        os.close(slave)
        for sig in ending:
            with self.subTest(signal.Signals(sig).name):
                _, work = folder(self)
                touch(work, "keep", "x1", "x2")
                v = at_prompt(self, ["/p", "keep"], work, preexec=no_core_file)
                v.send(b"y")
                v.expect(PROMPT, 2)
                if sig in keys:
                    v.send(keys[sig])
                else:
                    v.proc.send_signal(sig)
                self.assertEqual(v.wait(), -sig)
                self.assertEqual(stty(v.slave), untouched)
                self.assertEqual(v.modes(), v.modes_before)
                self.assertTrue(v.out.endswith(b"\x1b[0m"), v.out[-20:])
                self.assertNotIn(b"done!", v.out)
                self.assertEqual(len(listing(work)), 2)

    def test_signals_that_leave_the_run_going(self):
        # PIPE and XFSZ are ignored: output that nobody reads, or that a file cannot take, must not
        # end a run half done.
        for sig in [signal.SIGPIPE, signal.SIGXFSZ, signal.SIGWINCH]:
            with self.subTest(signal.Signals(sig).name):
                _, work = folder(self)
                touch(work, "keep", "x")
                v = at_prompt(self, ["/p", "keep"], work)
                v.proc.send_signal(sig)
                v.send(b"y")
                self.assertEqual(v.wait(), 0)
                self.assertEqual(listing(work), {"keep"})
                self.assertEqual(v.modes(), v.modes_before)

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


class Streams(unittest.TestCase):
    """Output goes to standard output; keys come from standard input when it is a terminal, else from
    the controlling terminal. Here that is the pseudo-terminal either way."""

    def test_output_and_keys(self):
        long_name = "n" * 100  # plain output keeps it on one line
        text = ["", BANNER, "-" * 80] + [re.escape(line) for line in [
            "Delete %s (Y/n)? y" % long_name, "file: %s - deleted." % long_name, "", "1 file deleted, 1 kept.",
            "done!"]] + [CLOSING, ""]
        mirrored = ("Delete %s (Y/n)? y\r\n" % long_name).encode()
        # (standard input, standard output): the output in a file holds the whole plain text, and the
        # terminal that answers shows just the prompt line.
        for stdin, to_file in [(None, True), (subprocess.DEVNULL, False), (subprocess.DEVNULL, True)]:
            with self.subTest(stdin=stdin, to_file=to_file):
                parent, work = folder(self)
                touch(work, "keep", long_name)
                with open(os.path.join(parent, "out"), "w+b") as out:
                    v = run(self, ["/p", "/v", "keep"], work, keys=[b"y"], stdin=stdin,
                            stdout=out if to_file else None)
                    out.seek(0)
                    written = out.read()
                self.assertEqual(v.status, 0)
                self.assertEqual(listing(work), {"keep"})
                if to_file:
                    self.assertEqual(v.out, mirrored)
                    self.assertNotIn(b"\x1b", written)
                    for line, wanted in zip(written.decode().split("\n"), text, strict=True):
                        self.assertRegex(line, "^" + wanted + "$")
                else:
                    self.assertIn("file: " + long_name[:74], v.screen().lines())

    def test_colours_only_where_wanted(self):
        # (environment, whether colour sequences go out); the text is the same either way.
        cases = [({}, True), ({"NO_COLOR": ""}, True), ({"NO_COLOR": "1"}, False), ({"TERM": "dumb"}, False)]
        shown = {}
        for env, coloured in cases:
            with self.subTest(env=env):
                _, work = folder(self)
                touch(work, "keep", "x")
                v = run(self, ["/v", "keep"], work, env=env)
                self.assertEqual(v.status, 0)
                self.assertEqual(b"\x1b" in v.out, coloured)
                shown[str(env)] = v.screen().lines()[:-1]
        self.assertEqual(len(set(map(tuple, shown.values()))), 1, shown)

    def test_no_bright_white_or_light_grey(self):
        # Text in the terminal's own foreground, plain or bold, reads on light and dark alike.
        _, work = folder(self)
        touch(work, "keep", "x")
        parameters = sgr_parameters(run(self, ["/p", "/v", "keep"], work, keys=[b"y"]).out.decode())
        self.assertEqual(parameters & {37, 97}, set())
        self.assertLessEqual({1, 22, 39, 49}, parameters)

    def test_lost_output_changes_nothing_that_is_deleted(self):
        # The reader goes after one line while most of the report is still to come.
        _, work = folder(self)
        touch(work, "keep", *["a-file-whose-report-line-is-long-%04d" % i for i in range(2000)])
        p = subprocess.run(["bash", "-c", '"$0" /v keep | head -1 >/dev/null; exit ${PIPESTATUS[0]}', vornpty.VORN],
                           cwd=work, stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True,
                           timeout=vornpty.GUARD * 6)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertEqual(listing(work), {"keep"})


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
        # Format characters that reorder text or take no room, by which a name could pass for another.
        ("a\u202eexe.doc", "a\ufffdexe.doc"),
        ("\u202aembed\u202c", "\ufffdembed\ufffd"),
        ("\u2066iso\u2069", "\ufffdiso\ufffd"),
        ("zw\u200bsp\u200f", "zw\ufffdsp\ufffd"),
        ("\ufeffbom", "\ufffdbom"),
        # The rest of Unicode's format characters, separators and default-ignorable code points.
        ("a\u2060.txt", "a\ufffd.txt"),
        ("\u061c\u00ad\u034f\u180e", "\ufffd" * 4),
        ("f\u2061\u2064\u206a\u206f", "f" + "\ufffd" * 4),
        ("h\u3164\ufff9\ufffb", "h" + "\ufffd" * 3),
        ("m\U0001d173\U0001d17a", "m" + "\ufffd" * 2),
        ("t\U000e0001\U000e0020\U000e007f", "t" + "\ufffd" * 3),
        ("ls\u2028ps\u2029", "ls\ufffdps\ufffd"),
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
        self.assertEqual(sorted(screen.lines()[4:-4]), sorted("file: %s - deleted." % s for _, s in self.NAMES))

    def test_prompts_show_no_control_sequence(self):
        v = run(self, ["/p", "keep"], self.work, keys=[b"y"] * len(self.NAMES))
        self.assertEqual(v.status, 0)
        screen = v.screen()
        self.check(screen)
        self.assertEqual(sorted(screen.lines()[4:-4]), sorted("Delete %s (Y/n)? y" % s for _, s in self.NAMES))

    def test_listing_shows_no_control_sequence(self):
        v = run(self, ["/l", "keep"], self.work)
        self.assertEqual(v.status, 0)
        screen = v.screen()
        self.assertEqual(screen.strays, [])
        self.assertEqual(len(listing(self.work)), len(self.NAMES) + 1)
        self.assertEqual(sorted(screen.lines()[4:-4]), sorted("file: %s - would be deleted." % s for _, s in self.NAMES))

    def test_columns_of_a_character_whatever_its_bytes(self):
        # On 40 columns the report wraps after the characters that fill 40 columns, however many bytes
        # they are: one column each, but two for East Asian wide ones, and a wide one that finds a
        # single column left goes to the next row.
        cases = [
            # (name, shown as, characters on each row of the report but the last)
            ("é" * 30, "é" * 30, [40]),
            (b"\xff" * 30, "\ufffd" * 30, [40]),
            ("☺" * 30, "☺" * 30, [40]),
            ("漢" * 40, "漢" * 40, [6 + 17, 20]),
            ("x" + "漢" * 40, "x" + "漢" * 40, [7 + 16, 20]),
        ]
        for name, shown, widths in cases:
            with self.subTest(shown=shown[:2]):
                _, work = folder(self)
                touch(work, "keep", name)
                lines = run(self, ["/v", "keep"], work, cols=40).screen().lines()
                report = "file: %s - deleted." % shown
                rows, rest = [], report
                for width in widths:
                    rows, rest = rows + [rest[:width]], rest[width:]
                rows.append(rest)
                row = lines.index(rows[0])
                self.assertEqual(lines[row:row + len(rows) + 3], rows + ["", "1 file deleted, 1 kept.", "done!"])

    def test_colour_codes_in_names_are_text(self):
        # A name is shown as it is: its codes set no colour, the outcome after it keeps its own.
        touch(self.work, "|04red|20|15white|16")
        v = run(self, ["/v", "keep"], self.work)
        screen = v.screen()
        line = "file: |04red|20|15white|16 - deleted."
        row = screen.lines().index(line)
        self.assertEqual(screen.runs(row), [("file: ", GREY), ("|04red|20|15white|16 ", WHITE), ("- deleted.", GREY)])
        # Background 0 is the terminal's own throughout.
        backgrounds = [bg for _, _, bg in screen.all_rows()[row][:len(line)]]
        self.assertEqual(backgrounds, [None] * len(line))
        self.assertTrue(v.out.endswith(b"\x1b[0m"))

if __name__ == "__main__":
    vornpty.main()
