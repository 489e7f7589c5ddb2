#!/usr/bin/env bash
# What an idle scan in RUN costs the machine, for one or more builds side by
# side (this tree's and, say, an older commit's built in another worktree):
#
#   bench/idle_scan_cost.sh [--seconds N] [--runs N] [--cpus LIST] BUILD_DIR...
#
# For each build, in turns (runs alternate between the builds, so that a
# machine busy with other work weighs on all of them alike):
#   headless   host instructions per idle scan of bin/headless-host (a new
#              RV30 2416QXA in RUN, empty program, link listening), all
#              threads, counted by callgrind: the instructions of a long run
#              less those of a short one, over the scans between them (the
#              calls of the engine's cycle), so that start and end drop out;
#   desktop    processor time of bin/Simulator (offscreen, a new RV30 2416QXA
#              switched to RUN by the programming tool's RUN frame over the
#              link) over N seconds of wall time (default 10): per cent of a
#              core, and microseconds per scan at the 1 ms clock.
# Each line is one run; the last lines give each build's median.
# --cpus pins every program to those processors (taskset), for a steadier
# figure on a shared machine.
set -euo pipefail

seconds=10
runs=3
cpus=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cpus) cpus="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: bench/idle_scan_cost.sh [--seconds N] [--runs N] [--cpus LIST] BUILD_DIR..." >&2
  exit 2
fi
command -v valgrind >/dev/null || { echo "idle_scan_cost: valgrind is needed" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# Total instructions and calls of the engine's cycle in a callgrind file.
callgrind_figures() {
  python3 - "$1" <<'EOF'
import re, sys
names, calls, total, callee = {}, 0, 0, None
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("summary:"):
        total = int(line.split()[1])
    m = re.match(r"(c?)fn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(3):
            names[m.group(2)] = m.group(3)
        if m.group(1):
            callee = names.get(m.group(2), "")
        continue
    if line.startswith("calls=") and callee and "CExecUCode::run_cycle" in callee:
        calls += int(line.split("=")[1].split()[0])
print(total, calls)
EOF
}

headless_instructions() {
  local build="$1" figures=()
  for span in 2 $((2 + seconds)); do
    RV_REGISTRY=/dev/null "${pin[@]}" valgrind --tool=callgrind \
      --callgrind-out-file="$scratch/callgrind.out" \
      "$build/bin/headless-host" --seconds "$span" >/dev/null 2>&1
    figures+=($(callgrind_figures "$scratch/callgrind.out"))
  done
  python3 -c 'import sys; a = [int(v) for v in sys.argv[1:]]; print(round((a[2] - a[0]) / (a[3] - a[1])))' \
    "${figures[@]}"
}

# Sends the programming tool's RUN frame (0x54) to 127.0.0.1:PORT once the
# port listens, and waits for the controller's acceptance.
tool_run() {
  python3 - "$1" <<'EOF'
import socket, sys, time
def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc
frame = bytes([0x01, 0x00, 0x54, 0xFF])
crc = crc16_xmodem(frame[1:])
frame += bytes([crc >> 8, crc & 0xFF, 0x04])
deadline = time.time() + 30
while True:
    try:
        link = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
        break
    except OSError:
        if time.time() > deadline:
            sys.exit("idle_scan_cost: the simulator does not listen")
        time.sleep(0.2)
link.sendall(bytes([0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5]) + frame)
# The acknowledgement, then the acceptance (0x33).
answer = b""
while b"\x33" not in answer:
    try:
        part = link.recv(64)
    except OSError:
        part = b""
    if not part:
        sys.exit("idle_scan_cost: RUN was not accepted")
    answer += part
link.close()
EOF
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

desktop_cpu() {
  local build="$1" port=$((40000 + RANDOM % 20000))
  local home="$scratch/desktop"
  rm -rf "$home" && mkdir -p -m 0700 "$home" "$home/instance"
  printf '[Software\\wenrik]\n"SocketPort"=dword:%08x\n' "$port" >"$home/registry.ini"
  # The simulator starts only where its language (simplified Chinese) is
  # the system's.
  LC_ALL=zh_CN.UTF-8 RV_REGISTRY="$home/registry.ini" RV_INSTANCE_DIR="$home/instance" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen "${pin[@]}" "$build/bin/Simulator" "?RV30 2416QXA" \
    >/dev/null 2>&1 &
  local pid=$!
  if ! tool_run "$port"; then
    kill -9 "$pid" 2>/dev/null || true
    return 1
  fi
  sleep 2  # settled in RUN
  local ticks_before wall_before ticks_after wall_after
  ticks_before=$(cpu_ticks "$pid")
  wall_before=$(date +%s.%N)
  sleep "$seconds"
  ticks_after=$(cpu_ticks "$pid")
  wall_after=$(date +%s.%N)
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  python3 -c "
import os, sys
cpu = ($ticks_after - $ticks_before) / os.sysconf('SC_CLK_TCK')
wall = $wall_after - $wall_before
print(f'{100 * cpu / wall:.1f} {1e6 * cpu / (wall * 1000):.1f}')"
}

declare -A headless desktop_share desktop_us
for run in $(seq 1 "$runs"); do
  for build in "$@"; do
    instructions=$(headless_instructions "$build")
    read -r share us < <(desktop_cpu "$build")
    echo "run $run  $build  headless: $instructions instructions/scan  desktop: $share % of a core, $us us/scan"
    headless[$build]+="$instructions "
    desktop_share[$build]+="$share "
    desktop_us[$build]+="$us "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for build in "$@"; do
  echo "median  $build  headless: $(median <<<"${headless[$build]}") instructions/scan" \
    " desktop: $(median <<<"${desktop_share[$build]}") % of a core," \
    "$(median <<<"${desktop_us[$build]}") us/scan"
done
