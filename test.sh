#!/usr/bin/env bash
# Installs what is missing, builds every target (Linux, DOS and OS/2 builds, unit tests) and runs
# every test; then the same again under the sanitizers, and each fuzz target for a while.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The Linux program, the OS/2 program, the unit tests and the fuzz targets built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal. The DOS build is left out:
# it is 16-bit freestanding code with no library, so there is no sanitizer runtime it could call.
asan=build-asan-ci
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DVORN_DOS=OFF -DVORN_FUZZ=ON
cmake --build "$asan" -j"$(nproc)"
# Reports go to files as well as to a failing status, so that one from a program whose status a
# test does not look at still fails the run.
reports=$PWD/$asan/sanitizer-reports
rm -rf "$reports" && mkdir "$reports"
# os2_calls lists what the OS/2 objects call, and instrumented objects call the sanitizer runtime.
ASAN_OPTIONS=log_path=$reports/asan UBSAN_OPTIONS=log_path=$reports/ubsan:print_stacktrace=1 \
  ctest --test-dir "$asan" --output-on-failure -j"$(nproc)" -E '^os2_calls$'
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  echo "sanitizer reports in $reports" >&2
  exit 1
fi
for target in keep terminal run; do
  VORN_FUZZ_BUILD=$PWD/$asan tests/fuzz/run.sh "$target" 20
done
