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
bash scripts/setup.sh

presets=("$@")
full=0
if [[ ${#presets[@]} -eq 0 ]]; then
  presets=(release asan tsan)
  full=1
fi
jobs=$(nproc)

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  if [[ "$preset" == tsan ]]; then
    # Only the programs that hold tests labelled "tsan".
    cmake --build --preset "$preset" -j "$jobs" --target tsan_tests
  elif [[ "$preset" == release && $full == 1 ]]; then
    # The full run tests in the sanitizer builds; release builds the programs
    # and benchmarks, so that the optimised build is known to compile.
    cmake --build --preset "$preset" -j "$jobs" --target programs
    continue
  else
    cmake --build --preset "$preset" -j "$jobs"
  fi
  echo "== $preset: test"
  if [[ "$preset" == tsan ]]; then
    ctest --preset "$preset" -j "$jobs" --no-tests=ignore
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done
# The fuzz targets run with the full check only; OSTRAVO_SKIP_FUZZ=1 skips them.
[[ $# -gt 0 || "${OSTRAVO_SKIP_FUZZ:-0}" == 1 ]] || bash scripts/fuzz.sh
echo "== all tests passed"
