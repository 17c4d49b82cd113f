#!/usr/bin/env bash
# Sets up a fresh machine (Debian 12), builds Ostravo and every program it
# starts (the helper SentrelAgent, the login launcher OstravoLauncher and the
# fetch program ostravo-fetch) and starts it; its arguments go to Ostravo
# (see Ostravo --help).
#
# The build folder has the layout of an install: the programs in bin/, their
# desktop entries in share/applications/, where Ostravo looks first for the
# programs that come with it. So the helper page, the processes page and
# "Start at Login" work from here as from an installed copy.
#
# On a desktop Ostravo shows in the tray (or in its bar window). On a machine
# without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs on a
# virtual X server of its own (Xvfb) and writes a picture of its widget row
# every few seconds to the file this script names ($OSTRAVO_SCREENSHOT, or
# ostravo-row.png in a folder of the user's alone: $XDG_RUNTIME_DIR, else a
# new private folder in the temporary folder); Ctrl+C ends it, saving its
# history.
#
# It installs only what building and running need (scripts/setup.sh) and
# configures the release build without the tests and benchmarks, which the
# release preset (scripts/test.sh, scripts/bench.sh) switches on again in
# the same build folder.
#   scripts/run.sh --build     sets up and builds, and starts nothing
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build_only=0
if [[ "${1:-}" == --build ]]; then
  build_only=1
  shift
fi
bash scripts/setup.sh
cmake --preset release -DOSTRAVO_BUILD_TESTS=OFF -DOSTRAVO_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j "$(nproc)" --target application
[[ $build_only == 1 ]] && exit 0
app="$root/build/release/bin/Ostravo"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi

command -v Xvfb >/dev/null || { echo "run: no display, and Xvfb (package xvfb) is missing" >&2; exit 1; }
if [[ -n "${OSTRAVO_SCREENSHOT:-}" ]]; then
  shot="$OSTRAVO_SCREENSHOT"
elif [[ -n "${XDG_RUNTIME_DIR:-}" && -d "$XDG_RUNTIME_DIR" && -O "$XDG_RUNTIME_DIR" && ! -L "$XDG_RUNTIME_DIR" ]]; then
  shot="$XDG_RUNTIME_DIR/ostravo-row.png"
else
  # Not a fixed name in the shared temporary folder, where anyone may have
  # put a link: a folder of its own (mode 0700), kept for the pictures.
  shot="$(mktemp -d "${TMPDIR:-/tmp}/ostravo-row.XXXXXX")/ostravo-row.png"
fi
work="$(mktemp -d)"
# Its own session, so that Ctrl+C reaches Ostravo (which saves and quits)
# and not the X server it still draws on.
setsid Xvfb -displayfd 3 -screen 0 1280x240x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 150); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
  echo "run: the virtual X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$(head -n1 "$work/display")"
echo "run: no display here, so Ostravo runs on a virtual X server (Xvfb $display)."
echo "run: a picture of its widget row is written to $shot every 3 seconds; Ctrl+C ends it."
# No desktop session bus on a server: the notification service and the
# desktop's colour scheme are simply not there. Without a login session there
# is no runtime folder either: the per-user one Qt would pick itself, made
# here so that Qt does not warn about it.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -un)"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
status=0
DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$app" --screenshot "$shot" "$@" || status=$?
exit "$status"
