#!/bin/bash
# Table benchmark: renders the table corpus (make_table_corpus.py), recognises
# every picture with the local recognizer under Wine (kova-local-read.exe →
# bridge → recognition\QNYZY32.dll) and checks each text against its ground
# truth with recognizer/table/tests/check_table_text.py.
#
#   bench/tables/run_tables.sh [BUILD_DIR]        (default: build/win)
#
# Prints a Markdown table: per picture what came out of the table (grid /
# lines / text / lost, see the checker), whether the text around it was read
# right, the bridge call and the recognizer's own wall time; then the totals. KOVA_BENCH_ONLY="issue_3x3 a4_scan" runs only those.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win}" && pwd)
out=${KOVA_BENCH_CACHE:-$HOME/.cache/kovaocr/table-corpus}
mkdir -p "$out"
/usr/bin/python3 "$here/make_table_corpus.py" "$out" >/dev/null || exit 1

export KOVA_WINEPREFIX=${KOVA_WINEPREFIX:-$build/../bench-wine}
reader="$build/tests/kova-local-read.exe"
bin="Z:${build//\//\\}\\bin"
"$repo/scripts/wine-run" "$reader" "$bin" "Z:\\nothing.png" >/dev/null 2>&1 || true  # starts the wineserver

printf '| picture | size | table | text around it | bridge call (s) | recognizer alone (s) |\n|---|---|---|---|---|---|\n'
total=0 grids=0 lost=0
for truth in "$out"/*.json; do
  name=$(basename "$truth" .json)
  if [ -n "${KOVA_BENCH_ONLY:-}" ] && [[ " $KOVA_BENCH_ONLY " != *" $name "* ]]; then continue; fi
  picture="$out/$name.png"
  size=$(/usr/bin/python3 -c "from PIL import Image; import sys; print('%dx%d' % Image.open(sys.argv[1]).size)" "$picture")
  "$repo/scripts/wine-run" "$reader" --measure "$bin" "Z:${picture//\//\\}" >"$out/$name.txt" 2>"$out/$name.err"
  timings=$(tail -1 "$out/$name.err" | tr -d '\r')
  recognizer_ms=$(echo "$timings" | awk 'NF == 3 { print $2 }')
  bridge_ms=$(echo "$timings" | awk 'NF == 3 { print $3 }')
  /usr/bin/python3 "$repo/recognizer/table/tests/check_table_text.py" --expect text --cells-only "$truth" \
    "$out/$name.txt" >"$out/$name.check" 2>&1
  result=$(sed -n 's/^table text: \([a-z]*\) .*/\1/p' "$out/$name.check")
  around=ok
  grep -q "text around it misread" "$out/$name.check" && around=misread
  total=$((total + 1))
  [ "$result" = grid ] && grids=$((grids + 1))
  [ "$result" = lost ] || [ -z "$result" ] && lost=$((lost + 1))
  seconds() { awk -v ms="${1:-0}" 'BEGIN { printf "%.2f", ms / 1000 }'; }
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$size" "${result:-no text}" "$around" \
    "$(seconds "$bridge_ms")" "$(seconds "$recognizer_ms")"
done
echo
echo "$total pictures: $grids right grids, $lost with text lost (details: $out/*.check)"
