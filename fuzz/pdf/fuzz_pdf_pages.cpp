// A PDF file as the intake reads it: opening never throws, every page gives
// a picture file or a reason, never both.
#include <cstdint>
#include <string>

#include "pdf_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  kova::pdf::ScannedPdf pdf;
  if (!pdf.OpenBytes(bytes, "fuzz.pdf")) {
    if (pdf.problem() == kova::pdf::DocumentProblem::None || pdf.pageCount() != 0) __builtin_trap();
    return 0;
  }
  for (int i = 0; i < pdf.pageCount() && i < 4; ++i) {
    const kova::pdf::PagePictureFile page = pdf.ReadPage(i);
    const bool picture = !page.bytes.empty() && !page.extension.empty();
    if (picture != (page.problem == kova::pdf::PageProblem::None)) __builtin_trap();
  }
  return 0;
}
