"""The installed vorn: what `cmake --install` puts where, the program run from there, the Debian package
cpack makes, the shell completions, and the set-up script on a machine without apt."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BUILD, CMAKE, CPACK = None, None, None  # the build folder and the tools, from the command line
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# What the install puts below its prefix, and the package below /usr.
FILES = {"bin/vorn", "share/man/man1/vorn.1", "share/bash-completion/completions/vorn",
         "share/zsh/vendor-completions/_vorn"}


def scratch(test):
    """A fresh folder, removed after the test."""
    path = tempfile.mkdtemp(prefix="vorn-install-")
    test.addCleanup(shutil.rmtree, path, ignore_errors=True)
    return path


def touch(where, *names):
    for name in names:
        open(os.path.join(where, name), "wb").close()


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
        with open(self.path("share/man/man1/vorn.1")) as installed, open(os.path.join(SOURCE, "docs/vorn.1")) as page:
            self.assertEqual(installed.read(), page.read())

    def test_installed_vorn_sweeps_a_folder(self):
        work = scratch(self)
        touch(work, "keep.txt", "gone.doc")
        run = subprocess.run([self.path("bin/vorn"), "keep.txt"], cwd=work, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run)
        self.assertEqual(os.listdir(work), ["keep.txt"])

    def test_bash_completion(self):
        work = scratch(self)
        touch(work, "notes.txt", "notes two.txt", ".hidden")
        os.mkdir(os.path.join(work, "nested"))
        os.symlink("nested", os.path.join(work, "nest-link"))
        script = ('source %s; complete -p vorn; COMP_WORDS=(vorn "$1"); COMP_CWORD=1; _vorn; '
                  'printf "%%s\\n" "${COMPREPLY[@]}"' % shlex.quote(self.path("share/bash-completion/completions/vorn")))
        # Options in either case; file names, dot files too, but no folder: vorn never deletes one.
        cases = [
            ("/", ["/?", "/L", "/P", "/V"]),
            ("/p", ["/P"]),
            ("/l", ["/L"]),
            ("--", ["--help", "--version"]),
            ("--v", ["--version"]),
            ("no", ["notes two.txt", "notes.txt"]),
            ("nest", ["nest-link"]),
            (".h", [".hidden"]),
            ("x", []),
        ]
        for word, offered in cases:
            lines = output("bash", "-c", script, "bash", word, cwd=work).splitlines()
            self.assertEqual(lines[0], "complete -F _vorn vorn")
            self.assertEqual(sorted(line for line in lines[1:] if line), offered, word)

    def test_zsh_completion_leaves_the_command_as_it_was(self):
        work, home = scratch(self), scratch(self)
        touch(work, "a.txt", "b.doc")
        with open(os.path.join(home, ".zshrc"), "w") as rc:
            rc.write("fpath=(%s $fpath)\nautoload -Uz compinit && compinit -u -d ~/.zcompdump\nPS1='ready> '\n"
                     % shlex.quote(self.path("share/zsh/vendor-completions")))
        socket = "vorn-install-%d" % os.getpid()

        def tmux(*args):
            return output("tmux", "-L", socket, "-f", "/dev/null", *args)

        def wait_for(text):
            for _ in range(200):
                screen = tmux("capture-pane", "-p")
                if text in screen:
                    return
                time.sleep(0.05)
            raise AssertionError("%r never shown; screen: %r" % (text, screen))

        shell = "cd %s && exec env HOME=%s ZDOTDIR=%s PATH=%s zsh -i" % (
            shlex.quote(work), shlex.quote(home), shlex.quote(home),
            shlex.quote(self.path("bin") + os.pathsep + os.environ["PATH"]))
        tmux("new-session", "-d", "-x", "100", "-y", "30", shell)
        self.addCleanup(tmux, "kill-server")
        wait_for("ready>")
        tmux("send-keys", "echo before=$(whence -w vorn)", "Enter")
        wait_for("before=vorn: command")
        tmux("send-keys", "vorn /", "Tab")
        wait_for("/L  -- list what would be deleted; delete nothing")
        tmux("send-keys", "C-u", "vorn --v", "Tab")
        wait_for("ready> vorn --version")
        # Loading the completion made vorn no alias and no noglob command: zsh still expands an
        # unquoted pattern, and a quoted one reaches vorn as typed.
        tmux("send-keys", "C-u", "echo after=$(whence -w vorn)", "Enter")
        wait_for("after=vorn: command")
        tmux("send-keys", "C-u", "vorn '*.TXT'; echo status=$?", "Enter")
        wait_for("status=0")
        self.assertEqual(os.listdir(work), ["a.txt"])


class Package(unittest.TestCase):
    def test_debian_package(self):
        out = scratch(self)
        output(CPACK, "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake"), cwd=BUILD)
        arch = output("dpkg", "--print-architecture").strip()
        deb = os.path.join(out, "vorn_1.4_%s.deb" % arch)
        self.assertTrue(os.path.isfile(deb), os.listdir(out))

        # Lines of mode, owner, size, date, time and path; only the Linux program and its files.
        entries = [line.split(None, 5) for line in output("dpkg-deb", "-c", deb).splitlines()]
        self.assertEqual({path[len("./usr/"):] for mode, _, _, _, _, path in entries if mode[0] != "d"}, FILES)
        self.assertEqual({owner for _, owner, _, _, _, _ in entries}, {"root/root"})

        for field, value in [("Package", "vorn"), ("Version", "1.4"), ("Architecture", arch),
                             ("Maintainer", "vorn developers <vorn@example.org>")]:
            self.assertEqual(output("dpkg-deb", "-f", deb, field).strip(), value, field)
        description = output("dpkg-deb", "-f", deb, "Description").strip()
        self.assertEqual(description, "delete every file in a folder except those named")
        self.assertIn("libc6", output("dpkg-deb", "-f", deb, "Depends"))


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
                                         "dpkg-shlibdeps", "dpkg-deb"})]:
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
    BUILD, CMAKE, CPACK = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
