#!/bin/bash
# A scanned document through the console front end: a 50-page PDF of 300-dpi
# JPEG pages (made by img2pdf, not by us) becomes one searchable PDF.
# Measures the total time, the peak memory against a one-page document's, the
# output size against the input's, and the text of the output (pdftotext)
# against the text the same pictures give on the picture road.
#
#   bench/pdf/run_pdf_bench.sh [BUILD_DIR]   (after bench/recognition/run_bench.sh made the corpus)
#
# The pages are the corpus's A4-sized scans, in turn; KOVA_PDF_PAGES changes
# the count. Figures go to standard output as the README's table rows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win}" && pwd)
cache=${KOVA_BENCH_CACHE:-$HOME/.cache/kovaocr/bench-corpus}
out="$cache/out/pdf"
rm -rf "$out"
mkdir -p "$out/pages" "$out/one" "$out/all" "$out/pictures"
export KOVA_WINEPREFIX=${KOVA_WINEPREFIX:-$build/../bench-wine}
count=${KOVA_PDF_PAGES:-50}
sources=(page_a4 8071_093.3B 8087_054.3B)
win() { echo "Z:${1//\//\\}"; }

# 300-dpi JPEG pages and their truth, in page order.
pages=()
for ((i = 0; i < count; ++i)); do
  name=${sources[i % ${#sources[@]}]}
  page=$(printf '%s/pages/p%03d.jpg' "$out" $((i + 1)))
  [ -f "$out/pages/$name.jpg" ] || convert "$cache/png/$name.png" -quality 85 -density 300 -units PixelsPerInch \
    "$out/pages/$name.jpg"
  cp "$out/pages/$name.jpg" "$page"
  cat "$cache/png/$name.txt" > "${page%.jpg}.txt"
  pages+=("$page")
done
img2pdf "${pages[@]}" -o "$out/document.pdf"
img2pdf "${pages[0]}" -o "$out/one_page.pdf"

"$repo/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
# Wall time and the peak resident memory of the program and its recognizer
# (GNU time's maximum over the process tree it waits for).
run() {  # run LOG ARGS...
  local log=$1; shift
  /usr/bin/time -f '%e %M' -o "$log.time" "$repo/scripts/wine-run" "$build/bin/kovaocr-cli.exe" "$@" \
    > "$log.out" 2> "$log.err" || true
}
run "$out/one" --format pdf --out "$(win "$out/one")" "$(win "$out/one_page.pdf")"
run "$out/all" --format pdf --out "$(win "$out/all")" "$(win "$out/document.pdf")"
windows=()
for page in "${pages[@]}"; do windows+=("$(win "$page")"); done
run "$out/pictures" --out "$(win "$out/pictures")" "${windows[@]}"

result=$(find "$out/all" -name 'document.pdf.pdf' | head -n 1)
# -raw: the text in the order the page gives it, as the lines were read
# (the default reorders a scan's columns by its own layout analysis).
pdftotext -raw -enc UTF-8 "$result" "$out/document.txt"
read -r one_time one_kb < "$out/one.time"
read -r all_time all_kb < "$out/all.time"
read -r pictures_time pictures_kb < "$out/pictures.time"
/usr/bin/python3 - "$out" "$count" "$one_time" "$one_kb" "$all_time" "$all_kb" "$pictures_time" \
  "$(stat -c %s "$out/document.pdf")" "$(stat -c %s "$result")" "$here/../recognition" <<'PY'
import sys
out, count = sys.argv[1], int(sys.argv[2])
one_time, one_kb, all_time, all_kb, pictures_time = map(float, sys.argv[3:8])
in_size, out_size = int(sys.argv[8]), int(sys.argv[9])
sys.path.insert(0, sys.argv[10])
import cer
import glob
pdf_pages = open(f"{out}/document.txt", encoding="utf-8").read().split("\f")
truths = [open(f"{out}/pages/p{i + 1:03d}.txt", encoding="utf-8").read() for i in range(count)]
picture_texts = []
for i in range(count):
    found = glob.glob(f"{out}/pictures/*/p{i + 1:03d}.jpg.txt")
    picture_texts.append(open(found[0], encoding="utf-16").read() if found else "")
# The pages repeat: each (truth, text) pair is counted once and reused.
known = {}
def errors(truth, text):
    key = (truth, text)
    if key not in known:
        known[key] = cer.distance(cer.normalise(truth), cer.normalise(text))
    return known[key]
length = sum(len(cer.normalise(t)) for t in truths)
pdf_errors = sum(errors(t, p) for t, p in zip(truths, pdf_pages + [""] * count))
picture_errors = sum(errors(t, p) for t, p in zip(truths, picture_texts))

print(f"| pages | {count} |")
print(f"| total time, PDF to searchable PDF | {all_time:.1f} s ({all_time / count:.2f} s a page) |")
print(f"| the same pages as pictures, one batch | {pictures_time:.1f} s ({pictures_time / count:.2f} s a page) |")
print(f"| one-page document | {one_time:.1f} s |")
print(f"| peak memory, {count} pages / one page | {all_kb / 1024:.0f} MB / {one_kb / 1024:.0f} MB = {all_kb / one_kb:.2f} |")
print(f"| output / input size | {out_size / 1e6:.1f} MB / {in_size / 1e6:.1f} MB = {out_size / in_size:.3f} |")
print(f"| CER, pdftotext of the output | {pdf_errors / length:.4f} ({pdf_errors} errors) |")
print(f"| CER, the same pictures read directly | {picture_errors / length:.4f} ({picture_errors} errors) |")
PY
