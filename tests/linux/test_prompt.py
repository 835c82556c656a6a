"""The confirmation prompt of /P in the real vorn: typed keys, an end of input, and runs with no terminal."""
import glob
import os
import re
import signal
import subprocess
import time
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
                counts = "1 file deleted, 1 kept." if goes else "0 files deleted, 2 kept."   # a "no" keeps
                self.assertEqual(after[:-1], (["file: x.txt - deleted."] if options and goes else []) +
                                 ["", counts, "done!"])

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

    def run_without_terminal(self, stdin, names=("x1", "x2", "x3")):
        """vorn /p keep in a session of its own, keys from `stdin` (bytes, or a file), output piped."""
        _, work = folder(self)
        touch(work, "keep", *names)
        how = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
        p = subprocess.run([vornpty.VORN, "/p", "keep"], cwd=work, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, start_new_session=True, timeout=vornpty.GUARD, **how)
        return p, work

    def test_no_terminal(self):
        # Keys then come from standard input a line per prompt: a line that begins with y or n
        # answers so, any other line and the end of input answer N. A line of 256 bytes with its end
        # is one; a longer one answers N, and so does its rest at the next prompt. Plain text without
        # colour goes to standard output.
        long = b"y" * 299 + b"\n"   # 300 bytes
        cases = [
            (subprocess.DEVNULL, b"NNN"),
            (b"", b"NNN"),
            (b"y\n", b"yNN"),
            (b"N\n", b"NNN"),
            (b"yes\n", b"yNN"),
            (b"maybe\n", b"NNN"),
            (b"y", b"yNN"),  # no line end before the end of input
            (b"n\nY\ny\n", b"nYy"),
            (b"\ny\n yes\n", b"NyN"),  # an empty line, and one that begins with a blank
            (b"y\r\nyY\n", b"yyN"),
            (b"q\x1b[A\ny\n", b"NyN"),  # key sequences are bytes of a line like any other
            (b"y" * 255 + b"\ny\n", b"yyN"),
            (b"y" * 256 + b"\ny\n", b"NNy"),
            (long + b"y\n", b"NNy"),
            (long + long + b"y\n", b"NNN"),
        ]
        for keys, shown in cases:
            with self.subTest(keys=keys if keys is subprocess.DEVNULL else keys[:20],
                              size=0 if keys is subprocess.DEVNULL else len(keys)):
                p, work = self.run_without_terminal(keys)
                self.assertEqual(p.returncode, 0)
                self.assertEqual(p.stderr, b"")
                lines = p.stdout.decode().split("\n")
                self.assertEqual(lines[0], "")
                self.assertRegex(lines[1], "^" + BANNER + "$")
                # Lines of plain output do not wrap: the separator's 80th dash leaves no blank line.
                self.assertEqual(lines[2], "-" * 80)
                asked = [re.fullmatch(r"Delete (x\d) \(Y/n\)\? (.)", line) for line in lines[3:6]]
                self.assertEqual(b"".join(m.group(2).encode() for m in asked), shown)
                gone = shown.count(b"y") + shown.count(b"Y")
                self.assertEqual(lines[6:-2], ["", "%d file%s deleted, %d kept." % (gone, "" if gone == 1 else "s",
                                                                                4 - gone), "done!"])
                self.assertRegex(lines[-2], "^" + CLOSING + "$")
                self.assertEqual(lines[-1], "")
                self.assertNotIn(b"\x1b", p.stdout)
                self.assertNotIn(b"\r", p.stdout)
                self.assertEqual(listing(work), {"keep"} | {m.group(1) for m in asked if m.group(2) not in "yY"})

    def test_input_that_never_ends_a_line(self):
        # Each prompt reads at most 256 bytes of it, answers N, and the run ends deleting nothing.
        with open("/dev/zero", "rb") as zeros:
            p, work = self.run_without_terminal(zeros)
        self.assertEqual(p.returncode, 0)
        self.assertEqual(echoes(p.stdout.replace(b"\n", b"\r\n")), [b"N", b"N", b"N"])
        self.assertEqual(listing(work), {"keep", "x1", "x2", "x3"})

    def test_terminal_closed_at_the_prompt(self):
        # With hang-ups ignored (as under nohup) the run goes on, answering N, and closes with status 1:
        # its output to the closed terminal was lost. Else the hang-up ends it. Either way nothing
        # more is deleted.
        for preexec, status in [(ignore_hangup, 1), (None, -signal.SIGHUP)]:
            with self.subTest(ignored=preexec is not None):
                _, work = folder(self)
                touch(work, "keep", "x1", "x2")
                v = at_prompt(self, ["/p", "keep"], work, preexec=preexec)
                v.hang_up()
                self.assertEqual(v.wait(), status)
                self.assertEqual(listing(work), {"keep", "x1", "x2"})


def remove_if_there(path):
    if os.path.exists(path):
        os.remove(path)


class ClockChanges(unittest.TestCase):
    """The closing tells the time the run took, whatever the system's clock does meanwhile: here it is
    faked (libfaketime, from a file read at every reading), while the clock that counts time as it
    passes is left alone."""

    def run_with_clock(self, start, then, wait):
        """vorn /p at the faked time `start`; at the prompt, after `wait` seconds, the clock is set to
        `then` (None: it goes on) and the prompt answered."""
        library = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
        if not library:
            self.skipTest("libfaketime is not installed (tools/install-deps.sh installs it)")
        if vornpty.sanitized():
            self.skipTest("libfaketime's clock calls recurse into AddressSanitizer's start-up")
        parent, work = folder(self)
        touch(work, "keep", "x")
        clock = os.path.join(parent, "clock")
        with open(clock, "w") as f:
            f.write("@%s\n" % start)
        env = {"LD_PRELOAD": library[0], "FAKETIME_TIMESTAMP_FILE": clock, "FAKETIME_NO_CACHE": "1",
               "DONT_FAKE_MONOTONIC": "1", "TZ": "UTC"}
        v = at_prompt(self, ["/p", "keep"], work, env=env)
        # libfaketime shares its clock through objects named by the process, which outlive one that
        # ends without running exit handlers.
        for made in ("faketime_shm_%d", "sem.faketime_sem_%d"):
            self.addCleanup(remove_if_there, os.path.join("/dev/shm", made % v.proc.pid))
        time.sleep(wait)
        if then:
            with open(clock, "w") as f:
                f.write("@%s\n" % then)
        v.send(b"y")
        status = v.wait()
        self.assertEqual(listing(work), {"keep"})
        return status, v.screen().lines()

    def test_elapsed_time_across_midnight_and_clock_changes(self):
        cases = [
            ("2026-03-01 23:59:59", None, 1.5),  # the prompt is answered after midnight
            ("2026-03-01 12:00:00", "2026-03-01 11:00:00", 0.2),  # the clock set back an hour
            ("2026-03-01 12:00:00", "2026-03-01 13:00:00", 0.2),  # and on an hour
            ("2026-03-01 23:59:30", "2026-03-02 00:00:10", 0.2),  # on, past midnight
        ]
        for start, then, wait in cases:
            with self.subTest(start=start, then=then):
                status, lines = self.run_with_clock(start, then, wait)
                self.assertEqual(status, 0)
                self.assertEqual(lines[-2], "done!")
                elapsed = float(re.fullmatch(r"Time elapsed: (\d+\.\d\d) seconds", lines[-1]).group(1))
                self.assertGreaterEqual(elapsed, wait)
                self.assertLess(elapsed, wait + vornpty.GUARD)  # the run's own time, not the clock's jump


if __name__ == "__main__":
    vornpty.main()
