// CDialogBuilder: builds a control tree from a layout file. The parsed file
// is kept, so one builder creates any number of copies of a layout (list
// rows) without reading or parsing it again.
#pragma once
#include <memory>
#include <string>
#include "toolkit/ui_types.h"

namespace toolkit {

class CDialogBuilder {
public:
    CDialogBuilder();
    ~CDialogBuilder();

    // Loads xmlFile (relative to the manager's layout folder, or to the skin
    // path without a manager; a full path is taken as it is) and builds it.
    // Element <Window> attributes go to the manager; <Font> defines fonts;
    // <Include source="x.xml"/> inserts another layout. Returns the root
    // control or null (see GetLastError).
    CControlUI* Create(const std::wstring& xmlFile, const wchar_t* type = nullptr,
                       IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);
    // Builds another copy of the layout loaded by the first Create.
    CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CPaintManagerUI* manager = nullptr,
                       CControlUI* parent = nullptr);
    bool IsLoaded() const;
    const std::wstring& GetLastError() const { return error_; }
    // How many times a layout file was read and parsed by this builder.
    int ParseCount() const { return parseCount_; }

    // Creates a control of a toolkit class by its element name, or null.
    static CControlUI* CreateControlOfClass(const std::wstring& className);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::wstring error_;
    int parseCount_ = 0;
};

}  // namespace toolkit
