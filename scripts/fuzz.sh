#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build/fuzz (address and
# undefined-behaviour sanitizers on) and runs each for a number of seconds on
# its committed seed corpus (fuzz/corpus/<target>/, copied, never changed).
# Inputs may grow to 1 MiB, long enough for documents nested many thousand
# levels deep. A finding fails the script; the input that caused it is kept
# in build/fuzz/findings/<target>/.
#   scripts/fuzz.sh            60 seconds per target
#   scripts/fuzz.sh 10         10 seconds per target
#   scripts/fuzz.sh --build    builds the targets only
# The targets run side by side, as many at a time as there are processors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh --tests

build_only=0
if [[ "${1:-}" == --build ]]; then
  build_only=1
  shift
fi
seconds="${1:-60}"
build="build/fuzz"

echo "== fuzz: configure and build"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DOSTRAVO_SANITIZE=address,undefined \
  -DOSTRAVO_BUILD_FUZZ=ON -DOSTRAVO_BUILD_TESTS=OFF -DOSTRAVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
[[ $build_only == 1 ]] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One target: its log in $build/<target>.log; fails on a finding.
fuzz_one() {
  local target="$1" corpus="$2"
  local work findings="$build/findings/$1" log="$build/$1.log"
  work="$(mktemp -d)"
  mkdir -p "$findings"
  local status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=1048576 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "$corpus" >"$log" 2>&1 || status=1
  rm -rf "$work"
  return $status
}

targets=()
for corpus in fuzz/corpus/*/; do
  targets+=("$(basename "$corpus")")
done
status=0
slots=$(nproc)
for ((i = 0; i < ${#targets[@]}; i += slots)); do
  batch=("${targets[@]:i:slots}")
  pids=()
  for target in "${batch[@]}"; do
    echo "== fuzz: $target for ${seconds}s"
    fuzz_one "$target" "fuzz/corpus/$target/" &
    pids+=($!)
  done
  for j in "${!batch[@]}"; do
    target="${batch[$j]}"
    if wait "${pids[$j]}"; then
      echo "-- $target:"
      grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$build/$target.log" || true
    else
      echo "fuzz: $target found a problem (input kept in $build/findings/$target):"
      tail -n 60 "$build/$target.log"
      status=1
    fi
  done
done
[[ $status -eq 0 ]] && echo "== fuzz: no findings"
exit $status
