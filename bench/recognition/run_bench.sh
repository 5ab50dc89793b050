#!/bin/bash
# Recognition benchmark: character error rate and wall time of the local
# recognizer (kova-local-read.exe → bridge → recognition\QNYZY32.dll, under
# Wine) next to Debian's tesseract CLI with the same models (chi_sim+eng,
# one thread) on the same pictures.
#
#   bench/recognition/run_bench.sh [BUILD_DIR]      (default: build/win)
#
# Corpus: the scanned pages with ground truth from Debian's tesseract source
# package (fetched with apt-get source into a cache outside the repository)
# and our rendered pages (samples/make_samples.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win}" && pwd)
cache=${KOVA_BENCH_CACHE:-$HOME/.cache/kovaocr/bench-corpus}
mkdir -p "$cache/png" "$cache/out"

if ! ls "$cache"/tesseract_*.orig-test.tar.gz >/dev/null 2>&1; then
  (cd "$cache" && apt-get source -qq --download-only tesseract >/dev/null 2>&1)
fi
scans="phototest eurotext 8087_054.3B 8071_093.3B"
for page in $scans; do
  [ -f "$cache/png/$page.png" ] && continue
  tar xzf "$cache"/tesseract_*.orig-test.tar.gz -C "$cache" --wildcards "*/testing/$page.tif" "*/testing/$page.txt"
  src=$(ls "$cache"/tesseract-*/testing/$page.tif)
  /usr/bin/python3 -c "from PIL import Image; import sys; Image.open(sys.argv[1]).convert('L').save(sys.argv[2], dpi=(300, 300))" "$src" "$cache/png/$page.png"
  cp "${src%.tif}.txt" "$cache/png/$page.txt"
done
/usr/bin/python3 "$repo/samples/make_samples.py" "$cache/png" --a4 >/dev/null
# Everyday pictures: UI text, chat, article, receipt, photographed page; tw_*
# are Traditional Chinese, read as with a Traditional Chinese interface.
/usr/bin/python3 "$here/make_corpus.py" "$cache/png"
# Pictures as phones and design tools make them, by ImageMagick and exiftool:
# the photographed page stored turned or mirrored with each EXIF orientation
# (2 to 8; the tag says how to show it upright), and the sample page's ink on
# a transparent background, black and white.
for case in "2 -flop" "3 -rotate 180" "4 -flip" "5 -transpose" "6 -rotate 270" "7 -transverse" "8 -rotate 90"; do
  set -- $case
  tag=$1
  shift
  convert "$cache/png/photo_page.png" "$@" -quality 92 "$cache/png/exif${tag}_photo_page.jpg"
  exiftool -q -overwrite_original "-Orientation#=$tag" "$cache/png/exif${tag}_photo_page.jpg"
  cp "$cache/png/photo_page.txt" "$cache/png/exif${tag}_photo_page.txt"
done
convert "$cache/png/page.png" -negate -background black -alpha shape "PNG32:$cache/png/alpha_black_page.png"
convert "$cache/png/page.png" -negate -background white -alpha shape "PNG32:$cache/png/alpha_white_page.png"
cp "$cache/png/page.txt" "$cache/png/alpha_black_page.txt"
cp "$cache/png/page.txt" "$cache/png/alpha_white_page.txt"
# Pages on their side and upside down, turned by Pillow (not by our code).
for name in article receipt; do
  for turn in 90 180 270; do
    /usr/bin/python3 -c "from PIL import Image; import sys; Image.open(sys.argv[1]).rotate(int(sys.argv[3]), expand=True).save(sys.argv[2])" \
      "$cache/png/$name.png" "$cache/png/turned${turn}_$name.png" "$turn"
    cp "$cache/png/$name.txt" "$cache/png/turned${turn}_$name.txt"
  done
done

# --measure: no 5-second limit, and the recognizer's own wall time is reported
# (on a busy machine the bridge would give up before the text is there).
mode=${KOVA_BENCH_MODE:---measure}
[ "$mode" = bridge ] && mode=
export KOVA_WINEPREFIX=${KOVA_WINEPREFIX:-$build/../bench-wine}
bin="Z:${build//\//\\}\\bin"
reader="$build/tests/kova-local-read.exe"
"$repo/scripts/wine-run" "$reader" "$bin" "Z:\\nothing.png" >/dev/null 2>&1 || true  # starts the wineserver

now() { date +%s.%N; }
# Peak working set of the recognizer in KiB, from its own trace (the last
# line, "peak-memory"), in a second run of the same picture: watching the
# process from outside took half a core on this two-core machine and slowed
# the run being timed.
peak_kib() {
  local trace="$cache/out/peak.trace"
  rm -f "$trace"
  KOVA_RECOGNIZER_TRACE="Z:${trace//\//\\}" "$repo/scripts/wine-run" "$reader" "$@" >/dev/null 2>&1 || true
  awk '$3 == "peak-memory" { print $5 }' "$trace" 2>/dev/null | tail -1
}
printf '| picture | size | CER kovaOCR | CER tesseract CLI | bridge call (s) | bridge call, warm (s) | recognizer alone (s) | whole process (s) | time CLI (s) | recognizer peak memory (MiB) |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for truth in "$cache"/png/*.txt; do
  name=$(basename "$truth" .txt)
  # KOVA_BENCH_ONLY="screenshot page_a4" runs only those pictures.
  if [ -n "${KOVA_BENCH_ONLY:-}" ] && [[ " $KOVA_BENCH_ONLY " != *" $name "* ]]; then continue; fi
  picture="$cache/png/$name.png"
  [ -f "$picture" ] || picture="$cache/png/$name.jpg"
  size=$(/usr/bin/python3 -c "from PIL import Image; import sys; print('%dx%d' % Image.open(sys.argv[1]).size)" "$picture")
  start=$(now)
  traditional=; languages=chi_sim+eng
  if [[ $name == tw_* ]]; then languages=chi_tra+eng; [ -n "$mode" ] && traditional=--tw; fi
  "$repo/scripts/wine-run" "$reader" $mode $traditional "$bin" "Z:${picture//\//\\}" > "$cache/out/$name.kova.txt" 2> "$cache/out/$name.kova.err" || true
  kova_time=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  peak=0
  [ -z "${KOVA_BENCH_NO_MEMORY:-}" ] && peak=$(peak_kib $mode $traditional "$bin" "Z:${picture//\//\\}")
  # The reader's last line: recognizer CPU ms, recognizer wall ms, bridge call wall ms.
  timings=$(tail -1 "$cache/out/$name.kova.err" | tr -d '\r')
  recognizer_ms=$(echo "$timings" | awk 'NF == 3 && $2 > 0 { print $2 }')
  bridge_ms=$(echo "$timings" | awk 'NF == 3 { print $3 }')
  # The bridge as the running application calls it with its recognizer kept:
  # the mean of two calls after the one that starts it (not for tw_*: the
  # bridge as it is reads with the interface's language).
  warm_ms=
  if [ -z "${KOVA_BENCH_NO_WARM:-}" ] && [[ $name != tw_* ]]; then
    "$repo/scripts/wine-run" "$reader" --warm 3 "$bin" "Z:${picture//\//\\}" >/dev/null 2> "$cache/out/$name.warm.err" || true
    warm_ms=$(tail -1 "$cache/out/$name.warm.err" | tr -d '\r' | awk 'NF == 3 { print $3 }')
  fi
  start=$(now)
  OMP_THREAD_LIMIT=1 tesseract "$picture" - -l $languages > "$cache/out/$name.cli.txt" 2>/dev/null || true
  cli_time=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
  kova_cer=$(/usr/bin/python3 "$here/cer.py" "$truth" "$cache/out/$name.kova.txt" | cut -d' ' -f3)
  cli_cer=$(/usr/bin/python3 "$here/cer.py" "$truth" "$cache/out/$name.cli.txt" | cut -d' ' -f3)
  seconds() { [ -n "$1" ] && awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
  printf '| %s | %s | %s | %s | %s | %s | %s | %.2f | %.2f | %s |\n' "$name" "$size" "$kova_cer" "$cli_cer" \
    "$(seconds "$bridge_ms")" "$(seconds "$warm_ms")" "$(seconds "$recognizer_ms")" "$kova_time" "$cli_time" \
    "$(awk -v k="$peak" 'BEGIN { if (k > 0) printf "%.0f", k / 1024 }')"
done
