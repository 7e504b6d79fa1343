#!/usr/bin/env bash
# run.sh <build dir> [seconds]: runs every fuzz target built in <build dir>/bin for that many
# seconds (default 60), as many at once as there are cores, each from a scratch corpus
# <build dir>/fuzz-work/<target>/ seeded by seeds.sh. Exits 1 when any target failed, naming the
# target and the input that made it fail.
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

# One target per core at a time; each writes only its own folder and log, and the summaries are
# printed in the targets' order once all have run.
run_target() {  # run_target <binary> <name>
  mkdir -p "$work/$2/corpus" "$work/$2/crashes"
  # -timeout: an input that takes more than 10 s counts as a hang and fails the target.
  local status=0
  "$1" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/$2/crashes/" "$work/$2/corpus" "$work/seeds/$2" >"$work/$2/log" 2>&1 || status=$?
  echo "$status" >"$work/$2/exit"
}
jobs=$(nproc)
names=()
for bin in "$build"/bin/*_fuzz; do
  t=$(basename "$bin" _fuzz)
  names+=("$t")
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  echo "== $t: ${seconds}s"
  run_target "$bin" "$t" &
done
wait

failed=()
for t in "${names[@]}"; do
  if [ "$(cat "$work/$t/exit" 2>/dev/null)" != 0 ]; then
    failed+=("$t")
    tail -n 40 "$work/$t/log"
    echo "FAILED: $t; log $work/$t/log; input:" "$work/$t/crashes"/*
  else
    echo "$t: $(grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$work/$t/log" | tr '\n' ' ')"
  fi
done
if ((${#failed[@]})); then
  echo "fuzz targets failed: ${failed[*]} (reproduce: <build dir>/bin/<target>_fuzz <input>)" >&2
  exit 1
fi
echo "every fuzz target ran ${seconds}s without a failure"
