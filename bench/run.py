#!/usr/bin/env python3
"""Benchmark of vorn against find, a bash glob with rm, and the syscall floor (floor.cpp).

Every run gets a fresh folder made here with tempfile.mkdtemp; nothing is ever deleted anywhere
else. Timings are reported, never checked: this is not a test.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = "vorn-bench-"
TIME = "/usr/bin/time"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--vorn", default=os.path.join(HERE, "..", "build", "vorn"), help="the vorn to measure")
    p.add_argument("--sizes", default="10000,100000", help="files to delete per run, comma-separated")
    p.add_argument("--repeat", type=int, default=5, help="runs per tool and size; the median is shown")
    p.add_argument("--kept", type=int, default=10, help="kept .txt files in the one-pattern case")
    p.add_argument("--patterns", type=int, default=50, help="keep patterns in the many-pattern case")
    p.add_argument("--base", default=None, help="folder in which the run folders are made (default: system temp)")
    p.add_argument("--strace-max", type=int, default=100000,
                   help="count system calls with strace only for sizes up to this (0: never)")
    return p.parse_args()


# --- the directory each run works in -------------------------------------------------------

def make_folder(base, size, kept_names):
    """A fresh folder of `size` empty files fNNNNNN.dat with the kept files spread among them."""
    folder = tempfile.mkdtemp(prefix=PREFIX, dir=base)
    step = max(1, size // max(1, len(kept_names)))
    kept = iter(kept_names)
    flags = os.O_CREAT | os.O_EXCL | os.O_WRONLY
    for i in range(size):
        os.close(os.open(os.path.join(folder, "f%06d.dat" % i), flags, 0o644))
        if i % step == 0:
            name = next(kept, None)
            if name:
                os.close(os.open(os.path.join(folder, name), flags, 0o644))
    for name in kept:
        os.close(os.open(os.path.join(folder, name), flags, 0o644))
    os.sync()   # creation's dirty metadata is written now, not during the measurement
    return folder


def remove_folder(folder):
    # Only ever a folder this script made.
    assert os.path.basename(folder).startswith(PREFIX)
    shutil.rmtree(folder)


# --- running one command ----------------------------------------------------------------------

def drain(master):
    """Reads the terminal's output until the program is gone; answers a cursor-position query
    as a terminal would, so the program does not wait for an answer that never comes."""
    total = 0
    tail = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:   # EIO: the last holder of the terminal has closed it
            break
        if not chunk:
            break
        total += len(chunk)
        seen = tail + chunk
        for _ in range(seen.count(b"\x1b[6n")):
            os.write(master, b"\x1b[1;1R")
        tail = seen[-3:]
    return total


def run(argv, folder, in_pty, peak_file=None):
    """Runs argv in folder, in its own session (so without a controlling terminal unless in_pty).
    Gives wall seconds, user seconds, system seconds, peak RSS in KB (None without peak_file) and
    the exit status."""
    assert os.path.basename(folder).startswith(PREFIX)
    env = dict(os.environ, LC_ALL="C")
    # A child of this script starts with the script's own peak RSS, so the peak is taken by
    # /usr/bin/time, whose child starts from the small time program instead.
    if peak_file:
        argv = [TIME, "-f", "%M", "-o", peak_file] + argv
    if in_pty:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=folder, env=env, stdin=slave, stdout=slave, stderr=slave,
                                start_new_session=True,
                                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        drain(master)
        os.close(master)
    else:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    peak = None
    if peak_file:
        with open(peak_file) as f:
            peak = int(f.read().split()[-1])   # after any "exited with non-zero status" line
    return wall, usage.ru_utime, usage.ru_stime, peak, proc.returncode


def count_syscalls(argv, folder, in_pty, out_dir):
    """System calls of argv and its children, by name, from strace -c -f."""
    report = os.path.join(out_dir, "strace.txt")
    run(["strace", "-c", "-f", "-o", report, "--"] + argv, folder, in_pty)
    calls = {}
    with open(report) as f:
        for line in f:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if len(fields) >= 5 and re.fullmatch(r"[\d.]+", fields[0]) and fields[3].isdigit():
                calls[fields[-1]] = int(fields[3])
    return calls


# --- the cases --------------------------------------------------------------------------------

def tools(vorn, floor, patterns, with_pty):
    """(label, argv, in pty) of every contender for one set of keep patterns."""
    quoted = " ".join("'%s'" % p for p in patterns)
    find_keep = []
    for p in patterns:
        find_keep += ["!", "-name", p]
    # Chunks keep every rm under the argument-size limit.
    glob = ("f=(!(%s)); for ((i = 0; i < ${#f[@]}; i += 5000)); do rm -f -- \"${f[@]:i:5000}\"; done"
            % "|".join(patterns))
    short = quoted if len(patterns) == 1 else "<%d patterns>" % len(patterns)
    listed = [("vorn %s (no terminal)" % short, [vorn] + patterns, False)]
    if with_pty:
        listed.append(("vorn %s /v (pty)" % short, [vorn] + patterns + ["/v"], True))
    listed += [
        ("find -delete", ["find", ".", "-maxdepth", "1", "-type", "f"] + find_keep + ["-delete"], False),
        ("bash glob + rm", ["bash", "-O", "extglob", "-c", glob], False),
        ("floor", [floor] + patterns, False),
    ]
    return listed


def measure_case(title, size, kept_names, patterns, args, vorn, floor, with_pty, work):
    print("\n%s: %d files deleted, %d kept" % (title, size, len(kept_names)))
    use_strace = shutil.which("strace") and size <= args.strace_max
    head = "%-34s %9s %9s %9s %10s" % ("", "wall ms", "user ms", "sys ms", "maxRSS KB")
    print(head + ("  %s" % "syscalls/deleted" if use_strace else ""))
    breakdown = {}
    for label, argv, in_pty in tools(vorn, floor, patterns, with_pty):
        samples = []
        for _ in range(args.repeat):
            folder = make_folder(args.base, size, kept_names)
            try:
                peak_file = os.path.join(work, "peak.txt") if os.access(TIME, os.X_OK) else None
                samples.append(run(argv, folder, in_pty, peak_file))
                left = sorted(os.listdir(folder))
            finally:
                remove_folder(folder)
            if left != sorted(kept_names):
                print("  note: %s left %d entries, not the %d kept" % (label, len(left), len(kept_names)))
        med = [statistics.median(s[i] for s in samples) for i in range(3)]
        peak = "-" if samples[0][3] is None else "%d" % statistics.median(s[3] for s in samples)
        line = "%-34s %9.1f %9.1f %9.1f %10s" % (label, med[0] * 1e3, med[1] * 1e3, med[2] * 1e3, peak)
        if use_strace:
            folder = make_folder(args.base, size, kept_names)
            try:
                calls = count_syscalls(argv, folder, in_pty, work)
            finally:
                remove_folder(folder)
            line += "  %16.2f" % (calls.get("total", 0) / size)
            breakdown[label] = calls
        print(line, flush=True)
    for label, calls in breakdown.items():
        if label.startswith("vorn") or label == "floor":
            top = sorted((n for n in calls if n != "total"), key=lambda n: -calls[n])[:4]
            print("  %s per deleted file: %s" % (label, ", ".join("%s %.2f" % (n, calls[n] / size) for n in top)))


def machine(base):
    """One line on where this ran: processors, kernel, and the file system of the run folders."""
    path = os.path.realpath(base or tempfile.gettempdir())
    fs, best = "?", ""
    with open("/proc/self/mounts") as f:
        for line in f:
            _, mount, kind = line.split()[:3]
            mount = mount.replace("\\040", " ")
            if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) >= len(best):
                fs, best = kind, mount
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    return "nproc %d, %s, kernel %s, run folders in %s (%s)" % (os.cpu_count(), cpu, os.uname().release, path, fs)


def main():
    args = parse_args()
    vorn = os.path.abspath(args.vorn)
    if not os.access(vorn, os.X_OK):
        sys.exit("no vorn at %s: build it first (cmake --build build --target vorn)" % vorn)
    work = tempfile.mkdtemp(prefix="vorn-bench-tools-")
    try:
        floor = os.path.join(work, "floor")
        subprocess.run(["g++", "-O2", "-o", floor, os.path.join(HERE, "floor.cpp")], check=True)
        print(machine(args.base))
        print("medians of %d runs; empty files; LC_ALL=C" % args.repeat)
        for size in [int(s) for s in args.sizes.split(",")]:
            kept = ["keep%04d.txt" % i for i in range(args.kept)]
            measure_case("one pattern '*.txt'", size, kept, ["*.txt"], args, vorn, floor, True, work)
            kept = ["keep.k%02d" % i for i in range(args.patterns)]
            patterns = ["*.k%02d" % i for i in range(args.patterns)]
            measure_case("%d patterns '*.k00' ..." % args.patterns, size, kept, patterns, args, vorn, floor,
                         False, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
