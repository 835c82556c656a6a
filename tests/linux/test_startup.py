"""Start-up of the real vorn in a pseudo-terminal: banner, separator, usage screen and the warnings that end a run."""
import os
import subprocess
import unittest

import vornpty
from as_user import as_nobody, nobody_may_run_vorn
from vornpty import (BANNER, CLOSING, COMPLETE, DARK_GREY, GREY, PROMPT, QUERY, REFUSED, VERSION, WHITE, Vorn,
                     echoes, folder,
                     listing, run, strip_colours, touch)



class Separator(unittest.TestCase):
    def test_banner_and_separator_by_terminal_width(self):
        # (columns, rows the banner takes, the rows after it); a width of 0 is a terminal that does
        # not tell its size, taken as 80 columns.
        message = "vorn: You must specify the files to keep!"
        cases = [
            (80, 1, ["-" * 80, "", message]),
            (0, 1, ["-" * 80, "", message]),
            (100, 1, ["-" * 80, message]),
            (40, 2, ["-" * 40, "-" * 40, "", message[:40], message[40:]]),
        ]
        for cols, banner_rows, rest in cases:
            with self.subTest(cols=cols):
                _, work = folder(self)
                v = run(self, ["/v"], work, cols=cols)
                self.assertEqual(v.status, REFUSED)
                lines = v.screen().lines()
                self.assertEqual(lines[0], "")  # the plain line end before the banner
                self.assertRegex("".join(lines[1:1 + banner_rows]), "^" + BANNER + "$")
                self.assertEqual(lines[1 + banner_rows:], rest)

    def test_colours_of_banner_separator_and_message(self):
        _, work = folder(self)
        screen = run(self, ["/p"], work).screen()
        banner = screen.runs(1)
        self.assertEqual(banner[:4], [("vorn v%s " % VERSION, WHITE), (":: ", GREY), ("coded by tavik[zolt!] ", WHITE),
                                      (":: ", GREY)])
        self.assertEqual(banner[4][1], WHITE)
        self.assertEqual(screen.runs(2), [("-" * 80, DARK_GREY)])
        self.assertEqual(screen.runs(4), [("vorn: You must specify the files to keep!", GREY)])

    def test_no_cursor_query_and_a_key_typed_ahead_answers_the_first_prompt(self):
        # A query's answer would come among the keys typed ahead; the run starts in the first column.
        _, work = folder(self)
        touch(work, "keep", "x1", "x2")
        v = Vorn(["/p", "keep"], work, answer_query=False, typed=b"y")
        self.addCleanup(v.close)
        v.expect(PROMPT, 2)
        v.send(b"n")
        self.assertEqual(v.wait(), 0)
        self.assertNotIn(QUERY, v.out)
        self.assertEqual(echoes(v.out), [b"y", b"n"])
        self.assertEqual(len(listing(work)), 2)


class EarlyEndings(unittest.TestCase):
    """Runs that end before the sweep: refused unless they were asked for the usage screen, and
    nothing in the folder or its parent is touched."""

    def check(self, args, body, setup=None, status=REFUSED):
        parent, work = folder(self)
        touch(work, "a.txt", "b.doc")
        os.mkdir(os.path.join(work, "sub"))
        touch(parent, "a.txt")
        touch(os.path.join(work, "sub"), "a.txt")
        if setup:
            setup(work)
        before, outside = listing(work), listing(parent)
        v = run(self, args, work)
        self.assertEqual(v.status, status)
        screen = v.screen()
        self.assertEqual(screen.lines()[4:], body)
        self.assertEqual(screen.strays, [])
        self.assertEqual(listing(work), before)
        self.assertEqual(listing(parent), outside)
        return screen

    def test_usage_screen(self):
        # Asked for, or shown for a run without parameters (or with an empty one), which is refused:
        # the screen --help shows redirected.
        usage = vornpty.usage_screen()
        self.assertIn("Quote patterns, so that vorn sees them as typed: vorn '*.jpg'", usage)
        self.assertTrue(usage[4].startswith("  /?  ") and usage[4].endswith("-h, --help"), usage[4])
        for args in [["/?"], ["a.txt", "/?"], ["/P", "A.TXT", "/?", "nosuch"], ["-h"], ["--help"],
                     ["a.txt", "--help", "nosuch"]]:
            with self.subTest(args=args):
                self.check(args, usage, status=COMPLETE)
        for args in [[], ["a.txt", ""]]:
            with self.subTest(args=args):
                self.check(args, usage)

    def test_warnings(self):
        cases = [
            (["/x"], "/x is not a valid parameter!"),
            (["/PV"], "/pv is not a valid parameter!"),
            (["a.txt", "/X", "nosuch"], "/x is not a valid parameter!"),
            (["README.TXT"], "readme.txt does not exist!"),
            (["*.zzz"], "*.zzz does not exist!"),
            (["nosuch", "/x"], "nosuch does not exist!"),
            (["a.txt", "/p", "Nosuch"], "nosuch does not exist!"),
            # '.' and '..' name no entry of the folder.
            (["."], ". does not exist!"),
            (["./"], "./ does not exist!"),
            # A directory part that leads out of the folder, whether or not the entry exists there.
            (["../a.txt"], "../a.txt is not in the current directory!"),
            (["sub/a.txt"], "sub/a.txt is not in the current directory!"),
            (["nosub/../a.txt"], "nosub/../a.txt is not in the current directory!"),
            (["a.txt", "SUB/A.TXT"], "sub/a.txt is not in the current directory!"),
            (["../nosuch/a.txt"], "../nosuch/a.txt is not in the current directory!"),
            (["./sub/../../a.txt"], "./sub/../../a.txt is not in the current directory!"),
        ]
        for args, warning in cases:
            with self.subTest(args=args):
                # A refused option points to the help.
                hint = ["Try 'vorn --help'."] if "valid parameter" in warning else []
                screen = self.check(args, ["vorn: Warning: " + warning] + hint)
                self.assertEqual(screen.runs(4), [("vorn: ", GREY), ("Warning: ", WHITE), (warning, GREY)])

    def test_a_long_parameter_is_cut_between_characters(self):
        # Cut at 200 bytes, the last "é" would lose its second byte: the cut comes before it.
        warning = "vorn: Warning: q" + "é" * 99 + "... is too long!"
        self.check(["q" + "é" * 150], [warning[:80], warning[80:]])

    def test_version_is_all_it_shows(self):
        for args in [["--version"], ["-v", "--version", "nosuch"]]:
            with self.subTest(args=args):
                _, work = folder(self)
                touch(work, "a.txt")
                v = run(self, args, work)
                self.assertEqual((v.status, strip_colours(v.out)), (COMPLETE, b"vorn %s\r\n" % VERSION.encode()))
                self.assertEqual(listing(work), {"a.txt"})
        # Redirected, it is one plain line.
        p = subprocess.run([vornpty.VORN, "--version"], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=vornpty.GUARD)
        self.assertEqual((p.returncode, p.stdout, p.stderr), (COMPLETE, b"vorn %s\n" % VERSION.encode(), b""))

    def test_what_starts_with_a_dash(self):
        # Letters after '-' are options as typed, names only whole; anything else is refused.
        for param in ["-x", "-N", "-", "-ix", "---", "--HELP", "--helpme", "--dry"]:
            with self.subTest(param=param):
                self.check(["a.txt", param, "nosuch"],
                           ["vorn: Warning: %s is not a valid parameter!" % param, "Try 'vorn --help'."])
        # After "--", a parameter that starts with '-' or '/' is a keep pattern.
        self.check(["--", "-n"], ["vorn: Warning: -n does not exist!"])
        self.check(["-n", "--", "a.txt", "--", "/x"], ["vorn: Warning: -- does not exist!"])

    def test_found_by_the_search_yet_kept_by_no_rule(self):
        # The search's '*' takes a leading '.', neither the program's rules nor the shell's do.
        for args in (["*rc"], ["a.txt", "*RC"]):
            with self.subTest(args=args):
                warning = "%s would keep nothing!" % args[-1].lower()
                self.check(args, ["vorn: Warning: " + warning], setup=lambda work: touch(work, ".bashrc"))

    def test_only_options(self):
        for args in [["/p"], ["/V", "/P"], ["/v", "/v"], ["-iv"], ["--dry-run", "--"]]:
            with self.subTest(args=args):
                self.check(args, ["vorn: You must specify the files to keep!"])

    def test_full_path_is_a_keep_pattern(self):
        # A parameter that begins with '/' and holds a further one is a path, not an option.
        _, work = folder(self)
        path = os.path.join(work, "a.txt")
        touch(work, "a.txt", "b.txt")
        v = run(self, [path], work)
        self.assertEqual(v.status, 0)
        self.assertEqual(listing(work), {"a.txt"})

    def test_parameters_show_no_control_sequence_and_no_colour_code(self):
        cases = [
            # (parameter, text shown after "Warning: ", the pieces of that row by colour)
            ("\x1b[2J\x1b[HNone", "?[2j?[hnone does not exist!", [("vorn: ", GREY), ("Warning: ", WHITE),
                                                                  ("?[2j?[hnone does not exist!", GREY)]),
            ("/\x1b]0;Title\x07", "/?]0;title? is not a valid parameter!", None),
            ("tab\tdel\x7f", "tab?del? does not exist!", None),
            ("c1\x9bx", "c1\ufffdx does not exist!", None),  # U+009B in UTF-8
            (b"raw\x9bx", "raw\ufffdx does not exist!", None),  # a byte that is no UTF-8
            ("|15x", "|15x does not exist!", [("vorn: ", GREY), ("Warning: ", WHITE), ("|15x does not exist!", GREY)]),
            ("|$4x", "|$4x does not exist!", [("vorn: ", GREY), ("Warning: ", WHITE), ("|$4x does not exist!", GREY)]),
        ]
        for param, shown, pieces in cases:
            with self.subTest(param=param):
                hint = ["Try 'vorn --help'."] if "valid parameter" in shown else []
                screen = self.check([param], ["vorn: Warning: " + shown] + hint)
                if pieces:
                    self.assertEqual(screen.runs(4), pieces)


class ErrorStream(unittest.TestCase):
    """Warnings and error messages go to standard error; the banner, reports, prompts and the closing to
    standard output. Where both are one terminal, EarlyEndings sees them in the order written."""

    START = "\n%s\n%s\n" % (BANNER, "-" * 80)  # plain standard output before a warning

    def unreadable(self, work):
        """The folder as one whose entries its user may not read; None where no such user can be had."""
        if not nobody_may_run_vorn():
            return None
        os.chmod(work, 0o311)
        self.addCleanup(os.chmod, work, 0o755)
        return as_nobody

    def run_apart(self, args, setup=None, keys=None):
        """vorn with no terminal, keys from standard input, standard output and error each a pipe."""
        _, work = folder(self)
        touch(work, "keep", "a.txt", "b.doc", ".bashrc")
        preexec = setup(work) if setup else None
        if setup and preexec is None:
            self.skipTest("no unprivileged user to run vorn as")
        keys = {"stdin": subprocess.DEVNULL} if keys is None else {"input": keys}
        return subprocess.run([vornpty.VORN] + args, cwd=work, capture_output=True, start_new_session=True,
                              timeout=vornpty.GUARD, preexec_fn=preexec, **keys), work

    def test_each_warning_kind_on_standard_error(self):
        cases = [
            (["/x"], None, "vorn: Warning: /x is not a valid parameter!\nTry 'vorn --help'\\."),
            (["nosuch"], None, "vorn: Warning: nosuch does not exist!"),
            (["*rc"], None, "vorn: Warning: \\*rc would keep nothing!"),
            (["../keep"], None, "vorn: Warning: \\.\\./keep is not in the current directory!"),
            (["k" * 300], None, "vorn: Warning: %s\\.\\.\\. is too long!" % ("k" * 200)),
            (["/p", "/v"], None, "vorn: You must specify .*!"),
            (["keep"], self.unreadable, "vorn: Warning: the current directory cannot be read!"),
        ]
        for args, setup, warning in cases:
            with self.subTest(args=[a[:10] for a in args]):
                p, work = self.run_apart(args, setup)
                self.assertRegex(p.stdout.decode(), "^" + self.START + "$")
                self.assertRegex(p.stderr.decode(), "^" + warning + "\n$")
                self.assertEqual(listing(work), {"keep", "a.txt", "b.doc", ".bashrc"})

    def test_nothing_on_standard_error_when_nothing_is_wrong(self):
        for args, keys, closes in [(["/v", "keep"], None, True), (["/l", "keep"], None, True),
                                   (["/p", "keep"], b"y\nn\ny\n", True), (["/?"], None, False)]:
            with self.subTest(args=args):
                p, _ = self.run_apart(args, keys=keys)
                self.assertEqual(p.stderr, b"")
                self.assertRegex(p.stdout.decode(), "(?s)^" + self.START + (".*" + CLOSING + "\n$" if closes else ""))

    def test_both_streams_one_terminal(self):
        # Standard output is sent before the warning, as the screen shows them.
        _, work = folder(self)
        v = run(self, ["/x"], work)
        lines = v.screen().lines()
        self.assertRegex(lines[1], "^" + BANNER + "$")
        self.assertEqual(lines[2:], ["-" * 80, "", "vorn: Warning: /x is not a valid parameter!", "Try 'vorn --help'."])

    def test_one_stream_a_terminal_the_other_a_file(self):
        # Each is written as what it is: colour and CR LF line ends on the terminal, plain text in the file.
        warning = b"vorn: Warning: /x is not a valid parameter!"
        hint = b"Try 'vorn --help'."
        for terminal in ["stdout", "stderr"]:
            with self.subTest(terminal=terminal):
                parent, work = folder(self)
                with open(os.path.join(parent, "file"), "w+b") as file:
                    v = Vorn(["/x"], work, **{"stderr" if terminal == "stdout" else "stdout": file})
                    self.addCleanup(v.close)
                    v.wait()
                    file.seek(0)
                    written = file.read()
                self.assertNotIn(b"\x1b", written)
                self.assertNotIn(b"\r", written)
                lines = v.screen().lines()
                if terminal == "stdout":
                    self.assertEqual(written, warning + b"\n" + hint + b"\n")
                    self.assertEqual(len(lines), 3)
                    self.assertRegex(lines[1], "^" + BANNER + "$")
                else:
                    self.assertRegex(written.decode(), "^" + self.START + "$")
                    self.assertEqual(strip_colours(v.out), warning + b"\r\n" + hint + b"\r\n")
                    self.assertEqual(v.screen().runs(0), [("vorn: ", GREY), ("Warning: ", WHITE),
                                                          (warning[15:].decode(), GREY)])
                self.assertTrue(v.out.endswith(b"\x1b[0m"), v.out[-20:])  # the terminal's own colours again


if __name__ == "__main__":
    vornpty.main()
