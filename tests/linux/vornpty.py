"""Runs the built vorn in a pseudo-terminal of its own, in folders the tests made, and renders what it shows."""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
import unittest

VORN = None  # the program under test: the first argument of the test script


def usage_screen(program=None, *options):
    """The usage screen as the program's own --help shows it, redirected: its lines after the banner
    and the separator. The options and their names are written once, in the program's table."""
    shown = subprocess.run([program or VORN, "--help", *options], capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, env=dict(os.environ, NO_COLOR="1"), timeout=60)
    lines = shown.stdout.splitlines()
    return lines[lines.index("-" * 80) + 1:]


def sanitized():
    """Whether the program under test is built with AddressSanitizer, whose run-time takes the
    address space and the first calls of a program for itself."""
    with open(VORN, "rb") as program:
        return b"AddressSanitizer" in program.read()

PROMPT = b"(Y/n)? "
# How the screen shows the PC colours vorn writes in: the SGR foreground, after "1;" when bold.
# Light grey (7), the normal text, and white (15), the highlight, are the terminal's own foreground.
WHITE, GREY, DARK_GREY, RED, LIGHT_RED = "1;39", "39", "90", "31", "91"
# The project's version, from its one definition.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")) as _lists:
    VERSION = re.search(r"project\(vorn VERSION (\S+)", _lists.read()).group(1)
# The exit statuses: the run did all it was asked; some file it meant to delete is still there;
# the run was refused before anything was touched.
COMPLETE, SOME_STAYED, REFUSED = 0, 1, 2
QUERY = b"\x1b[6n"
# The banner and the last line of a run, as regular expressions.
BANNER = r"vorn v%s :: coded by tavik\[zolt!\] :: \S+" % re.escape(VERSION)
CLOSING = r"Time elapsed: \d+\.\d\d seconds"
# The line of counts before "done!", as a regular expression.
COUNTS = (r"\d+ files? (?:deleted|would be deleted|moved to the trash|would go to the trash), \d+ kept\."
          r"(?: \d+ (?:stayed|would stay)\.)?(?: Nothing was (?:deleted|moved)\.)?")
GUARD = float(os.environ.get("VORN_GUARD", 10))  # seconds after which a run that shows nothing more is taken to hang

_made = set()  # folders the tests made; vorn runs in no other


def folder(test):
    """A fresh folder `parent/work` that is removed after the test; returns (parent, work)."""
    parent = tempfile.mkdtemp(prefix="vorn-linux-")
    work = os.path.join(parent, "work")
    os.mkdir(work)
    _made.add(work)
    test.addCleanup(shutil.rmtree, parent, ignore_errors=True)
    return parent, work


def made_folder(test, path):
    """Lets vorn run in a folder that a test made inside one of folder()'s."""
    assert any(path.startswith(os.path.dirname(w) + os.sep) for w in _made), path
    _made.add(path)
    return path


def touch(where, *names):
    for name in names:
        with open(os.path.join(os.fsencode(where), os.fsencode(name)), "wb"):
            pass


def long_names_folder(test, length):
    """A fresh folder holding "keep" and two files with names of `length` characters: one of g's,
    and a read-only one of s's. Returns (work, the g name, the s name)."""
    _, work = folder(test)
    gone, stays = "g" * length, "s" * length
    touch(work, "keep", gone, stays)
    os.chmod(os.path.join(work, stays), 0o444)
    return work, gone, stays


def listing(where):
    """Every entry below the folder, links not followed, folders with a trailing '/'."""
    found = set()
    for base, dirs, files in os.walk(where):
        rel = os.path.relpath(base, where)
        for name in dirs + files:
            path = name if rel == "." else os.path.join(rel, name)
            isdir = os.path.isdir(os.path.join(base, name)) and not os.path.islink(os.path.join(base, name))
            found.add(path + "/" if isdir else path)
    return found


class Screen:
    """A terminal of cells that defers the wrap at the last column, as terminals do; it keeps what
    scrolls off the top, and collects every control sequence or byte that vorn must never send."""

    SEQUENCE = re.compile(r"\x1b(\[[0-9;?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)?|.)?", re.S)

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.cells = [self._blank_row() for _ in range(rows)]
        self.scrolled = []
        self.row = self.col = 0
        self.pending_wrap = False
        self.fg = self.bg = None  # None: the terminal's own colours
        self.bold = False
        self.strays = []

    def _blank_row(self):
        return [(" ", None, None) for _ in range(self.cols)]

    def _line_feed(self):
        if self.row + 1 < self.rows:
            self.row += 1
        else:
            self.scrolled.append(self.cells.pop(0))
            self.cells.append(self._blank_row())

    def _sgr(self, params):
        for p in (params.split(";") if params else ["0"]):
            n = int(p or 0)
            if n == 0:
                self.fg = self.bg = None
                self.bold = False
            elif n in (1, 22):
                self.bold = n == 1
            elif 30 <= n <= 37 or 90 <= n <= 97:
                self.fg = n
            elif n == 39:
                self.fg = None
            elif 40 <= n <= 47:
                self.bg = n
            elif n == 49:
                self.bg = None
            else:
                self.strays.append("SGR %d" % n)

    def feed(self, data):
        text = data.decode("utf-8")  # vorn sends nothing that is not UTF-8
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                m = self.SEQUENCE.match(text, i)
                seq = m.group(0)
                i = m.end()
                if seq.startswith("\x1b[") and seq.endswith("m") and re.fullmatch(r"\x1b\[[0-9;]*m", seq):
                    self._sgr(seq[2:-1])
                elif seq != "\x1b[6n":
                    self.strays.append(seq)
                continue
            i += 1
            if c == "\r":
                self.col, self.pending_wrap = 0, False
            elif c == "\n":
                self._line_feed()
                self.pending_wrap = False
            elif c == "\b":
                self.col, self.pending_wrap = max(0, self.col - 1), False
            elif c == "\a":
                pass
            elif c < " " or c == "\x7f" or "\x80" <= c <= "\x9f":
                self.strays.append(c)
            else:
                self._place(c)

    def _place(self, c):
        """A character at the cursor; an East Asian wide one takes two cells, and one that finds a
        single cell left starts the next line."""
        width = 2 if unicodedata.east_asian_width(c) in "WF" else 1
        if self.pending_wrap or self.col + width > self.cols:
            self.col, self.pending_wrap = 0, False
            self._line_feed()
        fg = ("1;" if self.bold else "") + str(self.fg or 39)
        self.cells[self.row][self.col:self.col + width] = [(c, fg, self.bg)] + [("", fg, self.bg)] * (width - 1)
        if self.col + width < self.cols:
            self.col += width
        else:
            self.col, self.pending_wrap = self.cols - 1, True

    def all_rows(self):
        return self.scrolled + self.cells

    def lines(self):
        """The text of every row, scrolled ones first, without trailing blanks and trailing empty rows."""
        out = ["".join(c for c, _, _ in row).rstrip() for row in self.all_rows()]
        while out and not out[-1]:
            out.pop()
        return out

    def runs(self, index):
        """Row `index` of lines() as (text, foreground) pieces of one colour each."""
        pieces = []
        for c, fg, _ in self.all_rows()[index]:
            if pieces and pieces[-1][1] == fg:
                pieces[-1][0] += c
            else:
                pieces.append([c, fg])
        result = [(t, fg) for t, fg in pieces]
        while result and not result[-1][0].strip():
            result.pop()
        if result:
            result[-1] = (result[-1][0].rstrip(), result[-1][1])
        return result


class Vorn:
    """One run of vorn with a pseudo-terminal as its controlling terminal."""

    def __init__(self, args, cwd, rows=25, cols=80, answer_query=True, stdin=None, stdout=None, stderr=None,
                 preexec=None, shell=False, env=None, typed=b"", under=()):
        assert cwd in _made, "vorn runs only in folders the tests made"
        self.rows, self.cols = rows, cols
        self.answer_query = answer_query
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        os.write(self.master, typed)  # keys typed before vorn starts

        def child():
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)  # the pty becomes the controlling terminal
            # vorn keeps signals ignored that it inherits so; whoever runs the tests may ignore some.
            for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGTSTP):
                signal.signal(sig, signal.SIG_DFL)
            if preexec:
                preexec()

        command = list(under) + [VORN] + [os.fsencode(a) for a in args]  # under: a program that runs vorn
        if shell:  # vorn as the foreground job of a shell with job control
            command = [sys.executable, os.path.join(os.path.dirname(__file__), "jobshell.py")] + command
        self.proc = subprocess.Popen(command, cwd=cwd, stdin=self.slave if stdin is None else stdin,
                                     stdout=self.slave if stdout is None else stdout,
                                     stderr=self.slave if stderr is None else stderr,
                                     start_new_session=True, preexec_fn=child,
                                     env=None if env is None else dict(os.environ, **env))
        self.out = b""
        self.answered = 0
        self.open = True

    def _pump(self, timeout):
        if not self.open:
            time.sleep(timeout)
            return
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.out += os.read(self.master, 65536)
            except OSError:
                pass
        while self.answer_query and self.out.count(QUERY) > self.answered:
            os.write(self.master, b"\x1b[1;1R")
            self.answered += 1

    def expect(self, data, count=1):
        """Reads until `data` has been shown `count` times."""
        deadline = time.monotonic() + GUARD
        while self.out.count(data) < count:
            if time.monotonic() > deadline or (self.proc.poll() is not None and not self._more()):
                self.kill()
                raise AssertionError("never shown %r (%d times); shown so far: %r" % (data, count, self.out))
            self._pump(0.05)

    def _more(self):
        before = len(self.out)
        self._pump(0)
        return len(self.out) > before

    def send(self, data):
        os.write(self.master, data)

    def wait(self):
        """Reads to the end of the run; returns its exit status (minus the signal that ended it)."""
        deadline = time.monotonic() + GUARD
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError("vorn did not end; shown so far: %r" % self.out)
            self._pump(0.05)
        while self.open and self._more():
            pass
        return self.proc.returncode

    def modes(self):
        return termios.tcgetattr(self.slave)

    def expect_modes(self, wanted):
        """Waits until the terminal's modes are as `wanted(modes)` says."""
        deadline = time.monotonic() + GUARD
        while not wanted(self.modes()):
            if time.monotonic() > deadline:
                raise AssertionError("modes never came: %r" % self.modes())
            self._pump(0.01)

    def hang_up(self):
        """Closes the terminal's far side, as a terminal window that is closed."""
        os.close(self.master)
        self.open = False

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        if self.open:
            os.close(self.master)
            self.open = False
        os.close(self.slave)

    def screen(self):
        s = Screen(self.rows or 25, self.cols or 80)  # vorn takes an unknown size as 25 by 80
        s.feed(self.out)
        return s


def at_prompt(test, args, cwd, **options):
    """Starts vorn and waits until it asks for the first confirmation."""
    v = Vorn(args, cwd, **options)
    test.addCleanup(v.close)
    v.expect(PROMPT)
    return v


def run(test, args, cwd, keys=(), **options):
    """Runs vorn to its end, sending keys[i] once the confirmation prompt has been shown i + 1 times."""
    v = Vorn(args, cwd, **options)
    test.addCleanup(v.close)
    for i, k in enumerate(keys):
        v.expect(PROMPT, i + 1)
        v.send(k)
    v.status = v.wait()
    return v


def sgr_parameters(text):
    """Every number of the colour sequences (SGR) in the text."""
    return {int(p) for sgr in re.findall(r"\x1b\[([0-9;]*)m", text) for p in sgr.split(";") if p}


def strip_colours(out):
    return re.sub(rb"\x1b\[[0-9;]*m", b"", out)


def echoes(out):
    """What each confirmation prompt was answered with, as shown after it."""
    return re.findall(rb"\(Y/n\)\? (.*?)\r\n", strip_colours(out), re.S)


def ignore_hangup():
    signal.signal(signal.SIGHUP, signal.SIG_IGN)


def main():
    global VORN
    VORN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
