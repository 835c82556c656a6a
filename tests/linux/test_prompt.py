"""The confirmation prompt of /P in the real vorn: typed keys, an end of input, and runs with no terminal."""
import os
import re
import signal
import subprocess
import unittest

import vornpty
from vornpty import (BANNER, CLOSING, COMPLETE, GREY, PROMPT, SOME_STAYED, WHITE, at_prompt, echoes, folder,
                     ignore_hangup, listing, run, touch)

ESC = b"\x1b"


class TypedKeys(unittest.TestCase):
    def test_answers(self):
        # (options, keys typed at the first, second, ... prompt, what each prompt shows after it,
        # whether x.txt goes). A key without a character answers twice: 0 (shown as a blank), then
        # its scan code.
        cases = [
            ([], [b"y"], [b"y"], True),
            ([], [b"Y"], [b"Y"], True),
            ([], [b"n"], [b"n"], False),
            ([], [b"N"], [b"N"], False),
            ([], [b"\r", b"y"], [b"\r", b"y"], True),
            ([], [b"\x7f", b"n"], [b"\b", b"n"], False),
            ([], [b"q", b" ", b"Y"], [b"q", b" ", b"Y"], True),
            ([], [ESC + b"OP", b"n"], [b" ", b";", b"n"], False),
            ([], [ESC + b"[11~", b"y"], [b" ", b";", b"y"], True),
            ([], [ESC + b"[[A", b"y"], [b" ", b";", b"y"], True),
            ([], [ESC + b"[A", ESC + b"[B", ESC + b"[D", ESC + b"[C", b"y"],
             [b" ", b"H", b" ", b"P", b" ", b"K", b" ", b"M", b"y"], True),
            # A lone Escape is a key of its own, shown as a visible substitute.
            ([], [ESC, b"n"], ["←".encode(), b"n"], False),
            # Bytes of a key that are no character by themselves are shown as U+FFFD.
            ([], ["é".encode(), b"n"], ["\ufffd".encode()] * 2 + [b"n"], False),
            ([], [b"\x01", b"n"], ["☺".encode(), b"n"], False),
            # A late answer to the cursor query is no key.
            ([], [b"\x1b[12;1Ry"], [b"y"], True),
            (["/v"], [b"y"], [b"y"], True),
            (["/v"], [b"\r", b"n"], [b"\r", b"n"], False),
        ]
        for options, keys, shown, goes in cases:
            with self.subTest(options=options, keys=keys):
                _, work = folder(self)
                touch(work, "keep.txt", "x.txt")
                v = run(self, ["/P", "keep.txt"] + options, work, keys=keys)
                self.assertEqual(v.status, 0)
                self.assertEqual(echoes(v.out), shown)
                self.assertEqual(v.screen().strays, [])
                self.assertEqual("x.txt" not in listing(work), goes)
                self.assertEqual(v.out.count(b"deleted."), 1 if options and goes else 0)
                lines = v.screen().lines()
                prompts = [i for i, line in enumerate(lines) if line.startswith("Delete x.txt (Y/n)?")]
                # Each prompt stands on a row of its own, the next one on the row below.
                self.assertEqual(prompts, list(range(4, 4 + len(shown))))
                after = lines[prompts[-1] + 1:]
                self.assertEqual(after[:-1], (["file: x.txt - deleted."] if options and goes else []) + ["", "done!"])

    def test_prompt_colours_and_cursor(self):
        _, work = folder(self)
        touch(work, "keep.txt", "x.txt")
        v = at_prompt(self, ["/p", "keep.txt"], work)
        screen = v.screen()
        self.assertEqual(screen.runs(4), [("Delete ", GREY), ("x.txt", WHITE), (" (Y/n)?", GREY)])
        self.assertEqual((screen.row, screen.col), (4, len("Delete x.txt (Y/n)? ")))
        v.send(b"n")
        self.assertEqual(v.wait(), 0)

    def test_entry_made_read_only_while_asked_for_stays(self):
        # The entry is judged as it is when the answer comes, not as the search found it.
        _, work = folder(self)
        touch(work, "keep", "x")
        v = at_prompt(self, ["/p", "keep"], work)
        os.chmod(os.path.join(work, "x"), 0o444)
        v.send(b"y")
        self.assertEqual(v.wait(), SOME_STAYED)
        self.assertEqual(listing(work), {"keep", "x"})

    def test_every_entry_is_asked_for_in_turn(self):
        _, work = folder(self)
        names = ["a1", "a2", "a3", "a4"]
        touch(work, "keep", *names)
        v = vornpty.Vorn(["/p", "keep"], work)
        self.addCleanup(v.close)
        asked = []
        for i in range(len(names)):
            v.expect(PROMPT, i + 1)
            name = re.findall(rb"Delete (\S+) \(Y/n\)\? $", vornpty.strip_colours(v.out))[0].decode()
            asked.append(name)
            # Every entry asked for before has already gone or stayed.
            self.assertEqual(listing(work), {"keep"} | set(names) - set(asked[:-1:2]))
            v.send(b"y" if i % 2 == 0 else b"n")
        self.assertEqual(v.wait(), COMPLETE)   # a file answered N was not to go
        self.assertEqual(sorted(asked), names)
        self.assertEqual(listing(work), {"keep"} | set(asked[1::2]))


class EndOfInput(unittest.TestCase):
    """Once no more keys can come, every prompt is answered as N and the run closes."""

    def test_no_terminal(self):
        # Keys then come from standard input, and plain text without colour goes to standard output.
        cases = [
            (None, [b"N", b"N"], 2),  # standard input from /dev/null
            (b"", [b"N", b"N"], 2),
            (b"y", [b"y", b"N"], 1),
            (b"yY", [b"y", b"Y"], 0),
            (b"q\x1b[A", [b"q", b" ", b"H", b"N", b"N"], 2),
        ]
        for keys, shown, stay in cases:
            with self.subTest(keys=keys):
                _, work = folder(self)
                touch(work, "keep", "x1", "x2")
                stdin = {"stdin": subprocess.DEVNULL} if keys is None else {"input": keys}
                p = subprocess.run([vornpty.VORN, "/p", "keep"], cwd=work, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True, timeout=vornpty.GUARD, **stdin)
                self.assertEqual(p.returncode, 0)
                self.assertEqual(p.stderr, b"")
                lines = p.stdout.decode().split("\n")
                self.assertEqual(lines[0], "")
                self.assertRegex(lines[1], "^" + BANNER + "$")
                # Lines of plain output do not wrap: the separator's 80th dash leaves no blank line.
                self.assertEqual(lines[2], "-" * 80)
                self.assertEqual([re.sub(r"^Delete x\d \(Y/n\)\? ", "", line).encode() for line in
                                  lines[3:3 + len(shown)]], shown)
                self.assertEqual(lines[3 + len(shown):-2], ["", "done!"])
                self.assertRegex(lines[-2], "^" + CLOSING + "$")
                self.assertEqual(lines[-1], "")
                self.assertNotIn(b"\x1b", p.stdout)
                self.assertNotIn(b"\r", p.stdout)
                self.assertEqual(len(listing(work) - {"keep"}), stay)

    def test_terminal_closed_at_the_prompt(self):
        # With hang-ups ignored (as under nohup) the run goes on, answering N, and closes; else the
        # hang-up ends it. Either way nothing more is deleted.
        for preexec, status in [(ignore_hangup, 0), (None, -signal.SIGHUP)]:
            with self.subTest(ignored=preexec is not None):
                _, work = folder(self)
                touch(work, "keep", "x1", "x2")
                v = at_prompt(self, ["/p", "keep"], work, preexec=preexec)
                v.hang_up()
                self.assertEqual(v.wait(), status)
                self.assertEqual(listing(work), {"keep", "x1", "x2"})


if __name__ == "__main__":
    vornpty.main()
