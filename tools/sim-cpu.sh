#!/usr/bin/env bash
# CPU use of the link simulator on a full configuration: 4 VX20Mst boards x 2 lines x 63 DIO
# units (inputs looped back), 1 ms link cycle, every line started up to ID 63. Runs
# `vexa-sim run` for SECONDS (default 10) after a one-second settling time and prints the
# user+system CPU it used as a percentage of one core, with the cycles it ran.
#
#   tools/sim-cpu.sh <build dir> [SECONDS]
#
# Measure a Release build:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXA_BUILD_TESTS=OFF
#   cmake --build build-rel --target vexa-sim && tools/sim-cpu.sh build-rel
set -euo pipefail

build=${1:?usage: tools/sim-cpu.sh <build dir> [SECONDS]}
seconds=${2:-10}
sim=$(cd "$build" && pwd)/bin/vexa-sim
[ -x "$sim" ] || { echo "no $sim (build the vexa-sim target)" >&2; exit 1; }

work=$(mktemp -d /tmp/vexa-sim-cpu-XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export VEXA_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$VEXA_RUNTIME_DIR"
folder=$work/config
mkdir "$folder"

# Vexa.ini and the board library's INI, as the configuration tool writes them (CR LF).
{
  printf '[VEXA]\r\nConfigTool=1\r\nBoard=4\r\n'
  for b in 1 2 3 4; do
    printf '[BOARD_%d]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=2\r\n' "$b"
    for l in 1 2; do printf 'ID_Add_%d=2\r\nStlMax_%d=63\r\nBaudrate_%d=12\r\nLongFrame_%d=0\r\n' "$l" "$l" "$l" "$l"; done
  done
  n=0
  for b in 1 2 3 4; do
    for l in 1 2; do
      for id in $(seq 1 63); do
        n=$((n + 1))
        printf '[DIO_%d]\r\nKind=DIO\r\nBoard=%d\r\nLine=%d\r\nId=%d\r\nModel=\r\nType=1\r\n' "$n" "$b" "$l" "$id"
      done
    done
  done
} >"$folder/Vexa.ini"
{
  for b in 0 1 2 3; do
    printf '[BOARD_%d]\r\n' "$b"
    for l in 0 1; do printf 'FullHalf_%d=1\r\nBaudrate_%d=12\r\nLongFrame_%d=0\r\n' "$l" "$l" "$l"; done
  done
} >"$folder/VX20Mst.ini"
{
  printf '[VexaSim]\nCycleMs=1\n'
  for n in $(seq 1 504); do printf '[DIO_%d]\nLoopback=on\n' "$n"; done
} >"$folder/VexaSim.ini"

"$sim" run "$folder" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  grep -q 'vexa-sim: running' "$work/run.log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/run.log" >&2; exit 1; }
  sleep 0.1
done
grep -q 'vexa-sim: running' "$work/run.log" || { echo "vexa-sim did not start" >&2; cat "$work/run.log" >&2; exit 1; }

# Start every line up to ID 63: the SCR (word 704 of each line window; line 2 at 2048).
for d in 0 1 2 3; do
  for scr in 704 2752; do "$sim" device poke "VX20Drv$d" "$scr" 63 >/dev/null; done
done
live=$("$sim" status | grep -c 'live, IDs up to 63' || true)
[ "$live" -eq 8 ] || { echo "expected 8 live lines, found $live" >&2; "$sim" status >&2; exit 1; }

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
cycles() { "$sim" status | sed -n 's/.*, \([0-9]*\) cycles run$/\1/p'; }
sleep 1
t0=$(date +%s.%N); c0=$(cpu_ticks); k0=$(cycles)
sleep "$seconds"
t1=$(date +%s.%N); c1=$(cpu_ticks); k1=$(cycles)
hz=$(getconf CLK_TCK)
awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v k="$((k1 - k0))" 'BEGIN {
  wall = t1 - t0
  printf "vexa-sim, 4 boards x 2 lines x 63 DIO units, 1 ms cycle: %.2f %% of one core " \
         "(%.2f s CPU in %.2f s, %d cycles, %.0f cycles/s)\n", 100 * c / hz / wall, c / hz, wall, k, k / wall
}'
