#!/usr/bin/env bash
# CPU use of VexaConfig's online view on a full configuration: 4 VX20Mst boards x 2 lines x 63
# DIO units (504 units) under `vexa-sim run` at a 1 ms cycle, the lines started by an
# application (`vexactl --start watch` at 1 refresh/s, not counted). VexaConfig opens the folder
# with the online view on (`VexaConfig FOLDER --online`: its own `vexactl watch --json
# --interval 100` child, 10 refreshes/s); after a two-second settling time both are sampled
# for SECONDS (default 10): user+system CPU as a percentage of one core, VexaConfig and its
# vexactl child apart and together. Without a display VexaConfig runs on the offscreen platform
# (it still lays out and paints every change into its window buffers); under `xvfb-run -a` on X.
#
#   tools/online-cpu.sh <build dir> [SECONDS]
set -euo pipefail
. "$(dirname "$0")/cpu-common.sh"

build=${1:?usage: tools/online-cpu.sh <build dir> [SECONDS]}
seconds=${2:-10}
bin=$(cd "$build" && pwd)/bin
for p in vexa-sim vexactl VexaConfig; do [ -x "$bin/$p" ] || { echo "no $bin/$p" >&2; exit 1; }; done

full_link_up vexa-online-cpu "$bin/vexa-sim"

(cd "$folder" && exec "$bin/vexactl" --start watch --json --interval 1000) >/dev/null 2>"$work/holder.err" &
holder_pid=$!
stop_pids+=("$holder_pid")
for _ in $(seq 1 100); do
  [ "$("$bin/vexa-sim" status | grep -c 'live, IDs up to 63' || true)" -eq 8 ] && break
  kill -0 "$holder_pid" 2>/dev/null || { cat "$work/holder.err" >&2; exit 1; }
  sleep 0.1
done
[ "$("$bin/vexa-sim" status | grep -c 'live, IDs up to 63' || true)" -eq 8 ] ||
  { echo "the lines did not start" >&2; "$bin/vexa-sim" status >&2; exit 1; }

[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}
(cd "$folder" && exec "$bin/VexaConfig" "$folder" --online) >"$work/app.log" 2>&1 &
app_pid=$!
stop_pids+=("$app_pid")
child=
for _ in $(seq 1 300); do
  child=$(pgrep -P "$app_pid" -x vexactl || true)
  [ -n "$child" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$child" ] || { echo "VexaConfig started no vexactl (online view not on?)" >&2; cat "$work/app.log" >&2; exit 1; }
tr '\0' ' ' <"/proc/$child/cmdline" | grep -q -- 'watch --json --interval 100' ||
  { echo "unexpected child: $(tr '\0' ' ' <"/proc/$child/cmdline")" >&2; exit 1; }
sleep 2

a0=$(cpu_ticks "$app_pid")
cpu_begin "$app_pid" "$child"
sleep "$seconds"
cpu_end
a1=$(cpu_ticks "$app_pid")
kill -0 "$child" 2>/dev/null || { echo "the watch ended during the measurement" >&2; exit 1; }
hz=$(getconf CLK_TCK)
awk -v p="$cpu_percent" -v c="$cpu_seconds" -v w="$cpu_wall" -v a="$((a1 - a0))" -v hz="$hz" \
    -v platform="${QT_QPA_PLATFORM:-xcb}" 'BEGIN {
  printf "VexaConfig online view, 504 DIO units on 4 boards x 2 lines, 10 refreshes/s (%s): " \
         "%.2f %% of one core together (%.2f s CPU in %.2f s): VexaConfig %.2f %%, its vexactl %.2f %%\n",
         platform, p, c, w, 100 * a / hz / w, p - 100 * a / hz / w
}'
