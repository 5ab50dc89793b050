#!/bin/sh
# Scanned PDFs as scanners and other tools make them, never with our own
# writers: img2pdf (JPEG, gray and colour PNG pages), tiff2pdf (a CCITT G4
# page), qpdf (a turned page, a page with a second smaller picture, a
# password, a JBIG2-coded page re-written from a hand-made skeleton), plus the
# pixels each page must give, from ImageMagick.
# Usage: make_pdf_fixtures.sh SAMPLES_FOLDER OUTPUT_FOLDER
set -eu
samples=$1 out=$2
mkdir -p "$out"
cd "$out"
convert "$samples/page.png" -quality 90 page.jpg
convert "$samples/screenshot.png" -quality 90 screenshot.jpg
convert "$samples/table.png" -quality 90 table.jpg
img2pdf page.jpg -o jpeg_page.pdf
img2pdf page.jpg screenshot.jpg table.jpg -o three_pages.pdf

convert "$samples/screenshot.png" -colorspace gray -depth 8 -define png:color-type=0 gray.png
convert gray.png -depth 8 gray:gray.raw
img2pdf gray.png -o flate_gray.pdf
convert "$samples/table.png" PNG8:indexed.png
convert indexed.png -depth 8 rgb:indexed.raw
img2pdf indexed.png -o flate_indexed.pdf
convert "$samples/table.png" -depth 8 -type truecolor PNG24:colour.png
convert colour.png -depth 8 rgb:colour.raw
img2pdf colour.png -o flate_colour.pdf

convert "$samples/page.png" -colorspace gray -threshold 60% -type bilevel -compress Group4 page_g4.tif
tiff2pdf -o g4_page.pdf page_g4.tif

qpdf jpeg_page.pdf --rotate=+90 -- turned_page.pdf
convert "$samples/screenshot.png" -resize 25% -quality 90 small.jpg
img2pdf small.jpg -o small.pdf
qpdf jpeg_page.pdf --overlay small.pdf -- two_pictures.pdf
qpdf --encrypt secret owner 256 -- jpeg_page.pdf password.pdf
qpdf --encrypt "" owner 256 -- jpeg_page.pdf owner_only.pdf
# Downloads cut short: img2pdf's file is linearized (the first page's
# objects and a trailer at its start); qpdf's plain one has its trailer at the end.
size=$(stat -c %s three_pages.pdf)
head -c $((size * 2 / 3)) three_pages.pdf > truncated_linearized.pdf
qpdf three_pages.pdf plain_three_pages.pdf
size=$(stat -c %s plain_three_pages.pdf)
head -c $((size - 12000)) plain_three_pages.pdf > truncated_plain.pdf

# A page whose picture is JBIG2-coded: a skeleton with a made-up stream,
# given its cross-reference table by qpdf.
printf '%s\n' '%PDF-1.5' '1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj' \
  '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj' \
  '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >> endobj' \
  '4 0 obj << /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode /Length 4 >> stream' \
  'abcd' 'endstream endobj' \
  '5 0 obj << /Length 29 >> stream' 'q 612 0 0 792 0 0 cm /Im0 Do Q' 'endstream endobj' \
  'trailer << /Root 1 0 R >>' '%%EOF' > jbig2_skeleton.pdf
qpdf jbig2_skeleton.pdf jbig2_page.pdf || [ $? -eq 3 ]  # 3: written with warnings
rm -f jbig2_skeleton.pdf

cp /usr/share/doc/libimage-exiftool-perl/html/MIE1.1-20070121.pdf born_digital.pdf
touch complete
