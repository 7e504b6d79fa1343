#!/bin/sh
# A Windows DLL exports by name exactly the functions of a list, undecorated, and is of the
# expected image format.
# usage: check_pe_exports.sh <objdump> <dll> <expected-list> PE32|PE32+
set -eu
objdump=$1 dll=$2 list=$3 format=$4
dump=$("$objdump" -p "$dll")
magic=$(printf '%s\n' "$dump" | awk '$1 == "Magic" { print $3 }')
if [ "$magic" != "($format)" ]; then
  echo "$dll is $magic, expected ($format)"
  exit 1
fi
# The name table lists "[ordinal] name" rows after its heading, up to the next blank line.
actual=$(printf '%s\n' "$dump" |
  awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { on = 0 } on { print $NF }' |
  LC_ALL=C sort)
expected=$(tr ' ' '\n' < "$list" | grep -v '^$' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $dll differ from $list:"
  printf '%s\n' "$actual" > "$dll.exports.actual"
  printf '%s\n' "$expected" | diff - "$dll.exports.actual" || true
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exports as listed, $format"
