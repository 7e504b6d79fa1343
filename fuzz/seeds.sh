#!/usr/bin/env bash
# seeds.sh <corpus root>: fills <corpus root>/<target>/ with the starting inputs of every fuzz
# target, taken from the sample configuration, the golden files of the tool's tests, the unit
# model table and fuzz/regressions/<target>/ (inputs that once failed). Only the corpus root is
# written; the tree is not changed.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
root=$1
mkdir -p "$root"

inis=("$src"/examples/config/*.ini "$src"/tests/config-tool/golden/*.ini "$src"/config-tool/core/ModelTbl.ini)
targets=(ini_syntax profile profile_file idlist textcodec memini modeltable vexaini sim_config recording modbus_request)
for t in "${targets[@]}"; do mkdir -p "$root/$t"; done

n=0
for f in "${inis[@]}"; do
  n=$((n + 1))
  for t in ini_syntax textcodec modeltable; do cp "$f" "$root/$t/file$n"; done
  # The targets that take names first (FuzzedDataProvider: a string ends at a backslash and the
  # character after it) get names the sample files hold, then the file.
  { printf 'BOARD_1\\ LineMax\\ 3\\ Kind\\ '; cat "$f"; } >"$root/profile/file$n"
  # Its buffer size and default are read from the end: 6 more bytes.
  { printf 'BOARD_1\\ Kind\\ '; cat "$f"; printf '\x07\x00\x00\x00\x01\x00'; } >"$root/profile_file/file$n"
  { printf 'DIO_1\\ Id\\ 1, 2\\ '; cat "$f"; } >"$root/memini/file$n"
  # Every Id value of the file; the field count is read from the last byte (0x3E: all 63).
  grep -an '^Id=' "$f" | while IFS= read -r line; do
    printf '%s\x3e' "${line#*:Id=}" >"$root/idlist/file$n-line${line%%:*}"
  done || true
done
k=0
for ids in '5, 6' '1,2,3,4' ' 7 ,,9' '2147483648,-3,x1' '1\r\n2'; do
  k=$((k + 1))
  printf "$ids\x3e" >"$root/idlist/list$k"
done

# Two-file inputs: first file, NUL, second file.
join() { cat "$1"; printf '\0'; cat "$2"; }
join "$src/examples/config/Vexa.ini" "$src/examples/config/VX20Mst.ini" >"$root/vexaini/example"
join "$src/tests/config-tool/golden/kind6_Vexa.ini" "$src/tests/config-tool/golden/kind6_VX20Mst.ini" \
  >"$root/vexaini/golden-kind6"
# The sample with its units' models left empty (units the model table does not know).
join <(sed 's/^Model=.*\r$/Model=\r/' "$src/examples/config/Vexa.ini") "$src/examples/config/VX20Mst.ini" \
  >"$root/vexaini/example-no-models"
join "$src/examples/config/Vexa.ini" "$src/examples/config/VexaSim.ini" >"$root/sim_config/example"
join "$src/tests/config-tool/golden/kind6_Vexa.ini" "$src/examples/config/VexaSim.ini" >"$root/sim_config/golden-kind6"

# Modbus TCP requests: a read of each table, each write function (the first byte, the
# transaction's high byte, odd: the unit DIO_1 may be written).
m=0
for pdu in '\x04\x00\x00\x00\x02' '\x03\x00\x00\x00\x01' '\x01\x00\x00\x00\x10' '\x02\x00\x10\x00\x08' \
           '\x06\x00\x00\x00\x05' '\x05\x00\x03\xff\x00' '\x10\x00\x00\x00\x01\x02\x00\x07' \
           '\x0f\x00\x00\x00\x04\x01\x05' '\x04\x08\x1e\x00\x02'; do
  m=$((m + 1))
  len=$(($(printf "$pdu" | wc -c) + 1))
  { printf '\x01\x07\x00\x00\x00'; printf "\\x$(printf %02x "$len")"; printf '\x01'; printf "$pdu"; } \
    >"$root/modbus_request/frame$m"
done

for t in "${targets[@]}"; do
  if [ -d "$src/fuzz/regressions/$t" ]; then cp "$src/fuzz/regressions/$t"/* "$root/$t/"; fi
done
