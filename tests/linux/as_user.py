"""Running vorn, or part of a test, as another user: nobody, who has none of root's privileges and
owns none of the test's files."""
import os
import subprocess

import vornpty

NOBODY = 65534  # the kernel's overflow id: a user without privileges on every system


def as_nobody():
    """Makes the calling process nobody, without supplementary groups (a preexec_fn)."""
    os.setgroups([])
    os.setregid(NOBODY, NOBODY)
    os.setreuid(NOBODY, NOBODY)


def others_may_run(path):
    """Whether a user who is not the owner can reach and run the file."""
    path = os.path.abspath(path)
    while True:
        if os.stat(path).st_mode & 0o001 == 0:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def nobody_may_run_vorn():
    """Whether this test run is root's, may become nobody, and nobody may run the vorn under test."""
    if os.geteuid() != 0 or not others_may_run(vornpty.VORN):
        return False
    try:
        subprocess.run(["true"], preexec_fn=as_nobody)
    except subprocess.SubprocessError:  # root without the capabilities to change its ids
        return False
    return True


def need_nobody(test):
    if not nobody_may_run_vorn():
        test.skipTest("needs root that may run vorn as an unprivileged user")


def nobodys(*paths):
    """Gives the files to nobody."""
    for path in paths:
        os.chown(path, NOBODY, NOBODY)
