// Where a PDF page draws its pictures, from its content stream (and those of
// the forms it draws), and the page composed from them when it is made of
// several (a scan stored in strips or tiles).
#pragma once
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "page_picture_files.h"

namespace kova::pdf {

// x' = a x + c y + e, y' = b x + d y + f, as PDF's "cm" gives it.
struct PlacementMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The matrix that applies first, then second.
PlacementMatrix Then(const PlacementMatrix& first, const PlacementMatrix& second);

struct PlacedPicture {
    QPDFObjectHandle image;
    PlacementMatrix matrix;  // maps the picture's unit square onto the page
};

// The pictures in the order the page draws them. Forms are followed a few
// levels deep; a page with an endless content stream is read up to a bound.
std::vector<PlacedPicture> PicturesOnPage(QPDFPageObjectHelper& page);

// True when the pictures should be composed into one: two or more, none of
// them covering most of the page.
bool NeedsComposing(const std::vector<PlacedPicture>& pictures, const QPDFObjectHandle::Rectangle& box);

// The page's box painted white with every picture drawn where the page puts
// it, at the resolution of its sharpest picture. False when a picture is
// turned or slanted, too large, or cannot be decoded (unreadableCoding then
// names a coding we cannot read, or stays empty for a damaged picture).
bool ComposePage(const std::vector<PlacedPicture>& pictures, const QPDFObjectHandle::Rectangle& box,
                 SamplePicture& page, std::string& unreadableCoding);

}  // namespace kova::pdf
