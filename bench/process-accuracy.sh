#!/usr/bin/env bash
# How exactly per-process traffic reaches the user: for each case, the bytes
# a mover program really moved, the helper's own total for it and what the
# processes page of the main window shows.
#
#   bench/process-accuracy.sh [--build DIR] [--runs N] [--cpus LIST] [--keep]
#
# --build DIR   a build folder with the layout scripts/run.sh leaves
#               (DIR/bin/Ostravo and DIR/bin/SentrelAgent); without it the
#               release build is configured and built as scripts/run.sh does
# --runs N      runs of every case (default 3); the table gives medians
# --cpus LIST   the processors everything runs on (default 2-7)
# --keep        keep the work folder (logs, descriptions, pictures)
#
# On a virtual X server of its own (Xvfb), with a private session bus and a
# temporary home, it starts the helper and Ostravo (refresh every second),
# opens the main window on its processes page, sorted by total traffic,
# largest first, and runs each case against a peer on loopback (the
# measuring program itself) that counts every byte it exchanges with the
# case's movers: that count is the truth. Each case's movers have a process
# name of their own. Two seconds after the case ended, once the helper's and
# the page's figures have stood still for three seconds, it reads
#   - the helper's totals: its answer in the store it shares with Ostravo
#     (the latest counters of every process of the case's name, also of the
#     ones that ended meanwhile);
#   - the page's totals: the "Total traffic" column of the rows with the
#     case's name, read from Ostravo's --describe-windows output.
# The page writes totals under 1 MiB as KB with two decimals, so a figure
# read from it is exact to about 5 bytes; the cases stay below that.
#
# The cases (N = the run's number):
#   aN-one      one process
#   aN-five     five processes of one name at once
#   aN-restart  a process that moves, ends, and is started again
#   aN-killed   a process killed (SIGKILL) while it sends; another process of
#               the same name stays, so that the name keeps a row on the page
#   aN-closed   a connection that moves, then moves its last bytes and is
#               closed right after them
#   aN-short    a connection opened, used and closed between two refreshes
#   aN-nodump   a process that made itself non-dumpable
#               (prctl(PR_SET_DUMPABLE, 0)) before it connected
# Not run by CI. See bench/PROCESS_ACCURACY.md for figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build=""
runs=3
cpus=2-7
keep=false
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$(realpath "$2")"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cpus) cpus="$2"; shift 2 ;;
    --keep) keep=true; shift ;;
    -h | --help) sed -n '2,42p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "process-accuracy: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "process-accuracy: --runs needs a whole number from 1" >&2; exit 2; }

if [[ -z $build ]]; then
  bash scripts/setup.sh --tests
  cmake --preset release >/dev/null
  taskset -c "$cpus" cmake --build --preset release -j3 --target application
  build="$root/build/release"
fi
for program in Ostravo SentrelAgent; do
  [[ -x "$build/bin/$program" ]] || { echo "process-accuracy: $build/bin/$program is not built" >&2; exit 1; }
done
for tool in Xvfb dbus-daemon xdotool cc python3; do
  command -v "$tool" >/dev/null || { echo "process-accuracy: $tool is missing" >&2; exit 1; }
done

me=process-accuracy
# shellcheck source=../scripts/lib/session.sh
source "$root/scripts/lib/session.sh"
work="$(mktemp -d)"
pids=()
cleanup() {
  # Last started first: Ostravo and the helper end while their X server and
  # bus are still there.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if $keep; then echo "process-accuracy: the work folder stays: $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The mover: connects to the peer, says which case it belongs to and how many
# bytes it wants back, and moves them.
#   mover PORT TAG SEND RECEIVE MODE [PAUSE-MS]
# MODE stay: sends SEND bytes and reads RECEIVE, says "moved", keeps the
#   connection until its input ends.
# MODE nodump: the same, non-dumpable from the start.
# MODE close: moves half of both, waits PAUSE-MS, moves the rest (the bytes to
#   read first, the last bytes sent), closes at once after the last byte, says
#   "moved" and waits for its input to end.
# MODE paced: sends SEND bytes in 4 KiB pieces, PAUSE-MS apart, until it ends
#   (or is killed); reads nothing.
# Its process name is its file name, set once more with prctl.
cat >"$work/mover.c" <<'EOF'
#include <arpa/inet.h>
#include <libgen.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static char buffer[65536];

static void sendFrom(int fd, const char* data, long long count, int repeat) {
  long long offset = 0;
  while (count > 0) {
    size_t piece = count < (long long)sizeof buffer ? (size_t)count : sizeof buffer;
    ssize_t n = send(fd, repeat ? data : data + offset, piece, MSG_NOSIGNAL);
    if (n <= 0) { perror("mover: send"); exit(1); }
    count -= n;
    offset += n;
  }
}

static void sendAll(int fd, long long count) { sendFrom(fd, buffer, count, 1); }

static void receiveAll(int fd, long long count) {
  while (count > 0) {
    ssize_t n = recv(fd, buffer, count < (long long)sizeof buffer ? (size_t)count : sizeof buffer, 0);
    if (n <= 0) { fprintf(stderr, "mover: the peer ended early\n"); exit(1); }
    count -= n;
  }
}

static void waitForEndOfInput(void) {
  while (read(0, buffer, sizeof buffer) > 0) {}
}

int main(int argc, char** argv) {
  if (argc < 6) { fprintf(stderr, "usage: mover PORT TAG SEND RECEIVE MODE [PAUSE-MS]\n"); return 2; }
  prctl(PR_SET_NAME, basename(argv[0]));
  const char* mode = argv[5];
  long long toSend = atoll(argv[3]), toReceive = atoll(argv[4]);
  long pause = argc > 6 ? atol(argv[6]) : 0;
  if (strcmp(mode, "nodump") == 0 && prctl(PR_SET_DUMPABLE, 0) != 0) { perror("mover: prctl"); return 1; }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons((unsigned short)atoi(argv[1]))};
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, (struct sockaddr*)&to, sizeof to) != 0) { perror("mover: connect"); return 1; }
  char header[200];
  int length = snprintf(header, sizeof header, "%s %lld\n", argv[2], strcmp(mode, "paced") == 0 ? 0 : toReceive);
  sendFrom(fd, header, length, 0);
  if (strcmp(mode, "paced") == 0) {
    struct timespec gap = {pause / 1000, (pause % 1000) * 1000000L};
    for (long long left = toSend; left > 0; left -= 4096) {
      sendAll(fd, left < 4096 ? left : 4096);
      nanosleep(&gap, NULL);
    }
    waitForEndOfInput();
    return 0;
  }
  if (strcmp(mode, "close") == 0) {
    sendAll(fd, toSend / 2);
    receiveAll(fd, toReceive / 2);
    struct timespec gap = {pause / 1000, (pause % 1000) * 1000000L};
    nanosleep(&gap, NULL);
    receiveAll(fd, toReceive - toReceive / 2);
    sendAll(fd, toSend - toSend / 2);
    close(fd);
    printf("moved\n");
    fflush(stdout);
    waitForEndOfInput();
    return 0;
  }
  sendAll(fd, toSend);
  receiveAll(fd, toReceive);
  printf("moved\n");
  fflush(stdout);
  waitForEndOfInput();
  close(fd);
  return 0;
}
EOF
cc -O2 -o "$work/mover" "$work/mover.c"

start_xvfb "$work" "$cpus" 1280x2000x24
start_bus "$work/bus"

home="$work/home"
make_home "$home" "<key>com.kelvane.Ostravo.AddressEchoURL</key><string>http://127.0.0.1:9/</string>
<key>com.kelvane.Ostravo.GeolocationURL</key><string>http://127.0.0.1:9/</string>"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 LC_ALL="" LANGUAGE=""
# A sanitizer build reports leaks of the system's libraries as the tests do.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}"

taskset -c "$cpus" "$build/bin/SentrelAgent" >"$work/helper.log" 2>&1 &
pids+=($!)
taskset -c "$cpus" "$build/bin/Ostravo" --describe-windows "$work/windows.txt" --screenshot-interval 0.5 \
  >"$work/ostravo.log" 2>&1 &
ostravo=$!
pids+=("$ostravo")

started=$(date +%s)
status=0
taskset -c "$cpus" python3 - "$work" "$runs" "$ostravo" <<'EOF' || status=$?
import os, plistlib, re, socket, statistics, subprocess, sys, threading, time

work, runs, ostravo = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
store = os.path.join(os.environ["XDG_RUNTIME_DIR"], "com.kelvane.helper",
                     "group.Q7HZ4WXN2K.com.kelvane.helper.plist")
description = os.path.join(work, "windows.txt")


def fail(text):
    print("process-accuracy: " + text, file=sys.stderr)
    sys.exit(1)


# ---- What the windows show (the program's --describe-windows output) ----

LINE = re.compile(r'^( *)(\S+) \[(-?\d+),(-?\d+),(\d+),(\d+)\]')
FACT = re.compile(r' ([a-z-]+)="((?:[^"\\]|\\.)*)"')


def unescaped(text):
    return re.sub(r'\\(x[0-9a-fA-F]{2}|.)', lambda m: {"n": "\n", "t": "\t"}.get(
        m.group(1), chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "x" else m.group(1)), text)


def described():
    try:
        with open(description, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    lines = []
    for raw in text.splitlines():
        m = LINE.match(raw)
        if not m:
            continue
        facts = {k: unescaped(v) for k, v in FACT.findall(raw[m.end():])}
        lines.append({"depth": len(m.group(1)) // 2, "kind": m.group(2),
                      "rect": tuple(int(m.group(i)) for i in range(3, 7)), "facts": facts})
    return lines


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for_line(test, what, limit=60):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if not alive(ostravo):
            fail("Ostravo ended; its log is " + os.path.join(work, "ostravo.log"))
        for line in described():
            if test(line):
                return line
        time.sleep(0.25)
    fail("the windows never showed " + what)


def centre(line):
    x, y, w, h = line["rect"]
    return x + w // 2, y + h // 2


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    time.sleep(0.15)
    subprocess.run(["xdotool", "click", "1"], check=True)


UNITS = {"B": 1, "KB": 1 << 10, "MB": 1 << 20, "GB": 1 << 30, "TB": 1 << 40}


def size_bytes(text):
    number, unit = text.split()
    return round(float(number) * UNITS[unit])


def page_totals():
    """Total traffic per process name as the processes page shows it."""
    totals = {}
    for line in described():
        if line["kind"] != "item" or "cells" not in line["facts"]:
            continue
        cells = line["facts"]["cells"].split("\t")
        if len(cells) != 3:
            continue
        try:
            total = size_bytes(cells[2])
        except (ValueError, KeyError):
            continue
        name = line["facts"].get("text", "")
        totals[name] = totals.get(name, 0) + total
    return totals


# ---- The helper's answers in the shared store ----

class HelperAnswers:
    """Follows the store: the latest counters of every process it listed."""

    def __init__(self):
        self.latest = {}  # (pid, started) -> (name, sent, received)
        self.lock = threading.Lock()
        threading.Thread(target=self.follow, daemon=True).start()

    def follow(self):
        last = None
        while True:
            try:
                stamp = os.stat(store).st_mtime_ns
                if stamp != last:
                    with open(store, "rb") as f:
                        outer = plistlib.load(f)
                    listed = plistlib.loads(outer["traffic"]) if "traffic" in outer else []
                    with self.lock:
                        for e in listed:
                            key = (e["pid"], e.get("started"))
                            old = self.latest.get(key, (e["name"], 0, 0))
                            self.latest[key] = (e["name"], max(old[1], e["sent"]), max(old[2], e["received"]))
                    last = stamp
            except Exception:
                pass  # not written yet, or being replaced
            time.sleep(0.1)

    def total(self, name):
        with self.lock:
            return sum(s + r for n, s, r in self.latest.values() if n == name)


# ---- The peer: counts every byte it exchanges with each case ----

class Peer:
    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.moved = {}  # tag -> bytes received + sent
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def count(self, tag, n):
        with self.lock:
            self.moved[tag] = self.moved.get(tag, 0) + n

    def truth(self, tag):
        with self.lock:
            return self.moved.get(tag, 0)

    def accept(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self.serve, args=(connection,), daemon=True).start()

    def serve(self, connection):
        header = b""
        while not header.endswith(b"\n"):
            piece = connection.recv(1)
            if not piece:
                connection.close()
                return
            header += piece
        tag, wanted = header.decode().split()
        self.count(tag, len(header))

        def answer():
            left, block = int(wanted), bytes(65536)
            try:
                while left > 0:
                    n = connection.send(block[:min(left, len(block))])
                    self.count(tag, n)
                    left -= n
            except OSError:
                pass
        sender = threading.Thread(target=answer, daemon=True)
        sender.start()
        try:
            while True:
                piece = connection.recv(65536)
                if not piece:
                    break
                self.count(tag, len(piece))
        except OSError:
            pass
        sender.join()
        connection.close()


# ---- The movers ----

class Mover:
    def __init__(self, peer, name, tag, send, receive, mode="stay", pause=0):
        program = os.path.join(work, "movers", name)
        if not os.path.exists(program):
            os.makedirs(os.path.dirname(program), exist_ok=True)
            subprocess.run(["cp", os.path.join(work, "mover"), program], check=True)
        self.process = subprocess.Popen([program, str(peer.port), tag, str(send), str(receive), mode, str(pause)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def moved(self):
        line = self.process.stdout.readline().strip()
        if line != "moved":
            fail("a mover did not finish its transfer")

    def end(self):
        if self.process.poll() is None:
            self.process.stdin.close()
        self.process.wait(30)

    def kill(self):
        self.process.kill()
        self.process.wait(30)


def settle(helper, name, limit=40):
    """Waits two refreshes and then until the helper's and the page's figures
    for the name have stood still for three seconds."""
    time.sleep(2)
    deadline = time.monotonic() + limit
    figures, since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = (helper.total(name), page_totals().get(name))
        if now != figures:
            figures, since = now, time.monotonic()
        elif time.monotonic() - since >= 3:
            return
        time.sleep(0.25)


def run_case(case, run, peer, helper):
    name = "a%d-%s" % (run, case)
    tag = name
    movers = []
    if case == "one":
        movers.append(Mover(peer, name, tag, 300000, 200000))
        movers[-1].moved()
    elif case == "five":
        for k in range(1, 6):
            movers.append(Mover(peer, name, tag, 40000 * k, 20000 * k))
        for m in movers:
            m.moved()
    elif case == "restart":
        first = Mover(peer, name, tag, 200000, 100000)
        first.moved()
        time.sleep(2.5)
        first.end()
        time.sleep(2.5)
        movers.append(Mover(peer, name, tag, 150000, 250000))
        movers[-1].moved()
    elif case == "killed":
        movers.append(Mover(peer, name, tag, 10000, 10000))
        movers[-1].moved()
        paced = Mover(peer, name, tag, 900000, 0, "paced", 20)
        time.sleep(2.5)
        paced.kill()
    elif case == "closed":
        movers.append(Mover(peer, name, tag, 300000, 100000, "close", 2500))
        movers[-1].moved()
    elif case == "short":
        movers.append(Mover(peer, name, tag, 300000, 100000, "close", 0))
        movers[-1].moved()
    elif case == "nodump":
        movers.append(Mover(peer, name, tag, 300000, 200000, "nodump"))
        movers[-1].moved()
    settle(helper, name)
    truth = peer.truth(tag)
    result = (truth, helper.total(name), page_totals().get(name))
    for m in movers:
        m.end()
    return result


CASES = [
    ("one", "one process"),
    ("five", "five processes of one name"),
    ("restart", "a restarted process"),
    ("killed", "a process killed mid-transfer"),
    ("closed", "closed right after its last byte"),
    ("short", "opened and closed between refreshes"),
    ("nodump", "a non-dumpable process"),
]

# ---- Open the processes page ----

bar = wait_for_line(lambda d: d["kind"] == "platform::StatusBarWindow", "the status bar window")
entry = None
for _ in range(5):
    click(*centre(bar))
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not entry:
        entry = next((d for d in described() if d["kind"] == "entry" and d["facts"].get("text") == "Open Ostravo"),
                     None)
        time.sleep(0.25)
    if entry:
        break
if not entry:
    fail("the status menu did not open")
click(*centre(entry))
window = wait_for_line(lambda d: d["depth"] == 0 and d["kind"] == "platform::Window" and
                       d["facts"].get("title") == "Overview", "the main window")
# Tall, so that many rows of the table are on screen (only those are described).
subprocess.run(["xdotool", "search", "--name", "^Overview$", "windowmove", "0", "0", "windowsize", "1000", "1950"],
               check=True)
time.sleep(1)
processes = wait_for_line(lambda d: d["kind"] == "item" and d["facts"].get("text") == "Processes",
                          "the sidebar's processes entry")
click(*centre(processes))
table = wait_for_line(lambda d: d["kind"] == "QTableView", "the process table", limit=90)
header = wait_for_line(lambda d: d["kind"] == "QHeaderView" and d["rect"][1] >= table["rect"][1] and
                       d["rect"][1] < table["rect"][1] + 40, "the table's header")
# The last column, total traffic: the first click sorts it ascending, the
# second descending.
hx, hy, hw, hh = header["rect"]
for _ in range(2):
    click(hx + hw * 7 // 8, hy + hh // 2)
    time.sleep(1.5)
wait_for_line(lambda d: d["kind"] == "item" and "cells" in d["facts"],
              "the rows' column texts (an Ostravo whose --describe-windows gives the cells of a row)")

peer = Peer()
helper = HelperAnswers()
results = {case: [] for case, _ in CASES}
for run in range(1, runs + 1):
    for case, _ in CASES:
        began = time.monotonic()
        truth, helped, shown = run_case(case, run, peer, helper)
        results[case].append((truth, helped, shown))
        print("run %d %-8s truth %8d  helper %8d  page %s  (%.0f s)" % (
            run, case, truth, helped, "    none" if shown is None else "%8d" % shown, time.monotonic() - began), flush=True)


def difference(value, truth):
    """How far a figure is from the truth, in % of the truth (no row: 0)."""
    return ((value or 0) - truth) * 100.0 / truth if truth else 0.0


print()
print("medians of %d run%s (the differences are the medians of each run's); the page's figures are exact" % (
    runs, "" if runs == 1 else "s"))
print("to about 5 bytes; page \"none\": no row of that name among the rows with traffic (0 B sorts below them)")
print("%-38s %10s %10s %10s %10s %10s" % ("case", "truth B", "helper B", "page B", "helper", "page"))
for case, label in CASES:
    rows = results[case]
    truth = statistics.median(r[0] for r in rows)
    helped = statistics.median(r[1] for r in rows)
    listed = [r[2] for r in rows if r[2] is not None]
    shown = "%d" % statistics.median(r[2] or 0 for r in rows) if listed else "none"
    print("%-38s %10d %10d %10s %+9.2f%% %+9.2f%%" % (
        label, truth, helped, shown, statistics.median(difference(r[1], r[0]) for r in rows),
        statistics.median(difference(r[2], r[0]) for r in rows)))
EOF
echo "process-accuracy: $(( $(date +%s) - started )) s for $runs run(s) of every case"
exit "$status"
