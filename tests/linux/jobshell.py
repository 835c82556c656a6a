"""A shell with job control and nothing else: runs one command as the terminal's foreground job, and brings it back with "fg" when it stops."""
import os
import signal
import sys


def main():
    tty = os.open("/dev/tty", os.O_RDWR)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # to take the terminal back from a stopped job
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(tty, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execv(sys.argv[1], sys.argv[1:])
    os.setpgid(pid, pid)
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
        os.tcsetpgrp(tty, os.getpgrp())
        os.write(tty, b"<stopped>\r\n")
        line = b""
        while not line.endswith(b"\n"):
            line += os.read(tty, 1)
        os.tcsetpgrp(tty, pid)
        os.killpg(pid, signal.SIGCONT)


main()
