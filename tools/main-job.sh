#!/usr/bin/env bash
# The main job: runs the example application against a fresh runtime folder and shows the
# log it wrote.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
export VEXA_RUNTIME_DIR="$work/runtime"
echo "example folder: $work"
echo "main job: not yet available"
