"""The release file: vorn.exe as built, the README for Windows (CR LF line ends, the version) and the licence
(when the repository has one) in one folder named after the version."""
import os
import sys
import unittest
import zipfile

ZIP, EXE, SOURCE = sys.argv[1:4]
del sys.argv[1:4]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
from vornpty import VERSION  # noqa: E402  (the project's version, read where the other tests read it)


class Release(unittest.TestCase):
    def test_contents(self):
        folder = os.path.basename(ZIP)[:-len(".zip")]
        self.assertEqual(folder, "vorn-%s-windows-x86_64" % VERSION)
        wanted = {"vorn.exe", "README.txt"} | ({"LICENSE"} if os.path.exists(os.path.join(SOURCE, "LICENSE")) else set())
        with zipfile.ZipFile(ZIP) as z:
            names = {n for n in z.namelist() if not n.endswith("/")}
            self.assertEqual(names, {folder + "/" + n for n in wanted})
            with open(EXE, "rb") as f:
                self.assertEqual(z.read(folder + "/vorn.exe"), f.read())
            readme = z.read(folder + "/README.txt")
        # Every line ends in CR LF, as Notepad and type show it.
        self.assertTrue(readme.endswith(b"\r\n"))
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""))
        self.assertNotIn(b"\r", readme.replace(b"\r\n", b""))
        text = readme.decode("ascii")
        self.assertIn("Version %s." % VERSION, text)
        self.assertNotIn("@", text)
        # It is the users' README: no developers' commands, and the Recycle Bin to bring files back.
        for developers in ("./", "apt", "cmake", "sudo"):
            self.assertNotIn(developers, text)
        self.assertIn("Recycle Bin", text)

    def test_program_needs_no_library_beside_it(self):
        # The DLLs it imports are the system's own: shell32 for the Recycle Bin.
        with open(EXE, "rb") as f:
            image = f.read()
        self.assertEqual(image[:2], b"MZ")
        imported = {n.decode().lower() for n in set(__import__("re").findall(rb"([A-Za-z0-9_.-]+\.dll)", image))}
        self.assertEqual(imported - {"kernel32.dll", "msvcrt.dll", "shell32.dll"}, set(), imported)
        self.assertNotIn("libstdc++-6.dll", imported)


if __name__ == "__main__":
    unittest.main()
