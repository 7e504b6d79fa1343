#!/usr/bin/env bash
# Refresh rate and CPU use of `vexactl watch --json --interval MS` on a full configuration:
# 4 VX20Mst boards x 2 lines x 63 DIO units (504 units) under `vexa-sim run` at a 1 ms cycle.
# vexactl is the application (--start); after a one-second settling time it is watched for
# SECONDS (default 10): JSON objects per second and user+system CPU as a percentage of one core.
#
#   tools/vexactl/watch-cpu.sh <build dir> [SECONDS] [INTERVAL_MS]
set -euo pipefail

build=${1:?usage: tools/vexactl/watch-cpu.sh <build dir> [SECONDS] [INTERVAL_MS]}
seconds=${2:-10}
interval=${3:-100}
bin=$(cd "$build" && pwd)/bin
for p in vexa-sim vexactl; do [ -x "$bin/$p" ] || { echo "no $bin/$p" >&2; exit 1; }; done

work=$(mktemp -d /tmp/vexactl-watch-XXXXXX)
sim_pid=
ctl_pid=
cleanup() {
  for p in $ctl_pid $sim_pid; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export VEXA_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$VEXA_RUNTIME_DIR"
folder=$work/config
mkdir "$folder"
{
  printf '[VEXA]\r\nConfigTool=1\r\nBoard=4\r\n'
  for b in 1 2 3 4; do
    printf '[BOARD_%d]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=2\r\n' "$b"
    for l in 1 2; do printf 'ID_Add_%d=2\r\nStlMax_%d=63\r\nBaudrate_%d=12\r\nLongFrame_%d=0\r\nTimeOutTimes_%d=0\r\n' "$l" "$l" "$l" "$l" "$l"; done
  done
  n=0
  for b in 1 2 3 4; do
    for l in 1 2; do
      for id in $(seq 1 63); do
        n=$((n + 1))
        printf '[DIO_%d]\r\nKind=DIO\r\nBoard=%d\r\nLine=%d\r\nId=%d\r\n' "$n" "$b" "$l" "$id"
      done
    done
  done
} >"$folder/Vexa.ini"
{
  printf '[VexaSim]\nCycleMs=1\n'
  for n in $(seq 1 504); do printf '[DIO_%d]\nLoopback=on\n' "$n"; done
} >"$folder/VexaSim.ini"

"$bin/vexa-sim" run "$folder" >"$work/sim.log" 2>&1 &
sim_pid=$!
until grep -q 'vexa-sim: running' "$work/sim.log"; do
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.log" >&2; exit 1; }
  sleep 0.1
done

(cd "$folder" && exec "$bin/vexactl" --start watch --json --interval "$interval") >"$work/watch.out" 2>&1 &
ctl_pid=$!
sleep 1
kill -0 "$ctl_pid" 2>/dev/null || { cat "$work/watch.out" >&2; exit 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$ctl_pid/stat"; }
t0=$(date +%s.%N); c0=$(cpu_ticks); o0=$(wc -l <"$work/watch.out")
sleep "$seconds"
t1=$(date +%s.%N); c1=$(cpu_ticks); o1=$(wc -l <"$work/watch.out")
last=$(tail -n 2 "$work/watch.out" | sed -n 1p)
units=$(printf '%s' "$last" | grep -o '"name":"DIO_' | wc -l)
answering=$(printf '%s' "$last" | grep -o '"answers":true' | wc -l)
bytes=$(printf '%s' "$last" | wc -c)
hz=$(getconf CLK_TCK)
awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v o="$((o1 - o0))" -v u="$units" -v a="$answering" \
    -v b="$bytes" -v i="$interval" 'BEGIN {
  wall = t1 - t0
  printf "vexactl watch --json --interval %d, 504 DIO units on 4 boards x 2 lines: %.1f objects/s, " \
         "%.2f %% of one core (%.2f s CPU in %.2f s); last object: %d units, %d answering, %d bytes\n",
         i, o / wall, 100 * c / hz / wall, c / hz, wall, u, a, b
}'
