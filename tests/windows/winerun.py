"""Runs the built vorn.exe under Wine in folders the tests made: redirected, or in a tmux pane as its console.
A test script takes the wine program, vorn.exe and the Wine prefix (which wineprefix.py set up) as its first
arguments."""
import os
import select
import shlex
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
import tmuxpane  # noqa: E402  (the tmux pane that the Linux tests drive too)
import vornpty  # noqa: E402  (the folders, files and listings of the Linux end-to-end tests)
from vornpty import BANNER, CLOSING, folder, listing, made_folder, touch  # noqa: E402,F401

WINE = VORN = PREFIX = PROBE = None
GUARD = tmuxpane.GUARD  # seconds after which a run is taken to hang


def environment(extra=None):
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all")
    env.pop("NO_COLOR", None)
    # No display for Wine's dialogs, which then answer no at once: the shell's question before it
    # would delete a file it cannot recycle is one.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra or {})
    return env


def windows_path(path):
    """The path on Wine's Z: drive, which is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def crlf_lines(raw):
    """The text and lines of output whose every line ends with CR LF; none at all for a quiet run that
    went right."""
    text = raw.decode("utf-8")
    assert text == "" or (text.endswith("\r\n") and "\n" not in text.replace("\r\n", "")), raw
    return text, text[:-2].split("\r\n") if text else []


class Run:
    """A run's status, its standard output (raw, text and lines) and the lines of its standard error, where
    warnings go."""

    def __init__(self, status, raw, err=b""):
        self.status, self.raw = status, raw
        self.text, self.lines = crlf_lines(raw)
        self.errors = crlf_lines(err)[1]

    def reports(self):
        """The lines between the separator and the counts, in no particular order."""
        return sorted(self.lines[3:-4])


def run(test, args, cwd, keys=b"", env=None):
    """vorn.exe to its end with its output redirected and keys (as bytes) on standard input."""
    assert cwd in vornpty._made, "vorn runs only in folders the tests made"
    done = subprocess.run([WINE, VORN] + list(args), cwd=cwd, input=keys, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=environment(env), timeout=GUARD)
    if done.returncode == 0:
        test.assertEqual(done.stderr, b"", "a run that did all it was asked warns of nothing")
    return Run(done.returncode, done.stdout, done.stderr)


def start(test, args, cwd):
    """vorn.exe started with pipes for its keys and its output, for a test that acts while it runs."""
    assert cwd in vornpty._made, "vorn runs only in folders the tests made"
    proc = subprocess.Popen([WINE, VORN] + list(args), cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=environment())
    test.addCleanup(proc.kill)
    return proc


def read_until(proc, text):
    """The output of a started vorn.exe up to and with text (bytes), which must come within GUARD."""
    out, deadline = b"", time.monotonic() + GUARD
    while not out.endswith(text):
        if not select.select([proc.stdout], [], [], max(0, deadline - time.monotonic()))[0]:
            raise AssertionError("%r never shown; output: %r" % (text, out))
        chunk = os.read(proc.stdout.fileno(), 4096)
        if not chunk:
            raise AssertionError("%r never shown before the end; output: %r" % (text, out))
        out += chunk
    return out


def run_in_cmd(cwd, line):
    """A command line as the system's own cmd runs it from a batch file (made beside cwd), in cwd, with
    vorn.exe's folder on the PATH: the finished process, its output captured."""
    batch = os.path.join(os.path.dirname(cwd), "line.bat")
    with open(batch, "w", newline="\r\n") as f:
        f.write("@set PATH=%s;%%PATH%%\n@%s\n" % (windows_path(os.path.dirname(VORN)), line))
    return subprocess.run([WINE, "cmd", "/c", windows_path(batch)], cwd=cwd, capture_output=True, env=environment(),
                          timeout=GUARD)


def attrib(cwd, flags, *names):
    """The system's own attrib command, for the hidden, system and read-only bits."""
    subprocess.run([WINE, "attrib"] + flags.split() + list(names), cwd=cwd, env=environment(), check=True,
                   capture_output=True, timeout=GUARD)


class Tmux(tmuxpane.Pane):
    """A tmux pane whose console is that of a Wine program, started in cwd with the test's Wine variables."""

    def __init__(self, test, cwd, command, env=None, columns=100):
        assert cwd in vornpty._made
        variables = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in environment(env).items()
                             if k.startswith("WINE") or k == "NO_COLOR")
        line = "cd %s && env %s %s %s; sleep 60" % (shlex.quote(cwd), variables, shlex.quote(WINE),
                                                    " ".join(map(shlex.quote, command)))
        super().__init__(test, line, columns=columns, rows=30)


def main():
    global WINE, VORN, PREFIX, PROBE
    WINE, VORN, PREFIX, PROBE = (os.path.abspath(a) if i else a for i, a in enumerate(sys.argv[1:5]))
    del sys.argv[1:5]
    vornpty.unittest.main()
