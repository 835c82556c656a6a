"""The installed vorn: what `cmake --install` puts where, the program run from there, the Debian package
the build makes, the shell completions, and the set-up script on a machine without apt."""
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import tmuxpane  # noqa: E402  (the tmux pane that the Linux and Windows tests drive too)

BUILD, CMAKE, VERSION = None, None, None  # the build folder, cmake and the project's version, from the command line
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# What the install puts below its prefix, and the package below /usr.
FILES = {"bin/vorn", "share/man/man1/vorn.1.gz", "share/bash-completion/completions/vorn",
         "share/zsh/vendor-completions/_vorn"}


def scratch(test):
    """A fresh folder, removed after the test."""
    path = tempfile.mkdtemp(prefix="vorn-install-")
    test.addCleanup(shutil.rmtree, path, ignore_errors=True)
    return path


def touch(where, *names):
    for name in names:
        open(os.path.join(where, name), "wb").close()


def help_options(program):
    """The options the program's --help names: those after '/', and the names after '-' (letters, long
    names and "--"), each in the order shown. The table in the program is the one place they are
    written; every other list of them is held against this one."""
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, stdin=subprocess.DEVNULL,
                           env=dict(os.environ, NO_COLOR="1"), timeout=60).stdout
    lines = shown.splitlines()
    slash, dash = [], []
    for line in lines[lines.index("options:") + 1:]:
        if not line:
            break
        if line.startswith("  /"):
            slash.append(line[2:4])
        if len(line) > 61:
            dash += line[61:].split(", ")
    return slash, dash


def bare(name):
    """An option's name without its value: "/N:7" and "/N:" are "/N", "--newest N" is "--newest"."""
    return name.split()[0].split(":")[0].rstrip("\\")


def files_below(root):
    return {os.path.relpath(os.path.join(base, name), root)
            for base, _, names in os.walk(root) for name in names}


def output(*command, **options):
    run = subprocess.run(command, capture_output=True, text=True, **options)
    if run.returncode != 0:
        raise AssertionError("%s failed with %d: %s" % (" ".join(command), run.returncode, run.stderr))
    return run.stdout


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="vorn-prefix-")
        output(CMAKE, "--install", BUILD, "--prefix", cls.prefix)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_files_in_place(self):
        self.assertEqual(files_below(self.prefix), FILES)
        self.assertTrue(os.access(self.path("bin/vorn"), os.X_OK))
        # The manual as written, with the project's version in its title line.
        with gzip.open(self.path("share/man/man1/vorn.1.gz"), "rt") as installed, \
                open(os.path.join(SOURCE, "docs/vorn.1.in")) as page:
            self.assertEqual(installed.read(), page.read().replace("@PROJECT_VERSION@", VERSION))
        # The version line and the banner, both from the project's version.
        shown = output(self.path("bin/vorn"), "--version", stdin=subprocess.DEVNULL)
        self.assertEqual(shown, "vorn %s\n" % VERSION)
        self.assertIn("\nvorn v%s :: " % VERSION, output(self.path("bin/vorn"), "/l", "vorn", stdin=subprocess.DEVNULL,
                                                          cwd=self.path("bin")))

    def test_installed_vorn_sweeps_a_folder(self):
        work = scratch(self)
        touch(work, "keep.txt", "gone.doc")
        run = subprocess.run([self.path("bin/vorn"), "keep.txt"], cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run)
        self.assertEqual(os.listdir(work), ["keep.txt"])

    def test_bash_completion(self):
        work = scratch(self)
        touch(work, "notes.txt", "notes two.txt", ".hidden", "-n.txt")
        os.mkdir(os.path.join(work, "nested"))
        os.symlink("nested", os.path.join(work, "nest-link"))
        script = ('source %s; complete -p vorn; COMP_WORDS=(vorn "$@"); COMP_CWORD=$#; _vorn; '
                  'printf "%%s\\n" "${COMPREPLY[@]}"' % shlex.quote(self.path("share/bash-completion/completions/vorn")))
        # Options: those after '/' in either case, the others as typed; file names, dot files too,
        # but no folder: vorn never deletes one. After "--" only file names.
        slash, dash = help_options(self.path("bin/vorn"))
        cases = [
            # Every option of --help: those after '/', and those after '-'.
            (["/"], sorted(slash)),
            (["/n"], ["/N:"]),
            (["--ne"], ["--newer-than", "--newest"]),
            # The word after --newest or --newer-than is a value: no file names.
            (["--newest", "no"], []),
            (["--newer-than", ""], []),
            (["-"], sorted(dash)),
            (["--"], sorted(name for name in dash if name.startswith("--"))),
            (["/t"], ["/T"]),
            (["/p"], ["/P"]),
            (["/l"], ["/L"]),
            (["--v"], ["--verbose", "--version"]),
            (["-N"], []),
            (["-v", "--", "-"], ["-n.txt"]),
            (["no"], ["notes two.txt", "notes.txt"]),
            (["nest"], ["nest-link"]),
            ([".h"], [".hidden"]),
            (["x"], []),
        ]
        for words, offered in cases:
            lines = output("bash", "-c", script, "bash", *words, cwd=work).splitlines()
            self.assertEqual(lines[0], "complete -F _vorn vorn")
            shown = sorted(line for line in lines[1:] if line)
            self.assertEqual([bare(n) for n in shown] if words == ["/"] else shown, offered, words)

    def test_zsh_completion_leaves_the_command_as_it_was(self):
        work, home = scratch(self), scratch(self)
        touch(work, "a.txt", "b.doc", "-k.doc")
        with open(os.path.join(home, ".zshrc"), "w") as rc:
            rc.write("fpath=(%s $fpath)\nautoload -Uz compinit && compinit -u -d ~/.zcompdump\nPS1='ready> '\n"
                     % shlex.quote(self.path("share/zsh/vendor-completions")))
        shell = "cd %s && exec env HOME=%s ZDOTDIR=%s PATH=%s zsh -i" % (
            shlex.quote(work), shlex.quote(home), shlex.quote(home),
            shlex.quote(self.path("bin") + os.pathsep + os.environ["PATH"]))
        pane = tmuxpane.Pane(self, shell, columns=100, rows=30)
        pane.wait_for("ready>")
        pane.keys("echo before=$(whence -w vorn)", "Enter")
        pane.wait_for("before=vorn: command")
        pane.keys("vorn /", "Tab")
        pane.wait_for("/L   -- list what would be deleted; delete nothing")
        pane.wait_for("/T   -- move the files to the trash instead of deleting them")
        pane.wait_for("/N:  -- keep the N newest files as well (/N:7)")
        # The word after --newest is its value: no file name is put in.
        pane.keys("C-u", "vorn --newest a", "Tab", "X")
        pane.wait_for("ready> vorn --newest aX")
        pane.keys("C-u", "vorn --vers", "Tab")
        pane.wait_for("ready> vorn --version")
        pane.keys("C-u", "vorn --dr", "Tab")
        pane.wait_for("ready> vorn --dry-run")
        # After "--" only file names.
        pane.keys("C-u", "vorn -- -", "Tab")
        pane.wait_for("ready> vorn -- -k.doc")
        # Loading the completion made vorn no alias and no noglob command: zsh still expands an
        # unquoted pattern, and a quoted one reaches vorn as typed.
        pane.keys("C-u", "echo after=$(whence -w vorn)", "Enter")
        pane.wait_for("after=vorn: command")
        pane.keys("C-u", "vorn '*.TXT'; echo status=$?", "Enter")
        pane.wait_for("status=0")
        self.assertEqual(os.listdir(work), ["a.txt"])


class OptionNames(unittest.TestCase):
    """The option names of the zsh completion, the README's table and the manual are those of --help."""

    @classmethod
    def setUpClass(cls):
        cls.slash, cls.dash = help_options(os.path.join(BUILD, "vorn"))

    def split(self, names):
        names = [bare(n) for n in names]
        return sorted(n for n in names if n.startswith("/")), sorted(n for n in names if n.startswith("-"))

    def test_zsh_completion(self):
        with open(os.path.join(SOURCE, "completions/_vorn")) as f:
            offered = re.findall(r"'([-/][^':]*):", f.read())
        self.assertEqual(self.split(offered), (sorted(self.slash), sorted(self.dash)))

    def test_readme_table(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            text = f.read()
        table = text[text.index("| option | on Linux also | meaning |"):]
        rows = table[:table.index("\n\n")].splitlines()[2:]
        names = [n for row in rows for cell in row.split("|")[1:3] for n in re.findall(r"`([^`]+)`", cell)]
        self.assertEqual(self.split(names), (sorted(self.slash), sorted(self.dash)))

    def test_manual_options(self):
        with open(os.path.join(SOURCE, "docs/vorn.1.in")) as f:
            page = f.read().replace("\\-", "-")
        options = page[page.index(".SH OPTIONS"):page.index(".SH", page.index(".SH OPTIONS") + 1)]
        heads = re.findall(r"^\.TP\n\.BR? (.*)$", options, re.M)
        names = [n for head in heads for n in re.findall(r"(?<![\w-])(/\S|--?[a-z-]*)", head)]
        self.assertEqual(self.split(names), (sorted(self.slash), sorted(self.dash)))


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        output(CMAKE, "--build", BUILD, "--target", "deb")
        cls.arch = output("dpkg", "--print-architecture").strip()
        cls.deb = os.path.join(BUILD, "vorn_%s_%s.deb" % (VERSION, cls.arch))

    def field(self, name):
        return output("dpkg-deb", "-f", self.deb, name).strip()

    def test_contents_and_fields(self):
        # Lines of mode, owner, size, date, time and path; only the Linux program and its files.
        entries = [line.split(None, 5) for line in output("dpkg-deb", "-c", self.deb).splitlines()]
        self.assertEqual({path[len("./usr/"):] for mode, _, _, _, _, path in entries if mode[0] != "d"},
                         FILES | {"share/doc/vorn/copyright", "share/doc/vorn/changelog.gz"})
        self.assertEqual({owner for _, owner, _, _, _, _ in entries}, {"root/root"})
        for name, value in [("Package", "vorn"), ("Version", VERSION), ("Architecture", self.arch),
                            ("Maintainer", "vorn developers <vorn@example.org>"), ("Recommends", "bash-completion")]:
            self.assertEqual(self.field(name), value, name)
        summary, *extended = self.field("Description").splitlines()
        self.assertEqual(summary, "delete every file in a folder except those named")
        self.assertGreater(len(extended), 3)
        self.assertIn("libc6", self.field("Depends"))
        # Its own build folder made the Linux program alone.
        self.assertEqual([name for name in ("dos", "os2", "tests") if os.path.exists(os.path.join(BUILD, "deb", name))], [])

    def test_program_and_changelog(self):
        root = scratch(self)
        output("dpkg-deb", "-x", self.deb, root)
        sections = output("readelf", "-SW", os.path.join(root, "usr/bin/vorn"))
        for section in (".comment", ".symtab", ".debug_info"):
            self.assertNotIn(" %s " % section, sections)
        with gzip.open(os.path.join(root, "usr/share/doc/vorn/changelog.gz"), "rt") as changelog:
            self.assertTrue(changelog.readline().startswith("vorn (%s) " % VERSION))

    def test_lintian(self):
        # Hardening, stripping, copyright, changelog, manual and description are all lintian's checks.
        run = subprocess.run(["lintian", "--fail-on", "error,warning", "--display-info", "--tag-display-limit", "0",
                              self.deb], capture_output=True, text=True)
        tags = run.stdout.splitlines()
        self.assertEqual([tag for tag in tags if tag[:2] in ("E:", "W:")], [], run.stdout)
        self.assertEqual(run.returncode, 0, run)


class SetUpScript(unittest.TestCase):
    def test_without_apt_it_names_what_is_missing(self):
        tools = scratch(self)
        for tool in ("bash", "uname"):
            os.symlink(shutil.which(tool), os.path.join(tools, tool))
        os.symlink(CMAKE, os.path.join(tools, "cmake"))
        script = os.path.join(SOURCE, "tools/install-deps.sh")
        # The test set's files are looked for where the machine has them, so only its commands are known.
        for which, missing in [("build", {"g++", "make"}),
                               ("test", {"g++", "make", "python3", "tmux", "zsh", "dosbox", "mcopy", "clang++",
                                         "dpkg-shlibdeps", "dpkg-deb", "lintian"})]:
            run = subprocess.run([shutil.which("bash"), script, which], env={"PATH": tools},
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run)
            first = run.stderr.splitlines()[0]
            self.assertTrue(first.startswith(script + ": missing: "), first)
            named = set(first.split(": missing: ")[1].split())
            self.assertLessEqual(missing, named, which)
            self.assertNotIn("cmake", named, which)
            self.assertIn("no apt-get", run.stderr)


if __name__ == "__main__":
    BUILD, CMAKE, VERSION = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
