"""The OS/2 build under the Linux pty harness: its screen comes as cursor moves to cells, and the
stand-in's reports come on standard error, which every run here collects and checks."""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
import vornpty  # noqa: E402

REPORT = "os2 stand-in:"


class Screen(vornpty.Screen):
    """The terminal of the Linux harness, which also takes the stand-in's cursor moves and its
    scroll region (always the whole screen here)."""

    MOVE = re.compile(rb"\x1b\[(\d*)(?:;(\d*))?([Hr])")

    def feed(self, data):
        at = 0
        for m in self.MOVE.finditer(data):
            super().feed(data[at:m.start()])
            at = m.end()
            first, second, kind = m.groups()
            if kind == b"H":
                self.row, self.col = int(first) - 1, int(second) - 1
            elif first and (int(first), int(second)) != (1, self.rows):
                self.strays.append(m.group(0))
            else:
                self.row = self.col = 0  # setting the region homes the cursor
            self.pending_wrap = False
        super().feed(data[at:])


def start(test, args, cwd, **options):
    """A run of vornpty.Vorn with standard error in a file of its own."""
    fd, errors = tempfile.mkstemp(prefix="vorn-os2-stderr-")
    try:
        v = vornpty.Vorn(args, cwd, preexec=lambda: os.dup2(fd, 2), **options)
    finally:
        os.close(fd)
    test.addCleanup(v.close)
    test.addCleanup(os.remove, errors)
    v.errors_file = errors
    return v


def finish(test, v, report=False):
    """Waits for the end of the run. Unless a report is expected, the stand-in must have had
    nothing to say (no search left open at the end); the screen must show no stray control."""
    v.status = v.wait()
    with open(v.errors_file) as f:
        v.errors = f.read()
    if not report:
        test.assertEqual(v.errors, "")
    v.vio = Screen(v.rows, v.cols)
    v.vio.feed(v.out)
    test.assertEqual(v.vio.strays, [])
    return v


def run(test, args, cwd, keys=(), report=False, **options):
    """Runs vorn to its end, sending keys[i] once the confirmation prompt has been shown i + 1 times."""
    v = start(test, args, cwd, **options)
    for i, k in enumerate(keys):
        v.expect(vornpty.PROMPT, i + 1)
        v.send(k)
    return finish(test, v, report)


def usage_screen(test, cwd):
    """The usage screen as the program's own /? shows it on 25 rows of 80 columns: its lines after the
    banner and the separator. The options are written once, in the program's table."""
    return run(test, ["/?"], cwd).vio.lines()[4:]


def main():
    vornpty.main()
