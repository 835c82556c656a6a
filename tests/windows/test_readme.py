"""The examples of the README for Windows (README.txt, beside vorn.exe in the build), each run by the
system's own cmd from a batch file as a user would type it, as a listing (/L after the program's name) in a
folder that has what they name: none is refused, so none quotes as cmd does not. Wine has no PowerShell of
its own to try them in."""
import os
import re
import unittest

import winerun
from winerun import folder, listing, run_in_cmd, touch


def examples():
    """The lines of README.txt that run vorn, as written there (indented by four blanks); not the synopsis."""
    with open(os.path.join(os.path.dirname(winerun.VORN), "README.txt"), encoding="ascii") as f:
        return [line[4:].rstrip() for line in f if re.match(r"    vorn ", line) and "[" not in line]


class Readme(unittest.TestCase):
    def test_examples_run_in_cmd(self):
        lines = examples()
        self.assertGreaterEqual(len(lines), 4, lines)
        for line in lines:
            with self.subTest(line=line):
                _, work = folder(self)
                names = {"photo.jpg", "b.png", "holiday notes.txt", "c.doc"}
                touch(work, *names)
                done = run_in_cmd(work, "vorn /L" + line[len("vorn"):])
                self.assertEqual((done.returncode, done.stderr), (0, b""), done.stdout)
                self.assertRegex(done.stdout, rb"file: c\.doc - would (be deleted|go to the Recycle Bin)\.")
                self.assertEqual(listing(work), names)


if __name__ == "__main__":
    winerun.main()
