// The one library that holds Tesseract for all our engine libraries, so the
// models load once per process whichever library asks first.
#pragma once

#include <stdint.h>

#include "tess_engine.h"

#if defined(KOVATESS_BUILD)
#define KOVATESS_API extern "C" __declspec(dllexport)
#else
#define KOVATESS_API extern "C" __declspec(dllimport)
#endif

// Recognises page[left..right) x [top..bottom) of a recognizer page (1-bit
// rows; the program's grey copy is used when it offers one). mode is a
// kova::engines::ReadMode. Returns the number of glyphs written (page
// coordinates), or -1 when the models of `languages` cannot be loaded.
KOVATESS_API int KtReadRegion(const char* languages, uint8_t** rows, int width, int height,
                              int dpi, int left, int top, int right, int bottom, int mode,
                              kova::engines::Glyph* glyphs, int capacity);

// Page layout of page[left..right) x [top..bottom): text lines of horizontal
// blocks and whole vertical text blocks, in reading order, then the pictures;
// page coordinates. Needs no models. Returns the number of boxes written, or
// -1 when the analysis failed.
enum KtLayoutKind : int32_t { kKtLine = 0, kKtVerticalText = 1, kKtPicture = 2 };
struct KtLayoutBox {
    int32_t left, top, right, bottom;  // right/bottom exclusive
    int32_t kind;
};
KOVATESS_API int KtPageLayout(uint8_t** rows, int width, int height, int dpi, int left, int top, int right,
                              int bottom, KtLayoutBox* boxes, int capacity);

// 1 when every model of the '+'-joined list is installed.
KOVATESS_API int KtModelsInstalled(const char* languages);

KOVATESS_API void KtRelease();
