#!/bin/bash
# Tables end to end: renders a few pictures of the table corpus, recognises
# each with the real recognizer under Wine (kova-local-read.exe → bridge →
# recognition\QNYZY32.dll, without the bridge's time limit) and checks the
# text with check_table_text.py: the grid cell by cell where the table has
# one, plain lines where none can be built. Nothing may be lost. The cells
# are read by the neural engine, or by Tesseract where its runtime is missing.
#
#   table_corpus_test.sh BUILD_DIR [NAME:EXPECTATION ...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=$(cd "$1" && pwd)
shift
cases=("$@")
# The plain framed table that once lost all its text, merged cells, a table
# without its outer frame, a skewed one, the small grey-ruled text of a
# screenshot and a spreadsheet, and one whose text runs across a rule: no
# grid can hold it, so it must come out as plain lines.
[ ${#cases[@]} -gt 0 ] || cases=(issue_3x3:grid merged_cells:grid no_outer_frame:grid rotated_2deg:grid
                                 screenshot:grid spreadsheet:grid text_across_rules:lines)
# Read again by Tesseract alone, from an install without the neural runtime.
fallback_cases=(issue_3x3:grid text_across_rules:lines)
work=$build/table_corpus_test
rm -rf "$work"
mkdir -p "$work"
names=()
for c in "${cases[@]}" "${fallback_cases[@]}"; do names+=("${c%%:*}"); done
/usr/bin/python3 "$repo/bench/tables/make_table_corpus.py" "$work" "${names[@]}" || exit 1

reader="$build/tests/kova-local-read.exe"
[ -f "$reader" ] || { echo "no $reader: build the target kova_local_read"; exit 1; }
# The install without the runtime: links to the build's files, less onnxruntime.dll.
cp -rs "$build/bin" "$work/no-runtime" && rm "$work/no-runtime/recognition/onnxruntime.dll" || exit 1
failed=0

# check INSTALL_FOLDER LABEL NAME:EXPECTATION: recognises the picture with the
# recognizer's phase trace on and checks the text.
check() {
  local install=$1 label=$2 name=${3%%:*} expect=${3##*:}
  local picture="$work/$name.png" out="$work/$label-$name"
  rm -f "$out.trace"
  if ! KOVA_RECOGNIZER_TRACE="Z:${out//\//\\}.trace" "$repo/scripts/wine-run" "$reader" --measure \
      "Z:${install//\//\\}" "Z:${picture//\//\\}" >"$out.txt" 2>"$out.err"; then
    echo "$label $name: the recognizer gave no text"
    cat "$out.err"
    failed=1
    return 1
  fi
  echo "== $label $name"
  /usr/bin/python3 "$here/check_table_text.py" --expect "$expect" "$work/$name.json" "$out.txt" || {
    cat "$out.txt"
    failed=1
  }
}
# How many trace lines of PHASE a reading left (its phase trace); "none"
# when it left no trace at all, which no count may stand for.
phase_count() {
  [ -s "$work/$1.trace" ] || { echo none; return; }
  grep -c " $2 " "$work/$1.trace"
}

for c in "${cases[@]}"; do
  check "$build/bin" neural "$c" || continue
  name=${c%%:*}
  # Where the runtime is installed, the grid's cells are read by the neural engine.
  cells=$(phase_count "neural-$name" neural-cell)
  if [ "${c##*:}" = grid ] && { [ "$cells" = none ] || [ "$cells" -lt 4 ]; }; then
    echo "neural $name: the cells were not read by the neural engine (trace: $cells)"
    failed=1
  fi
done
for c in "${fallback_cases[@]}"; do
  check "$work/no-runtime" no-runtime "$c" || continue
  label=no-runtime-${c%%:*}
  # Tesseract read it, and the neural engine nothing.
  if [ "$(phase_count "$label" tess-read)" = none ] || [ "$(phase_count "$label" tess-read)" -eq 0 ]; then
    echo "${label}: the trace shows no reading by Tesseract"
    failed=1
  elif [ "$(phase_count "$label" neural-cell)" != 0 ]; then
    echo "${label}: the neural engine read cells without its runtime"
    failed=1
  fi
done
exit $failed
