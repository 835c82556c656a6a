#!/usr/bin/env bash
# Installs what the named set (build, test or bench) needs and this machine lacks. Where there is no
# apt-get it names what is missing and fails, so that the rest can be installed by hand.
set -euo pipefail

# Each need is "check=package": a command looked up with command -v, or, when the check holds a
# '/', a file pattern; the package is the Debian one that brings it.
build=(cmake=cmake g++=g++ make=make)
case "${1:-test}" in
  build) needs=("${build[@]}") ;;
  test)
    needs=("${build[@]}" python3=python3 tmux=tmux zsh=zsh dosbox=dosbox mcopy=mtools strace=strace
      /usr/include/gtest/gtest.h=libgtest-dev
      # The system's clock faked for the test of the time a run took.
      "/usr/lib/*/faketime/libfaketime.so.1=libfaketime"
      # The libFuzzer targets and the sanitizer build.
      clang++=clang
      "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-$(uname -m).a=libclang-rt-14-dev"
      # The case-folding file system of the sweep's tests, built against libfuse3.
      pkg-config=pkg-config /usr/include/fuse3/fuse.h=libfuse3-dev fusermount3=fuse3
      # ext4 images of the trash's, signals' and sweep's tests (mkfs.ext4), immutable files (chattr).
      mkfs.ext4=e2fsprogs chattr=e2fsprogs
      # The trash's tests read it back as other programs do.
      trash-list=trash-cli
      # The Debian package: dpkg-shlibdeps finds its Depends, dpkg-deb reads it back, lintian
      # checks it as Debian would.
      dpkg-shlibdeps=dpkg-dev dpkg-deb=dpkg lintian=lintian
      # The Windows program, cross-built, and Wine to test it.
      x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix
      # The wine command comes with the package wine, which wine64 only recommends.
      wine=wine /usr/lib/wine/wine64=wine64) ;;
  bench)
    # bench/run.py: the peak memory from /usr/bin/time, delayfs built against libfuse3 and
    # unmounted with fusermount3, VORN.EXE in DOSBox on images made with mtools, ext4, XFS and
    # Btrfs images on loop devices, sshfs to an sshd of the run's own, and trash-put and gio trash to
    # weigh the trash mode against.
    needs=("${build[@]}" python3=python3 /usr/bin/time=time find=findutils pkg-config=pkg-config
      /usr/include/fuse3/fuse_lowlevel.h=libfuse3-dev fusermount3=fuse3 dosbox=dosbox mcopy=mtools
      mkfs.ext4=e2fsprogs mkfs.xfs=xfsprogs mkfs.btrfs=btrfs-progs losetup=mount /usr/sbin/sshd=openssh-server
      sshfs=sshfs trash-put=trash-cli gio=libglib2.0-bin) ;;
  *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac

present() {
  if [[ $1 == */* ]]; then
    compgen -G "$1" >/dev/null
  else
    command -v "$1" >/dev/null
  fi
}

# Fills missing and packages with the needs that are not present.
find_missing() {
  missing=()
  packages=()
  local need
  for need in "${needs[@]}"; do
    present "${need%=*}" || { missing+=("${need%=*}"); packages+=("${need##*=}"); }
  done
}

find_missing
[ ${#missing[@]} -eq 0 ] && exit 0
if ! command -v apt-get >/dev/null; then
  echo "$0: missing: ${missing[*]}" >&2
  echo "There is no apt-get here to install them; the Debian packages are: ${packages[*]}" >&2
  exit 1
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${packages[@]}"
find_missing
if [ ${#missing[@]} -ne 0 ]; then
  echo "$0: still missing after the install: ${missing[*]}" >&2
  exit 1
fi
