"""Quiet runs ended by INT, TERM and HUP at random points, deleting and moving to the trash: the
erasers finish each file they hold and take no more, the files whose records a batch has written
and flushed move under them, and the journal is written out, so every file is where it was or in
the trash with its whole record, no record stays without its file, /U brings back every file that
went, counts shown tell what went, and the run ends by the signal. The runs are on a file system that keeps its files on a disk,
where a quiet run to the trash flushes its records and moves its files in batches."""
import atexit
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import vornpty
from test_trash import MOUNTS, each_file_in_one_place, home_trash, in_memory, new_home, own_mount_namespace, unmount
from vornpty import COMPLETE, folder, listing, touch

NAMES = ["f%04d.dat" % i for i in range(1500)]
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
ROUNDS = 20   # runs of each signal in each way


def disk_parent():
    """A folder on a file system that keeps its files on a disk: the temporary folder or /var/tmp
    where either is on one, else an ext4 image mounted for the test in a mount namespace of its own
    (only then: a namespace holds on to the mounts of other tests); None where there is none."""
    for parent in (tempfile.gettempdir(), "/var/tmp"):
        if os.path.isdir(parent) and os.access(parent, os.W_OK) and not in_memory(parent):
            return parent
    own_mount_namespace()
    if not MOUNTS or shutil.which("mkfs.ext4") is None:
        return None
    made = tempfile.mkdtemp(prefix="vorn-disk-")
    atexit.register(shutil.rmtree, made, ignore_errors=True)
    image, top = os.path.join(made, "disk.img"), os.path.join(made, "disk")
    with open(image, "wb") as f:
        f.truncate(256 << 20)
    os.mkdir(top)
    if (subprocess.run(["mkfs.ext4", "-q", "-F", image]).returncode != 0 or
            subprocess.run(["mount", "-o", "loop", image, top]).returncode != 0):
        return None
    atexit.register(unmount, top)
    return top


def start(work, home, options, out=subprocess.DEVNULL):
    """vorn in a session of its own, no terminal, its trash and journal in the home given."""
    return subprocess.Popen([vornpty.VORN] + options + ["keep"], cwd=work, env=environment(home),
                            stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL, start_new_session=True)


def environment(home):
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                XDG_STATE_HOME=os.path.join(home, "state"), LC_ALL="C")


class EndingSignals(unittest.TestCase):

    def setUp(self):
        if tempfile.tempdir is None:
            self.skipTest("no file system on a disk here: neither the temporary folder nor /var/tmp is on "
                          "one, and no ext4 image can be mounted without root and a mount namespace")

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
                parent, work = folder(self)
                touch(work, "keep", *NAMES)
                home = new_home(self, parent)
                with tempfile.TemporaryFile(dir=parent) as out:
                    vorn = start(work, home, options, out)
                    time.sleep(rng.uniform(0, whole))
                    vorn.send_signal(sig)
                    status = vorn.wait(timeout=60)
                    out.seek(0)
                    said = out.read()
                self.assertIn(status, (-sig, COMPLETE), sig.name)
                left = listing(work)
                self.assertIn("keep", left)
                # Counts shown before the end tell what went.
                for counted in re.findall(rb"(\d+) files? (?:deleted|moved to the trash)", said):
                    self.assertEqual(int(counted), len(NAMES) + 1 - len(left), said)
                check(work, home)
                shutil.rmtree(parent)   # the disk of an image holds a few rounds only

    def test_deletion(self):
        self.check_signals([], lambda work, home: None)

    def test_trash(self):
        contents = dict.fromkeys(NAMES, b"")

        def whole_and_undone(work, home):
            went = each_file_in_one_place(self, work, contents, home_trash(home))
            if not went:
                return
            undo = subprocess.run([vornpty.VORN, "/U"], cwd=work, env=environment(home), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=60)
            self.assertEqual(undo.returncode, 0, undo.stdout + undo.stderr)
            self.assertEqual(listing(work), {"keep"} | set(NAMES), "not all brought back")
            self.assertEqual(each_file_in_one_place(self, work, contents, home_trash(home)), {})

        self.check_signals(["/T"], whole_and_undone)


if __name__ == "__main__":
    tempfile.tempdir = disk_parent()
    vornpty.main()
