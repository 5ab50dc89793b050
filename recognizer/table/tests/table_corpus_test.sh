#!/bin/bash
# Tables end to end: renders a few pictures of the table corpus, recognises
# each with the real recognizer under Wine (kova-local-read.exe → bridge →
# recognition\QNYZY32.dll, without the bridge's time limit) and checks the
# text with check_table_text.py: the grid cell by cell where the table has
# one, plain lines where none can be built. Nothing may be lost.
#
#   table_corpus_test.sh BUILD_DIR [NAME:EXPECTATION ...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=$(cd "$1" && pwd)
shift
cases=("$@")
# The plain framed table that once lost all its text, merged cells, a table
# without its outer frame, a skewed one, and one whose text runs across a
# rule: no grid can hold it, so it must come out as plain lines.
[ ${#cases[@]} -gt 0 ] || cases=(issue_3x3:grid merged_cells:grid no_outer_frame:grid rotated_2deg:grid
                                 text_across_rules:lines)
work=$build/table_corpus_test
rm -rf "$work"
mkdir -p "$work"
names=()
for c in "${cases[@]}"; do names+=("${c%%:*}"); done
/usr/bin/python3 "$repo/bench/tables/make_table_corpus.py" "$work" "${names[@]}" || exit 1

reader="$build/tests/kova-local-read.exe"
[ -f "$reader" ] || { echo "no $reader: build the target kova_local_read"; exit 1; }
bin="Z:${build//\//\\}\\bin"
failed=0
for c in "${cases[@]}"; do
  name=${c%%:*} expect=${c##*:}
  picture="$work/$name.png"
  if ! "$repo/scripts/wine-run" "$reader" --measure "$bin" "Z:${picture//\//\\}" >"$work/$name.txt" 2>"$work/$name.err"; then
    echo "$name: the recognizer gave no text"
    cat "$work/$name.err"
    failed=1
    continue
  fi
  echo "== $name"
  /usr/bin/python3 "$here/check_table_text.py" --expect "$expect" "$work/$name.json" "$work/$name.txt" || {
    cat "$work/$name.txt"
    failed=1
  }
done
exit $failed
