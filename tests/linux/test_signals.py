"""Quiet runs ended by INT, TERM and HUP at random points, deleting and moving to the trash: the
erasers finish each file they hold and take no more, so every file is where it was or gone (in the
trash with its whole record), no record stays without its file, and the run ends by the signal."""
import os
import random
import signal
import subprocess
import time
import unittest

import vornpty
from test_trash import each_file_in_one_place, home_trash, new_home
from vornpty import COMPLETE, folder, listing, touch

NAMES = ["f%04d.dat" % i for i in range(1500)]
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
ROUNDS = 40   # runs of each signal in each way


def start(work, home, options):
    """vorn in a session of its own, no terminal, its trash in the home given."""
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_STATE_HOME=os.path.join(home, "state"), LC_ALL="C")
    return subprocess.Popen([vornpty.VORN] + options + ["keep"], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)


class EndingSignals(unittest.TestCase):

    def run_to_the_end(self, options):
        """How long a whole run takes, in seconds."""
        _, work = folder(self)
        touch(work, "keep", *NAMES)
        began = time.monotonic()
        self.assertEqual(start(work, new_home(self), options).wait(timeout=60), COMPLETE)
        return time.monotonic() - began

    def check_signals(self, options, check):
        whole = self.run_to_the_end(options)
        rng = random.Random(2027)
        for sig in SIGNALS:
            for _ in range(ROUNDS):
                _, work = folder(self)
                touch(work, "keep", *NAMES)
                home = new_home(self)
                vorn = start(work, home, options)
                time.sleep(rng.uniform(0, whole))
                vorn.send_signal(sig)
                status = vorn.wait(timeout=60)
                self.assertIn(status, (-sig, COMPLETE), sig.name)
                self.assertIn("keep", listing(work))
                check(work, home)

    def test_deletion(self):
        self.check_signals([], lambda work, home: None)

    def test_trash(self):
        contents = dict.fromkeys(NAMES, b"")
        self.check_signals(["/T"], lambda work, home: each_file_in_one_place(self, work, contents, home_trash(home)))


if __name__ == "__main__":
    vornpty.main()
