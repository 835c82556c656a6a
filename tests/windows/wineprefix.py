"""Sets up the Wine prefix that the Windows tests share and keeps its wineserver running for them (start), or
ends that wineserver (stop). The prefix is made once in the build folder and then reused."""
import os
import subprocess
import sys

action, wine, prefix = sys.argv[1:4]
env = dict(os.environ, WINEPREFIX=os.path.abspath(prefix), WINEDEBUG="-all",
           # No offer to install Wine's .NET or HTML engines into a new prefix.
           WINEDLLOVERRIDES="mscoree,mshtml=")
server = os.path.join(os.path.dirname(os.path.realpath(wine)), "wineserver")
if not os.access(server, os.X_OK):
    server = "wineserver"
if action == "start":
    os.makedirs(prefix, exist_ok=True)
    # -p: the server stays when no program runs, so that each run of the tests starts at once. It
    # holds none of the test's streams, which ctest reads to their end.
    subprocess.run([server, "-p"], env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    subprocess.run([wine, "cmd", "/c", "exit"], env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240)
else:
    subprocess.run([server, "-k"], env=env)
