#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages/*.list that are not
# installed yet. Quiet when everything is there; idempotent.
#   scripts/setup.sh           what building and running Ostravo need
#                              (scripts/run.sh)
#   scripts/setup.sh --tests   that and what the tests, benchmarks, fuzzing
#                              and the format check need (scripts/test.sh)
# In a list, the line "# for: tests" says that the packages below it, to the
# end of the file, are for the tests only; a list that holds only test tools
# has it first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

tests=0
case "${1:-}" in
  "") ;;
  --tests) tests=1 ;;
  *) echo "setup: unknown option $1 (scripts/setup.sh [--tests])" >&2; exit 2 ;;
esac

wanted=()
declare -A seen=()
for list in "$here"/packages/*.list; do
  for_tests=0
  while read -r pkg rest; do
    if [[ "$pkg $rest" == "# for: tests" ]]; then
      for_tests=1
      continue
    fi
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    [[ $for_tests == 1 && $tests == 0 ]] && continue
    [[ -n "${seen[$pkg]:-}" ]] && continue
    seen[$pkg]=1
    wanted+=("$pkg")
  done <"$list"
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
