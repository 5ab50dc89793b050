#!/usr/bin/env bash
# The console front end on scanned PDFs made by img2pdf and qpdf, checked
# with poppler's tools: a 3-page document becomes one searchable PDF that
# keeps its JPEG pages as they were and whose text (pdftotext) is each
# page's truth within its error budget; a damaged file and a page coded in
# JBIG2 are named on standard error and the run goes on without them.
# Usage: cli_pdf_test.sh PROGRAM_FOLDER PDF_FIXTURES SAMPLES WORK_FOLDER
set -euo pipefail
bin=$1 fixtures=$2 samples=$3 work=$4
here=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/out"
fail() { echo "cli_pdf_test: $*" >&2; exit 1; }
win() { local p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }  # Wine's Z: is /

status=0
"$here/scripts/wine-run" "$bin/kovaocr-cli.exe" --format pdf --out "$(win "$work/out")" \
  "$(win "$fixtures/three_pages.pdf")" "$(win "$fixtures/truncated_plain.pdf")" "$(win "$fixtures/jbig2_page.pdf")" \
  "$(win "$fixtures/g4_page.pdf")" >"$work/stdout" 2>"$work/stderr" || status=$?
grep -v ':fixme:' "$work/stderr" >&2 || true

# Pages left out fail the exit code; each reason names its file.
[ "$status" = 1 ] || fail "exit status $status, not 1"
grep -q '^PdfDamaged: .*truncated_plain.pdf' "$work/stderr" || fail "the damaged file is not named"
grep -q '^PdfPageUnreadableCoding: .*jbig2_page.pdf.* 1 .*JBIG2' "$work/stderr" || fail "the JBIG2 page is not named"
[ "$(grep -c '^PdfPageRead: ' "$work/stderr")" = 4 ] || fail "not four pages read"

shopt -s nullglob
results=("$work"/out/*/three_pages.pdf.pdf)
[ ${#results[@]} = 1 ] || fail "no searchable PDF of the document: $(find "$work/out")"
result=${results[0]}
[ "$(pdfinfo "$result" | sed -n 's/^Pages: *//p')" = 3 ] || fail "the searchable PDF has not 3 pages"
# The JPEG pages go in as they were: the output is about the input's size.
input_size=$(stat -c %s "$fixtures/three_pages.pdf")
output_size=$(stat -c %s "$result")
[ "$output_size" -le $((input_size * 11 / 10)) ] || fail "output $output_size bytes, input $input_size"
[ "$(pdfimages -list "$result" | awk 'NR > 2 && $9 == "jpeg"' | wc -l)" = 3 ] || fail "pages are not the JPEGs"
# Each page keeps its size in the document.
pdfinfo -f 1 -l 3 "$fixtures/three_pages.pdf" | grep '^Page .* size' > "$work/sizes.in"
pdfinfo -f 1 -l 3 "$result" | grep '^Page .* size' > "$work/sizes.out"
diff "$work/sizes.in" "$work/sizes.out" >&2 || fail "page sizes changed"

# A Group 4 page (tiff2pdf's, from a TIFF) keeps its fax data, and gives
# the text the TIFF itself gives.
fax=("$work"/out/*/g4_page.pdf.pdf)
[ -f "${fax[0]}" ] || fail "no searchable PDF of the fax page"
[ "$(pdfimages -list "${fax[0]}" | awk 'NR > 2 { print $9 }')" = ccitt ] || fail "the fax page was coded again"
"$here/scripts/wine-run" "$bin/kovaocr-cli.exe" "$(win "$fixtures/page_g4.tif")" >"$work/tiff.txt" 2>/dev/null ||
  fail "the TIFF was not read"
pdftotext -raw -enc UTF-8 "${fax[0]}" "$work/fax.txt"
python3 - "$work/tiff.txt" "$work/fax.txt" "$here/bench/recognition" <<'PY' || fail "the fax page's text differs from the TIFF's"
import sys
sys.path.insert(0, sys.argv[3])
import cer
tiff, fax = (cer.normalise(open(f, encoding="utf-8").read()) for f in sys.argv[1:3])
print(f"fax page: {cer.distance(tiff, fax)} characters differ from the TIFF's text ({len(tiff)})")
sys.exit(0 if tiff == fax and tiff else 1)
PY

# --per-page: a file for each page, named after the document and the page.
mkdir -p "$work/pages"
"$here/scripts/wine-run" "$bin/kovaocr-cli.exe" --per-page --format utf8 --out "$(win "$work/pages")" \
  "$(win "$fixtures/three_pages.pdf")" >/dev/null 2>"$work/stderr.pages" || fail "--per-page run failed"
[ "$(cd "$work"/pages/* && ls | tr '\n' ' ')" = "three_pages_p1.txt three_pages_p2.txt three_pages_p3.txt " ] ||
  fail "--per-page files: $(find "$work/pages" -type f)"

# The text layer, page by page, against the truth: the errors each page has
# today (counted as bench/recognition/cer.py counts), the same as the
# picture itself gives (the page reads 入口 as 人口 from its PNG as well).
pdftotext -raw -enc UTF-8 "$result" "$work/text.txt"
python3 - "$work/text.txt" "$samples" "$here/bench/recognition" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
import cer
pages = open(sys.argv[1], encoding="utf-8").read().split("\f")
budget = [("page", 1), ("screenshot", 0), ("table", 0)]
failed = False
for (name, allowed), text in zip(budget, pages):
    truth = open(f"{sys.argv[2]}/{name}.txt", encoding="utf-8").read()
    errors = cer.distance(cer.normalise(truth), cer.normalise(text))
    print(f"{name}: {errors} errors (allowed {allowed})")
    failed |= errors > allowed
sys.exit(1 if failed or len(pages) < 3 else 0)
PY
