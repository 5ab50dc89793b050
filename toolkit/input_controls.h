// Controls that take input: edit field, multi-line text box, hot-key field
// (hosting native edit and hot-key windows so that typing, selection and
// copying behave as the user expects) and the drop-down list.
#pragma once
#include <vector>
#include "toolkit/controls.h"

namespace toolkit {

// Base of controls that host one native child window.
class CNativeHostUI : public CLabelUI {
public:
    ~CNativeHostUI() override;
    HWND GetNativeWindow() const { return hwnd_; }
    std::wstring GetText() const override;
    void SetText(const std::wstring& text) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void SetEnabled(bool enabled = true) override;
    void SyncNativeWindow() override;
    void DoInit() override;
protected:
    virtual HWND CreateNative(HWND parent) = 0;
    virtual RECT NativeRect() const;
    void PaintBorder(HDC hdc) override;
    HWND hwnd_ = nullptr;
    HFONT ownFont_ = nullptr;
};

class CEditUI : public CNativeHostUI {
public:
    std::wstring GetClass() const override { return L"Edit"; }
    void* GetInterface(const wchar_t* name) override;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetMaxChar(int count) { maxChar_ = count; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
protected:
    HWND CreateNative(HWND parent) override;
    RECT NativeRect() const override;
    void PaintText(HDC) override {}
    bool readOnly_ = false;
    int maxChar_ = 0;
};

// Multi-line text box with the toolkit's own vertical scroll bar. Read-only
// or editable; selection, copy and (when editable) undo work natively.
class CRichEditUI : public CNativeHostUI {
public:
    CRichEditUI();
    std::wstring GetClass() const override { return L"RichEdit"; }
    void* GetInterface(const wchar_t* name) override;
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetWantTab(bool want) { wantTab_ = want; }
    void SetWantReturn(bool want) { wantReturn_ = want; }
    CScrollBarUI* GetVerticalScrollBar() const { return vscroll_; }
    void SetText(const std::wstring& text) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    CControlUI* FindControlAt(POINT pt) override;
    void DoPaint(HDC hdc, const RECT& rcPaint) override;
    void SyncNativeWindow() override;
    // Brings the scroll bar in step with the native window's first line.
    void UpdateScrollFromNative();
    ~CRichEditUI() override;
protected:
    HWND CreateNative(HWND parent) override;
    RECT NativeRect() const override;
    void PaintText(HDC) override {}
    bool readOnly_ = false, wantTab_ = false, wantReturn_ = true;
    CScrollBarUI* vscroll_ = nullptr;
    int lineHeight_ = 20;
};

// Hot-key field. Values use the modifier flags of system hotkey
// registration (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8), so a
// stored value registers the key the user typed.
class CHotKeyUI : public CNativeHostUI {
public:
    std::wstring GetClass() const override { return L"HotKey"; }
    void* GetInterface(const wchar_t* name) override;
    void SetHotKey(WORD virtualKey, WORD modifiers);
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;
    WORD GetHotKeyCode() const;     // virtual key
    WORD GetHotKeyModifiers() const;
    std::wstring GetText() const override;
    void SetText(const std::wstring&) override {}
protected:
    HWND CreateNative(HWND parent) override;
    RECT NativeRect() const override;
    void PaintText(HDC) override {}
    WORD vk_ = 0, modifiers_ = 0;
};

// One text row of a drop-down list or list (text may be formatted).
class CListLabelElementUI : public CLabelUI {
public:
    CListLabelElementUI();
    std::wstring GetClass() const override { return L"ListLabelElement"; }
    void* GetInterface(const wchar_t* name) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    bool IsSelected() const { return selected_; }
    void SetSelected(bool s) { selected_ = s; Invalidate(); }
protected:
    void PaintBkColor(HDC hdc) override;
    bool selected_ = false, hot_ = false;
};

// Drop-down list: shows the selected item; a click opens the item list
// below it; choosing an item sends "itemselect".
class CComboUI : public CLabelUI {
public:
    CComboUI();
    ~CComboUI() override;
    std::wstring GetClass() const override { return L"Combo"; }
    void* GetInterface(const wchar_t* name) override;
    int GetCount() const { return (int)items_.size(); }
    CControlUI* GetItemAt(int index) const;
    bool Add(CControlUI* item);
    void RemoveAll();
    int GetCurSel() const { return curSel_; }
    // Selects the item; sends "itemselect" when sendNotify is set and the
    // selection changed.
    bool SelectItem(int index, bool sendNotify = false);
    std::wstring GetText() const override;
    void DoEvent(TEventUI& event) override;
    bool Activate() override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool IsDropped() const { return dropWindow_ != nullptr; }
    void CloseDropDown();
protected:
    void PaintStatusImage(HDC hdc) override;
    void PaintText(HDC hdc) override;
    void PaintBorder(HDC hdc) override;
private:
    std::vector<CListLabelElementUI*> items_;
    int curSel_ = -1;
    int dropItemHeight_ = 30;
    HWND dropWindow_ = nullptr;
    bool hot_ = false;
    static LRESULT CALLBACK DropProc(HWND, UINT, WPARAM, LPARAM);
    void PaintDrop(HDC hdc, const RECT& rc, int hotIndex);
    int dropHot_ = -1;
};

}  // namespace toolkit
