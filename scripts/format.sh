#!/usr/bin/env bash
# Applies .clang-format to every C++ file in the repository.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   lists the files that differ and ends with 1
#                               when there is one, 0 when every file is formatted
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--check" ]]; then
  differing="$(clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: ' | cut -d: -f1 | sort -u || true)"
  if [[ -n "$differing" ]]; then
    echo "$differing"
    exit 1
  fi
  exit 0
else
  clang-format -i "${files[@]}"
fi
