"""Undo: a quiet `vorn /U` against the quiet `vorn /T` whose moves it takes back, on the same 100,000 empty
files, on tmpfs and on the disk. Each round makes a fresh folder and a home of its own beside it (the
home trash and the journal are then on the files' file system), times the run to the trash, then the
undo. Usable on its own or from run.py through undo_rows()."""
import os
import shutil
import subprocess
import tempfile
import time

from trash import KEPT, PREFIX, make_folder, ratio_row, show, standalone_args


def timed(argv, folder, home, left):
    """Wall seconds of one run in the folder, with the home's trash and journal; None unless the folder
    then holds the count of entries given."""
    env = dict(os.environ, HOME=home, LC_ALL="C")
    env.pop("XDG_DATA_HOME", None)
    env.pop("XDG_STATE_HOME", None)
    start = time.perf_counter()
    subprocess.run(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True)
    wall = time.perf_counter() - start
    return wall if len(os.listdir(folder)) == left else None


def measure(session, vorn, count, rounds):
    walls = {"vorn /T quiet": [], "vorn /U quiet": []}
    for _ in range(rounds):
        folder, home = make_folder(session, count)
        try:
            walls["vorn /T quiet"].append(timed([vorn, "/T", KEPT], folder, home, 1))
            walls["vorn /U quiet"].append(timed([vorn, "/U"], folder, home, count + 1))
        finally:
            for made in (folder, home):
                assert os.path.basename(made).startswith(PREFIX)   # only ever a folder made here
                shutil.rmtree(made)
        for label, runs in walls.items():
            if runs[-1] is None:
                print("  note: %s left the folder otherwise than it should" % label)
    return walls


def undo_rows(vorn, sessions, rounds, files=100000):
    """Runs the undo case in each {file system: session folder} and gives its target rows (file system,
    what, measured, target, met), as run.py shows them."""
    rows = []
    for fs, session in sessions.items():
        walls = measure(session, vorn, files, rounds)
        show(fs, "undo against the run to the trash, %s files" % f"{files:,}", files, walls)
        rows.append(ratio_row(fs, "quiet /U ÷ quiet /T, %s files" % f"{files:,}", walls, "vorn /U quiet",
                              "vorn /T quiet", 2, 1.5))
    return rows


def main():
    args = standalone_args(__doc__)
    sessions = {fs: tempfile.mkdtemp(prefix=PREFIX + fs + "-", dir=parent)
                for fs, parent in (("tmpfs", args.tmpfs), ("disk", args.disk))}
    try:
        rows = undo_rows(os.path.join(os.path.abspath(args.build), "vorn"), sessions, args.repeat, args.files)
        print()
        for fs, what, measured, target, met in rows:
            print("  %-6s %-46s %-22s %-10s %s" % (fs, what, measured, target, "met" if met else "MISSED"))
    finally:
        for session in sessions.values():
            shutil.rmtree(session)


if __name__ == "__main__":
    main()
