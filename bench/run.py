#!/usr/bin/env python3
"""Benchmarks of vorn against the least a sweep can do (floor.cpp), find -delete and prototype
erasers (erasers.cpp), on tmpfs, on a disk file system (warm, and cold on a loop device of its own)
and on a file system of ours whose every call waits (delayfs.cpp); and of VORN.EXE against
DOSBox's own DEL on a FAT image. The target ratios are measured in the same run.

Every run gets a fresh folder (or disk image) that this script makes (named vorn-bench-*) inside a
session folder that it also makes; nothing is deleted anywhere else. The contenders of one case
run paired and interleaved: each round runs every contender once, in a rotated order, on identical
new folders, and each ratio is taken within a round. Timings are reported, never checked: this is
not a test.
"""
import argparse
import collections
import datetime
import fcntl
import os
import pty
import resource
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

from sshfs import SshMount
from trash import compile_floor, trash_rows
from undo import undo_rows

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PREFIX = "vorn-bench-"
TIME = "/usr/bin/time"
ONE_CPU = {0}          # as `taskset -c 0`: the host sees one processor and erases on its own thread
TWO_CPUS = {0, 1}
# "Threads on": a few processors, room for four erasers and the reader, so that other work on the
# machine disturbs the runs less. The user-space file system serves its calls on others.
ALLOWED = sorted(os.sched_getaffinity(0))
MANY_CPUS = set(ALLOWED[:6])
SERVER_CPUS = set(ALLOWED[6:10]) or MANY_CPUS
# Room for 100,000 names on one command line: the kernel allows arguments a quarter of the stack
# limit, at most 6 MB. Only long command lines get it, since threads take their stack size from it.
STACK_LIMIT = 24 << 20
LONG_ARGUMENTS = 1 << 20

# env: more of the environment; leaves_all: the contender deletes nothing (it measures the rest).
Contender = collections.namedtuple("Contender", "label argv cpus pty env leaves_all", defaults=(None, False))
Sample = collections.namedtuple("Sample", "wall user sys rss threads")


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"),
                   help="build folder holding vorn, os2/vorn.exe and dos/VORN.EXE (default: build)")
    p.add_argument("--sizes", default="10000,100000",
                   help="files per folder in the scale and disk-order cases, comma-separated")
    p.add_argument("--million", action="store_true",
                   help="add 1,000,000 files: the scale case on tmpfs, and on the disks the disk-order case with vorn, "
                        "find, the floors and the prototype with four threads unsorted and sorted by 65,536 (long)")
    p.add_argument("--files", type=int, default=100000, help="files per folder in the parameter cases")
    p.add_argument("--repeat", type=int, default=5, help="rounds per case (default 5)")
    p.add_argument("--quick", action="store_true",
                   help="3 rounds, scale case at 10,000 and 100,000 files only, parameter cases on tmpfs only")
    p.add_argument("--no-params", action="store_true", help="no parameter cases")
    p.add_argument("--fs", default="tmpfs,disk,fuse,dos",
                   help="where to run, comma-separated: tmpfs, disk, cold (ext4 on a loop device, nothing of "
                        "it in memory at the start of a run), ext4, xfs, btrfs (an image of its own on a loop "
                        "device, warm), ext4-cold, xfs-cold, btrfs-cold (the same, mounted again before each run), "
                        "fuse (delayfs, look-ups in parallel), fuse-serial "
                        "(delayfs, one look-up at a time per folder), sshfs (FUSE over SSH to an sshd of the run's "
                        "own on 127.0.0.1, over tmpfs), dos (VORN.EXE in DOSBox)")
    p.add_argument("--baseline", help="another build folder whose vorn runs beside this one (\"vorn before\")")
    p.add_argument("--no-load", action="store_true", help="no runs under CPU load")
    p.add_argument("--fuse-files", type=int, default=10000, help="files per folder on delayfs (default 10,000)")
    p.add_argument("--delay-us", type=int, default=1000, help="how long each call waits on delayfs (default 1000)")
    p.add_argument("--dos-files", type=int, default=500, help="files DEL and VORN.EXE delete (default 500)")
    p.add_argument("--tmpfs", default="/dev/shm", help="a folder on tmpfs for the session folder")
    p.add_argument("--disk", default="/var/tmp", help="a folder on a disk file system for the session folder")
    args = p.parse_args()
    if args.quick:
        args.repeat = 3
    return args


# --- where the runs happen --------------------------------------------------------------------

def mount_of(path):
    """(type, device, options) of the file system holding path, from the longest mount point above it."""
    path = os.path.realpath(path)
    found, best = ("?", "?", "?"), ""
    with open("/proc/self/mounts") as f:
        for line in f:
            device, mount, fs, options = line.split()[:4]
            mount = mount.replace("\\040", " ")
            inside = path == mount or path.startswith(mount.rstrip("/") + "/")
            if inside and len(mount) >= len(best):
                found, best = (fs, device, options), mount
    return found


def fs_type(path):
    return mount_of(path)[0]


# One file system's runs: folders are made in `session`, and the contenders run in the same folder
# as `mount` shows it (delayfs shows its backing folder there) or, without a mount, in place.
# `top` is the session folder this script made and removes. `loop`: the loop device of the cold
# disk, whose file system is mounted again before each run so that nothing of it is in memory.
Place = collections.namedtuple("Place", "name top session mount server kind loop cold", defaults=(None, False))
IMAGES = ("ext4", "xfs", "btrfs")
COLD_IMAGE_BYTES = 16 << 30   # sparse; room for the inodes and folders of 1,000,000 files


def session_folder(name, parent, in_memory):
    """The folder of one file system's runs, made here; refuses a parent of the wrong kind."""
    kind = fs_type(parent)
    if in_memory != (kind in ("tmpfs", "ramfs")):
        sys.exit("%s is on %s, which is not a %s file system: give another with --%s" %
                 (parent, kind, "memory" if in_memory else "disk", "tmpfs" if in_memory else "disk"))
    return tempfile.mkdtemp(prefix=PREFIX + name + "-", dir=parent)


def open_place(name, args, tools):
    if name in ("tmpfs", "disk"):
        top = session_folder(name, getattr(args, name), name == "tmpfs")
        fs, device, options = mount_of(top)
        return Place(name, top, top, None, None, "%s on %s (%s)" % (fs, device, options.split(",")[0]))
    if name == "cold":
        return open_image("cold", "ext4", True, args)
    if name.split("-")[0] in IMAGES:
        return open_image(name, name.split("-")[0], name.endswith("-cold"), args)
    top = session_folder(name, args.tmpfs, True)
    if name == "dos":
        return Place(name, top, top, None, None, "%s, a 1.44 MB FAT12 floppy image on tmpfs" % tools.dosbox)
    backing, mount = os.path.join(top, "backing"), os.path.join(top, "mount")
    os.mkdir(backing)
    os.mkdir(mount)
    if name == "sshfs":
        keys = os.path.join(top, "keys")
        os.mkdir(keys, 0o700)
        try:
            server = SshMount(keys, backing, mount, SERVER_CPUS, lambda m: fs_type(m) == "fuse.sshfs")
        except BaseException:
            shutil.rmtree(top)
            raise
        out = subprocess.run(["sshfs", "--version"], capture_output=True, text=True).stdout
        version = next((line for line in out.splitlines() if line.startswith("SSHFS")), "sshfs")
        return Place(name, top, backing, mount, server, "%s to an sshd of its own on 127.0.0.1, both served on cpus "
                     "%s, over tmpfs" % (version, cpu_list(SERVER_CPUS)))
    serial = name == "fuse-serial"
    server = subprocess.Popen([tools.delayfs, backing, mount, str(args.delay_us)] + (["serial"] if serial else []),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              preexec_fn=lambda: os.sched_setaffinity(0, SERVER_CPUS))
    for _ in range(100):
        if fs_type(mount) == "fuse.delayfs":
            break
        if server.poll() is not None:
            shutil.rmtree(top)
            sys.exit("delayfs could not mount %s (status %d)" % (mount, server.returncode))
        time.sleep(0.05)
    kind = "delayfs, %d us a call, served on cpus %s, over tmpfs; %s" % (
        args.delay_us, cpu_list(SERVER_CPUS), "one look-up at a time per folder" if serial else "look-ups in parallel")
    return Place(name, top, backing, mount, server, kind)


def open_image(name, fs, cold, args):
    """A file system of its own, made with its mkfs's defaults for the image's size (ext4's inode
    tables written at once), in a sparse image in the --disk folder, on a loop device that reads
    and writes the disk directly (not through the page cache of the file system holding the
    image). Cold: mounted again before each run."""
    top = session_folder(name, args.disk, False)
    image, mount = os.path.join(top, fs + ".img"), os.path.join(top, "mount")
    os.mkdir(mount)
    with open(image, "wb") as f:
        f.truncate(COLD_IMAGE_BYTES)
    if fs == "ext4":
        inodes = max(int(n) for n in args.sizes.split(",") + (["1000000"] if args.million else [])) + 100000
        mkfs = ["mkfs.ext4", "-q", "-F", "-N", str(inodes), "-E", "lazy_itable_init=0,lazy_journal_init=0"]
    else:
        mkfs = ["mkfs." + fs, "-q", "-f"]
    subprocess.run(mkfs + [image], check=True)
    loop = subprocess.run(["losetup", "--direct-io=on", "--show", "-f", image], check=True, capture_output=True,
                          text=True).stdout.strip()
    subprocess.run(["mount", loop, mount], check=True)
    session = tempfile.mkdtemp(prefix=PREFIX + name + "-", dir=mount)
    kind = "%s on %s (direct I/O) over a sparse file of %d GB on %s%s" % (
        fs, loop, COLD_IMAGE_BYTES >> 30, mount_of(top)[1], journal(fs, loop, image))
    kind += ", mounted again before each run" if cold else ", warm"
    return Place(name, top, session, None, None, kind, loop, cold)


def journal(fs, loop, image):
    """The size of the file system's journal, as its tools tell it."""
    if fs == "ext4":
        out = subprocess.run(["dumpe2fs", "-h", loop], capture_output=True, text=True).stdout
        size = [line.split(":", 1)[1].strip() for line in out.splitlines()
                if line.startswith(("Journal size", "Total journal size"))]
        return "; journal %s" % (size[0] if size else "?")
    if fs == "xfs":
        out = subprocess.run(["xfs_info", os.path.dirname(image) + "/mount"], capture_output=True, text=True).stdout
        log = [line for line in out.splitlines() if line.startswith("log")]
        return "; log: %s" % (" ".join(log[0].split("=", 1)[1].split()) if log else "?")
    return "; no journal (copy on write, log tree)"


def remount(place):
    """Drops everything of the cold disk's file system from memory: it is written back on unmount."""
    mount = os.path.dirname(place.session)
    subprocess.run(["umount", mount], check=True)
    subprocess.run(["mount", place.loop, mount], check=True)


def close_place(place):
    if place.loop is not None:
        mount = os.path.dirname(place.session)
        subprocess.run(["umount", mount], check=False)
        subprocess.run(["losetup", "-d", place.loop], check=False)
        if mount_of(mount)[1] == place.loop:
            print("  note: %s is still mounted; %s is left in place" % (mount, place.top))
            return
    if isinstance(place.server, SshMount):
        place.server.stop()
    elif place.server is not None:
        # Lazily, should a contender that was stopped still hold it.
        subprocess.run(["fusermount3", "-u", "-z", place.mount], check=False)
        place.server.wait(timeout=30)
    if place.server is not None:
        if fs_type(place.mount).startswith("fuse."):
            print("  note: %s is still mounted; %s is left in place" % (place.mount, place.top))
            return
    assert os.path.basename(place.top).startswith(PREFIX)
    shutil.rmtree(place.top)


def cpu_list(cpus):
    return ",".join(str(c) for c in sorted(cpus))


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


def view(place, folder):
    """Where the contenders see folder."""
    return folder if place.mount is None else os.path.join(place.mount, os.path.relpath(folder, place.session))


class ThreadCount:
    """The most threads the child of /usr/bin/time ran at once, from /proc every 2 ms."""

    def __init__(self, pid):
        self.pid, self.most, self.done = pid, 0, threading.Event()
        self.sampler = threading.Thread(target=self.sample)
        self.sampler.start()

    def sample(self):
        while not self.done.wait(0.002):
            try:
                with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
                    children = f.read().split()
                if children:
                    self.most = max(self.most, len(os.listdir("/proc/%s/task" % children[0])))
            except OSError:
                pass

    def stop(self):
        self.done.set()
        self.sampler.join()
        return self.most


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

    env = dict(os.environ, LC_ALL="C", **(contender.env or {}))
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
    threads = ThreadCount(proc.pid)
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    except BaseException:   # the run is ending: so does the contender, in its session of its own
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise
    finally:
        most = threads.stop()
    wall = time.perf_counter() - start
    with open(peak_file) as f:
        rss = int(f.read().split()[-1])   # after any "exited with non-zero status" line
    if os.waitstatus_to_exitcode(status) != 0:
        print("  note: %s ended with status %d" % (contender.label, os.waitstatus_to_exitcode(status)))
    return Sample(wall, usage.ru_utime, usage.ru_stime, rss, most)


# --- the cases --------------------------------------------------------------------------------

# newest: the kept files are made the newest of their folder, after the others; hogs: the cpus of
# the CPU-bound processes that run through the case.
Case = collections.namedtuple("Case", "key title deleted kept contenders newest hogs", defaults=(False, None))
HOG_CPUS = set(ALLOWED[:4])   # where the CPU-bound processes of the load case run, among the threads' cpus
FIND = ["find", ".", "-maxdepth", "1", "-type", "f", "!", "-name", "*.txt", "-delete"]
ORDER_BATCHES = (1024, 8192, 65536)   # entries per sorted batch of the prototype
LOCKSTEP_THREADS = (4, 8, 16, 32, 64)


def ten_kept(size):
    """The folder of the scale cases: size files, ten of them kept by '*.txt'."""
    kept = ["keep%04d.txt" % i for i in range(10)]
    return ["f%07d.dat" % i for i in range(size - len(kept))], kept


def scale_case(size, tools):
    """size files, ten of them kept by one pattern: every way of emptying the folder."""
    deleted, kept = ten_kept(size)
    vorn = [tools.vorn, "*.txt"]
    contenders = [
        Contender("vorn quiet, threads on", vorn, MANY_CPUS, False),
        Contender("vorn quiet, 2 cpus", vorn, TWO_CPUS, False),
        Contender("vorn quiet, 1 cpu", vorn, ONE_CPU, False),
        Contender("vorn /V into a pty", vorn + ["/V"], ONE_CPU, True),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
        Contender("floor with fstatat", [tools.floor, "--stat", "*.txt"], ONE_CPU, False),
        Contender("find -delete", FIND, ONE_CPU, False),
    ] + ([Contender("vorn before", [tools.baseline, "*.txt"], MANY_CPUS, False)] if tools.baseline else [])
    return Case("scale %d" % size, "%s files, 10 kept by '*.txt'" % f"{size:,}", deleted, kept, contenders)


def patterns_case(count, files, tools):
    """count wildcard patterns, each keeping one file, against one pattern keeping the same files."""
    kept = ["k%05d.jpg" % i for i in range(count)]
    deleted = ["f%07d.dat" % i for i in range(files - count)]
    patterns = ["k%05d.*" % i for i in range(count)]
    contenders = [
        Contender("vorn %d patterns" % count, [tools.vorn] + patterns, MANY_CPUS, False),
        Contender("vorn 'k*'", [tools.vorn, "k*"], MANY_CPUS, False),
    ]
    return Case("patterns %d" % count, "%s files, %s kept by as many patterns 'k00000.*' ..." %
                (f"{files:,}", f"{count:,}"), deleted, kept, contenders)


def names_case(count, files, tools):
    """count exact names, what the shell makes of `vorn *.jpg`, against the quoted pattern, and the
    cost of passing the same arguments to a program that does nothing."""
    kept = ["p%05d.jpg" % i for i in range(count)]
    deleted = ["f%07d.dat" % i for i in range(files - count)]
    contenders = [
        Contender("vorn %d names" % count, [tools.vorn] + kept, MANY_CPUS, False),
        Contender("vorn '*.jpg'", [tools.vorn, "*.jpg"], MANY_CPUS, False),
        Contender("/bin/true with the names", ["/bin/true"] + kept, MANY_CPUS, False, None, True),
    ]
    return Case("names %d" % count, "%s files, %s .jpg kept by their names or by '*.jpg'" %
                (f"{files:,}", f"{count:,}"), deleted, kept, contenders)


def all_named_case(count, tools):
    """Peak memory with count parameters: every file of the folder named, nothing deleted."""
    kept = ["p%06d.jpg" % i for i in range(count)]
    contenders = [Contender("vorn %d names" % count, [tools.vorn] + kept, MANY_CPUS, False)]
    return Case("all named %d" % count, "%s files, all named on the command line" % f"{count:,}",
                [], kept, contenders)


def newest_case(files, tools):
    """--newest 7 against one quoted pattern, which keep the same seven files, made the newest."""
    kept = ["keep%d.txt" % i for i in range(7)]
    deleted = ["f%07d.dat" % i for i in range(files - len(kept))]
    contenders = [
        Contender("vorn --newest 7", [tools.vorn, "--newest", "7"], MANY_CPUS, False),
        Contender("vorn '*.txt'", [tools.vorn, "*.txt"], MANY_CPUS, False),
    ]
    return Case("newest %d" % files, "%s files, the 7 newest kept by --newest 7 or by '*.txt'" % f"{files:,}",
                deleted, kept, contenders, newest=True)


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


def order_case(size, tools, lean=False):
    """Erasing in the order of the inode numbers: the prototype with four threads, unsorted and
    in sorted batches of several sizes and of the whole folder, against vorn and find; and what
    the threads that pay where calls wait (16, and in lockstep) cost where they do not. Lean: the
    prototype unsorted and sorted by 65,536 only, for the largest folders."""
    deleted, kept = ten_kept(size)
    erasers = [tools.erasers, "--threads", "4"]
    contenders = [
        Contender("vorn quiet, threads on", [tools.vorn, "*.txt"], MANY_CPUS, False),
        Contender("find -delete", FIND, ONE_CPU, False),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
        Contender("floor with fstatat", [tools.floor, "--stat", "*.txt"], ONE_CPU, False),
        Contender("4 threads, unsorted", erasers + ["--batch", "4096", "*.txt"], MANY_CPUS, False),
    ] + [
        Contender("4 threads, sorted by %d" % batch, erasers + ["--sort", "--batch", str(batch), "*.txt"],
                  MANY_CPUS, False)
        for batch in ORDER_BATCHES if batch < size and (not lean or batch == 65536)
    ]
    if lean:
        return Case("order %d" % size, "%s files, 10 kept by '*.txt', erased in inode order or not" % f"{size:,}",
                    deleted, kept, contenders)
    contenders += [
        Contender("4 threads, all sorted", erasers + ["--sort", "--batch", str(size), "*.txt"], MANY_CPUS, False),
        Contender("1 thread, sorted by 65536", [tools.erasers, "--threads", "0", "--sort", "--batch", "65536", "*.txt"],
                  ONE_CPU, False),
        Contender("16 threads, unsorted", [tools.erasers, "--threads", "16", "*.txt"], MANY_CPUS, False),
        Contender("lockstep, 16 threads", [tools.erasers, "--threads", "16", "--lockstep", "*.txt"], MANY_CPUS, False),
        Contender("lockstep, 16, sorted by 65536", [tools.erasers, "--threads", "16", "--lockstep", "--sort", "--batch",
                                                    "65536", "*.txt"], MANY_CPUS, False),
    ]
    return Case("order %d" % size, "%s files, 10 kept by '*.txt', erased in inode order or not" % f"{size:,}",
                deleted, kept, contenders)


def image_case(size, tools):
    """A file system of its own: vorn, the build before (with --baseline), find -delete and the
    single-threaded floors; and find free to move between the threads' cpus, as it runs when not
    pinned (on XFS the work an unlink leaves for later runs on the processor it was made on)."""
    deleted, kept = ten_kept(size)
    contenders = [
        Contender("vorn quiet, threads on", [tools.vorn, "*.txt"], MANY_CPUS, False),
        Contender("find -delete", FIND, ONE_CPU, False),
        Contender("find -delete, cpus 0-5", FIND, MANY_CPUS, False),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
        Contender("floor with fstatat", [tools.floor, "--stat", "*.txt"], ONE_CPU, False),
    ]
    if tools.baseline:
        contenders.insert(1, Contender("vorn before", [tools.baseline, "*.txt"], MANY_CPUS, False))
    return Case("image %d" % size, "%s files, 10 kept by '*.txt'" % f"{size:,}", deleted, kept, contenders)


def load_case(size, tools):
    """Four CPU-bound processes on four of the threads' cpus for the whole case: vorn, the build
    before, and the prototype with four threads (a build that never grows) beside them."""
    deleted, kept = ten_kept(size)
    contenders = [
        Contender("vorn quiet, threads on", [tools.vorn, "*.txt"], MANY_CPUS, False),
        Contender("4 threads, unsorted", [tools.erasers, "--threads", "4", "--batch", "4096", "*.txt"],
                  MANY_CPUS, False),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
    ]
    if tools.baseline:
        contenders.insert(1, Contender("vorn before", [tools.baseline, "*.txt"], MANY_CPUS, False))
    return Case("load %d" % size, "%s files, 10 kept by '*.txt', 4 CPU-bound processes on cpus %s" % (
        f"{size:,}", cpu_list(HOG_CPUS)), deleted, kept, contenders, hogs=HOG_CPUS)


def waits_case(size, tools, serial):
    """Calls that wait: how far threads of look-ups and unlinks get where each call is a round
    trip, against the single-threaded floor (one look-up and one unlink a file) and find."""
    deleted, kept = ten_kept(size)

    def erasers(label, *options):
        return Contender(label, [tools.erasers] + list(options) + ["*.txt"], MANY_CPUS, False)

    contenders = [
        Contender("vorn quiet, threads on", [tools.vorn, "*.txt"], MANY_CPUS, False),
        Contender("floor", [tools.floor, "*.txt"], ONE_CPU, False),
        Contender("floor with fstatat", [tools.floor, "--stat", "*.txt"], ONE_CPU, False),
        Contender("find -delete", FIND, ONE_CPU, False),
    ] + ([Contender("vorn before", [tools.baseline, "*.txt"], MANY_CPUS, False)] if tools.baseline else []) + [
        erasers("16 threads", "--threads", "16"),
        erasers("16 threads, no look-up", "--threads", "16", "--no-stat"),
    ]
    if not serial:
        contenders.insert(4, erasers("4 threads", "--threads", "4"))
    contenders += [erasers("lockstep, %d threads" % n, "--lockstep", "--threads", str(n))
                   for n in ((16,) if serial else LOCKSTEP_THREADS)]
    return Case("waits %d" % size, "%s files, 10 kept by '*.txt', every call waiting" % f"{size:,}",
                deleted, kept, contenders)


def measure(case, rounds, work, make, listing):
    """Runs the contenders of case for rounds rounds, interleaved; gives label -> samples.
    make(contender, names) gives a fresh folder holding the names and the folder the contender
    runs in; listing(folder) gives what is left."""
    names = sorted(case.deleted + case.kept)
    kept = sorted(case.kept)
    samples = {c.label: [] for c in case.contenders}
    peak_file = os.path.join(work, "peak.txt")
    hogs = [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=lambda c=c: os.sched_setaffinity(0, {c}))
            for c in sorted(case.hogs or ())]
    try:
        rounds_of(case, rounds, make, listing, names, kept, samples, peak_file)
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()
    return samples


def rounds_of(case, rounds, make, listing, names, kept, samples, peak_file):
    """The rounds of measure, each contender once in each, in rotated order."""
    for r in range(rounds):
        turn = r % len(case.contenders)
        for contender in case.contenders[turn:] + case.contenders[:turn]:
            folder, where = make(contender, names)
            try:
                samples[contender.label].append(run(contender, where, peak_file))
                left = listing(folder)
            finally:
                remove_folder(folder)
            expected = names if contender.leaves_all else kept
            if left != expected:
                print("  note: %s left %d entries, not the %d expected" % (contender.label, len(left), len(expected)))


def measure_in(place, case, rounds, work):
    """measure on one of the Linux file systems."""
    def make(_, names):
        folder = make_folder(place.session, names)
        if case.newest:
            later = time.time_ns() + 10 ** 9
            for name in case.kept:
                os.utime(os.path.join(folder, name), ns=(later, later))
            os.sync()
        if place.cold:
            remount(place)
        return folder, view(place, folder)

    return measure(case, rounds, work, make, lambda folder: sorted(os.listdir(folder)))


# --- DOS in DOSBox ---------------------------------------------------------------------------

# The speeds DOSBox runs at in the DOS case: its default (for a real-mode program, 3,000 cycles a
# millisecond), the DOS tests' (as fast as the host allows, found while running) and a fixed fast
# one, at which the time of DOSBox's own file calls shows.
DOS_CYCLES = ("auto", "max", "fixed 100000")
DOSBOX = ["dosbox", "-conf", "dosbox.conf", "-exit"]
DOSBOX_ENV = {"HOME": ".", "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}   # DOSBox writes in HOME


def load_dos_runner(exe):
    """The DOS tests' runner, for its DOSBox settings and its FAT images; it reads the programs'
    paths from the environment when loaded."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
    sys.dont_write_bytecode = True   # nothing is left in the source folder
    added = [key for key in ("VORN_EXE", "VORN_HARNESS") if key not in os.environ]
    os.environ.update({key: exe for key in added})
    try:
        import dosrun
    finally:
        for key in added:
            del os.environ[key]
        sys.path.pop(0)
    return dosrun


def dos_case(count):
    """count files to delete and ten to keep in \\BENCH of a floppy: DOSBox alone, DEL, VORN.EXE, and
    VORN.EXE *.* keeping everything (its start and its search alone), at each speed. Gives the case
    and each contender's command."""
    kept = ["K%d.TXT" % i for i in range(10)]
    deleted = ["F%04d.DAT" % i for i in range(count)]
    contenders, commands = [], {}
    for cycles in DOS_CYCLES:
        for what, command, leaves_all in (("DOSBox alone", "", True), ("DEL *.DAT", "del *.dat", False),
                                          ("VORN.EXE *.TXT", "c:\\vorn.exe *.txt", False),
                                          ("VORN.EXE *.*", "c:\\vorn.exe *.*", True)):
            label = "%s, %s" % (what, cycles)
            contenders.append(Contender(label, DOSBOX, ONE_CPU, False, DOSBOX_ENV, leaves_all))
            commands[label] = (cycles, command)
    return Case("dos %d" % count, "%s files deleted, 10 kept, in a folder of a FAT floppy image" % f"{count:,}",
                deleted, kept, contenders), commands


def measure_dos(place, case, commands, rounds, work, tools):
    """measure with a fresh copy of one floppy image, holding the case's files, for each run."""
    dosrun = load_dos_runner(tools.dos)
    template = tempfile.mkdtemp(prefix=PREFIX, dir=place.session)
    disk = dosrun.Disk(template, label="BENCH")
    files = os.path.join(template, "files")
    os.mkdir(files)
    names = case.deleted + case.kept
    for name in names:
        open(os.path.join(files, name), "w").close()
    disk.mtools("mmd", "::/BENCH")
    disk.mtools("mcopy", *[os.path.join(files, name) for name in names], "::/BENCH")

    def make(contender, _):
        folder = tempfile.mkdtemp(prefix=PREFIX, dir=place.session)
        image, drive_c = os.path.join(folder, "a.img"), os.path.join(folder, "c")
        shutil.copy(disk.image, image)
        os.mkdir(drive_c)
        shutil.copy(tools.dos, os.path.join(drive_c, "VORN.EXE"))
        cycles, command = commands[contender.label]
        assert "\ncycles=max\n" in dosrun.CONFIG
        config = dosrun.CONFIG.replace("\ncycles=max\n", "\ncycles=%s\n" % cycles)
        lines = ["mount c %s" % drive_c, "imgmount a %s -t floppy" % image, "a:", "cd \\BENCH", command, "exit"]
        with open(os.path.join(folder, "dosbox.conf"), "w") as f:
            f.write(config + "\n".join(lines) + "\n")
        return folder, folder

    def listing(folder):
        out = subprocess.run(["mdir", "-i", os.path.join(folder, "a.img"), "-b", "::/BENCH"], capture_output=True,
                             text=True).stdout
        return sorted(line.strip().rsplit("/", 1)[-1] for line in out.splitlines() if line.strip())

    try:
        return measure(case, rounds, work, make, listing)
    finally:
        remove_folder(template)


def show(case, fs, samples):
    print("\n%s, %s" % (fs, case.title))
    print("  %-30s %9s %19s %8s %8s %9s %8s" % ("", "wall ms", "[min - max]", "user ms", "sys ms", "peak KB",
                                                "threads"))
    for label, runs in samples.items():
        walls = [s.wall * 1e3 for s in runs]
        print("  %-30s %9.1f [%8.1f - %8.1f] %8.1f %8.1f %9d %8d" % (
            label, statistics.median(walls), min(walls), max(walls),
            statistics.median(s.user * 1e3 for s in runs), statistics.median(s.sys * 1e3 for s in runs),
            max(s.rss for s in runs), max(s.threads for s in runs)))
    sys.stdout.flush()


# --- the targets ------------------------------------------------------------------------------

NO_TARGET = float("inf")


def paired(samples, a, b, less=None):
    """Median and range of the round-by-round ratios of a's wall time to b's, each less the wall
    time of contender `less` in the same round when given."""
    ratios = [(x.wall - (z.wall if z else 0)) / (y.wall - (z.wall if z else 0))
              for x, y, z in zip(samples[a], samples[b], samples[less] if less else [None] * len(samples[a]))]
    return statistics.median(ratios), min(ratios), max(ratios)


def ratio_row(samples, what, a, b, limit=NO_TARGET, below=False, less=None):
    """(what, measured text, target text or None, met) of the paired ratio of a to b."""
    med, lo, hi = paired(samples, a, b, less)
    target = None if limit == NO_TARGET else "%s %.2fx" % ("<" if below else "<=", limit)
    return what, "%.2fx [%.2f-%.2f]" % (med, lo, hi), target, med < limit if below else med <= limit


def median_ms(samples, label, less=None):
    walls = [x.wall - (z.wall if z else 0)
             for x, z in zip(samples[label], samples[less] if less else [None] * len(samples[label]))]
    return statistics.median(walls) * 1e3


def ratio_rows(results, fs, big, files, names, os2_count):
    """(what, measured text, target text, met) for each ratio target of one file system."""
    rows = []

    def ratio(what, key, a, b, limit, below=False):
        if key in results[fs] and a in results[fs][key] and b in results[fs][key]:
            rows.append(ratio_row(results[fs][key], what, a, b, limit, below))

    scale = "scale %d" % big
    n = f"{big:,}"
    ratio("%s names ÷ one pattern, %s files" % (f"{names:,}", f"{files:,}"), "names %d" % names,
          "vorn %d names" % names, "vorn '*.jpg'", 1.5)
    ratio("200 patterns ÷ one pattern, %s files" % f"{files:,}", "patterns 200", "vorn 200 patterns", "vorn 'k*'", 1.3)
    ratio("10,000 patterns ÷ one pattern (no target)", "patterns 10000", "vorn 10000 patterns", "vorn 'k*'",
          NO_TARGET)
    ratio("quiet 1 cpu ÷ floor with fstatat, %s files" % n, scale, "vorn quiet, 1 cpu", "floor with fstatat", 1.05)
    ratio("quiet threads on ÷ floor with fstatat, %s files" % n, scale, "vorn quiet, threads on",
          "floor with fstatat", 0.6 if fs == "tmpfs" else 0.75)
    ratio("quiet threads on ÷ floor, %s files" % n, scale, "vorn quiet, threads on", "floor",
          0.65 if fs == "tmpfs" else NO_TARGET)
    ratio("quiet threads on ÷ vorn before, %s files" % n, scale, "vorn quiet, threads on", "vorn before", NO_TARGET)
    ratio("quiet threads on ÷ find -delete, %s files" % n, scale, "vorn quiet, threads on", "find -delete", 1.0,
          below=True)
    ratio("quiet 2 cpus ÷ quiet 1 cpu, %s files" % n, scale, "vorn quiet, 2 cpus", "vorn quiet, 1 cpu", 1.0)
    ratio("/V into a pty ÷ quiet 1 cpu, %s files" % n, scale, "vorn /V into a pty", "vorn quiet, 1 cpu", 1.2)
    ratio("quiet 1 cpu ÷ floor (no target)", scale, "vorn quiet, 1 cpu", "floor", NO_TARGET)
    ratio("--newest 7 ÷ one pattern, %s files" % f"{files:,}", "newest %d" % files, "vorn --newest 7", "vorn '*.txt'",
          1.3)
    ratio("OS/2 build ÷ Linux build, %s names" % f"{os2_count:,}", "os2 %d" % os2_count,
          "OS/2 build, %d names" % os2_count, "Linux build, %d names, 1 cpu" % os2_count, 2.0)
    return rows


def measured(results, fs, kind, sizes):
    """(size, size as text, samples) of each case of kind measured on fs, in the order of sizes."""
    for size in sizes:
        key = "%s %d" % (kind, size)
        if key in results[fs]:
            yield size, f"{size:,}", results[fs][key]


def order_rows(results, fs, sizes):
    """The disk-order targets of vorn at 1,000,000 files on the disk, and each prototype against
    find -delete and, sorted, against itself unsorted."""
    rows = []
    for size, n, samples in measured(results, fs, "order", sizes):
        if fs == "disk" and size >= 1000000:
            rows.append(ratio_row(samples, "quiet threads on ÷ find -delete, %s files" % n, "vorn quiet, threads on",
                                  "find -delete", 0.6))
            rows.append(ratio_row(samples, "quiet threads on ÷ floor, %s files" % n, "vorn quiet, threads on",
                                  "floor", 0.5))
        for label in samples:
            if label.startswith("4 threads, sorted") or label == "4 threads, all sorted":
                rows.append(ratio_row(samples, "%s ÷ unsorted, %s files" % (label, n), label, "4 threads, unsorted"))
            if label.startswith(("4 threads", "1 thread", "lockstep")):
                rows.append(ratio_row(samples, "%s ÷ find -delete, %s files" % (label, n), label, "find -delete"))
            if label.startswith(("16 threads", "lockstep")):
                rows.append(ratio_row(samples, "%s ÷ 4 threads, %s files" % (label, n), label, "4 threads, unsorted"))
    return rows


def image_rows(results, fs, sizes):
    """On a file system of its own: vorn against find -delete (0.65 on ext4, 0.95 on XFS and
    Btrfs), never slower than the single-threaded floor, and against the build before."""
    rows = []
    limit = 0.65 if fs.startswith("ext4") else 0.95
    for _, n, samples in measured(results, fs, "image", sizes):
        rows.append(ratio_row(samples, "quiet threads on ÷ find -delete, %s files" % n, "vorn quiet, threads on",
                              "find -delete", limit))
        rows.append(ratio_row(samples, "quiet threads on ÷ floor, %s files" % n, "vorn quiet, threads on", "floor",
                              NO_TARGET if fs.startswith("ext4") else 1.0))
        rows.append(ratio_row(samples, "quiet threads on ÷ find -delete on cpus 0-5, %s files" % n,
                              "vorn quiet, threads on", "find -delete, cpus 0-5"))
        if "vorn before" in samples:
            rows.append(ratio_row(samples, "quiet threads on ÷ vorn before, %s files" % n, "vorn quiet, threads on",
                                  "vorn before"))
    return rows


def load_rows(results, fs, sizes):
    """Under CPU load: vorn never slower than four threads that never grow, and never more than
    four workers (five threads with the main one)."""
    rows = []
    for _, n, samples in measured(results, fs, "load", sizes):
        rows.append(ratio_row(samples, "under load: quiet ÷ 4 threads that never grow, %s files" % n,
                              "vorn quiet, threads on", "4 threads, unsorted", 1.0))
        if "vorn before" in samples:
            rows.append(ratio_row(samples, "under load: quiet ÷ vorn before, %s files" % n, "vorn quiet, threads on",
                                  "vorn before"))
        most = max(x.threads for x in samples["vorn quiet, threads on"])
        rows.append(("under load: most threads of vorn, %s files" % n, "%d" % most, "<= 5 (4 workers)", most <= 5))
    return rows


def names_row(results, fs, names):
    """80,000 exact names against one pattern plus the cost of passing the same arguments."""
    key = "names %d" % names
    if key not in results[fs]:
        return []
    samples = results[fs][key]
    ratios = [x.wall / (y.wall + z.wall) for x, y, z in
              zip(samples["vorn %d names" % names], samples["vorn '*.jpg'"], samples["/bin/true with the names"])]
    med = statistics.median(ratios)
    return [("%s names ÷ (one pattern + /bin/true with them)" % f"{names:,}",
             "%.2fx [%.2f-%.2f]" % (med, min(ratios), max(ratios)), "<= 1.08x", med <= 1.08)]


def waits_rows(results, fs, files):
    """Where every call waits: vorn's targets (on delayfs with look-ups in parallel) and how far
    each kind of thread gets against the floor, and the floor's time per file (two round trips:
    the look-up and the unlink)."""
    key, n = "waits %d" % files, f"{files:,}"
    if key not in results[fs]:
        return []
    samples = results[fs][key]
    limit = 0.6 if fs == "fuse" else NO_TARGET
    rows = [ratio_row(samples, "quiet threads on ÷ floor, %s files" % n, "vorn quiet, threads on", "floor", limit),
            ratio_row(samples, "quiet threads on ÷ find -delete, %s files" % n, "vorn quiet, threads on",
                      "find -delete", limit)]
    rows += [ratio_row(samples, "%s ÷ floor" % label, label, "floor") for label in samples
             if "threads" in label and not label.startswith("vorn")]
    rows += [ratio_row(samples, "%s ÷ floor" % label, label, "floor")
             for label in ("floor with fstatat", "find -delete")]
    deleted = files - 10
    rows += [("%s, ms a deleted file" % label, "%.3f ms" % (median_ms(samples, label) / deleted), None, True)
             for label in ("floor", "lockstep, %d threads" % max(LOCKSTEP_THREADS)) if label in samples]
    if "round trip" in results[fs]:
        # The limit of a sweep that needs one call a file, however many are in flight one after another.
        trip = results[fs]["round trip"] * 1e3
        rows.append(("one round trip a file (%.3f ms each), %s files: the limit" % (trip, n),
                     "%.0f ms" % (trip * deleted), None, True))
        rows += [("%s ÷ one round trip a file" % label, "%.2fx" % (median_ms(samples, label) / (trip * deleted)),
                  None, True) for label in ("vorn quiet, threads on", "floor", "find -delete")]
    return rows


def dos_rows(results, count):
    """VORN.EXE against DEL at each DOSBox speed: whole runs, and less the run of DOSBox alone."""
    key = "dos %d" % count
    if key not in results.get("dos", {}):
        return []
    samples, rows = results["dos"][key], []
    for cycles in DOS_CYCLES:
        vorn, delete, alone = ("%s, %s" % (what, cycles) for what in ("VORN.EXE *.TXT", "DEL *.DAT", "DOSBox alone"))
        scan = "VORN.EXE *.*, %s" % cycles
        rows.append(ratio_row(samples, "VORN.EXE ÷ DEL, whole DOSBox runs, cycles %s" % cycles, vorn, delete))
        rows.append(ratio_row(samples, "VORN.EXE ÷ DEL, less DOSBox alone, cycles %s" % cycles, vorn, delete,
                              less=alone))
        rows.append(("ms past DOSBox alone, VORN.EXE *.TXT / *.* / DEL, cycles %s" % cycles, "%.0f / %.0f / %.0f" % (
            median_ms(samples, vorn, alone), median_ms(samples, scan, alone), median_ms(samples, delete, alone)),
            None, True))
    return rows


def memory_rows(results, all_named):
    """Peak RSS of vorn at the largest folder and with the most parameters, over every run."""
    rows = []
    biggest = max((int(k.split()[1]) for r in results.values() for k in r if k.startswith("scale")), default=None)
    if biggest:
        peak = max(s.rss for r in results.values() for label, runs in r.get("scale %d" % biggest, {}).items()
                   if label.startswith("vorn") for s in runs)
        rows.append(("peak RSS of vorn, %s files" % f"{biggest:,}", "%d KB" % peak, "<= 8192 KB (1,000,000 files)",
                     peak <= 8192))
    key = "all named %d" % all_named
    peak = max((s.rss for r in results.values() if key in r for runs in r[key].values() for s in runs), default=None)
    if peak:
        rows.append(("peak RSS of vorn, %s parameters" % f"{all_named:,}", "%d KB" % peak, "<= 8192 KB",
                     peak <= 8192))
    return rows


def size_row(build):
    exe = os.path.join(build, "dos", "VORN.EXE")
    if not os.path.exists(exe):
        return ("VORN.EXE size", "not built", "<= 13,850 bytes", False)
    size = os.path.getsize(exe)
    return ("VORN.EXE size", "%s bytes" % f"{size:,}", "<= 13,850 bytes", size <= 13850)


def show_targets(rows):
    print("\nTargets (paired ratios of wall time: median [min-max] over the rounds)")
    for fs, what, measured, target, met in rows:
        verdict = "" if target is None else ("met" if met else "MISSED")
        line = "  %-11s %-62s %-20s %-28s %s" % (fs, what, measured, "" if not verdict else target, verdict)
        print(line.rstrip())


# --- the whole run ----------------------------------------------------------------------------

Tools = collections.namedtuple("Tools", "vorn os2 dos floor erasers delayfs dosbox baseline")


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


def build_tools(build, work, file_systems, baseline):
    """The programs of the run: vorn's builds, and the floor, the prototype erasers and (for the
    fuse runs) delayfs built here into work."""
    def compile_into(name, *flags):
        out = os.path.join(work, name)
        subprocess.run(["g++", "-O2", "-o", out, os.path.join(HERE, name + ".cpp")] + list(flags), check=True)
        return out

    delayfs = None
    if any(fs.startswith("fuse") for fs in file_systems):
        fuse = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"], capture_output=True, text=True)
        if fuse.returncode != 0:
            sys.exit("the fuse runs need libfuse3-dev and fuse3: tools/install-deps.sh bench")
        delayfs = compile_into("delayfs", *fuse.stdout.split())
    dosbox = None
    if "dos" in file_systems:
        version = subprocess.run(["dosbox", "--version"], capture_output=True, text=True).stdout.split(",")[0]
        dosbox = version.strip() or "DOSBox"
    return Tools(os.path.join(build, "vorn"), os.path.join(build, "os2", "vorn.exe"),
                 os.path.join(build, "dos", "VORN.EXE"), compile_into("floor"),
                 compile_into("erasers", "-pthread"), delayfs, dosbox,
                 os.path.join(os.path.abspath(baseline), "vorn") if baseline else None)


def cases_of(place, args, sizes, tools):
    names = args.files * 8 // 10
    if place.name == "dos":
        return []
    if place.name.startswith("fuse") or place.name == "sshfs":
        return [waits_case(args.fuse_files, tools, place.name == "fuse-serial")]
    million = []
    if args.million:
        million = [scale_case(1000000, tools)] if place.name == "tmpfs" else [order_case(1000000, tools, lean=True)]
    if place.name == "cold":
        return [order_case(s, tools) for s in sizes] + million
    if place.loop is not None:
        cases = [image_case(s, tools) for s in sizes + ([1000000] if args.million else [])]
        return cases + ([load_case(max(sizes), tools)] if place.name == "ext4" and not args.no_load else [])
    cases = [scale_case(s, tools) for s in sizes] + [order_case(s, tools) for s in sizes] + million
    if place.name == "tmpfs" and not args.no_load:
        cases.append(load_case(max(sizes), tools))
    if not args.no_params and (place.name == "tmpfs" or not args.quick):
        cases += [patterns_case(c, args.files, tools) for c in (1, 200, 10000) if c < args.files]
        cases += [names_case(names, args.files, tools), newest_case(args.files, tools), all_named_case(args.files, tools),
                  os2_case(OS2_COUNT, OS2_FILES, tools)]
    return cases


OS2_COUNT, OS2_FILES = 1000, 10000


def main():
    args = parse_args()
    # Ended by a signal, the run still unmounts delayfs and removes its folders on the way out.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, _: sys.exit(128 + number))
    build = os.path.abspath(args.build)
    tools_missing = [p for p in ("vorn", "os2/vorn.exe") if not os.access(os.path.join(build, p), os.X_OK)]
    if tools_missing or not os.access(TIME, os.X_OK):
        sys.exit("needs %s and %s: cmake --build %s --target vorn vorn_os2 vorn_dos" %
                 (TIME, " and ".join(os.path.join(build, p) for p in tools_missing) or "the builds", build))
    sizes = [int(s) for s in args.sizes.split(",")]
    if args.quick:
        sizes = [s for s in sizes if s <= 100000]
    file_systems = args.fs.split(",")
    if "dos" in file_systems and not os.path.exists(os.path.join(build, "dos", "VORN.EXE")):
        sys.exit("the dos runs need %s: cmake --build %s --target vorn_dos" % (os.path.join(build, "dos", "VORN.EXE"),
                                                                               build))

    work = tempfile.mkdtemp(prefix=PREFIX + "tools-")
    places = []
    try:
        tools = build_tools(build, work, file_systems, args.baseline)
        print(machine(build))
        print("load average at the start: %.2f %.2f %.2f" % os.getloadavg())
        print("%d rounds per case, paired and interleaved; empty files; LC_ALL=C" % args.repeat)
        print("1 cpu / 2 cpus: affinity set as by `taskset -c 0` / `taskset -c 0,1` (vorn then starts that many"
              " erasers; on one processor it erases on its own thread); floor, find, /V and DOSBox run on cpu 0 too;"
              " threads on: cpus %s" % cpu_list(MANY_CPUS))
        results = {}
        for fs in file_systems:
            place = open_place(fs, args, tools)
            places.append(place)
            print("\n== %s: runs in %s (%s) ==" % (fs, place.top, place.kind))
            results[fs] = {}
            for case in cases_of(place, args, sizes, tools):
                results[fs][case.key] = measure_in(place, case, args.repeat, work)
                show(case, fs, results[fs][case.key])
            if fs == "sshfs":
                results[fs]["round trip"] = place.server.round_trip()
                print("\nsshfs: one round trip (a look-up of a name that is not there): %.3f ms" %
                      (results[fs]["round trip"] * 1e3))
            if fs == "dos":
                case, commands = dos_case(args.dos_files)
                results[fs][case.key] = measure_dos(place, case, commands, args.repeat, work, tools)
                show(case, fs, results[fs][case.key])
        big = 100000 if 100000 in sizes else max(sizes)
        names = args.files * 8 // 10
        rows = [(fs,) + row for fs in file_systems for row in
                ratio_rows(results, fs, big, args.files, names, OS2_COUNT) + order_rows(results, fs, sizes + [1000000]) +
                image_rows(results, fs, sizes + [1000000]) + load_rows(results, fs, sizes) +
                names_row(results, fs, names) + waits_rows(results, fs, args.fuse_files)]
        rows += [("dos",) + row for row in dos_rows(results, args.dos_files)]
        rows += [("all",) + row for row in memory_rows(results, args.files) + [size_row(build)]]
        # The trash flushes its records on every file system but tmpfs.
        trash_places = {place.name: (place.session, place.name != "tmpfs") for place in places
                        if place.name in ("tmpfs", "disk") + IMAGES}
        rows += [] if args.no_params else trash_rows(tools.vorn, compile_floor(work), trash_places, args.repeat)
        rows += [] if args.no_params else undo_rows(tools.vorn, {fs: top for fs, (top, _) in trash_places.items()},
                                                    args.repeat)
        show_targets(rows)
        print("\nload average at the end: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        for place in reversed(places):
            close_place(place)
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
