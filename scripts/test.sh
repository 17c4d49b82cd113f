#!/usr/bin/env bash
# Sets up a fresh machine (Debian 12), builds Ostravo and runs every test:
# the release build, the AddressSanitizer + UndefinedBehaviorSanitizer build
# and the ThreadSanitizer run of the thread-safety tests.
#   scripts/test.sh            everything
#   scripts/test.sh release    one preset only (release, asan or tsan)
# With the variable CI set (as .ci/run does) a skipped test fails: tests that
# need root, Xvfb or a network namespace skip only where those are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(release asan tsan)
jobs=$(nproc)

for preset in "${presets[@]}"; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  if [[ "$preset" == tsan ]]; then
    # Only the programs that hold tests labelled "tsan".
    cmake --build --preset "$preset" -j "$jobs" --target tsan_tests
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
