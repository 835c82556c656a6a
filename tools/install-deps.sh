#!/usr/bin/env bash
# Installs the Debian packages that the named set needs (build, or test), only when one is missing.
set -euo pipefail
case "${1:-test}" in
  build) packages=(cmake g++ make) ;;
  test) packages=(cmake g++ make googletest libgtest-dev python3 tmux dosbox mtools) ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${missing[@]}"
