// The driver's pages, prepared by the picture readers and page preparation.
#pragma once

#include "driver_platform.h"
#include "page_preparation.h"

namespace kova::program {

class ImagingPageSource : public driver::PageSource {
public:
    int PreparePage(const char* path) override;
    void InvertIfMostlyBlack() override;
    bool HasGreyPage() override;
    void ClearRegion(int left, int top, int right, int bottom) override;
    void BinarizeRegion(int left, int top, int right, int bottom, bool inversionCheck) override;
    void InvertRegionIfDark(int left, int top, int right, int bottom) override;
    void ReleasePage() override;
    int Width() override { return pages_.bilevelPage.width; }
    int Height() override { return pages_.bilevelPage.height; }
    int XResolution() override { return pages_.bilevelPage.xResolution; }
    int YResolution() override { return pages_.bilevelPage.yResolution; }
    uint8_t** Rows() override { return pages_.bilevelPage.rows.data(); }

    // The grey page, when rows are those of the current 1-bit page.
    const imaging::PageImage* GreyPageFor(uint8_t* const* rows) const;

private:
    imaging::RecognitionPages pages_;
};

}  // namespace kova::program
