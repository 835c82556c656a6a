"""A real networked file system for run.py: sshfs (FUSE over SSH) of a folder on tmpfs, served by an
sshd of the run's own on 127.0.0.1. The sshd listens on a free port with a host key and a user key
made for the run in a folder of its own; stop() unmounts and ends both, on every ending."""
import os
import socket
import subprocess
import time

SSHD = "/usr/sbin/sshd"
SFTP_SERVER = "/usr/lib/openssh/sftp-server"
PROBES = 2000


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(ready, what, process):
    for _ in range(200):
        if ready():
            return
        if process.poll() is not None:
            raise RuntimeError("%s ended with status %d" % (what, process.returncode))
        time.sleep(0.05)
    raise RuntimeError("%s did not come up" % what)


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


class SshMount:
    """sshfs of backing at mount through an sshd whose keys and configuration are in keys (folders
    this run made); both servers run on cpus."""

    def __init__(self, keys, backing, mount, cpus, mounted):
        self.mount, self.sshd, self.sshfs = mount, None, None
        if not os.access(SSHD, os.X_OK):
            raise RuntimeError("the sshfs runs need openssh-server and sshfs: tools/install-deps.sh bench")
        # sshd refuses to start without the folder it confines its unprivileged child to.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        for key in ("host", "user"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(keys, key)], check=True)
        os.rename(os.path.join(keys, "user.pub"), os.path.join(keys, "authorized_keys"))
        port, user = free_port(), subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
        config = os.path.join(keys, "sshd_config")
        with open(config, "w") as f:
            f.write("Port %d\nListenAddress 127.0.0.1\nHostKey %s\nPidFile %s\nAuthorizedKeysFile %s\n"
                    "AllowUsers %s\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\nSubsystem sftp %s\n" %
                    (port, os.path.join(keys, "host"), os.path.join(keys, "sshd.pid"),
                     os.path.join(keys, "authorized_keys"), user, SFTP_SERVER))
        pin = lambda: os.sched_setaffinity(0, cpus)
        self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(keys, "sshd.log"), "w"),
                                     preexec_fn=pin)
        try:
            wait_for(lambda: listening(port), "sshd", self.sshd)
            self.sshfs = subprocess.Popen(
                ["sshfs", "-f", "-p", str(port), "-o", "IdentityFile=%s,StrictHostKeyChecking=no,"
                 "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR" % os.path.join(keys, "user"),
                 "%s@127.0.0.1:%s" % (user, backing), mount],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, preexec_fn=pin)
            wait_for(lambda: mounted(mount), "sshfs", self.sshfs)
        except BaseException:
            self.stop()
            raise

    def round_trip(self):
        """Seconds of one round trip to the server: the median of look-ups of names that are not there,
        each a call of its own (no cache can answer them), timed one by one."""
        times = []
        for i in range(PROBES):
            start = time.perf_counter()
            try:
                os.lstat(os.path.join(self.mount, "absent-%d" % i))
            except FileNotFoundError:
                pass
            times.append(time.perf_counter() - start)
        return sorted(times)[len(times) // 2]

    def stop(self):
        if self.sshfs is not None:
            # Lazily, should a contender that was stopped still hold it.
            subprocess.run(["fusermount3", "-u", "-z", self.mount], check=False)
            try:
                self.sshfs.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.sshfs.kill()
                self.sshfs.wait()
        if self.sshd is not None:
            self.sshd.terminate()
            self.sshd.wait(timeout=30)
