"""vorn.exe under Wine against the Linux build on the same folder of 10,000 empty files, of which 10 are
kept: a figure of what the Windows build costs there, not a target (Wine's file calls are not Windows').
Also the time of a run that only shows the usage screen, which is what starting a program under Wine costs.
Usable on its own or from run.py through windows_case()."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEPT = 10


def make_folder(session, files):
    """A fresh folder in the session folder: `files` empty files f00000.dat ... and KEPT keep0.txt ..."""
    folder = tempfile.mkdtemp(dir=session)
    for i in range(files):
        open(os.path.join(folder, "f%05d.dat" % i), "wb").close()
    for i in range(KEPT):
        open(os.path.join(folder, "keep%d.txt" % i), "wb").close()
    subprocess.run(["sync"], check=True)
    return folder


def timed(command, folder, env):
    start = time.monotonic()
    subprocess.run(command, cwd=folder, env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def windows_case(build, files=10000, rounds=3, parent="/var/tmp", prefix=None):
    """Median wall seconds of each contender over `rounds` paired rounds: {name: (median, low, high)}."""
    wine = shutil.which("wine")
    exe = os.path.join(build, "windows", "vorn.exe")
    linux = os.path.join(build, "vorn")
    if wine is None or not os.path.exists(exe) or not os.path.exists(linux):
        raise SystemExit("needs wine, %s and %s" % (exe, linux))
    session = tempfile.mkdtemp(prefix="vorn-bench-wine-", dir=parent)
    env = dict(os.environ, WINEDEBUG="-all", LC_ALL="C",
               WINEPREFIX=prefix or os.path.join(build, "windows", "wineprefix"))
    contenders = {
        "Linux vorn '*.txt'": lambda: [linux, "*.txt"],
        "vorn.exe *.txt (Wine)": lambda: [wine, exe, "*.txt"],
        "vorn.exe /? (Wine start-up)": lambda: [wine, exe, "/?"],
    }
    samples = {name: [] for name in contenders}
    server = os.path.join(os.path.dirname(os.path.realpath(wine)), "wineserver")
    try:
        subprocess.run([server, "-p"], env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        timed([wine, "cmd", "/c", "exit"], session, env)  # the prefix made or brought up to date first
        for round_ in range(rounds):
            names = list(contenders)
            names = names[round_ % len(names):] + names[:round_ % len(names)]
            for name in names:
                folder = make_folder(session, files)
                samples[name].append(timed(contenders[name](), folder, env))
                if "/?" not in name and len(os.listdir(folder)) != KEPT:
                    raise SystemExit("%s left %d entries" % (name, len(os.listdir(folder))))
                shutil.rmtree(folder)
    finally:
        shutil.rmtree(session, ignore_errors=True)
        subprocess.run([server, "-k"], env=env)
    return {name: (statistics.median(s), min(s), max(s)) for name, s in samples.items()}


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--files", type=int, default=10000)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--dir", default="/var/tmp", help="where the session folder is made")
    p.add_argument("--prefix", help="the Wine prefix (default: the tests' one in the build folder)")
    args = p.parse_args()
    results = windows_case(args.build, args.files, args.repeat, args.dir, args.prefix)
    print("%d files, %d kept, %d rounds, in %s" % (args.files, KEPT, args.repeat, args.dir))
    for name, (median, low, high) in results.items():
        print("  %-30s %8.3f s  (%.3f .. %.3f)" % (name, median, low, high))
    linux = results["Linux vorn '*.txt'"][0]
    print("  vorn.exe under Wine / Linux vorn: %.1fx" % (results["vorn.exe *.txt (Wine)"][0] / linux))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
