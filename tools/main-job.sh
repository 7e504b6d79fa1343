#!/usr/bin/env bash
# The main job: runs the link simulator on the example configuration, runs the example
# application in that folder against it (its units answer with the inputs of VexaSim.ini),
# shows the log it wrote and stops the simulator with SIGTERM, which must end it cleanly and,
# the application having ended, remove its device (no process maps it any more); then
# starts VexaConfig when a display is there, or tells how to start it.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d /tmp/vexa-main-XXXXXX)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then kill -TERM "$sim_pid"; wait "$sim_pid" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export VEXA_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$VEXA_RUNTIME_DIR"
cp "$(dirname "$0")/../examples/config/"* "$work/"

sim="$build/bin/vexa-sim"
echo "== vexa-sim run $work"
"$sim" run "$work" > "$work/vexa-sim.out" 2>&1 &
sim_pid=$!
# Ready once its device exists and it answers on its control socket (at most 10 s).
for _ in $(seq 100); do
  if [ -e "$VEXA_RUNTIME_DIR/dev/VX20Drv0" ] && "$sim" status > /dev/null 2>&1; then break; fi
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/vexa-sim.out"; echo "vexa-sim ended early" >&2; exit 1; }
  sleep 0.1
done
"$sim" status > /dev/null || { cat "$work/vexa-sim.out"; echo "vexa-sim did not come up" >&2; exit 1; }

echo "== example application in $work"
(cd "$work" && "$build/bin/dio_example")
echo "== enc_example in $work"
(cd "$work" && "$build/bin/enc_example")
echo "== axis example application in $work"
(cd "$work" && "$build/bin/axsa_example")
echo "== analog example application in $work"
(cd "$work" && "$build/bin/ada_example")
echo "== serial example application in $work"
(cd "$work" && "$build/bin/sio_example")
echo "== VexaLog_0000.log"
tr -d '\r' < "$work/VexaLog_0000.log"
echo "== vexa-sim status after the run (the application stopped the lines at its end)"
"$sim" status

kill -TERM "$sim_pid"
rc=0
wait "$sim_pid" || rc=$?
sim_pid=""
cat "$work/vexa-sim.out"
[ "$rc" -eq 0 ] || { echo "vexa-sim exited with $rc" >&2; exit 1; }
[ ! -e "$VEXA_RUNTIME_DIR/dev/VX20Drv0" ] || { echo "vexa-sim left its device behind with no application using it" >&2; exit 1; }
echo "== vexa-sim stopped cleanly"

# The configuration tool, on a copy of the example configuration (Ctrl+O opens it there).
config="$build/vexaconfig-example"
mkdir -p "$config"
cp "$(dirname "$0")/../examples/config/"*.ini "$config/"
start="$(cd "$(dirname "$0")" && pwd)/start-vexaconfig.sh"
if [ ! -x "$build/bin/VexaConfig" ]; then
  echo "== VexaConfig was not built (Qt 6 Widgets missing: install qt6-base-dev)"
elif [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== VexaConfig"
  "$start" "$build" "$config" || echo "VexaConfig could not be started (see above)" >&2
else
  echo "== no display: start VexaConfig on a desktop with $start $build $config (without a display: cd $config && xvfb-run -a $build/bin/VexaConfig, or QT_QPA_PLATFORM=offscreen $start $build $config)"
fi
