#!/bin/sh
# Every function libVexa.so exports has a "### NAME" heading in docs/api.md, and every such
# heading names an export (so the reference neither misses nor invents one).
# usage: check_api_doc.sh <libVexa.so> <docs/api.md>
set -eu
lib=$1
doc=$2
tmp=$(mktemp -d /tmp/vexa-apidoc-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '$2 == "T" { print $3 }' | sort -u > "$tmp/exports"
sed -n 's/^### \(VX_[A-Za-z0-9_]*\)[[:space:]]*$/\1/p' "$doc" | sort > "$tmp/headings"
[ -s "$tmp/exports" ] || { echo "no exports found in $lib"; exit 1; }
status=0
missing=$(comm -23 "$tmp/exports" "$tmp/headings")
extra=$(comm -13 "$tmp/exports" "$tmp/headings")
twice=$(uniq -d "$tmp/headings")
[ -z "$missing" ] || { echo "exports of $lib without a heading in $doc:"; echo "$missing"; status=1; }
[ -z "$extra" ] || { echo "headings in $doc that name no export of $lib:"; echo "$extra"; status=1; }
[ -z "$twice" ] || { echo "headings in $doc given twice:"; echo "$twice"; status=1; }
[ $status -ne 0 ] || echo "$(wc -l < "$tmp/exports") exports, each with its heading"
exit $status
