#!/usr/bin/env bash
# Applies .clang-format to every C++ file in the repository
# (scripts/format.sh --check only lists the files that differ).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--check" ]]; then
  clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|h)' | sort -u
else
  clang-format -i "${files[@]}"
fi
