#!/usr/bin/env bash
# Builds a fuzz target with clang (in build-fuzz/, or $VORN_FUZZ_BUILD) and runs it:
# tests/fuzz/run.sh TARGET SECONDS.
# TARGET is keep, terminal or run; the corpus grows in a scratch folder, not in the checked-in seeds.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 keep|terminal|run SECONDS" >&2; exit 2; }
target=$1 seconds=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VORN_FUZZ_BUILD:-$root/build-fuzz}
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVORN_DOS=OFF -DBUILD_TESTING=ON -DVORN_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${target}_fuzz" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cd "$work"   # crash files land here first; a failing run copies them out below
status=0
"$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  "$work/corpus" "$root/tests/fuzz/corpus/$target" || status=$?
if [ $status -ne 0 ]; then
  mkdir -p "$build/fuzz/findings"
  cp crash-* leak-* timeout-* oom-* "$build/fuzz/findings/" 2>/dev/null || true
  echo "$target: the failing inputs are in $build/fuzz/findings" >&2
fi
exit $status
