#!/bin/sh
# Compares the dynamic symbols a shared library defines with the expected list.
# usage: check_exports.sh <library> <expected-list>
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | LC_ALL=C sort)
expected=$(LC_ALL=C sort "$2")
if [ "$actual" != "$expected" ]; then
  echo "exports of $1 differ from $2:"
  printf '%s\n' "$actual" > /tmp/actual.$$
  printf '%s\n' "$expected" | diff - /tmp/actual.$$ || true
  rm -f /tmp/actual.$$
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exports as expected"
