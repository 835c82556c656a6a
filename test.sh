#!/usr/bin/env bash
# Installs what is missing, builds every target (Linux, DOS, OS/2 and Windows programs, tests) and runs
# every test; then the same under the sanitizers, and each fuzz target for a while. One line per
# stage on the screen, the whole output in build/test.log, the failing part of it shown when a
# stage fails; the exit status is 0 only when every stage passed.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL set the jobs (default: one per CPU).
set -uo pipefail
cd "$(dirname "$0")"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
mkdir -p build
log=$PWD/build/test.log
out=$PWD/build/test-stage.out   # the output of the stage at hand
: > "$log"
passed=0 failed=0

# stage NAME COMMAND...: runs COMMAND with no input, its output in $out and in the log, and sets
# $took to the seconds it took. Returns COMMAND's status.
stage() {
  local name=$1 start=$SECONDS status
  shift
  printf '\n===== %s: %s\n' "$name" "$*" >> "$log"
  "$@" < /dev/null > "$out" 2>&1
  status=$?
  cat "$out" >> "$log"
  took=$((SECONDS - start))
  return $status
}

# passes NAME WHAT: the screen line of a stage that passed.
passes() {
  passed=$((passed + 1))
  printf '%-16s passed %5s s  %s\n' "$1" "$took" "$2"
}

# fails NAME WHAT: the screen line of a stage that failed; the failing part follows, from standard
# input. (Not in a pipeline: it counts.)
fails() {
  failed=$((failed + 1))
  printf '%-16s FAILED %5s s  %s\n' "$1" "$took" "$2"
  # At most 150 lines of it; the rest is in the log.
  awk 'NR <= 150 { print "    " $0 } NR == 151 { print "    ... (more in the log)" }'
}

# from_first PATTERN: the stage's output from its first line that matches PATTERN (extended
# regular expression), or its last 40 lines when none does.
from_first() {
  local line
  line=$(grep -n -m1 -E "$1" "$out" | cut -d: -f1)
  if [ -n "$line" ]; then tail -n +"$line" "$out"; else tail -n 40 "$out"; fi
}

# failed_tests: what ctest showed of each test that did not pass, and its closing list.
failed_tests() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#/ { show = /\*\*\*/ } /^The following tests (FAILED|did not run)/ { show = 1 }
    /^ +Start +[0-9]+: / { next } show { print } /^Errors while running CTest/ { show = 0 }' "$out"
}

# built: what a build stage made.
built() {
  local targets size
  targets=$(grep -c 'Built target ' "$out")
  size=$(grep -o -m1 'VORN\.EXE: [0-9]* bytes' "$out")
  echo "$targets targets${size:+, $size}"
}

# tests_passed: ctest's count of the tests that passed, as "N of M tests passed".
tests_passed() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' "$out" |
    awk '{ print $2 - $1 " of " $2 " tests passed"; found = 1 } END { if (!found) print "ctest gave no count" }'
}

# configure_and_build FOLDER CMAKE-OPTIONS...: the build in FOLDER, with its tests, warnings as errors.
configure_and_build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVORN_WERROR=ON "$@" &&
    cmake --build "$folder"
}

# build_stage NAME FOLDER CMAKE-OPTIONS...: configure_and_build as a stage.
build_stage() {
  local name=$1
  shift
  if stage "$name" configure_and_build "$@"; then
    passes "$name" "$(built)"
  else
    # Its errors without the progress lines of the targets built beside them.
    fails "$name" "does not build" < <(from_first 'error|Error|\*\*\*' |
      grep -v -E '^\[ *[0-9]+%\] |Waiting for unfinished jobs')
    return 1
  fi
}

# test_stage NAME COMMAND...: a stage that runs ctest; what else it shows on failure follows
# the line "reports (in FOLDER):".
test_stage() {
  local name=$1
  shift
  if stage "$name" "$@"; then
    passes "$name" "$(tests_passed)"
  else
    fails "$name" "$(tests_passed)" < <(failed_tests; sed -n '/^reports (in .*):$/,$p' "$out")
  fi
}

# not_run NAME WHY: a stage that could not run counts as failed.
not_run() {
  took=0
  fails "$1" "not run: $2" < /dev/null
}

# The Linux program, the OS/2 program, the unit tests and the fuzz targets built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, every report fatal. The DOS build is left out:
# it is 16-bit freestanding code with no library, so there is no sanitizer runtime it could call.
asan=build-asan-ci

# sanitizer_tests: the tests of the sanitizer build. Reports go to files as well as to a failing
# status, so that one from a program whose status a test does not look at still fails the run.
sanitizer_tests() {
  local reports=$PWD/$asan/sanitizer-reports status
  rm -rf "$reports" && mkdir "$reports"
  # os2_calls lists what the OS/2 objects call, and instrumented objects call the sanitizer runtime.
  ASAN_OPTIONS=log_path=$reports/asan UBSAN_OPTIONS=log_path=$reports/ubsan:print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure --no-tests=error -E '^os2_calls$'
  status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    echo "reports (in $reports):"
    cat "$reports"/*
    return 1
  fi
  return $status
}

if stage set-up tools/install-deps.sh test; then
  passes set-up "every tool there"
else
  fails set-up "tools missing" < <(tail -n 40 "$out")
fi

if build_stage build build; then
  test_stage tests ctest --test-dir build --output-on-failure --no-tests=error
else
  not_run tests "the build failed"
fi

fuzz_targets=(keep terminal run)
if build_stage "sanitizer build" "$asan" -DCMAKE_CXX_COMPILER=clang++ -DVORN_DOS=OFF -DVORN_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"; then
  test_stage "sanitizer tests" sanitizer_tests
  for target in "${fuzz_targets[@]}"; do
    if stage "fuzz $target" env VORN_FUZZ_BUILD="$PWD/$asan" tests/fuzz/run.sh "$target" 20; then
      passes "fuzz $target" "$(sed -n 's/^stat::number_of_executed_units: *//p' "$out") inputs, no finding"
    else
      fails "fuzz $target" "a finding, or it did not run" \
        < <(from_first '^==[0-9]+==|ERROR: libFuzzer|runtime error|deadly signal')
    fi
  done
else
  not_run "sanitizer tests" "the sanitizer build failed"
  for target in "${fuzz_targets[@]}"; do
    not_run "fuzz $target" "the sanitizer build failed"
  done
fi

rm -f "$out"
echo "full output: $log"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
