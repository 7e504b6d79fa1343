#!/usr/bin/env bash
# The digital I/O example on both systems, each against its own simulator on the example
# configuration: on Linux dio_example, on Windows (under Wine) dio_loadlibrary.exe, which loads
# Vexa.dll with LoadLibrary. Their libVexa logs must be equal line for line once the time stamps
# are taken off, and the log settings files they wrote byte for byte.
# usage: tools/windows-dio.sh <linux-build> <windows-64-bit-build>
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
config="$(cd "$(dirname "$0")/.." && pwd)/examples/config"
work=$(mktemp -d /tmp/vexa-dio-XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill -INT "$sim_pid"; wait "$sim_pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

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

untimed() { sed -E 's|^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ||' "$1"; }
status=0
diff <(untimed "$work/linux/VexaLog_0000.log") <(untimed "$work/windows/VexaLog_0000.log") || status=1
cmp "$work/linux/VexaLog.ini" "$work/windows/VexaLog.ini" || status=1
diff "$work/linux/example.out" <(tr -d '\r' < "$work/windows/example.out") || status=1
if [ "$status" -ne 0 ]; then
  echo "the Windows example's log differs from the Linux one" >&2
  exit 1
fi
echo "the Windows example's log equals the Linux one: $(wc -l < "$work/linux/VexaLog_0000.log") lines"
