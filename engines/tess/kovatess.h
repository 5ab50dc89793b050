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

// 1 when every model of the '+'-joined list is installed.
KOVATESS_API int KtModelsInstalled(const char* languages);

KOVATESS_API void KtRelease();
