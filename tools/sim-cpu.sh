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
. "$(dirname "$0")/cpu-common.sh"

build=${1:?usage: tools/sim-cpu.sh <build dir> [SECONDS]}
seconds=${2:-10}
sim=$(cd "$build" && pwd)/bin/vexa-sim
[ -x "$sim" ] || { echo "no $sim (build the vexa-sim target)" >&2; exit 1; }

full_link_up vexa-sim-cpu "$sim"

# Start every line up to ID 63: the SCR (word 704 of each line window; line 2 at 2048).
for d in 0 1 2 3; do
  for scr in 704 2752; do "$sim" device poke "VX20Drv$d" "$scr" 63 >/dev/null; done
done
live=$("$sim" status | grep -c 'live, IDs up to 63' || true)
[ "$live" -eq 8 ] || { echo "expected 8 live lines, found $live" >&2; "$sim" status >&2; exit 1; }

cycles() { "$sim" status | sed -n 's/.*, \([0-9]*\) cycles run$/\1/p'; }
sleep 1
k0=$(cycles)
cpu_begin "$sim_pid"
sleep "$seconds"
cpu_end
k1=$(cycles)
awk -v p="$cpu_percent" -v c="$cpu_seconds" -v w="$cpu_wall" -v k="$((k1 - k0))" 'BEGIN {
  printf "vexa-sim, 4 boards x 2 lines x 63 DIO units, 1 ms cycle: %.2f %% of one core " \
         "(%.2f s CPU in %.2f s, %d cycles, %.0f cycles/s)\n", p, c, w, k, k / w
}'
