// The toolkit's basic controls: labels and formatted text, buttons, options
// (radio groups and check boxes) and scroll bars.
#pragma once
#include "toolkit/control.h"

namespace toolkit {

// Single- or multi-line text. With showhtml="true" the text is formatted
// text ("<f 1>", "<c #rrggbb>", "{f face size}", ...).
class CLabelUI : public CControlUI {
public:
    std::wstring GetClass() const override { return L"Label"; }
    void* GetInterface(const wchar_t* name) override;
    void SetTextColor(DWORD argb) { textColor_ = argb; Invalidate(); }
    DWORD GetTextColor() const { return textColor_; }
    void SetDisabledTextColor(DWORD argb) { disabledTextColor_ = argb; Invalidate(); }
    void SetFont(int index) { font_ = index; Invalidate(); }
    int GetFont() const { return font_; }
    // DT_ flags of DrawText (alignment, DT_SINGLELINE, DT_WORDBREAK, DT_END_ELLIPSIS).
    void SetTextStyle(UINT style) { textStyle_ = style; Invalidate(); }
    UINT GetTextStyle() const { return textStyle_; }
    void SetTextPadding(RECT rc) { textPadding_ = rc; Invalidate(); }
    void SetShowHtml(bool formatted = true) { showHtml_ = formatted; Invalidate(); }
    bool IsShowHtml() const { return showHtml_; }
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    SIZE EstimateSize(SIZE available) override;
protected:
    void PaintText(HDC hdc) override;
    void PaintTextIn(HDC hdc, const RECT& rc, DWORD color);
    DWORD textColor_ = 0, disabledTextColor_ = 0;
    int font_ = -1;
    UINT textStyle_ = DT_VCENTER | DT_SINGLELINE;
    RECT textPadding_{};
    bool showHtml_ = false;
};

// Multi-line text that wraps.
class CTextUI : public CLabelUI {
public:
    CTextUI();
    std::wstring GetClass() const override { return L"Text"; }
    void* GetInterface(const wchar_t* name) override;
};

// A label that can be clicked: pictures and colours for the normal, hot
// (mouse over), pushed and disabled states; "click" on release inside.
class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::wstring GetClass() const override { return L"Button"; }
    void* GetInterface(const wchar_t* name) override;
    void SetNormalImage(const std::wstring& image) { normalImage_ = image; Invalidate(); }
    void SetHotImage(const std::wstring& image) { hotImage_ = image; Invalidate(); }
    void SetPushedImage(const std::wstring& image) { pushedImage_ = image; Invalidate(); }
    void SetDisabledImage(const std::wstring& image) { disabledImage_ = image; Invalidate(); }
    const std::wstring& GetNormalImage() const { return normalImage_; }
    void SetHotTextColor(DWORD argb) { hotTextColor_ = argb; }
    void SetHotBkColor(DWORD argb) { hotBkColor_ = argb; }
    void SetPushedBkColor(DWORD argb) { pushedBkColor_ = argb; }
    bool IsHot() const { return hot_; }
    bool IsPushed() const { return pushed_; }
    void SetEnabled(bool enabled = true) override;
    bool Activate() override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
protected:
    void PaintBkColor(HDC hdc) override;
    void PaintStatusImage(HDC hdc) override;
    void PaintText(HDC hdc) override;
    std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_, foreImage_;
    DWORD hotTextColor_ = 0, pushedTextColor_ = 0, hotBkColor_ = 0, pushedBkColor_ = 0,
          disabledBkColor_ = 0;
    bool hot_ = false, pushed_ = false;
};

// A button that stays selected. Options with the same group name form a
// radio group (selecting one clears the others); without a group the option
// toggles like a check box. The "click" notification is sent before the
// state changes, then "selectchanged" after it.
class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;
    std::wstring GetClass() const override { return L"Option"; }
    void* GetInterface(const wchar_t* name) override;
    const std::wstring& GetGroup() const { return group_; }
    void SetGroup(const std::wstring& group);
    bool IsSelected() const { return selected_; }
    virtual void Selected(bool selected, bool sendNotify = true);
    void SetSelectedImage(const std::wstring& image) { selectedImage_ = image; Invalidate(); }
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    bool Activate() override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
protected:
    void PaintStatusImage(HDC hdc) override;
    void PaintText(HDC hdc) override;
    std::wstring group_, selectedImage_, selectedHotImage_;
    DWORD selectedTextColor_ = 0, selectedBkColor_ = 0;
    bool selected_ = false;
};

class CCheckBoxUI : public COptionUI {
public:
    std::wstring GetClass() const override { return L"CheckBox"; }
    void* GetInterface(const wchar_t* name) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool sendNotify = false) { Selected(check, sendNotify); }
};

// Vertical scroll bar: a track and a thumb with normal/hot/pushed pictures;
// the arrow buttons can be hidden.
class CScrollBarUI : public CControlUI {
public:
    CScrollBarUI();
    std::wstring GetClass() const override { return L"ScrollBar"; }
    void* GetInterface(const wchar_t* name) override;
    void SetShowButton1(bool show) { showButton1_ = show; Invalidate(); }
    void SetShowButton2(bool show) { showButton2_ = show; Invalidate(); }
    bool GetShowButton1() const { return showButton1_; }
    bool GetShowButton2() const { return showButton2_; }
    void SetThumbNormalImage(const std::wstring& image) { thumbNormal_ = image; Invalidate(); }
    void SetThumbHotImage(const std::wstring& image) { thumbHot_ = image; Invalidate(); }
    void SetThumbPushedImage(const std::wstring& image) { thumbPushed_ = image; Invalidate(); }
    const std::wstring& GetThumbNormalImage() const { return thumbNormal_; }
    void SetBkNormalImage(const std::wstring& image) { SetBkImage(image); }
    // Range and position in pixels of content; the owner is told of changes.
    void SetScrollRange(int range);
    int GetScrollRange() const { return range_; }
    void SetScrollPos(int pos, bool notifyOwner = true);
    int GetScrollPos() const { return scrollPos_; }
    void SetLineSize(int size) { lineSize_ = size; }
    void SetOwner(std::function<void(int)> onScroll) { onScroll_ = std::move(onScroll); }
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hdc, const RECT& rcPaint) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    RECT GetThumbRect() const;
private:
    bool showButton1_ = true, showButton2_ = true;
    std::wstring thumbNormal_, thumbHot_, thumbPushed_;
    int range_ = 0, scrollPos_ = 0, lineSize_ = 24;
    bool thumbHot_state_ = false, dragging_ = false;
    int dragStartY_ = 0, dragStartPos_ = 0;
    std::function<void(int)> onScroll_;
};

}  // namespace toolkit
