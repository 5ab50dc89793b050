// kovatess.dll: our Tesseract holder. The models live in the "tessdata"
// folder beside this library.
#include <windows.h>

#include <algorithm>
#include <string>

#include "../abi/ansi_module_folder_win.h"
#include "../abi/engine_abi.h"
#include "kovatess.h"
#include "page_reader.h"

using namespace kova::engines;

namespace {

// Puts plain C entry points over the Tesseract page reader. The reading, layout and model-check
// calls first set the model folder, which happens once per process. Reading and layout then build
// a page source from the 1-bit rows, adding grey rows when the host program offers them, and copy
// as many results as fit into the caller's array.
void UseModelFolderBesideLibrary() {
    static bool done = false;
    if (done) return;
    done = true;
    HMODULE self = nullptr;
    // Looking up an address inside this library yields its own handle rather than the program's,
    // and the unchanged count means there is no reference to release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&UseModelFolderBesideLibrary), &self);
    // By its short name where the install folder is outside the ANSI code page.
    std::string folder = AnsiModuleFolder(self);
    SetModelFolder((folder.empty() ? std::string(".\\") : folder) + "tessdata");
}

// The grey copy the recognizer program keeps of the page these rows belong
// to. A table cell image is a cut of that page: its grey rows are the cut of
// the grey page at the cell's place (kept in `cellRows`).
PageSource SourceFor(uint8_t** rows, int width, int height, int dpi, std::vector<const uint8_t*>& cellRows) {
    PageSource page;
    page.bits = rows;
    page.width = width;
    page.height = height;
    page.dpi = dpi > 0 ? dpi : 300;
    // The export is looked up in the running program at call time, so a host without it still
    // works, from the 1-bit rows alone.
    auto greyFor = reinterpret_cast<GreyPageForFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(nullptr), KOVA_GREY_PAGE_EXPORT)));
    if (!greyFor) return page;
    GreyPageView view{};
    if (greyFor(rows, &view)) {
        // Grey rows of another size would not line up with the bits, so they are left out and the
        // caller's dpi stands.
        if (view.width == width && view.height == height) {
            page.grey = view.rows;
            if (view.xResolution > 0) page.dpi = view.xResolution;
        }
        return page;
    }
    HMODULE form = GetModuleHandleW(L"Form.dll");
    auto cellPlace = form ? reinterpret_cast<CellPlaceFn>(reinterpret_cast<void*>(
                                GetProcAddress(form, KOVA_CELL_PLACE_EXPORT)))
                          : nullptr;
    CellPlace place{};
    if (!cellPlace || !cellPlace(rows, &place) || !greyFor(place.pageRows, &view)) return page;
    // The cut must lie wholly on the grey page, or the row pointers below would run past it.
    if (place.left < 0 || place.top < 0 || place.left + width > view.width || place.top + height > view.height)
        return page;
    cellRows.resize(size_t(height));
    // Grey pixels take one byte, so a cell at left 113, top 73 has its row 0 at view.rows[73] +
    // 113; no pixels are copied.
    for (int y = 0; y < height; ++y) cellRows[size_t(y)] = view.rows[place.top + y] + place.left;
    page.grey = cellRows.data();
    if (view.xResolution > 0) page.dpi = view.xResolution;
    return page;
}

}  // namespace

KOVATESS_API int KtReadRegion(const char* languages, uint8_t** rows, int width, int height,
                              int dpi, int left, int top, int right, int bottom, int mode,
                              Glyph* glyphs, int capacity) {
    UseModelFolderBesideLibrary();
    if (!languages || !rows || capacity < 0) return -1;
    // Declared here because page.grey may point into it, so it must live until the read is done.
    std::vector<const uint8_t*> cellRows;
    PageSource page = SourceFor(rows, width, height, dpi, cellRows);
    std::vector<Glyph> found;
    if (!ReadRectangle(languages, page, Rect{left, top, right, bottom}, static_cast<ReadMode>(mode), found))
        return -1;
    // Results beyond capacity are dropped, so a return equal to capacity may mean there were more.
    int n = std::min<int>(capacity, static_cast<int>(found.size()));
    std::copy(found.begin(), found.begin() + n, glyphs);
    return n;
}

KOVATESS_API int KtPageLayout(uint8_t** rows, int width, int height, int dpi, int left, int top, int right,
                              int bottom, KtLayoutBox* boxes, int capacity) {
    UseModelFolderBesideLibrary();
    if (!rows || !boxes || capacity < 0) return -1;
    std::vector<const uint8_t*> cellRows;
    PageSource page = SourceFor(rows, width, height, dpi, cellRows);
    std::vector<LayoutBox> found;
    if (!LayoutOfRectangle(page, Rect{left, top, right, bottom}, found)) return -1;
    int n = std::min<int>(capacity, static_cast<int>(found.size()));
    // A picture is tested for first, so a box flagged both picture and vertical is reported as a
    // picture.
    for (int i = 0; i < n; ++i)
        boxes[i] = KtLayoutBox{found[i].left, found[i].top, found[i].right, found[i].bottom,
                               found[i].picture ? kKtPicture : found[i].vertical ? kKtVerticalText : kKtLine};
    return n;
}

KOVATESS_API int KtModelsInstalled(const char* languages) {
    UseModelFolderBesideLibrary();
    return languages && ModelsInstalled(languages) ? 1 : 0;
}

KOVATESS_API void KtRelease() { ReleaseModels(); }
