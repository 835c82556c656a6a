"""Runs DOS programs under DOSBox through the harness, on FAT floppy images made with mtools,
and reads back what the harness saw: the screen cells, the cursor and the exit status."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

VORN = Path(os.environ["VORN_EXE"])
HARNESS = Path(os.environ["VORN_HARNESS"])

# Sound, joystick, serial ports and extra memory off: a DOSBox that starts quickly and needs no
# device of the machine it runs on.
CONFIG = """\
[sdl]
fullscreen=false
[dosbox]
memsize=4
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
[autoexec]
"""

# Keys as the BIOS gives them: the scan code in the high byte, the character in the low one.
KEY_Y_LOWER, KEY_N_LOWER, KEY_Y_UPPER = 0x1579, 0x316E, 0x1559
KEY_ENTER, KEY_BACKSPACE, KEY_CTRL_G, KEY_F1 = 0x1C0D, 0x0E08, 0x2207, 0x3B00

BREAK_AT_FIRST_DELETE = 1


class Disk:
    """A 1.44 MB FAT floppy image with a volume label, built entry by entry with mtools."""

    def __init__(self, folder, label="VORNDISK"):
        self.folder = Path(folder)
        self.image = self.folder / "a.img"
        self.mtools("mformat", "-C", "-f", "1440", "-v", label)

    def mtools(self, command, *args):
        return subprocess.run([command, "-i", str(self.image), *args], check=True,
                              capture_output=True, text=True).stdout

    def attrib(self, path, attrs):
        """attrs: any of "a", "h", "s", "r" to set; the archive bit is cleared unless "a" is given."""
        flags = [f"+{a}" for a in attrs] + ([] if "a" in attrs else ["-a"])
        self.mtools("mattrib", *flags, f"::{path}")

    def add(self, path, attrs="", source=None):
        if source is None:
            source = self.folder / "content"
            source.write_bytes(b"vorn test file\r\n")
        self.mtools("mcopy", str(source), f"::{path}")
        self.attrib(path, attrs)

    def mkdir(self, path, attrs=""):
        self.mtools("mmd", f"::{path}")
        self.attrib(path, attrs)

    def read(self, path):
        """A file's bytes as they are on the disk."""
        return subprocess.run(["mtype", "-i", str(self.image), f"::{path}"], check=True,
                              capture_output=True).stdout

    def names(self, path="/"):
        """What mdir lists in a folder: upper-case names, folders with a trailing '/'."""
        names = []
        for line in self.mtools("mdir", "-a", "-b", f"::{path}").splitlines():
            entry = line.rstrip()   # "::/DIR/NAME", or "::/DIR/NAME/" for a folder
            names.append(entry.rstrip("/").rsplit("/", 1)[-1] + ("/" if entry.endswith("/") else ""))
        return sorted(names)

    def label(self):
        first = self.mtools("mdir", "-a", "::/").splitlines()[0]
        return first.split(" is ", 1)[1].strip() if " is " in first else None


class Job:
    """One run of a program by the harness. folder: where on A: it runs; program: its DOS path."""

    def __init__(self, tail, keys=(), folder="\\", program="C:\\VORN.EXE", flags=0,
                 attribute=0x07, cursor=(0, 0)):
        assert len(keys) <= 15, "the BIOS keyboard buffer holds 15 keys"
        assert len(tail) <= 126, "a DOS command tail holds 126 characters"
        self.tail, self.keys, self.folder, self.program = tail, keys, folder, program
        self.flags, self.attribute, self.cursor = flags, attribute, cursor

    def encode(self):
        data = bytes([self.attribute, *self.cursor, self.flags, len(self.keys)])
        data += b"".join(struct.pack("<H", k) for k in self.keys)
        for text in (self.program, self.tail):
            raw = text.encode("cp437")
            data += bytes([len(raw)]) + raw
        return data


class Result:
    """The harness's record of one run."""

    def __init__(self, data):
        self.cells = struct.unpack_from("<2000H", data)
        (self.cursor_row, self.cursor_column, self.exec_error, self.status, self.end_type,
         *vectors) = struct.unpack_from("<BBHBB4H", data, 4000)
        self.break_before, self.break_after = tuple(vectors[:2]), tuple(vectors[2:])

    @property
    def cursor(self):
        return self.cursor_row, self.cursor_column

    def char(self, row, column):
        return self.cells[row * 80 + column] & 0xFF

    def attr(self, row, column):
        return self.cells[row * 80 + column] >> 8

    def text(self, row):
        """The row's characters, without the blanks at its end."""
        return bytes(self.char(row, c) for c in range(80)).decode("cp437").rstrip()

    def rows(self):
        return [self.text(r) for r in range(25)]

    def runs(self, row, start=0, end=None):
        """The row's text from start to end (its last non-blank by default), as (text, attribute)
        pieces of one attribute each."""
        end = len(self.text(row)) if end is None else end
        pieces = []
        for c in range(start, end):
            ch, attr = chr(self.char(row, c)), self.attr(row, c)
            if pieces and pieces[-1][1] == attr:
                pieces[-1] = (pieces[-1][0] + ch, attr)
            else:
                pieces.append((ch, attr))
        return pieces


def dosbox(folder, disk, commands):
    """Runs the commands in one DOSBox session, by its own shell, with the disk as drive A: (the
    current drive) and VORN.EXE and HARNESS.EXE on drive C:, which is folder/c; gives what DOSBox
    said."""
    folder = Path(folder)
    drive_c = folder / "c"
    drive_c.mkdir(exist_ok=True)
    shutil.copy(VORN, drive_c / "VORN.EXE")
    shutil.copy(HARNESS, drive_c / "HARNESS.EXE")
    lines = [f"mount c {drive_c}", f"imgmount a {disk.image} -t floppy", "a:"] + list(commands)
    config = folder / "dosbox.conf"
    config.write_text(CONFIG + "\n".join(lines + ["exit"]) + "\n")
    # A home of its own, since DOSBox writes a configuration file there; no display, no sound.
    env = dict(os.environ, HOME=str(folder), SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    log = subprocess.run(["dosbox", "-conf", str(config), "-exit"], env=env, cwd=folder,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    return log.stdout + log.stderr


def run_dos(folder, disk, jobs):
    """Runs the jobs one after another in one DOSBox session with the disk as drive A: and the
    programs on drive C:; gives a Result for each."""
    drive_c = Path(folder) / "c"
    drive_c.mkdir()
    commands = []
    for number, job in enumerate(jobs, 1):
        (drive_c / f"JOB{number}.DAT").write_bytes(job.encode())
        commands += [f"cd {job.folder}", f"c:\\harness.exe c:\\job{number}.dat c:\\res{number}.dat"]
    said = dosbox(folder, disk, commands)
    results = []
    for number in range(1, len(jobs) + 1):
        out = drive_c / f"RES{number}.DAT"
        if not out.exists():
            raise AssertionError(f"job {number} left no result; DOSBox said:\n{said}")
        results.append(Result(out.read_bytes()))
    return results


class DosCase(unittest.TestCase):
    """A group of checks on one DOSBox session: setUpClass builds the disk with make_disk and runs
    the class's jobs; each test then reads its results."""

    jobs = {}

    @classmethod
    def make_disk(cls, disk):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="vorn-dos-")
        cls.disk = Disk(cls.scratch.name)
        cls.make_disk(cls.disk)
        names = list(cls.jobs)
        cls.results = dict(zip(names, run_dos(cls.scratch.name, cls.disk, [cls.jobs[n] for n in names])))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def assertEndedWith(self, result, status):
        self.assertEqual(result.exec_error, 0, "the harness could not start the program")
        self.assertEqual((result.status, result.end_type), (status, 0))
        self.assertEqual(result.break_after, result.break_before, "INT 1Bh not restored")
