#!/usr/bin/env bash
# Sets up a fresh machine (Debian 12), builds Ostravo and runs every test.
#   scripts/test.sh            everything: the release build of the programs
#                              and benchmarks, every test in the
#                              AddressSanitizer + UndefinedBehaviorSanitizer
#                              build, the thread-safety tests under
#                              ThreadSanitizer, then a minute of fuzzing per
#                              fuzz target
#   scripts/test.sh release    one preset only (release, asan or tsan), its
#                              tests included
# With the variable CI set (as .ci/run does) a skipped test fails: tests that
# need root, Xvfb or a network namespace skip only where those are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh --tests

presets=("$@")
full=0
if [[ ${#presets[@]} -eq 0 ]]; then
  presets=(release asan tsan)
  full=1
fi
jobs=$(nproc)

build_preset() {
  cmake --preset "$1" >/dev/null
  if [[ "$1" == tsan ]]; then
    # Only the programs that hold tests labelled "tsan".
    cmake --build --preset tsan -j "$jobs" --target tsan_tests
  elif [[ "$1" == release && $full == 1 ]]; then
    # The full run tests in the sanitizer builds; release builds the programs
    # and benchmarks, so that the optimised build is known to compile.
    cmake --build --preset release -j "$jobs" --target programs
  else
    cmake --build --preset "$1" -j "$jobs"
  fi
}

test_preset() {
  echo "== $1: test"
  if [[ "$1" == tsan ]]; then
    ctest --preset tsan -j "$jobs" --no-tests=ignore
  else
    ctest --preset "$1" -j "$jobs"
  fi
}

if [[ $full == 1 ]]; then
  echo "== release: configure and build"
  build_preset release
  echo "== asan: configure and build"
  build_preset asan
  # Many tests wait on a program or a display more than they compute: the
  # thread-safety and fuzzing builds use those idle processors, at the lowest
  # priority so that the tests keep theirs.
  echo "== tsan and fuzz: built beside the asan tests (build/background.log)"
  mkdir -p build
  set -m # its own process group, so that a failure below stops all of it
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    build_preset tsan
    [[ "${OSTRAVO_SKIP_FUZZ:-0}" == 1 ]] || bash scripts/fuzz.sh --build
  ) </dev/null >build/background.log 2>&1 &
  background=$!
  set +m
  if ! test_preset asan; then
    kill -- "-$background" 2>/dev/null || true
    wait "$background" || true
    exit 1
  fi
  if ! wait "$background"; then
    tail -n 80 build/background.log
    echo "== tsan or fuzz build failed (build/background.log)"
    exit 1
  fi
  test_preset tsan
  # The fuzz targets run with the full check only; OSTRAVO_SKIP_FUZZ=1 skips them.
  [[ "${OSTRAVO_SKIP_FUZZ:-0}" == 1 ]] || bash scripts/fuzz.sh
else
  for preset in "${presets[@]}"; do
    echo "== $preset: configure and build"
    build_preset "$preset"
    test_preset "$preset"
  done
fi
echo "== all tests passed"
