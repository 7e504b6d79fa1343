#!/usr/bin/env bash
# The digital I/O example on both systems, each against its own simulator on the example
# configuration: on Linux dio_example, on Windows (under Wine) dio_loadlibrary.exe, which loads
# Vexa.dll with LoadLibrary, twice: on the virtual device (VEXA_VIRTUAL_DEVICE=1) and through
# the board driver, the stand-in of tools/win-driver installed into $WINEPREFIX and serving the
# simulator's device files. Their libVexa logs must be equal line for line once the time stamps
# are taken off, and the log settings files they wrote byte for byte.
# usage: tools/windows-dio.sh <linux-build> <windows-64-bit-build>
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
config="$(cd "$(dirname "$0")/.." && pwd)/examples/config"
work=$(mktemp -d /tmp/vexa-dio-XXXXXX)
sim_pid=""
wineserver=/usr/lib/wine/wineserver
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill -INT "$sim_pid"; wait "$sim_pid" || true; fi
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# One wine server for the whole run, kept while no program runs, so that the driver service
# started for the driver run stays up between its start and the simulator's.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -p

# run_example <system> <simulator> <example> [loader]: the simulator and the example in
# $work/<system>, the simulator stopped with SIGINT afterwards.
run_example() {
  local dir="$work/$1" sim=$2 example=$3 loader=${4:-}
  mkdir -p "$dir/runtime"
  chmod 0700 "$dir/runtime"
  cp "$config/"* "$dir/"
  export VEXA_RUNTIME_DIR="$dir/runtime"
  (cd "$dir" && exec $loader "$sim" run . > "$dir/vexa-sim.out" 2>&1) &
  sim_pid=$!
  for _ in $(seq 300); do
    [ -e "$dir/runtime/dev/VX20Drv0" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$dir/vexa-sim.out"; echo "vexa-sim ($1) ended early" >&2; exit 1; }
    sleep 0.1
  done
  [ -e "$dir/runtime/dev/VX20Drv0" ] || { echo "vexa-sim ($1) did not come up" >&2; exit 1; }
  (cd "$dir" && $loader "$example") > "$dir/example.out"
  kill -INT "$sim_pid"
  wait "$sim_pid"
  sim_pid=""
}

run_example linux "$linux/bin/vexa-sim" "$linux/bin/dio_example"
VEXA_VIRTUAL_DEVICE=1 run_example windows "$windows/bin/vexa-sim.exe" "$windows/bin/dio_loadlibrary.exe" \
  /usr/lib/wine/wine64
# Through the driver: no VEXA_VIRTUAL_DEVICE, the driver serving the simulator's device folder.
"$(dirname "$0")/win-driver/install.sh" /usr/lib/wine/wine64 "$windows/bin/vexaboard.sys" "$work/driver/runtime/dev"
run_example driver "$windows/bin/vexa-sim.exe" "$windows/bin/dio_loadlibrary.exe" /usr/lib/wine/wine64

untimed() { sed -E 's|^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ||' "$1"; }
status=0
for run in windows driver; do
  diff <(untimed "$work/linux/VexaLog_0000.log") <(untimed "$work/$run/VexaLog_0000.log") || status=1
  cmp "$work/linux/VexaLog.ini" "$work/$run/VexaLog.ini" || status=1
  diff "$work/linux/example.out" <(tr -d '\r' < "$work/$run/example.out") || status=1
done
if [ "$status" -ne 0 ]; then
  echo "the Windows example's log differs from the Linux one" >&2
  exit 1
fi
echo "the Windows example's log equals the Linux one, on the virtual device and through the driver:" \
  "$(wc -l < "$work/linux/VexaLog_0000.log") lines"
