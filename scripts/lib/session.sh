# Shared by the measuring scripts that run Ostravo as a user would (sourced,
# not run): an X server and a session bus of their own, and a home with
# settings. The caller keeps the processes it starts in the array pids and
# ends them on exit; $me names the script in messages.

# start_xvfb WORK CPUS SIZE: Xvfb on a free display, pinned to CPUS, with a
# screen of SIZE (e.g. 1280x240x24); exports DISPLAY.
start_xvfb() {
  local work="$1" cpus="$2" size="$3"
  taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 150); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "$me: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# start_bus FILE: a private session bus; its address is written to FILE.
start_bus() {
  local file="$1"
  dbus-daemon --session --nofork --print-address=3 3>"$file" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [[ -s "$file" ]] && break
    sleep 0.1
  done
  [[ -s "$file" ]] || { echo "$me: the session bus did not start" >&2; exit 1; }
}

# make_home DIR [PLIST-ENTRIES]: a home with Ostravo's first start already
# done and the given settings entries (plist XML) added.
make_home() {
  local dir="$1" entries="${2:-}"
  mkdir -p "$dir/config/Ostravo" "$dir/data" "$dir/runtime"
  chmod 700 "$dir/runtime"
  cat >"$dir/config/Ostravo/com.kelvane.Ostravo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>OstravoWasStarted</key><true/>
$entries
</dict></plist>
PLIST
}
