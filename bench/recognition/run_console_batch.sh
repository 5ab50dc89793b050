#!/bin/bash
# The console front end on a batch of everyday pictures next to Debian's
# tesseract CLI (chi_sim+eng, one thread), side by side in one run: the total
# wall time of each and the CER of the batch (all texts one after the other,
# against all truths).
#
#   bench/recognition/run_console_batch.sh [BUILD_DIR]   (after run_bench.sh made the corpus)
#
# kovaOCR reads every picture in one kovaocr-cli.exe process (its recognizer
# kept for the batch); the CLI is started once per picture, as scripts do.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win}" && pwd)
cache=${KOVA_BENCH_CACHE:-$HOME/.cache/kovaocr/bench-corpus}
out="$cache/out/console"
mkdir -p "$out"
export KOVA_WINEPREFIX=${KOVA_WINEPREFIX:-$build/../bench-wine}
# Screenshots, interface text, an article, a receipt, a photographed page and
# a scan (KOVA_BATCH_ONLY names others).
names=${KOVA_BATCH_ONLY:-"screenshot ui_light ui_dark chat file_list menu_light toast article receipt photo_page phototest page"}
pictures=() windows=() truth="$out/truth.txt"
: > "$truth"
for name in $names; do
  pictures+=("$cache/png/$name.png")
  windows+=("Z:${cache//\//\\}\\png\\$name.png")
  cat "$cache/png/$name.txt" >> "$truth"
done
now() { date +%s.%N; }
"$repo/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true  # the Wine session is up, as for a user
start=$(now)
"$repo/scripts/wine-run" "$build/bin/kovaocr-cli.exe" "${windows[@]}" > "$out/kova.txt" 2> "$out/kova.err" || true
kova_time=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
start=$(now)
: > "$out/cli.txt"
for picture in "${pictures[@]}"; do
  OMP_THREAD_LIMIT=1 tesseract "$picture" - -l chi_sim+eng >> "$out/cli.txt" 2>/dev/null || true
done
cli_time=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
kova_cer=$(/usr/bin/python3 "$here/cer.py" "$truth" "$out/kova.txt" | cut -d' ' -f3)
cli_cer=$(/usr/bin/python3 "$here/cer.py" "$truth" "$out/cli.txt" | cut -d' ' -f3)
printf '| pictures | kovaocr-cli (s) | tesseract CLI (s) | ratio | CER kovaOCR | CER tesseract CLI |\n|---|---|---|---|---|---|\n'
printf '| %d | %.2f | %.2f | %.2f | %s | %s |\n' "${#pictures[@]}" "$kova_time" "$cli_time" \
  "$(awk -v a="$kova_time" -v b="$cli_time" 'BEGIN { print a / b }')" "$kova_cer" "$cli_cer"
