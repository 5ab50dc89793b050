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
convert "$samples/table.png" -fill "#c03020" -tint 80 -depth 8 -type truecolor PNG24:colour.png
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
  'trailer << /Root 1 0 R /Size 6 >>' '%%EOF' > jbig2_skeleton.pdf
qpdf jbig2_skeleton.pdf jbig2_page.pdf || [ $? -eq 3 ]  # 3: written with warnings
rm -f jbig2_skeleton.pdf

# An 8 x 8 gray picture whose Flate stream inflates to 64 MB.
python3 - <<'PY'
import zlib
data = zlib.compress(bytes(64 << 20), 9)
head = (b"%PDF-1.5\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        b"2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        b"3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources << /XObject << /Im0 4 0 R >> >> >> endobj\n"
        b"4 0 obj << /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        b"/Filter /FlateDecode /Length " + str(len(data)).encode() + b" >> stream\n")
open("bomb_skeleton.pdf", "wb").write(head + data + b"\nendstream endobj\ntrailer << /Root 1 0 R /Size 5 >>\n%%EOF\n")
PY
qpdf bomb_skeleton.pdf flate_bomb.pdf || [ $? -eq 3 ]
rm -f bomb_skeleton.pdf

# A page stored in three strips of 300 rows, coded three ways (colour JPEG,
# gray Flate samples, gray JPEG), placed by the content stream on a page of
# 1240 x 900 points; and the strips put together by ImageMagick.
convert "$samples/page.png" -crop 1240x300+0+0 +repage -fill "#3060c0" -tint 60 -type truecolor -quality 90 strip0.jpg
convert "$samples/page.png" -crop 1240x300+0+300 +repage -colorspace gray -depth 8 gray:strip1.raw
convert "$samples/page.png" -crop 1240x300+0+600 +repage -colorspace gray -quality 90 strip2.jpg
python3 - <<'PY'
import zlib
def image(number, data, extra):
    return (b"%d 0 obj << /Type /XObject /Subtype /Image /Width 1240 /Height 300 /BitsPerComponent 8 " % number
            + extra + b" /Length " + str(len(data)).encode() + b" >> stream\n" + data + b"\nendstream endobj\n")
content = (b"q 1240 0 0 300 0 600 cm /S0 Do Q q 1240 0 0 300 0 300 cm /S1 Do Q "
           b"q 1240 0 0 300 0 0 cm /S2 Do Q")
pdf = (b"%PDF-1.5\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
       b"2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
       b"3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 1240 900] "
       b"/Resources << /XObject << /S0 4 0 R /S1 5 0 R /S2 6 0 R >> >> /Contents 7 0 R >> endobj\n"
       + image(4, open("strip0.jpg", "rb").read(), b"/ColorSpace /DeviceRGB /Filter /DCTDecode")
       + image(5, zlib.compress(open("strip1.raw", "rb").read()), b"/ColorSpace /DeviceGray /Filter /FlateDecode")
       + image(6, open("strip2.jpg", "rb").read(), b"/ColorSpace /DeviceGray /Filter /DCTDecode")
       + b"7 0 obj << /Length " + str(len(content)).encode() + b" >> stream\n" + content + b"\nendstream endobj\n"
       + b"trailer << /Root 1 0 R /Size 8 >>\n%%EOF\n")
open("strips_skeleton.pdf", "wb").write(pdf)
PY
qpdf strips_skeleton.pdf strips.pdf || [ $? -eq 3 ]
# The same colour strip twice, 1240 pixels drawn 48 points wide: 1860 dpi.
python3 - <<'PY'
jpeg = open("strip0.jpg", "rb").read()
def image(number):
    return (b"%d 0 obj << /Type /XObject /Subtype /Image /Width 1240 /Height 300 /BitsPerComponent 8 " % number
            + b"/ColorSpace /DeviceRGB /Filter /DCTDecode /Length " + str(len(jpeg)).encode() + b" >> stream\n"
            + jpeg + b"\nendstream endobj\n")
content = b"q 48 0 0 12 0 12 cm /S0 Do Q q 48 0 0 12 0 0 cm /S1 Do Q"
pdf = (b"%PDF-1.5\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
       b"2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
       b"3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 48 24] "
       b"/Resources << /XObject << /S0 4 0 R /S1 5 0 R >> >> /Contents 6 0 R >> endobj\n"
       + image(4) + image(5)
       + b"6 0 obj << /Length " + str(len(content)).encode() + b" >> stream\n" + content + b"\nendstream endobj\n"
       + b"trailer << /Root 1 0 R /Size 7 >>\n%%EOF\n")
open("fine_skeleton.pdf", "wb").write(pdf)
PY
qpdf fine_skeleton.pdf fine_strips.pdf || [ $? -eq 3 ]
convert strip0.jpg -size 1240x300 -depth 8 gray:strip1.raw strip2.jpg -colorspace sRGB -type truecolor -append \
  -depth 8 strips_expected.ppm
rm -f strips_skeleton.pdf fine_skeleton.pdf strip0.jpg strip1.raw strip2.jpg

cp /usr/share/doc/libimage-exiftool-perl/html/MIE1.1-20070121.pdf born_digital.pdf
touch complete
