#!/bin/bash
# Capture to clipboard: time from the end of a screen capture to the text on
# the clipboard (kova-capture-copy.exe: the main window, local recognition,
# copy on capture), next to the bridge call alone (kova-local-read.exe) on
# the same picture in the same minutes, with the load average around them.
#
#   bench/recognition/run_capture_copy.sh [BUILD_DIR] [ROUNDS]   (default: build/win, 5)
#
# Build first: cmake --build BUILD_DIR --target kova_capture_copy kova_local_read
# tessdata neural_models. The picture is the rendered screenshot of the
# recognition corpus (samples/make_samples.py).
set -euo pipefail
# The main window needs a display.
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build/win}" && pwd)
rounds=${2:-5}
cache=${KOVA_BENCH_CACHE:-$HOME/.cache/kovaocr/bench-corpus}
mkdir -p "$cache/png"
[ -f "$cache/png/screenshot.png" ] || /usr/bin/python3 "$repo/samples/make_samples.py" "$cache/png" --a4 >/dev/null
export KOVA_WINEPREFIX=${KOVA_WINEPREFIX:-$build/../bench-wine}
bin="Z:${build//\//\\}\\bin"
picture="Z:${cache//\//\\}\\png\\screenshot.png"
wine_run() { "$repo/scripts/wine-run" "$@" 2> >(grep -v '^[0-9a-f]*:\(fixme\|err\|warn\)' >&2); }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
wine_run "$build/tests/kova-local-read.exe" "$bin" "$picture" >/dev/null 2>&1 || true  # starts the wineserver
echo "bridge call alone (ms), $rounds rounds:"
for ((i = 1; i <= rounds; i++)); do
  wine_run "$build/tests/kova-local-read.exe" "$bin" "$picture" 2>&1 >/dev/null | tail -n 1 | awk '{ print "  " $3 }'
done
echo "capture to clipboard:"
wine_run "$build/tests/kova-capture-copy.exe" "$bin" "$picture" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
