#!/usr/bin/env bash
# Refresh rate and CPU use of `vexactl watch --json --interval MS` on a full configuration:
# 4 VX20Mst boards x 2 lines x 63 DIO units (504 units) under `vexa-sim run` at a 1 ms cycle.
# vexactl is the application (--start); after a one-second settling time it is watched for
# SECONDS (default 10): JSON objects per second and user+system CPU as a percentage of one core.
#
#   tools/vexactl/watch-cpu.sh <build dir> [SECONDS] [INTERVAL_MS]
set -euo pipefail
. "$(dirname "$0")/../cpu-common.sh"

build=${1:?usage: tools/vexactl/watch-cpu.sh <build dir> [SECONDS] [INTERVAL_MS]}
seconds=${2:-10}
interval=${3:-100}
bin=$(cd "$build" && pwd)/bin
for p in vexa-sim vexactl; do [ -x "$bin/$p" ] || { echo "no $bin/$p" >&2; exit 1; }; done

full_link_up vexactl-watch "$bin/vexa-sim"

(cd "$folder" && exec "$bin/vexactl" --start watch --json --interval "$interval") >"$work/watch.out" 2>&1 &
ctl_pid=$!
stop_pids+=("$ctl_pid")
sleep 1
kill -0 "$ctl_pid" 2>/dev/null || { cat "$work/watch.out" >&2; exit 1; }
o0=$(wc -l <"$work/watch.out")
cpu_begin "$ctl_pid"
sleep "$seconds"
cpu_end
o1=$(wc -l <"$work/watch.out")
last=$(tail -n 2 "$work/watch.out" | sed -n 1p)
units=$(printf '%s' "$last" | grep -o '"name":"DIO_' | wc -l)
answering=$(printf '%s' "$last" | grep -o '"answers":true' | wc -l)
bytes=$(printf '%s' "$last" | wc -c)
awk -v p="$cpu_percent" -v c="$cpu_seconds" -v w="$cpu_wall" -v o="$((o1 - o0))" -v u="$units" -v a="$answering" \
    -v b="$bytes" -v i="$interval" 'BEGIN {
  printf "vexactl watch --json --interval %d, 504 DIO units on 4 boards x 2 lines: %.1f objects/s, " \
         "%.2f %% of one core (%.2f s CPU in %.2f s); last object: %d units, %d answering, %d bytes\n",
         i, o / w, p, c, w, u, a, b
}'
