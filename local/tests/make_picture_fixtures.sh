#!/bin/sh
# Pictures as cameras, scanners and design tools make them, made with
# ImageMagick and exiftool from the bundled samples (never with our own
# writers):
#   turned_<tag>.tif  the screenshot stored turned or mirrored, with the TIFF
#                     orientation tag that says how to show it upright
#   turned_<tag>.jpg  the same as a phone stores a photo: a JPEG turned, with
#                     the EXIF orientation tag set by exiftool
#   black_text.png, white_text.png  the page's ink on a transparent 32-bit PNG
#   black_text.gif    the same in a GIF with a transparent palette entry
# Usage: make_picture_fixtures.sh SAMPLES_FOLDER OUTPUT_FOLDER
set -eu
samples=$1 out=$2
mkdir -p "$out"
screenshot=$samples/screenshot.png
for case in "3 BottomRight -rotate 180" "5 LeftTop -transpose" "6 RightTop -rotate 270" "8 LeftBottom -rotate 90"; do
  set -- $case
  tag=$1 name=$2
  shift 2
  convert "$screenshot" "$@" -orient "$name" -compress lzw "$out/turned_$tag.tif"
  # ImageMagick's own reading of the tag must give the screenshot back.
  convert "$out/turned_$tag.tif" -auto-orient "$out/check.png"
  differing=$(compare -metric AE "$screenshot" "$out/check.png" null: 2>&1 || true)
  rm -f "$out/check.png"
  [ "$differing" = 0 ] || { echo "turned_$tag.tif does not show the screenshot upright ($differing)" >&2; exit 1; }
done
for case in "3 BottomRight -rotate 180" "6 RightTop -rotate 270" "8 LeftBottom -rotate 90"; do
  set -- $case
  tag=$1 name=$2
  shift 2
  convert "$screenshot" "$@" -quality 95 "$out/turned_$tag.jpg"
  exiftool -q -overwrite_original "-Orientation#=$tag" "$out/turned_$tag.jpg"
  seen=$(identify -format '%[orientation]' "$out/turned_$tag.jpg")
  [ "$seen" = "$name" ] || { echo "turned_$tag.jpg carries orientation $seen, not $name" >&2; exit 1; }
done
page=$samples/page.png
convert "$page" -negate -background black -alpha shape "PNG32:$out/black_text.png"
convert "$page" -negate -background white -alpha shape "PNG32:$out/white_text.png"
convert "$out/black_text.png" "$out/black_text.gif"
