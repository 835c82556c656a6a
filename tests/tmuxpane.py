"""A tmux pane as a test's terminal or console: one tmux server of the test's own (its own socket)
whose one window runs a shell command line, its screen as text (with colours as SGR sequences when
asked), keys sent to it, and waits for what it shows. The Linux tests run vorn in it, the Windows
tests Wine and vorn.exe."""
import os
import subprocess
import time

GUARD = 30  # seconds after which what a pane should show is taken never to come


class Pane:
    # Each server gets a socket never used before: one that a killed server is still leaving
    # refuses a new session.
    servers = 0

    def __init__(self, test, command, columns=80, rows=25):
        Pane.servers += 1
        self.socket = "vorn-test-%d-%d" % (os.getpid(), Pane.servers)
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), command)
        test.addCleanup(self.tmux, "kill-server")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              check=True, capture_output=True, text=True).stdout

    def screen(self, colours=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if colours else [])).split("\n")

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def wait(self, shown, what):
        """Returns once shown() is true of the screen's lines, within GUARD; what names it for the failure."""
        deadline = time.monotonic() + GUARD
        while not shown(self.screen()):
            if time.monotonic() > deadline:
                raise AssertionError("%s never shown; screen: %r" % (what, self.screen()))
            time.sleep(0.05)

    def wait_for(self, text, count=1):
        """Returns once the screen shows text count times."""
        self.wait(lambda lines: "\n".join(lines).count(text) >= count, "%r %d times" % (text, count))
