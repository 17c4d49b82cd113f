#!/usr/bin/env bash
# What the running program costs at rest, measured on the whole process.
#
#   scripts/idle-cost.sh [--seconds N] [--settle N] [--cpus LIST] [--app PROGRAM]
#                        [--compare PROGRAM] [--sockets N]
#
# Starts, on one virtual X server (Xvfb) and each with a temporary home:
#   - Ostravo with default settings (1 s interval, bar window), on a private
#     session bus of its own with the helper program (SentrelAgent, found
#     beside the Ostravo program) answering it, while --sockets (default
#     300) idle TCP connections of the user are open;
#   - Ostravo with process sampling off (no bus, no helper),
#   - the reference: conky showing the two rates of the default interface at 1 s,
# lets them settle (--settle, default 20 s), then measures all three over the
# same --seconds (default 120): processor time (user + system) in seconds per
# minute, wake-ups per second (the voluntary context switches of all threads:
# each is a sleep that something ended; the involuntary ones, preemptions on
# a busy machine, are shown apart) and resident
# memory at the end (VmRSS, with its anonymous, file and shared parts). The
# last column is each program's processor time divided by the reference's,
# measured in the same run so that the load of the machine falls on both.
# The helper has a row of its own, and "Ostravo + helper" adds the two.
# Everything runs on the processors of --cpus (default 2-7). --app measures
# the given Ostravo program instead of building the release one; --compare
# measures another one (an earlier build, say) in the same run, both ways.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds=120
settle=20
cpus=2-7
app=""
compare=""
sockets=300
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --cpus) cpus="$2"; shift 2 ;;
    --app) app="$(realpath "$2")"; shift 2 ;;
    --compare) compare="$(realpath "$2")"; shift 2 ;;
    --sockets) sockets="$2"; shift 2 ;;
    -h | --help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "idle-cost: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh --tests
if [[ -z $app ]]; then
  cmake --preset release >/dev/null
  taskset -c "$cpus" cmake --build --preset release -j3 --target Ostravo SentrelAgent
  app="$root/build/release/bin/Ostravo"
fi
[[ -x "$app" ]] || { echo "idle-cost: $app is not built" >&2; exit 1; }
for program in "$app" ${compare:+"$compare"}; do
  [[ -x "$(dirname "$program")/SentrelAgent" ]] ||
    { echo "idle-cost: no SentrelAgent beside $program" >&2; exit 1; }
done

me=idle-cost
# shellcheck source=lib/session.sh
source "$root/scripts/lib/session.sh"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" "$cpus" 1280x240x24
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:

# A home of its own with the given settings (the first start already done).
home() {
  local dir="$work/$1"
  make_home "$dir" "<key>DisableProcesses</key><$2/>"
  echo "$dir"
}

# start_ostravo NAME PROCESSES-OFF PROGRAM: sets $started to its process id.
# With processes on, a private session bus and the helper beside PROGRAM
# come first ($helper is set to the helper's process id).
start_ostravo() {
  local dir bus=disabled:
  dir="$(home "$1" "$2")"
  if [[ $2 == false ]]; then
    start_bus "$dir/bus"
    bus="$(head -n1 "$dir/bus")"
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" DBUS_SESSION_BUS_ADDRESS="$bus" \
      taskset -c "$cpus" "$(dirname "$3")/SentrelAgent" >"$dir/helper.log" 2>&1 &
    pids+=($!)
    helper=$!
  fi
  HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/runtime" \
    DBUS_SESSION_BUS_ADDRESS="$bus" taskset -c "$cpus" "$3" >"$dir/log" 2>&1 &
  pids+=($!)
  started=$!
}

# Idle TCP connections of this user, for the helper to look at.
python3 - "$sockets" 3>"$work/sockets-ready" <<'EOF' &
import os, socket, sys, time
pairs = int(sys.argv[1]) // 2
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(pairs + 16)
held = []
for _ in range(pairs):
    client = socket.create_connection(server.getsockname())
    held += [client, server.accept()[0]]
os.write(3, b"ready\n")
os.close(3)
time.sleep(1e9)
EOF
pids+=($!)
for _ in $(seq 300); do
  [[ -s "$work/sockets-ready" ]] && break
  sleep 0.1
done
[[ -s "$work/sockets-ready" ]] || { echo "idle-cost: the idle connections did not open" >&2; exit 1; }

interface="$(awk '$2 == "00000000" { print $1; exit }' /proc/net/route)"
interface="${interface:-lo}"
cat >"$work/conky.conf" <<EOF
conky.config = {
  update_interval = 1,
  out_to_x = true, out_to_console = false, own_window = true, own_window_type = 'normal',
  double_buffer = true, use_xft = true, font = 'DejaVu Sans:size=9',
  alignment = 'top_right', background = false,
}
conky.text = [[\${upspeed $interface} \${downspeed $interface}]]
EOF
mkdir -p "$work/conky-home"
HOME="$work/conky-home" taskset -c "$cpus" conky -q -c "$work/conky.conf" >"$work/conky.log" 2>&1 &
conky=$!
pids+=($conky)
names=(conky)
declare -A pid=([conky]=$conky)
run_both() {  # PREFIX PROGRAM
  start_ostravo "$1default" false "$2"
  pid[$1default]=$started
  pid[$1helper]=$helper
  start_ostravo "$1noprocesses" true "$2"
  pid[$1noprocesses]=$started
  names=("$1default" "$1helper" "$1noprocesses" "${names[@]}")
}
[[ -n $compare ]] && run_both compare- "$compare"
run_both "" "$app"

sleep "$settle"
ticks=$(getconf CLK_TCK)

cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() {  # PID voluntary|nonvoluntary
  cat /proc/"$1"/task/*/status 2>/dev/null | awk -v kind="$2_ctxt_switches:" '$1 == kind { n += $2 } END { print n + 0 }'
}
field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

declare -A cpu0 sw0 pre0
for n in "${names[@]}"; do
  kill -0 "${pid[$n]}" 2>/dev/null || { echo "idle-cost: $n ended early" >&2; cat "$work/$n/log" >&2 2>/dev/null; exit 1; }
  cpu0[$n]=$(cputicks "${pid[$n]}")
  sw0[$n]=$(switches "${pid[$n]}" voluntary)
  pre0[$n]=$(switches "${pid[$n]}" nonvoluntary)
done
start=$(date +%s.%N)
sleep "$seconds"
elapsed=$(echo "$(date +%s.%N) - $start" | bc -l)

declare -A perMinute
for n in "${names[@]}"; do
  kill -0 "${pid[$n]}" 2>/dev/null || { echo "idle-cost: $n ended early" >&2; exit 1; }
  perMinute[$n]=$(echo "($(cputicks "${pid[$n]}") - ${cpu0[$n]}) / $ticks / $elapsed * 60" | bc -l)
done
printf 'idle cost over %.0f s on processors %s (after %s s to settle)\n' "$elapsed" "$cpus" "$settle"
[[ -n $compare ]] && echo "compared: $compare; measured: $app"
printf '%-32s %10s %10s %10s %7s %8s %8s %9s %6s\n' program 'cpu s/min' 'wakeups/s' 'preempt/s' 'rss MB' \
  anon-MB file-MB shmem-MB ratio
label() {
  case "$1" in
    conky) echo "conky (reference)" ;;
    compare-default) echo "compared Ostravo (default)" ;;
    compare-noprocesses) echo "compared Ostravo (no processes)" ;;
    compare-helper) echo "compared helper" ;;
    default) echo "Ostravo (default)" ;;
    helper) echo "helper (beside the default)" ;;
    noprocesses) echo "Ostravo (no processes)" ;;
  esac
}
for n in "${names[@]}"; do
  p=${pid[$n]}
  wake=$(echo "($(switches "$p" voluntary) - ${sw0[$n]}) / $elapsed" | bc -l)
  preempt=$(echo "($(switches "$p" nonvoluntary) - ${pre0[$n]}) / $elapsed" | bc -l)
  mb() { echo "$(field "$p" "$1") / 1024" | bc -l; }
  ratio=$(echo "${perMinute[$n]} / ${perMinute[conky]}" | bc -l)
  printf '%-32s %10.3f %10.2f %10.2f %7.1f %8.1f %8.1f %9.1f %6.2f\n' "$(label "$n")" "${perMinute[$n]}" "$wake" "$preempt" \
    "$(mb VmRSS)" "$(mb RssAnon)" "$(mb RssFile)" "$(mb RssShmem)" "$ratio"
done
for prefix in "" ${compare:+compare-}; do
  both=$(echo "${perMinute[${prefix}default]} + ${perMinute[${prefix}helper]}" | bc -l)
  printf '%-32s %10.3f %10s %10s %7s %8s %8s %9s %6.2f\n' "${prefix:+compared }Ostravo + helper" "$both" - - - - - - \
    "$(echo "$both / ${perMinute[conky]}" | bc -l)"
done
