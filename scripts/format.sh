#!/usr/bin/env bash
# Applies .clang-format to C++ files.
#   scripts/format.sh              rewrites every C++ file of the repository
#   scripts/format.sh FILE...      rewrites only the files given
#   scripts/format.sh --check      lists the files that differ and ends with 1
#                                  when there is one, 0 when every file is
#                                  formatted (FILE... after it checks only those)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
command -v clang-format >/dev/null || { echo "format: clang-format (package clang-format) is missing" >&2; exit 1; }
if [[ $check == 1 ]]; then
  differing="$(clang-format --dry-run "${files[@]}" 2>&1 | grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: ' | cut -d: -f1 | sort -u || true)"
  if [[ -n "$differing" ]]; then
    echo "format: these files differ from .clang-format (scripts/format.sh FILE... rewrites them):"
    echo "$differing"
    exit 1
  fi
  exit 0
fi
clang-format -i "${files[@]}"
