/*
 * Passes the driver's page operations on to the imaging functions, which work on the one set of
 * pages this object owns. GreyPageFor also lets an engine find the grey page that belongs to the
 * 1-bit rows it was given.
 */
#include "page_source_imaging.h"

namespace kova::program {

int ImagingPageSource::PreparePage(const char* path) { return imaging::PreparePage(pages_, path); }

void ImagingPageSource::InvertIfMostlyBlack() { imaging::InvertIfMostlyBlack(pages_.bilevelPage); }

bool ImagingPageSource::HasGreyPage() { return !pages_.greyPage.IsEmpty(); }

void ImagingPageSource::ClearRegion(int left, int top, int right, int bottom) {
    imaging::ClearRegion(pages_.bilevelPage, left, top, right, bottom);
}

void ImagingPageSource::BinarizeRegion(int left, int top, int right, int bottom, bool inversionCheck) {
    imaging::BinarizeRegion(pages_, left, top, right, bottom, inversionCheck);
}

void ImagingPageSource::InvertRegionIfDark(int left, int top, int right, int bottom) {
    imaging::InvertRegionIfDark(pages_.bilevelPage, left, top, right, bottom);
}

void ImagingPageSource::ReleasePage() { imaging::ReleasePage(pages_); }

const imaging::PageImage* ImagingPageSource::GreyPageFor(uint8_t* const* rows) const {
    const imaging::PageImage& grey = pages_.greyPage;
    const imaging::PageImage& bits = pages_.bilevelPage;
    // Compares the address of the row table, not the pixels, so a copy of the rows gets null.
    if (grey.IsEmpty() || bits.IsEmpty() || rows != bits.rows.data()) return nullptr;
    // Equal sizes let one pair of coordinates address both pages.
    if (grey.width != bits.width || grey.height != bits.height || grey.bitsPerPixel != 8) return nullptr;
    return &grey;
}

}  // namespace kova::program
