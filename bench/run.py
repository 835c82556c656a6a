#!/usr/bin/env python3
"""Benchmarks of vorn against the least a sweep can do (floor.cpp) and find -delete, on tmpfs and
on a disk file system, with the target ratios measured in the same run.

Every run gets a fresh folder that this script makes (named vorn-bench-*) inside a session folder
that it also makes; nothing is deleted anywhere else. The contenders of one case run paired and
interleaved: each round runs every contender once, in a rotated order, on identical new folders,
and each ratio is taken within a round. Timings are reported, never checked: this is not a test.
"""
import argparse
import collections
import datetime
import fcntl
import os
import pty
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

from trash import trash_rows

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PREFIX = "vorn-bench-"
TIME = "/usr/bin/time"
ONE_CPU = {0}          # as `taskset -c 0`: the host sees one processor and erases on its own thread
TWO_CPUS = {0, 1}
# Room for 100,000 names on one command line: the kernel allows arguments a quarter of the stack
# limit, at most 6 MB. Only long command lines get it, since threads take their stack size from it.
STACK_LIMIT = 24 << 20
LONG_ARGUMENTS = 1 << 20

Contender = collections.namedtuple("Contender", "label argv cpus pty")
Sample = collections.namedtuple("Sample", "wall user sys rss")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"),
                   help="build folder holding vorn, os2/vorn.exe and dos/VORN.EXE (default: build)")
    p.add_argument("--sizes", default="10000,100000", help="files per folder in the scale case, comma-separated")
    p.add_argument("--million", action="store_true", help="add 1,000,000 files to the scale case (takes long)")
    p.add_argument("--files", type=int, default=100000, help="files per folder in the parameter cases")
    p.add_argument("--repeat", type=int, default=5, help="rounds per case (default 5)")
    p.add_argument("--quick", action="store_true",
                   help="3 rounds, scale case at 10,000 and 100,000 files only, parameter cases on tmpfs only")
    p.add_argument("--no-params", action="store_true", help="the scale case only")
    p.add_argument("--fs", default="tmpfs,disk", help="file systems to run on: tmpfs, disk or both")
    p.add_argument("--tmpfs", default="/dev/shm", help="a folder on tmpfs for the session folder")
    p.add_argument("--disk", default="/var/tmp", help="a folder on a disk file system for the session folder")
    args = p.parse_args()
    if args.quick:
        args.repeat = 3
    return args


# --- where the runs happen --------------------------------------------------------------------

def fs_type(path):
    """The type of the file system holding path, from the longest mount point above it."""
    path = os.path.realpath(path)
    kind, best = "?", ""
    with open("/proc/self/mounts") as f:
        for line in f:
            _, mount, fs = line.split()[:3]
            mount = mount.replace("\\040", " ")
            inside = path == mount or path.startswith(mount.rstrip("/") + "/")
            if inside and len(mount) >= len(best):
                kind, best = fs, mount
    return kind


def session_folder(name, parent):
    """The folder of one file system's runs, made here; refuses a parent of the wrong kind."""
    kind = fs_type(parent)
    in_memory = kind in ("tmpfs", "ramfs")
    if in_memory != (name == "tmpfs"):
        sys.exit("%s is on %s, which is not a %s file system: give another with --%s" %
                 (parent, kind, "memory" if name == "tmpfs" else "disk", name))
    return tempfile.mkdtemp(prefix=PREFIX + name + "-", dir=parent), kind


def make_folder(session, names):
    """A fresh folder in session holding one empty file per name."""
    folder = tempfile.mkdtemp(prefix=PREFIX, dir=session)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        flags = os.O_CREAT | os.O_EXCL | os.O_WRONLY
        for name in names:
            os.close(os.open(name, flags, 0o644, dir_fd=fd))
    finally:
        os.close(fd)
    os.sync()   # the creation's metadata is written now, not during the measurement
    return folder


def remove_folder(folder):
    assert os.path.basename(folder).startswith(PREFIX)   # only ever a folder made here
    shutil.rmtree(folder)


# --- running one command ----------------------------------------------------------------------

def drain(master):
    """Reads the terminal's output until the program is gone, answering a cursor-position query
    as a terminal would, so that the program does not wait for an answer that never comes."""
    tail = b""
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:   # EIO: the last holder of the terminal has closed it
            return
        if not chunk:
            return
        seen = tail + chunk
        for _ in range(seen.count(b"\x1b[6n")):
            os.write(master, b"\x1b[1;1R")
        tail = seen[-3:]


def run(contender, folder, peak_file):
    """Runs one contender in folder in a session of its own (so without a terminal unless it has
    a pty). The peak RSS is ru_maxrss of wait4 as /usr/bin/time reports it: a child of this
    script would start its count from the script's own size."""
    assert os.path.basename(folder).startswith(PREFIX)
    argv = [TIME, "-f", "%M", "-o", peak_file] + contender.argv
    cpus = contender.cpus
    long_arguments = sum(len(a) + 9 for a in argv) > LONG_ARGUMENTS

    def prepare():
        if long_arguments:
            resource.setrlimit(resource.RLIMIT_STACK, (STACK_LIMIT, STACK_LIMIT))
        if cpus:
            os.sched_setaffinity(0, cpus)
        if contender.pty:
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    env = dict(os.environ, LC_ALL="C")
    if contender.pty:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=folder, env=env, stdin=slave, stdout=slave, stderr=slave,
                                start_new_session=True, preexec_fn=prepare)
        os.close(slave)
        drain(master)
        os.close(master)
    else:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True, preexec_fn=prepare)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    with open(peak_file) as f:
        rss = int(f.read().split()[-1])   # after any "exited with non-zero status" line
    if os.waitstatus_to_exitcode(status) != 0:
        print("  note: %s ended with status %d" % (contender.label, os.waitstatus_to_exitcode(status)))
    return Sample(wall, usage.ru_utime, usage.ru_stime, rss)


# --- the cases --------------------------------------------------------------------------------

Case = collections.namedtuple("Case", "key title deleted kept contenders")


def scale_case(size, tools):
    """size files, ten of them kept by one pattern: every way of emptying the folder."""
    kept = ["keep%04d.txt" % i for i in range(10)]
    deleted = ["f%07d.dat" % i for i in range(size - len(kept))]
    vorn = [tools.vorn, "*.txt"]
    contenders = [
        Contender("vorn quiet, threads on", vorn, None, False),
        Contender("vorn quiet, 2 cpus", vorn, TWO_CPUS, False),
        Contender("vorn quiet, 1 cpu", vorn, ONE_CPU, False),
        Contender("vorn /V into a pty", vorn + ["/V"], ONE_CPU, True),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
        Contender("floor with fstatat", [tools.floor, "--stat", "*.txt"], ONE_CPU, False),
        Contender("find -delete", ["find", ".", "-maxdepth", "1", "-type", "f", "!", "-name", "*.txt", "-delete"],
                  ONE_CPU, False),
    ]
    return Case("scale %d" % size, "%s files, 10 kept by '*.txt'" % f"{size:,}", deleted, kept, contenders)


def patterns_case(count, files, tools):
    """count wildcard patterns, each keeping one file, against one pattern keeping the same files."""
    kept = ["k%05d.jpg" % i for i in range(count)]
    deleted = ["f%07d.dat" % i for i in range(files - count)]
    patterns = ["k%05d.*" % i for i in range(count)]
    contenders = [
        Contender("vorn %d patterns" % count, [tools.vorn] + patterns, None, False),
        Contender("vorn 'k*'", [tools.vorn, "k*"], None, False),
    ]
    return Case("patterns %d" % count, "%s files, %s kept by as many patterns 'k00000.*' ..." %
                (f"{files:,}", f"{count:,}"), deleted, kept, contenders)


def names_case(count, files, tools):
    """count exact names, what the shell makes of `vorn *.jpg`, against the quoted pattern."""
    kept = ["p%05d.jpg" % i for i in range(count)]
    deleted = ["f%07d.dat" % i for i in range(files - count)]
    contenders = [
        Contender("vorn %d names" % count, [tools.vorn] + kept, None, False),
        Contender("vorn '*.jpg'", [tools.vorn, "*.jpg"], None, False),
    ]
    return Case("names %d" % count, "%s files, %s .jpg kept by their names or by '*.jpg'" %
                (f"{files:,}", f"{count:,}"), deleted, kept, contenders)


def all_named_case(count, tools):
    """Peak memory with count parameters: every file of the folder named, nothing deleted."""
    kept = ["p%06d.jpg" % i for i in range(count)]
    contenders = [Contender("vorn %d names" % count, [tools.vorn] + kept, None, False)]
    return Case("all named %d" % count, "%s files, all named on the command line" % f"{count:,}",
                [], kept, contenders)


def os2_case(count, files, tools):
    """The OS/2 build and the Linux build, both on one processor, with count exact names."""
    kept = ["k%04d.dat" % i for i in range(count)]
    deleted = ["f%07d.dat" % i for i in range(files - count)]
    contenders = [
        Contender("OS/2 build, %d names" % count, [tools.os2] + kept, ONE_CPU, False),
        Contender("Linux build, %d names, 1 cpu" % count, [tools.vorn] + kept, ONE_CPU, False),
    ]
    return Case("os2 %d" % count, "%s files, %s kept by their names" % (f"{files:,}", f"{count:,}"),
                deleted, kept, contenders)


def measure(case, session, rounds, work):
    """Runs the contenders of case for rounds rounds, interleaved; gives label -> samples."""
    names = sorted(case.deleted + case.kept)
    kept = sorted(case.kept)
    samples = {c.label: [] for c in case.contenders}
    peak_file = os.path.join(work, "peak.txt")
    for r in range(rounds):
        turn = r % len(case.contenders)
        for contender in case.contenders[turn:] + case.contenders[:turn]:
            folder = make_folder(session, names)
            try:
                samples[contender.label].append(run(contender, folder, peak_file))
                left = sorted(os.listdir(folder))
            finally:
                remove_folder(folder)
            if left != kept:
                print("  note: %s left %d entries, not the %d kept" % (contender.label, len(left), len(kept)))
    return samples


def show(case, fs, samples):
    print("\n%s, %s" % (fs, case.title))
    print("  %-30s %9s %19s %8s %8s %9s" % ("", "wall ms", "[min - max]", "user ms", "sys ms", "peak KB"))
    for label, runs in samples.items():
        walls = [s.wall * 1e3 for s in runs]
        print("  %-30s %9.1f [%8.1f - %8.1f] %8.1f %8.1f %9d" % (
            label, statistics.median(walls), min(walls), max(walls),
            statistics.median(s.user * 1e3 for s in runs), statistics.median(s.sys * 1e3 for s in runs),
            max(s.rss for s in runs)))
    sys.stdout.flush()


# --- the targets ------------------------------------------------------------------------------

def paired(samples, a, b):
    """Median and range of the round-by-round ratios of a's wall time to b's."""
    ratios = [x.wall / y.wall for x, y in zip(samples[a], samples[b])]
    return statistics.median(ratios), min(ratios), max(ratios)


def ratio_rows(results, fs, big, files, names, os2_count):
    """(what, measured text, target text, met) for each ratio target of one file system."""
    rows = []

    def ratio(what, key, a, b, limit, below=False):
        if key not in results[fs]:
            return
        med, lo, hi = paired(results[fs][key], a, b)
        target = "%s %.2fx" % ("<" if below else "<=", limit)
        rows.append((what, "%.2fx [%.2f-%.2f]" % (med, lo, hi), target, med < limit if below else med <= limit))

    scale = "scale %d" % big
    n = f"{big:,}"
    ratio("%s names ÷ one pattern, %s files" % (f"{names:,}", f"{files:,}"), "names %d" % names,
          "vorn %d names" % names, "vorn '*.jpg'", 1.5)
    ratio("200 patterns ÷ one pattern, %s files" % f"{files:,}", "patterns 200", "vorn 200 patterns", "vorn 'k*'", 1.3)
    ratio("10,000 patterns ÷ one pattern (no target)", "patterns 10000", "vorn 10000 patterns", "vorn 'k*'",
          float("inf"))
    ratio("quiet 1 cpu ÷ floor with fstatat, %s files" % n, scale, "vorn quiet, 1 cpu", "floor with fstatat", 1.05)
    ratio("quiet threads on ÷ floor with fstatat, %s files" % n, scale, "vorn quiet, threads on",
          "floor with fstatat", 0.6 if fs == "tmpfs" else 0.75)
    ratio("quiet threads on ÷ find -delete, %s files" % n, scale, "vorn quiet, threads on", "find -delete", 1.0,
          below=True)
    ratio("quiet 2 cpus ÷ quiet 1 cpu, %s files" % n, scale, "vorn quiet, 2 cpus", "vorn quiet, 1 cpu", 1.0)
    ratio("/V into a pty ÷ quiet 1 cpu, %s files" % n, scale, "vorn /V into a pty", "vorn quiet, 1 cpu", 1.2)
    ratio("quiet 1 cpu ÷ floor (no target)", scale, "vorn quiet, 1 cpu", "floor", float("inf"))
    ratio("OS/2 build ÷ Linux build, %s names" % f"{os2_count:,}", "os2 %d" % os2_count,
          "OS/2 build, %d names" % os2_count, "Linux build, %d names, 1 cpu" % os2_count, 2.0)
    return rows


def memory_rows(results, all_named):
    """Peak RSS of vorn at the largest folder and with the most parameters, over every run."""
    rows = []
    biggest = max((int(k.split()[1]) for r in results.values() for k in r if k.startswith("scale")), default=None)
    if biggest:
        peak = max(s.rss for r in results.values() for label, runs in r.get("scale %d" % biggest, {}).items()
                   if label.startswith("vorn") for s in runs)
        rows.append(("peak RSS of vorn, %s files" % f"{biggest:,}", "%d KB" % peak, "<= 4096 KB (1,000,000 files)",
                     peak <= 4096))
    key = "all named %d" % all_named
    peak = max((s.rss for r in results.values() if key in r for runs in r[key].values() for s in runs), default=None)
    if peak:
        rows.append(("peak RSS of vorn, %s parameters" % f"{all_named:,}", "%d KB" % peak, "<= 8192 KB",
                     peak <= 8192))
    return rows


def size_row(build):
    exe = os.path.join(build, "dos", "VORN.EXE")
    if not os.path.exists(exe):
        return ("VORN.EXE size", "not built", "<= 13,500 bytes", False)
    size = os.path.getsize(exe)
    return ("VORN.EXE size", "%s bytes" % f"{size:,}", "<= 13,500 bytes", size <= 13500)


def show_targets(rows):
    print("\nTargets (paired ratios of wall time: median [min-max] over the rounds)")
    for fs, what, measured, target, met in rows:
        verdict = "" if target.endswith("infx") else ("met" if met else "MISSED")
        line = "  %-6s %-56s %-20s %-28s %s" % (fs, what, measured, "" if not verdict else target, verdict)
        print(line.rstrip())


# --- the whole run ----------------------------------------------------------------------------

Tools = collections.namedtuple("Tools", "vorn os2 floor")


def machine(build):
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 ** 30
    commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip()
    cache = os.path.join(build, "CMakeCache.txt")
    kind = "?"
    if os.path.exists(cache):
        with open(cache) as f:
            kind = next((line.split("=", 1)[1].strip() for line in f if line.startswith("CMAKE_BUILD_TYPE:")), "?")
    return ("%s; %d processors, %s, %.0f GB, kernel %s; checkout at %s, build %s (%s)" %
            (datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), os.cpu_count(), cpu, memory,
             os.uname().release, commit, build, kind))


def main():
    args = parse_args()
    build = os.path.abspath(args.build)
    tools_missing = [p for p in ("vorn", "os2/vorn.exe") if not os.access(os.path.join(build, p), os.X_OK)]
    if tools_missing or not os.access(TIME, os.X_OK):
        sys.exit("needs %s and %s: cmake --build %s --target vorn vorn_os2 vorn_dos" %
                 (TIME, " and ".join(os.path.join(build, p) for p in tools_missing) or "the builds", build))
    sizes = [int(s) for s in args.sizes.split(",")]
    if args.quick:
        sizes = [s for s in sizes if s <= 100000]
    if args.million:
        sizes.append(1000000)
    file_systems = args.fs.split(",")
    names = args.files * 8 // 10
    all_named = args.files
    pattern_counts = [c for c in (1, 200, 10000) if c < args.files]
    os2_count, os2_files = 1000, 10000

    work = tempfile.mkdtemp(prefix=PREFIX + "tools-")
    sessions = []
    try:
        floor = os.path.join(work, "floor")
        subprocess.run(["g++", "-O2", "-o", floor, os.path.join(HERE, "floor.cpp")], check=True)
        tools = Tools(os.path.join(build, "vorn"), os.path.join(build, "os2", "vorn.exe"), floor)
        print(machine(build))
        print("%d rounds per case, paired and interleaved; empty files; LC_ALL=C" % args.repeat)
        print("1 cpu / 2 cpus: affinity set as by `taskset -c 0` / `taskset -c 0,1` (vorn then starts that many"
              " erasers; on one processor it erases on its own thread); floor, find and /V run on cpu 0 too")
        results = {}
        for fs in file_systems:
            session, kind = session_folder(fs, getattr(args, fs))
            sessions.append(session)
            print("\n== %s: runs in %s (%s) ==" % (fs, session, kind))
            cases = [scale_case(s, tools) for s in sizes]
            if not args.no_params and (fs == "tmpfs" or not args.quick):
                cases += [patterns_case(c, args.files, tools) for c in pattern_counts]
                cases += [names_case(names, args.files, tools), all_named_case(all_named, tools),
                          os2_case(os2_count, os2_files, tools)]
            results[fs] = {}
            for case in cases:
                results[fs][case.key] = measure(case, session, args.repeat, work)
                show(case, fs, results[fs][case.key])
        big = 100000 if 100000 in sizes else max(sizes)
        rows = [(fs,) + row for fs in file_systems for row in ratio_rows(results, fs, big, args.files, names, os2_count)]
        rows += [("all",) + row for row in memory_rows(results, all_named) + [size_row(build)]]
        rows += [] if args.no_params else trash_rows(tools.vorn, dict(zip(file_systems, sessions)), args.repeat)
        show_targets(rows)
    finally:
        shutil.rmtree(work)
        for session in sessions:
            assert os.path.basename(session).startswith(PREFIX)
            shutil.rmtree(session)


if __name__ == "__main__":
    main()
