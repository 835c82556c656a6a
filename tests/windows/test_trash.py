"""vorn.exe /T under Wine, whose Recycle Bin is the freedesktop.org trash of XDG_DATA_HOME: what goes is
there with its record and what it held, read-only files and folders stay, the listing, the prompt and
the counts name the Recycle Bin, and where the shell finds no trash to recycle into, every file stays."""
import os
import re
import unittest
import urllib.parse

import winerun
from winerun import attrib, folder, listing, run, touch


def with_contents(where, contents):
    for name, data in contents.items():
        with open(os.path.join(where, name), "wb") as f:
            f.write(data)


def data_home(parent):
    """XDG_DATA_HOME of the test's own, in a folder it made; Wine makes the trash in it."""
    xdg = os.path.join(parent, "xdg")
    os.mkdir(xdg)
    return xdg, {"XDG_DATA_HOME": xdg}


class Trash(unittest.TestCase):
    def test_listing_then_moves(self):
        parent, work = folder(self)
        xdg, env = data_home(parent)
        contents = {"a.txt": b"one\r\n", "b c.txt": b"two", "\u00e9.doc": b""}
        with_contents(work, contents)
        touch(work, "keep", "ro.txt")
        attrib(work, "+r", "ro.txt")
        os.mkdir(os.path.join(work, "sub"))
        before = listing(work)
        v = run(self, ["/L", "/T", "keep"], work, env=env)
        self.assertEqual(v.reports(), sorted(["file: %s - would go to the Recycle Bin." % n for n in contents] +
                                             ["file: ro.txt - would stay: read-only."]))
        self.assertEqual(listing(work), before)
        self.assertFalse(os.path.exists(os.path.join(xdg, "Trash")))

        v = run(self, ["/V", "/T", "keep"], work, env=env)
        self.assertEqual(v.status, 1)   # ro.txt stayed
        self.assertEqual(v.reports(), sorted(["file: %s - moved to the Recycle Bin." % n for n in contents] +
                                             ["file: ro.txt - not moved: read-only."]))
        self.assertIn("3 files moved to the Recycle Bin, 1 kept. 1 stayed.", v.lines)
        self.assertEqual(listing(work), {"keep", "ro.txt", "sub/"})
        trash = os.path.join(xdg, "Trash")
        recorded = {}
        for entry in os.listdir(os.path.join(trash, "info")):
            with open(os.path.join(trash, "info", entry)) as f:
                m = re.fullmatch(r"\[Trash Info\]\nPath=([^\n]*)\nDeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\n", f.read())
            self.assertIsNotNone(m, entry)
            recorded[urllib.parse.unquote(m[1])] = entry[:-len(".trashinfo")]
        self.assertEqual(set(recorded), {os.path.join(work, n) for n in contents})
        for name, data in contents.items():
            with open(os.path.join(trash, "files", recorded[os.path.join(work, name)]), "rb") as f:
                self.assertEqual(f.read(), data)

    def test_prompt(self):
        parent, work = folder(self)
        _, env = data_home(parent)
        touch(work, "keep", "one", "two")
        v = run(self, ["/P", "/T", "keep"], work, keys=b"yn", env=env)
        self.assertEqual([line for line in v.lines if "(Y/n)?" in line],
                         ["Move one to the Recycle Bin (Y/n)? y", "Move two to the Recycle Bin (Y/n)? n"])
        self.assertEqual(listing(work), {"keep", "two"})

    def test_undo_is_refused(self):
        # The Recycle Bin gives nothing back to this build: its runs to it promise no undo, and /U says so.
        parent, work = folder(self)
        _, env = data_home(parent)
        touch(work, "keep", "a")
        v = run(self, ["/T", "keep"], work, env=env)
        self.assertEqual(v.status, 0)
        self.assertFalse(any("/U" in line for line in v.lines), v.lines)
        for args, last in ((["/U"], "Warning: the Recycle Bin cannot give files back here!"),
                           (["/u", "keep"], "Warning: /U takes no files to keep!")):
            v = run(self, args, work, env=env)
            self.assertEqual((v.status, v.errors), (2, [last]))
        self.assertEqual(listing(work), {"keep"})

    def test_no_trash_to_recycle_into(self):
        # The shell would delete what it cannot recycle; asked first, with no screen to ask on, it
        # leaves every file.
        parent, work = folder(self)
        xdg, env = data_home(parent)
        touch(xdg, "Trash")
        touch(work, "keep", "a", "b")
        v = run(self, ["/V", "/T", "keep"], work, env=env)
        self.assertEqual(v.status, 1)
        # The Recycle Bin has no place to name; the files it did not take are counted after their lines,
        # on the error stream.
        self.assertEqual(v.reports(), ["file: a - not moved.", "file: b - not moved."])
        self.assertEqual(v.errors, ["2 files not moved"])
        self.assertEqual(listing(work), {"keep", "a", "b"})


if __name__ == "__main__":
    winerun.main()
