#!/usr/bin/env bash
# The main job: makes a virtual VX20Mst board for the example configuration, runs the example
# application in that folder and shows the log it wrote. (Without the link simulator running,
# no slave unit answers: inputs read 0.)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d /tmp/vexa-main-XXXXXX)
trap 'rm -rf "$work"' EXIT
export VEXA_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$VEXA_RUNTIME_DIR"
cp "$(dirname "$0")/../examples/config/"* "$work/"

sim="$build/bin/vexa-sim"
"$sim" device create VX20Drv0 VX20Mst 0

echo "== example application in $work"
(cd "$work" && "$build/bin/dio_example")
echo "== VexaLog_0000.log"
tr -d '\r' < "$work/VexaLog_0000.log"
echo "== the virtual board after the run (the last process stopped and zero-filled the lines)"
"$sim" device show VX20Drv0 704 1
