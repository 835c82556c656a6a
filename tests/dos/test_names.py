"""Keep patterns against the names a DOS search delivers, in VORN.EXE under DOSBox: the "." and
".." entries, which no pattern may count as kept, and names without an extension, which DOSBox's
FAT driver delivers with a trailing '.'."""
import unittest

from dosrun import DosCase, Job

FILES = ["KEEP.TXT", "REPORT.DOC", "DATA.DAT"]
# Job name: the pattern and the end of its warning. The search finds the folder itself or its
# parent for the first three, which stay anyway, and DOSBox's search nothing for the last two.
DOT_PATTERNS = {
    "dot": (".", "keeps only directories, which stay anyway!"),
    "dot-in-dot": (".\\.", "keeps only directories, which stay anyway!"),
    "parent": ("..", "keeps only directories, which stay anyway!"),
    "dot-any": (".?", "does not exist!"),
    "any-dot": ("?.", "does not exist!"),
}
# Folder and command tail: the screen from row 4 and what stays, for files without an extension.
BARE_FILES = ["README", "A.TXT", "MAKEFILE"]
BARE_CASES = {
    "NAME": ("readme /v", ["file: A.TXT - deleted.", "file: MAKEFILE - deleted.", "", "done!"],
             ["README"]),
    "ALL": ("*.* /v", ["", "done!"], BARE_FILES),
    # A final '*' needs one more character: DOS's search finds README, the pattern spares nothing.
    "PREFIX": ("readme*", ["Warning: readme* would keep nothing!", ""], BARE_FILES),
    # Neither keeps README by the program's rules, which want the '.' that the name does not have.
    "ANYEXT": ("readme.*", ["Warning: readme.* would keep nothing!", ""], BARE_FILES),
    "NOEXT": ("readme.", ["Warning: readme. would keep nothing!", ""], BARE_FILES),
    "SHOWN": ("a.txt /v", ["file: README - deleted.", "file: MAKEFILE - deleted.", "", "done!"],
              ["A.TXT"]),
}


class DotPatterns(DosCase):
    # In a subdirectory, where the search delivers "." and "..".
    jobs = {name: Job(f"{pattern} /v", folder="\\WORK\\SUB")
            for name, (pattern, _) in DOT_PATTERNS.items()}

    @classmethod
    def make_disk(cls, disk):
        disk.mkdir("WORK")
        disk.mkdir("WORK/SUB")
        for name in FILES:
            disk.add(f"WORK/SUB/{name}")

    def test_each_pattern_ends_the_run_with_a_warning(self):
        for name, (pattern, warning) in DOT_PATTERNS.items():
            with self.subTest(pattern):
                r = self.results[name]
                self.assertEndedWith(r, 0)
                self.assertEqual(r.text(4), f"Warning: {pattern} {warning}")
                self.assertEqual(r.rows()[5:], [""] * 20)

    def test_every_file_stays(self):
        self.assertEqual(self.disk.names("/WORK/SUB"), sorted(FILES))


class ParentOfAFirstLevelFolder(DosCase):
    # Below the root there is no ".." to find a level up: DOS answers that it does not exist.
    jobs = {"parent": Job(".. /v", folder="\\WORK")}

    @classmethod
    def make_disk(cls, disk):
        disk.mkdir("WORK")
        for name in FILES:
            disk.add(f"WORK/{name}")

    def test_the_run_ends_and_every_file_stays(self):
        r = self.results["parent"]
        self.assertEndedWith(r, 0)
        self.assertEqual(r.text(4), "Warning: .. does not exist!")
        self.assertEqual(self.disk.names("/WORK"), sorted(FILES))


class NamesWithoutExtension(DosCase):
    jobs = {folder: Job(tail, folder=f"\\{folder}") for folder, (tail, _, _) in BARE_CASES.items()}

    @classmethod
    def make_disk(cls, disk):
        for folder in BARE_CASES:
            disk.mkdir(folder)
            for name in BARE_FILES:
                disk.add(f"{folder}/{name}")

    def test_kept_and_shown_without_a_dot(self):
        for folder, (tail, screen, staying) in BARE_CASES.items():
            with self.subTest(tail):
                r = self.results[folder]
                self.assertEndedWith(r, 0)
                self.assertEqual(r.rows()[4:4 + len(screen)], screen)
                self.assertEqual(self.disk.names(f"/{folder}"), sorted(staying))


if __name__ == "__main__":
    unittest.main()
