#!/usr/bin/env bash
# Sets up a fresh machine (Debian 12), builds Ostravo and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
app="build/release/Ostravo_Pro/Ostravo"
if [[ ! -x "$app" ]]; then
  echo "Ostravo: the application is not built yet; the libraries and their tests are (scripts/test.sh)."
  exit 0
fi
exec "$app" "$@"
