"""The OS/2 build's program, apart from the stand-in, reaches the system through the OS/2 calls
named for it and nothing else: no libc, no Linux call, no other OS/2 call."""
import subprocess
import sys
import unittest

OS2_CALLS = {
    "DosFindFirst", "DosFindNext", "DosFindClose", "DosDelete", "DosQueryCurrentDisk",
    "DosQueryCurrentDir", "DosGetDateTime", "DosGetInfoBlocks", "DosExit", "VioGetCurPos",
    "VioReadCellStr", "VioWrtCharStrAtt", "VioSetCurPos", "VioScrollUp", "KbdCharIn",
}
# What the compiler itself may call for copies of large values; not a system call.
COMPILER_SUPPORT = {"memcpy", "memmove", "memset"}

FILES = []  # the host variant's objects and the core library: the arguments of this script


def symbols(*options):
    out = subprocess.run(["nm", "--format=posix", *options, *FILES], check=True,
                         capture_output=True, text=True).stdout
    # Lines are "name type [value size]"; archives add "archive[member]:" headings.
    return {line.split()[0] for line in out.splitlines() if line and not line.endswith(":")}


class Calls(unittest.TestCase):
    def test_only_the_named_os2_calls(self):
        outside = symbols("--undefined-only") - symbols("--defined-only")
        self.assertEqual(outside - COMPILER_SUPPORT, OS2_CALLS)


if __name__ == "__main__":
    FILES = sys.argv[1:]
    del sys.argv[1:]
    unittest.main()
