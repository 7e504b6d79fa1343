#!/usr/bin/env bash
# Starts the configuration tool VexaConfig from a build tree, detached from this shell, in
# `folder` (its folder dialog starts there): tools/start-vexaconfig.sh [build dir] [folder].
# Its output goes to VexaConfig.log in the folder. Needs a display (DISPLAY or
# WAYLAND_DISPLAY); without one, run it under `xvfb-run -a` or QT_QPA_PLATFORM=offscreen.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
folder=$(cd "${2:-.}" && pwd)
program="$build/bin/VexaConfig"
[ -x "$program" ] || { echo "no $program: build the tree with Qt 6 Widgets installed (qt6-base-dev)" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "no display: run it as 'xvfb-run -a $program' or 'QT_QPA_PLATFORM=offscreen $program'" >&2
  exit 1
fi
cd "$folder"
setsid "$program" < /dev/null > "$folder/VexaConfig.log" 2>&1 &
pid=$!
# A program that cannot start (no display connection, missing library) ends at once.
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
  echo "VexaConfig ended at start:" >&2
  cat "$folder/VexaConfig.log" >&2
  exit 1
fi
echo "VexaConfig started (pid $pid) in $folder; its output goes to $folder/VexaConfig.log"
