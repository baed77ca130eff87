// XSkinListBox: the skin element "ListBox": an owner-drawn list of the element's "Data"
// children ("Text", "Col1", "Col2" ...), shown as rows ("list" style, with columns when a
// "Static" child is its header) or as a grid of icon cells ("ListStyle" "icon"). Single
// or multiple selection with Ctrl and Shift, an active item (double click), keys, the
// wheel, and reordering by dragging an item. A "Slider" child is its vertical scroll bar.
// It posts WM_XSKINNOTIFY_LISTBOX_SELCHANGE, _ACTIVEITEM, _MOUSECLICK and _DRAGITEM to
// the host (wParam its ID).
//
// Items live from the load to the unload; images belong to the root's resource store;
// the scroll bar and the header are children (owned by the tree). User-interface thread.
#pragma once

#include "skin/XSkinSlider.h"

class XSkinStatic;

// One row: column texts (column 0 the item's text; missing columns read as empty).
struct XSkinListItem
{
    CAtlArray<CStringW> columns;
    int selected = 0;

    CStringW GetColumn(size_t index) const
    {
        return index < columns.GetCount() ? columns[index] : CStringW();
    }
};

class XSkinListBox : public XSkinControl, public XSkinSliderNotifier
{
public:
    XSkinListBox();
    ~XSkinListBox() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnMouseWheel(UINT keyState, UINT delta, int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int OnLButtonDblClk(int x, int y) override;
    int OnRButtonDown(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    int OnRButtonDblClk(int x, int y) override;
    int OnMButtonDown(int x, int y) override;
    int OnMButtonUp(int x, int y) override;
    int OnMButtonDblClk(int x, int y) override;
    int OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags) override;
    int Render() override;
    void OnChildAdded(XSkinControl* child) override;
    void OnDataElement(const XXmlNode* element) override;

    // Selects or unselects an item (without multiple selection every other one is
    // unselected first), redraws and posts SELCHANGE. Out-of-range indexes only clear.
    virtual void SetSel(int index, int selected);
    // Moves an item one place down or up.
    virtual bool MoveItem(int index, int down, int redraw);
    // Moves an item to another index; it becomes selected, active and the range end.
    virtual bool MoveItemTo(int from, int to, int redraw);
    virtual int RenderIcons(const RECT& list);
    // The item under the point (control coordinates), -1 for none; while an item is
    // dragged the point is first pulled into the list and the drop-after flag set past
    // the middle of the target.
    virtual int HitTestItem(POINT point);
    virtual void UpdateScrollBar();
    virtual void SetDragCursor();
    // The rectangle of an item relative to the list rectangle (list style; empty in
    // icon style).
    virtual RECT GetItemRect(const RECT& list, int index) const;
    // The area of the items in control coordinates: the control less its padding, the
    // header and the scroll bar.
    virtual RECT GetListRect() const;
    virtual RECT GetEndRect() const;

    void SelectAll();
    int GetFirstSelected() const;
    bool EnsureVisible(int index);
    void ScrollTo(int row);
    int ColumnsPerRow() const;
    int CellWidth() const;
    int ItemsPerPage() const;
    void OnSliderChanging(UINT sliderId) override;

    int GetCount() const { return static_cast<int>(m_items.GetCount()); }
    const XSkinListItem* GetItem(int index) const
    {
        return index >= 0 && index < GetCount() ? m_items[index] : nullptr;
    }
    int IsSelected(int index) const { return GetItem(index) ? GetItem(index)->selected : 0; }
    int GetSelectedCount() const { return m_selectedCount; }
    int GetActiveItem() const { return m_activeItem; }
    int GetScrollTop() const { return m_scrollTop; }
    int GetAnchor() const { return m_anchor; }
    int IsIconStyle() const { return m_iconStyle; }
    XSkinSlider* GetScrollBar() const { return m_scrollBar; }
    XSkinStatic* GetHeader() const { return m_header; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetItemWidth() const { return m_itemWidth; }

private:
    enum ClickKind
    {
        CLICK_LEFT,
        CLICK_RIGHT,
        CLICK_ACTIVATE
    };

    void ResetListBox();
    void FreeItems();
    void FreeBackgrounds();
    XBitmap* LoadItemImage(const wchar_t* value, const XXmlNode* element);
    int RowHeight() const;
    bool IsValid(int index) const { return index >= 0 && index < GetCount(); }
    void ClearSelection();
    void SetSelNoNotify(int index, int selected);
    void SelectRange(int a, int b);
    void ClickSelect(int kind, int index);
    void Redraw();
    void PostSelChange();
    COLORREF ItemTextColor(int index) const;
    void PrepareItemBackgrounds(const RECT& item);
    void DrawItemWithImages(XBitmap* target, const XSkinListItem* item, const RECT& r,
                            COLORREF color, int selected);
    void DrawItemText(XBitmap* target, const XSkinListItem* item, const RECT& r, COLORREF color);
    void DrawItem(XBitmap* target, int index, const RECT& r);
    // Draws one column's text with a text object, its own text kept.
    void DrawColumnText(XBitmap* target, XSkinControl* column, const CStringW& text,
                        const RECT& r, const RECT& padding, COLORREF color);

    int m_scrollTop;
    int m_itemHeight;
    int m_itemWidth;
    XSkinSlider* m_scrollBar;
    XBitmap* m_itemBackground;
    XBitmap* m_itemBackgroundSel;
    XBitmap m_scratch;
    CAtlArray<XBitmap*> m_backgrounds; // owned, one per column
    CAtlArray<XBitmap*> m_backgroundsSel;
    COLORREF m_colorBackground;
    COLORREF m_colorBackgroundSel;
    COLORREF m_colorText;
    COLORREF m_colorTextSel;
    COLORREF m_colorTextActive;
    COLORREF m_colorTextActiveSel;
    int m_iconStyle;
    XBitmap* m_defaultIcon;
    RECT m_itemMargin;
    RECT m_iconPosition;
    HCURSOR m_savedCursor;
    int m_dropAfter;
    int m_pressedItem;
    CAtlArray<XSkinListItem*> m_items; // owned
    XSkinStatic* m_header;
    int m_multiSelect;
    int m_autoHideSlider;
    int m_selectedCount;
    int m_anchor;
    int m_rangeEnd;
    int m_activeItem;
};
