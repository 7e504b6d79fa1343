#!/bin/sh
# check_header_copies.py fails on each kind of difference between include/vexa.h and a copy, and
# names it: one changed copy at a time.
# usage: check_header_copies_catches.sh <tree> <scratch dir>
set -eu
tree=$1
work=$2
mkdir -p "$work"
status=0
# copy name | file of the tree | sed expression | text the check must print
while IFS='|' read -r name file edit expected; do
  sed "$edit" "$tree/$file" > "$work/$name.copy"
  if python3 "$(dirname "$0")/check_header_copies.py" "$tree" "$name=$work/$name.copy" > "$work/$name.out"; then
    echo "$name: a changed copy passed the check"; status=1
  elif ! grep -qF "$expected" "$work/$name.out"; then
    echo "$name: the check did not say \"$expected\":"; cat "$work/$name.out"; status=1
  fi
done <<'CASES'
exports|vexa/exports.txt|/^VX_DIO_InODataBit$/d|export VX_DIO_InODataBit is missing
result_names|tools/vexactl/result_names.h|s/"VX_ERR_FIFO"/"VX_ERR_FIFOS"/|result code 48 is VX_ERR_FIFOS here
errors|python/vexa/errors.py|s/ 48: "VX_ERR_FIFO",//|result code 48 is missing
errors|python/vexa/errors.py|s/ 48: FifoError,//|(_CLASSES): result code 48 is missing
lib|python/vexa/_lib.py|s/"VX_SIO_ClearBuffer": \[_I, _I\]/"VX_SIO_ClearBuffer": [_I, _U16]/|prototype of VX_SIO_ClearBuffer is (_I, _U16) here
header|include/vexa.h|s/^VEXA_API uint32_t VX_BeginPeriod(void);/&\nVEXA_API uint32_t VX_Extra(int board);/|export VX_Extra is missing
CASES
[ "$status" -ne 0 ] || echo "every changed copy failed the check and was named"
exit "$status"
