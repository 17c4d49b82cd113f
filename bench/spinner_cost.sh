#!/usr/bin/env bash
# What the spinner costs: the CPU time of the controls gallery showing
# nothing but a spinner on a virtual X server (Xvfb), over 5 s each while it
# turns, while it is hidden (still turning) and after it has stopped.
#
#   bench/spinner_cost.sh [--seconds N] [--gallery PROGRAM]
#
# Builds the release gallery unless --gallery names one. Prints one line per
# phase: CPU milliseconds (user + system, all threads) over the phase, the
# share of one processor, and the voluntary context switches (wake-ups).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=5
gallery=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --gallery) gallery="$(realpath "$2")"; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "spinner-cost: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
if [[ -z $gallery ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j3 --target controls_gallery
  gallery="$(find "$root/build/release" -name controls_gallery -type f -perm -u+x | head -n 1)"
fi
[[ -x "$gallery" ]] || { echo "spinner-cost: the gallery is not built" >&2; exit 1; }

work="$(mktemp -d)"
xvfb=""
cleanup() {
  [[ -n ${GALLERY_PID:-} ]] && kill "$GALLERY_PID" 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=":$(cat "$work/display")"

coproc GALLERY { DISPLAY="$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: exec "$gallery" spinner; }
pid=$GALLERY_PID
# Waits for a line of the gallery that starts with the text.
expect() {
  local line
  while read -r -t 30 line <&"${GALLERY[0]}"; do [[ $line == "$1"* ]] && return 0; done
  echo "spinner-cost: the gallery did not say \"$1\"" >&2
  exit 1
}
ticks="$(getconf CLK_TCK)"
# CPU ticks (user + system) and voluntary context switches of every thread.
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() {
  local total=0 n
  for status in /proc/"$pid"/task/*/status; do
    n="$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$status" 2>/dev/null || echo 0)"
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
measure() {
  sleep 1  # settle after the change
  local c0 s0 c1 s1
  c0="$(cpu)"; s0="$(switches)"
  sleep "$seconds"
  c1="$(cpu)"; s1="$(switches)"
  awk -v name="$1" -v c="$((c1 - c0))" -v hz="$ticks" -v s="$seconds" -v w="$((s1 - s0))" \
    'BEGIN { ms = c * 1000 / hz; printf "%-26s %8.0f ms CPU in %s s  %5.1f %% of a processor  %6.1f wake-ups/s\n", name, ms, s, ms / (10 * s), w / s }'
}

expect ready
measure "spinner turning"
echo hide-spinner >&"${GALLERY[1]}"
expect "state spinner-hidden"
measure "spinner hidden (active)"
echo stop-spinner >&"${GALLERY[1]}"
expect "state spinner-active 0"
measure "spinner stopped"
echo quit >&"${GALLERY[1]}"
