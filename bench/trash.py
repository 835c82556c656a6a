"""Trash mode: a quiet `vorn /T` against a quiet `vorn` on the same 100,000 empty files, on tmpfs and on
the disk, and against `trash-put` (trash-cli) on 2,000 of them: trash-put takes about half a millisecond a
file, so it gets fewer files, and its figure for 100,000 is scaled from them. Every run has a home of its
own in the session folder, so that the home trash is on the files' file system, and a fresh folder;
rounds are paired and interleaved as in run.py. Usable on its own or from run.py through trash_rows()."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX = "vorn-bench-"
KEPT = "keep.txt"


def make_folder(session, count):
    """A fresh folder in the session holding count empty files and the kept one, and a home beside it."""
    folder = tempfile.mkdtemp(prefix=PREFIX, dir=session)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for name in ["f%07d.dat" % i for i in range(count)] + [KEPT]:
            os.close(os.open(name, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o644, dir_fd=fd))
    finally:
        os.close(fd)
    home = tempfile.mkdtemp(prefix=PREFIX + "home-", dir=session)
    os.sync()
    return folder, home


def timed(argv, folder, home):
    """Wall seconds of one run in the folder, with the home given; None when it left more than the kept file."""
    env = dict(os.environ, HOME=home, LC_ALL="C")
    env.pop("XDG_DATA_HOME", None)
    start = time.perf_counter()
    subprocess.run(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True)
    wall = time.perf_counter() - start
    left = os.listdir(folder)
    return wall if left == [KEPT] else None


def measure(session, contenders, count, rounds):
    """label -> wall seconds per round of each (label, argv) on count files, in rotated order."""
    walls = {label: [] for label, _ in contenders}
    for r in range(rounds):
        turn = r % len(contenders)
        for label, argv in contenders[turn:] + contenders[:turn]:
            folder, home = make_folder(session, count)
            try:
                wall = timed(argv, folder, home)
            finally:
                for made in (folder, home):
                    assert os.path.basename(made).startswith(PREFIX)   # only ever a folder made here
                    shutil.rmtree(made)
            if wall is None:
                print("  note: %s left files behind" % label)
            walls[label].append(wall)
    return walls


def valid(runs):
    """The rounds that left exactly the kept file."""
    return [w for w in runs if w is not None]


def paired(walls, a, b):
    """The median, smallest and largest ratio of a to b over the rounds valid for both; None when there are none."""
    ratios = [x / y for x, y in zip(walls[a], walls[b]) if x is not None and y is not None]
    return (statistics.median(ratios), min(ratios), max(ratios)) if ratios else None


def ratio_row(fs, what, walls, a, b, digits, limit):
    """A target row of a to b, its ratio shown with these digits, met at or below limit."""
    target = "<= %.2fx" % limit
    ratio = paired(walls, a, b)
    if ratio is None:
        return (fs, what, "no valid round", target, False)
    med, lo, hi = ratio
    return (fs, what, "%.*fx [%.*f-%.*f]" % (digits, med, digits, lo, digits, hi), target, med <= limit)


def show(fs, title, count, walls):
    print("\n%s, %s" % (fs, title))
    print("  %-34s %9s %19s %9s" % ("", "wall ms", "[min - max]", "us/file"))
    for label, runs in walls.items():
        ms = [w * 1e3 for w in valid(runs)]
        if not ms:
            print("  %-34s no valid round" % label)
            continue
        print("  %-34s %9.1f [%8.1f - %8.1f] %9.1f" % (label, statistics.median(ms), min(ms), max(ms),
                                                         statistics.median(ms) * 1e3 / count))
    sys.stdout.flush()


def trash_rows(vorn, sessions, rounds, files=100000, put_files=2000):
    """Runs the trash cases in each {file system: session folder} and gives their target rows
    (file system, what, measured, target, met), as run.py shows them."""
    rows = []
    put = shutil.which("trash-put")
    for fs, session in sessions.items():
        walls = measure(session, [("vorn /T quiet", [vorn, "/T", KEPT]), ("vorn quiet", [vorn, KEPT])], files, rounds)
        show(fs, "trash against delete, %s files" % f"{files:,}", files, walls)
        rows.append(ratio_row(fs, "quiet /T ÷ quiet delete, %s files" % f"{files:,}", walls, "vorn /T quiet",
                              "vorn quiet", 2, 2.5))
        if put is None:
            print("  note: no trash-put (Debian's trash-cli): the comparison with it is left out")
            continue
        walls = measure(session, [("vorn /T quiet", [vorn, "/T", KEPT]),
                                  ("trash-put", [put] + ["f%07d.dat" % i for i in range(put_files)])],
                        put_files, rounds)
        show(fs, "vorn /T against trash-put, %s files" % f"{put_files:,}", put_files, walls)
        if valid(walls["trash-put"]):
            scaled = statistics.median(valid(walls["trash-put"])) * files / put_files
            print("  trash-put scaled to %s files: %.1f s" % (f"{files:,}", scaled))
        rows.append(ratio_row(fs, "quiet /T ÷ trash-put, %s files" % f"{put_files:,}", walls, "vorn /T quiet",
                              "trash-put", 3, 0.1))
    return rows


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder holding vorn")
    p.add_argument("--repeat", type=int, default=5, help="rounds per case")
    p.add_argument("--files", type=int, default=100000)
    p.add_argument("--tmpfs", default="/dev/shm", help="a folder on tmpfs for the session folder")
    p.add_argument("--disk", default="/var/tmp", help="a folder on a disk file system for the session folder")
    args = p.parse_args()
    sessions = {fs: tempfile.mkdtemp(prefix=PREFIX + fs + "-", dir=parent)
                for fs, parent in (("tmpfs", args.tmpfs), ("disk", args.disk))}
    try:
        rows = trash_rows(os.path.join(os.path.abspath(args.build), "vorn"), sessions, args.repeat, args.files)
        print()
        for fs, what, measured, target, met in rows:
            print("  %-6s %-46s %-22s %-10s %s" % (fs, what, measured, target, "met" if met else "MISSED"))
    finally:
        for session in sessions.values():
            shutil.rmtree(session)


if __name__ == "__main__":
    main()
