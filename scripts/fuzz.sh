#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build/fuzz (address and
# undefined-behaviour sanitizers on) and runs each for a number of seconds on
# its committed seed corpus (fuzz/corpus/<target>/, copied, never changed).
# Inputs may grow to 1 MiB, long enough for documents nested many thousand
# levels deep. A finding fails the script; the input that caused it is kept
# in build/fuzz/findings/<target>/.
#   scripts/fuzz.sh            60 seconds per target
#   scripts/fuzz.sh 10         10 seconds per target
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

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

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for corpus in fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  work="$(mktemp -d)"
  findings="$build/findings/$target"
  log="$build/$target.log"
  mkdir -p "$findings"
  echo "== fuzz: $target for ${seconds}s"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=1048576 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$corpus" >"$log" 2>&1; then
    grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "$log" || true
  else
    echo "fuzz: $target found a problem (input kept in $findings):"
    tail -n 60 "$log"
    status=1
  fi
  rm -rf "$work"
done
[[ $status -eq 0 ]] && echo "== fuzz: no findings"
exit $status
