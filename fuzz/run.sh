#!/usr/bin/env bash
# run.sh <build dir> [seconds]: runs every fuzz target built in <build dir>/bin for that many
# seconds (default 60), each from a scratch corpus <build dir>/fuzz-work/<target>/ seeded by
# seeds.sh. Exits 1 when any target failed, naming the target and the input that made it fail.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build=$(cd "$1" && pwd)
seconds=${2:-60}
work=$build/fuzz-work
rm -rf "$work"
# The targets that read files write them into a scratch folder under TMPDIR; a target that
# fails leaves its folder behind, so TMPDIR is one folder of this run (in memory when possible),
# removed at the end.
base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
TMPDIR=$(mktemp -d "$base/vexa-fuzz-run.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
bash "$here/seeds.sh" "$work/seeds"

failed=()
for bin in "$build"/bin/*_fuzz; do
  t=$(basename "$bin" _fuzz)
  mkdir -p "$work/$t/corpus" "$work/$t/crashes"
  echo "== $t: ${seconds}s"
  # -timeout: an input that takes more than 10 s counts as a hang and fails the target.
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$t/crashes/" "$work/$t/corpus" "$work/seeds/$t" >"$work/$t/log" 2>&1; then
    failed+=("$t")
    tail -n 40 "$work/$t/log"
    echo "FAILED: $t; log $work/$t/log; input:" "$work/$t/crashes"/*
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$work/$t/log" | tr '\n' ' '
    echo
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]} (reproduce: <build dir>/bin/<target>_fuzz <input>)" >&2
  exit 1
fi
echo "every fuzz target ran ${seconds}s without a failure"
