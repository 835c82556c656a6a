#!/usr/bin/env bash
# Builds vorn and runs it on a sample folder that this script makes, then shows what stayed.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target vorn -j"$(nproc)" >/dev/null
vorn="$PWD/build/vorn"

sample=$(mktemp -d "${TMPDIR:-/tmp}/vorn-sample.XXXXXX")
# The sample folder goes however the script ends: bash runs the EXIT trap on a failed command
# and on a signal too.
trap 'rm -rf "$sample"' EXIT
cd "$sample"
touch notes.txt todo.txt report.doc photo.jpg draft.tmp .profile keep.me
mkdir old
echo "sample folder: $sample"
echo "before: $(ls -A | tr '\n' ' ')"
echo "running: vorn '*.txt' keep.me /v"
"$vorn" '*.txt' keep.me /v
echo "after:  $(ls -A | tr '\n' ' ')"
