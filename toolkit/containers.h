// Containers: plain, vertical and horizontal layouts, and tab layouts that
// show one child at a time (optionally with a sliding animation).
#pragma once
#include <vector>
#include "toolkit/control.h"

namespace toolkit {

class CScrollBarUI;

class CContainerUI : public CControlUI {
public:
    CContainerUI();
    ~CContainerUI() override;
    std::wstring GetClass() const override { return L"Container"; }
    void* GetInterface(const wchar_t* name) override;

    int GetCount() const { return (int)items_.size(); }
    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(CControlUI* control) const;
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Remove and RemoveAll delete the removed controls.
    virtual bool Remove(CControlUI* control);
    virtual void RemoveAll();

    const RECT& GetInset() const { return inset_; }
    void SetInset(RECT rc) { inset_ = rc; NeedUpdate(); }
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding) { childPadding_ = padding; NeedUpdate(); }

    // Vertical scrolling of the children (used by lists and long pages).
    void EnableScrollBar(bool vertical = true);
    CScrollBarUI* GetVerticalScrollBar() const { return vscroll_; }
    int GetScrollPos() const { return scrollPos_; }
    void SetScrollPos(int pos);
    int GetScrollRange() const { return scrollRange_; }

    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
    CControlUI* FindControl(const std::function<bool(CControlUI*)>& pred, bool visibleOnly) override;
    CControlUI* FindControlAt(POINT pt) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    void DoPaint(HDC hdc, const RECT& rcPaint) override;
    void DoEvent(TEventUI& event) override;
    void SetVisible(bool visible = true) override;
    void SyncNativeWindow() override;

protected:
    virtual bool IsVerticalLayout() const { return true; }
    // Lays the children inside rc (already without inset); returns content height.
    virtual int LayoutChildren(RECT rc);
    RECT ChildArea() const;   // pos minus inset minus scroll bar
    void UpdateScrollBar(int contentHeight, int viewHeight);

    // A drag zone on the left (negative) or right (positive) edge that
    // resizes the container's fixed width ("sepwidth").
    RECT SeparatorRect() const;
    int sepWidth_ = 0;
    bool sepDragging_ = false;
    int sepStartX_ = 0, sepStartWidth_ = 0;

    std::vector<CControlUI*> items_;
    RECT inset_{};
    int childPadding_ = 0;
    CScrollBarUI* vscroll_ = nullptr;
    int scrollPos_ = 0, scrollRange_ = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override { return L"VerticalLayout"; }
    void* GetInterface(const wchar_t* name) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override { return L"HorizontalLayout"; }
    void* GetInterface(const wchar_t* name) override;
protected:
    bool IsVerticalLayout() const override { return false; }
};

// Shows only the selected child, filling the whole area.
class CTabLayoutUI : public CContainerUI {
public:
    std::wstring GetClass() const override { return L"TabLayout"; }
    void* GetInterface(const wchar_t* name) override;
    int GetCurSel() const { return curSel_; }
    // Selects the page at once; returns false for an index out of range.
    virtual bool SelectItem(int index);
    bool SelectItem(CControlUI* page) { return SelectItem(GetItemIndex(page)); }
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
protected:
    int LayoutChildren(RECT rc) override;
    int curSel_ = -1;
};

// A tab layout whose page changes slide in: the new page enters from the
// side over a number of frames (attributes "animation_frames", "animation_elapse").
class CAnimationTabLayoutUI : public CTabLayoutUI {
public:
    CAnimationTabLayoutUI();
    std::wstring GetClass() const override { return L"AnimationTabLayout"; }
    void* GetInterface(const wchar_t* name) override;
    bool SelectItem(int index) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void DoEvent(TEventUI& event) override;
    int GetFrameCount() const { return frames_; }
    int GetFrameElapse() const { return elapse_; }
    bool IsAnimating() const { return frame_ > 0; }
    void SyncNativeWindow() override;
protected:
    int LayoutChildren(RECT rc) override;
private:
    int frames_ = 10, elapse_ = 15;
    int frame_ = 0;          // frames still to show; 0 when at rest
    bool fromRight_ = true;
};

}  // namespace toolkit
