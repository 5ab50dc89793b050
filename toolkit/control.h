// CControlUI: the base of every skin control. A control has a name, a text,
// a position inside the window, colours, a background picture and flags;
// it paints itself into the window's back buffer and receives mouse events
// from its paint manager.
#pragma once
#include <functional>
#include <string>
#include "toolkit/ui_types.h"

namespace toolkit {

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual std::wstring GetClass() const { return L"Control"; }
    // Returns this when the control is of the named kind ("Control", "Label",
    // "Button", "Option", "Container", "List", ...), else null.
    virtual void* GetInterface(const wchar_t* name);

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }

    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);

    const std::wstring& GetToolTip() const { return toolTip_; }
    void SetToolTip(const std::wstring& tip) { toolTip_ = tip; }
    const std::wstring& GetUserData() const { return userData_; }
    void SetUserData(const std::wstring& data) { userData_ = data; }
    UINT_PTR GetTag() const { return tag_; }
    void SetTag(UINT_PTR tag) { tag_ = tag; }

    // Background: colour 0xAARRGGBB (0 = none), picture (see ImageSpec), border.
    DWORD GetBkColor() const { return bkColor_; }
    void SetBkColor(DWORD argb) { bkColor_ = argb; Invalidate(); }
    const std::wstring& GetBkImage() const { return bkImage_; }
    void SetBkImage(const std::wstring& image) { bkImage_ = image; Invalidate(); }
    void SetBorderColor(DWORD argb) { borderColor_ = argb; Invalidate(); }
    void SetBorderSize(int size) { borderSize_ = size; Invalidate(); }
    void SetBorderRound(SIZE radius) { borderRound_ = radius; Invalidate(); }

    // Own flag only; IsShown also considers the parents.
    virtual bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    bool IsShown() const;
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return mouseEnabled_; }
    void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    bool IsFloat() const { return float_; }
    void SetFloat(bool f) { float_ = f; }
    bool IsFocused() const;
    void SetFocus();

    // Position in window client coordinates, set by the parent's layout.
    const RECT& GetPos() const { return pos_; }
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    // Layout requests in skin (96-DPI) pixels; 0 means "share the free space".
    int GetFixedWidth() const { return fixedWidth_; }
    void SetFixedWidth(int cx) { fixedWidth_ = cx; NeedParentUpdate(); }
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int cy) { fixedHeight_ = cy; NeedParentUpdate(); }
    int GetMinWidth() const { return minWidth_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxHeight() const { return maxHeight_; }
    const RECT& GetPadding() const { return padding_; }
    void SetPadding(RECT rc) { padding_ = rc; NeedParentUpdate(); }
    const RECT& GetFloatPos() const { return floatPos_; }

    CControlUI* GetParent() const { return parent_; }
    CPaintManagerUI* GetManager() const { return manager_; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);

    // Depth-first search over this control and its children; the first
    // control for which pred returns true. Only visible controls when
    // visibleOnly is set.
    virtual CControlUI* FindControl(const std::function<bool(CControlUI*)>& pred, bool visibleOnly);
    // The deepest visible, mouse-enabled control under pt.
    virtual CControlUI* FindControlAt(POINT pt);

    // Applies one skin attribute; unknown names are ignored.
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
    void ApplyAttributeList(const std::wstring& list);  // name="value" name2="value2"

    virtual SIZE EstimateSize(SIZE available);
    virtual void DoPaint(HDC hdc, const RECT& rcPaint);
    virtual void DoEvent(TEventUI& event);
    virtual void DoInit() {}
    // Performs the control's action as a click would ("click" notification).
    virtual bool Activate();

    void Invalidate();
    void NeedUpdate();
    void NeedParentUpdate();

    // Native child windows hosted by controls follow the control's visibility.
    virtual void SyncNativeWindow() {}

protected:
    virtual void PaintBkColor(HDC hdc);
    virtual void PaintBkImage(HDC hdc);
    virtual void PaintStatusImage(HDC hdc) {}
    virtual void PaintText(HDC hdc) {}
    virtual void PaintBorder(HDC hdc);
    // Draws an image description into rc (the control's rect by default).
    bool DrawImage(HDC hdc, const std::wstring& image, const RECT* rc = nullptr);

    std::wstring name_, text_, toolTip_, userData_, bkImage_;
    UINT_PTR tag_ = 0;
    DWORD bkColor_ = 0, borderColor_ = 0;
    int borderSize_ = 0;
    SIZE borderRound_{0, 0};
    bool visible_ = true, enabled_ = true, mouseEnabled_ = true, float_ = false;
    RECT pos_{}, padding_{}, floatPos_{};
    int fixedWidth_ = 0, fixedHeight_ = 0, minWidth_ = 0, maxWidth_ = 0, minHeight_ = 0, maxHeight_ = 0;
    CControlUI* parent_ = nullptr;
    CPaintManagerUI* manager_ = nullptr;
};

}  // namespace toolkit
