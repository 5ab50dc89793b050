// List with a header of columns and rows. Rows are usually built from a row
// layout through CDialogBuilder (parsed once, reused for every row).
#pragma once
#include "toolkit/containers.h"
#include "toolkit/controls.h"

namespace toolkit {

class CListHeaderItemUI : public CLabelUI {
public:
    CListHeaderItemUI();
    std::wstring GetClass() const override { return L"ListHeaderItem"; }
    void* GetInterface(const wchar_t* name) override;
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI();
    std::wstring GetClass() const override { return L"ListHeader"; }
    void* GetInterface(const wchar_t* name) override;
};

// One row holding any controls (e.g. the row layout of a file list).
class CListContainerElementUI : public CHorizontalLayoutUI {
public:
    std::wstring GetClass() const override { return L"ListContainerElement"; }
    void* GetInterface(const wchar_t* name) override;
    int GetIndex() const;   // position in its list, -1 when not in one
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hdc, const RECT& rcPaint) override;
    bool IsSelected() const { return selected_; }
    void SetSelected(bool s) { selected_ = s; Invalidate(); }
private:
    bool hot_ = false, selected_ = false;
};

// A list: the header (optional) above a scrolling body. Add/Remove/GetCount
// work on the rows of the body.
class CListUI : public CVerticalLayoutUI {
public:
    CListUI();
    std::wstring GetClass() const override { return L"List"; }
    void* GetInterface(const wchar_t* name) override;
    CListHeaderUI* GetHeader() const { return header_; }
    CContainerUI* GetList() const { return body_; }
    int GetCount() const;
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(CControlUI* row) const;
    bool Add(CControlUI* control) override;    // header items go to the header, rows to the body
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;
    int GetCurSel() const { return curSel_; }
    // Selects a row; sends "itemselect" when sendNotify is set.
    bool SelectItem(int index, bool sendNotify = false);
    CScrollBarUI* GetVerticalScrollBar() const;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
private:
    CListHeaderUI* header_ = nullptr;
    CContainerUI* body_ = nullptr;
    int curSel_ = -1;
};

}  // namespace toolkit
