"""Trash mode: a quiet `vorn /T` of 100,000 empty files against a quiet `vorn` on the same files,
and against the rename floor (renamefloor.cpp: a bare loop of renameat2 into the trash's files/ on
one thread, plus, on a disk file system, the flushes the trash makes: one syncfs and one fsync of
info/ per batch of 512; with records: each file's .trashinfo written first, as the trash does), on
tmpfs and on the disk; and against `trash-put` (trash-cli) and `gio trash` (GLib) on 2,000 of
them: these take 0.04 to 0.8 ms a file, so they get fewer files, and their figure for 100,000 is
scaled from them. Every run has a home of its own in the session folder, so that the
home trash is on the files' file system, and a fresh folder; rounds are paired and interleaved as
in run.py, vorn on the cpus of run.py's "threads on", the others on the first of them. Usable on
its own or from run.py through trash_rows()."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PREFIX = "vorn-bench-"
KEPT = "keep.txt"
ALLOWED = sorted(os.sched_getaffinity(0))
MANY_CPUS, ONE_CPU = set(ALLOWED[:6]), {ALLOWED[0]}
TRASH = (".local", "share", "Trash")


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
    for part in ("files", "info"):
        os.makedirs(os.path.join(home, *TRASH, part), mode=0o700)
    os.sync()
    return folder, home


def timed(argv, cpus, folder, home):
    """Wall seconds of one run in the folder on the cpus, with the home given; None when it left more
    than the kept file."""
    env = dict(os.environ, HOME=home, LC_ALL="C")
    for own in ("XDG_DATA_HOME", "XDG_STATE_HOME"):
        env.pop(own, None)
    start = time.perf_counter()
    subprocess.run(argv(home), cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    wall = time.perf_counter() - start
    left = os.listdir(folder)
    return wall if left == [KEPT] else None


def measure(session, contenders, count, rounds):
    """label -> wall seconds per round of each (label, argv of the home, cpus) on count files, in rotated order."""
    walls = {label: [] for label, _, _ in contenders}
    for r in range(rounds):
        turn = r % len(contenders)
        for label, argv, cpus in contenders[turn:] + contenders[:turn]:
            folder, home = make_folder(session, count)
            try:
                wall = timed(argv, cpus, folder, home)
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


def ratio_row(fs, what, walls, a, b, digits, limit=None):
    """A row of a to b, its ratio shown with these digits; a target, met at or below limit, where one is given."""
    target = None if limit is None else "<= %.2fx" % limit
    ratio = paired(walls, a, b)
    if ratio is None:
        return (fs, what, "no valid round", target, False)
    med, lo, hi = ratio
    return (fs, what, "%.*fx [%.*f-%.*f]" % (digits, med, digits, lo, digits, hi), target,
            limit is None or med <= limit)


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


def trash_rows(vorn, floor, sessions, rounds, files=100000, put_files=2000):
    """Runs the trash cases in each {file system: (session folder, whether the trash flushes there)}
    with the rename floor built at floor, and gives their target rows (file system, what, measured,
    target, met), as run.py shows them."""
    rows = []
    n, m = f"{files:,}", f"{put_files:,}"
    others = [(label, shutil.which(argv[0]), argv[1:]) for label, argv in
              (("trash-put", ["trash-put"]), ("gio trash", ["gio", "trash"]))]
    trash = lambda home, part: os.path.join(home, *TRASH, part)
    for fs, (session, flushes) in sessions.items():
        flush = ["--flush"] if flushes else []
        quiet = ("vorn /T quiet", lambda home: [vorn, "/T", KEPT], MANY_CPUS)
        walls = measure(session, [
            quiet, ("vorn quiet", lambda home: [vorn, KEPT], MANY_CPUS),
            ("rename floor", lambda home: [floor] + flush + [trash(home, "files"), trash(home, "info"), KEPT], ONE_CPU),
            ("rename floor with records", lambda home: [floor, "--records"] + flush +
             [trash(home, "files"), trash(home, "info"), KEPT], ONE_CPU)], files, rounds)
        show(fs, "trash against delete and the rename floor (%s), %s files" %
             ("flushed per 512" if flushes else "nothing to flush", n), files, walls)
        rows.append(ratio_row(fs, "quiet /T ÷ quiet delete, %s files" % n, walls, "vorn /T quiet", "vorn quiet",
                              2, 2.5))
        rows.append(ratio_row(fs, "quiet /T ÷ rename floor, %s files" % n, walls, "vorn /T quiet", "rename floor",
                              2, 1.5))
        rows.append(ratio_row(fs, "quiet /T ÷ rename floor with records", walls, "vorn /T quiet",
                              "rename floor with records", 2))
        rows.append(ratio_row(fs, "rename floor ÷ quiet delete", walls, "rename floor", "vorn quiet", 2))
        quiet_s = statistics.median(valid(walls["vorn /T quiet"]) or [float("nan")])
        for label, path, argv in others:
            if path is None:
                print("  note: no %s: the comparison with it is left out" % label)
                continue
            names = [path] + argv + ["f%07d.dat" % i for i in range(put_files)]
            walls = measure(session, [quiet, (label, lambda home, names=names: names, ONE_CPU)], put_files, rounds)
            show(fs, "vorn /T against %s, %s files" % (label, m), put_files, walls)
            rows.append(ratio_row(fs, "quiet /T ÷ %s, %s files" % (label, m), walls, "vorn /T quiet", label, 3, 0.1))
            if valid(walls[label]):
                scaled = statistics.median(valid(walls[label])) * files / put_files
                print("  %s scaled to %s files: %.1f s" % (label, n, scaled))
                rows.append((fs, "quiet /T %s ÷ %s scaled from %s" % (n, label, m),
                             "%.4fx (%.2f s ÷ %.1f s)" % (quiet_s / scaled, quiet_s, scaled), "<= 0.10x",
                             quiet_s / scaled <= 0.1))
    return rows


def compile_floor(work):
    out = os.path.join(work, "renamefloor")
    subprocess.run(["g++", "-O2", "-o", out, os.path.join(HERE, "renamefloor.cpp")], check=True)
    return out


def standalone_args(doc):
    """The options of this benchmark, or of undo.py, run on its own."""
    p = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder holding vorn")
    p.add_argument("--repeat", type=int, default=5, help="rounds per case")
    p.add_argument("--files", type=int, default=100000)
    p.add_argument("--tmpfs", default="/dev/shm", help="a folder on tmpfs for the session folder")
    p.add_argument("--disk", default="/var/tmp", help="a folder on a disk file system for the session folder")
    return p.parse_args()


def main():
    args = standalone_args(__doc__)
    sessions = {fs: (tempfile.mkdtemp(prefix=PREFIX + fs + "-", dir=parent), flushes)
                for fs, parent, flushes in (("tmpfs", args.tmpfs, False), ("disk", args.disk, True))}
    try:
        floor = compile_floor(sessions["tmpfs"][0])
        rows = trash_rows(os.path.join(os.path.abspath(args.build), "vorn"), floor, sessions, args.repeat, args.files)
        print()
        for fs, what, measured, target, met in rows:
            verdict = "" if target is None else "met" if met else "MISSED"
            print(("  %-6s %-52s %-30s %-10s %s" % (fs, what, measured, target or "", verdict)).rstrip())
    finally:
        for session, _ in sessions.values():
            shutil.rmtree(session)


if __name__ == "__main__":
    main()
