#!/usr/bin/env bash
# check_exports.sh LIBRARY EXPORT_LIST: the library defines exactly the functions of the list.
set -euo pipefail
want=$(tr ' ' '\n' < "$2" | grep -v '^$' | sort)
have=$(nm -D --defined-only "$1" | awk '{print $3}' | grep -v '^$' | sort)
if [ "$want" != "$have" ]; then
  diff <(echo "$want") <(echo "$have") || true
  exit 1
fi
echo "$(echo "$have" | wc -l) exports as listed"
