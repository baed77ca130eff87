#include "skin/XSkinListBox.h"

#include "foundation/XWindowMessages.h"
#include "foundation/XXml.h"
#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"

#include <algorithm>

namespace {

int RectWidth(const RECT& r)
{
    return r.right - r.left;
}
int RectHeight(const RECT& r)
{
    return r.bottom - r.top;
}

bool Held(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}
bool ShiftHeld()
{
    return Held(VK_LSHIFT) || Held(VK_RSHIFT);
}

} // namespace

XSkinListBox::XSkinListBox()
{
    ResetListBox();
}

XSkinListBox::~XSkinListBox()
{
    m_image.Destroy();
    m_compose.Destroy();
    ResetListBox();
}

void XSkinListBox::FreeItems()
{
    for (size_t i = 0; i < m_items.GetCount(); i++)
        delete m_items[i];
    m_items.RemoveAll();
}

void XSkinListBox::FreeBackgrounds()
{
    for (CAtlArray<XBitmap*>* cache : {&m_backgrounds, &m_backgroundsSel}) {
        for (size_t i = 0; i < cache->GetCount(); i++)
            delete (*cache)[i];
        cache->RemoveAll();
    }
}

void XSkinListBox::ResetListBox()
{
    m_scrollTop = 0;
    m_itemHeight = m_itemWidth = MulDiv(20, g_nSkinDpi, 96);
    m_scrollBar = nullptr;
    m_itemBackground = m_itemBackgroundSel = nullptr;
    m_scratch.Destroy();
    FreeBackgrounds();
    m_colorBackground = 0xFFFFFF;
    m_colorBackgroundSel = 0x80FF80;
    m_colorText = 0;
    m_colorTextSel = 0xFFFFFF;
    m_colorTextActive = 0;
    m_colorTextActiveSel = 0xFFFFFF;
    m_iconStyle = 0;
    m_defaultIcon = nullptr;
    SetRectEmpty(&m_itemMargin);
    SetRectEmpty(&m_iconPosition);
    m_savedCursor = nullptr;
    m_dropAfter = 0;
    m_pressedItem = -1;
    FreeItems();
    m_header = nullptr;
    m_multiSelect = 0;
    m_autoHideSlider = 0;
    m_selectedCount = 0;
    m_anchor = m_rangeEnd = m_activeItem = -1;
}

void XSkinListBox::Reset()
{
    ResetListBox();
    XSkinControl::Reset();
}

// ---- loading ----

XBitmap* XSkinListBox::LoadItemImage(const wchar_t* value, const XXmlNode* element)
{
    XBitmap* image =
        m_root->GetResourceStore().LoadImageForType(XSKIN_IMAGE_FILLFRAME, value, m_dpiImageResize);
    if (!image) {
        ReportError(XSKIN_ERR_FILE, L"Image", value, element->GetLine(), element->GetColumn());
        return nullptr;
    }
    if (image->width % 3 != 0 || image->height % 3 != 0) {
        ReportError(XSKIN_ERR_IMAGE_SIZE_3, L"Image", value, element->GetLine(),
                    element->GetColumn());
        return nullptr;
    }
    return image;
}

int XSkinListBox::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    const int line = element->GetLine(), column = element->GetColumn();
    CStringW value;
    struct Colour
    {
        const wchar_t* name;
        COLORREF* target;
        COLORREF* also;
    } colours[] = {{L"ColorBkgnd", &m_colorBackground, nullptr},
                   {L"ColorBkgndSel", &m_colorBackgroundSel, nullptr},
                   {L"ColorText", &m_colorText, &m_colorTextActive},
                   {L"ColorTextSel", &m_colorTextSel, &m_colorTextActiveSel},
                   {L"ColorTextActive", &m_colorTextActive, nullptr},
                   {L"ColorTextActiveSel", &m_colorTextActiveSel, nullptr}};
    for (const Colour& c : colours) {
        if (element->GetAttribute(c.name, value)) {
            *c.target = XSkinParseColor(value);
            if (c.also)
                *c.also = *c.target;
        }
    }
    if (element->GetAttribute(L"MultiSelect", value))
        m_multiSelect = XSkinParseBool(value);
    if (element->GetAttribute(L"AutoHideSlider", value))
        m_autoHideSlider = XSkinParseBool(value);
    if (element->GetAttribute(L"ListStyle", value))
        m_iconStyle = value.CompareNoCase(L"icon") == 0 ? 1 : 0;
    struct Image
    {
        const wchar_t* name;
        XBitmap** target;
    } images[] = {{L"ListItemBknd", &m_itemBackground},
                  {L"ListItemBkndSel", &m_itemBackgroundSel},
                  {L"ListDefaultIcon", &m_defaultIcon}};
    for (const Image& i : images) {
        if (element->GetAttribute(i.name, value) && !(*i.target = LoadItemImage(value, element)))
            return 0;
    }
    struct Size
    {
        const wchar_t* name;
        int* target;
        bool height;
    } sizes[] = {{L"ListItemHeight", &m_itemHeight, true}, {L"ListItemWidth", &m_itemWidth, false}};
    for (const Size& s : sizes) {
        if (!element->GetAttribute(s.name, value))
            continue;
        if (value.CompareNoCase(L"fit2image") == 0) {
            const XBitmap* image = m_itemBackground ? m_itemBackground : m_defaultIcon;
            if (!image) {
                // nothing to fit to: a real error, so that the host can say what failed
                ReportError(XSKIN_ERR_ATTRIBUTE_VALUE, s.name, value, line, column);
                return 0;
            }
            *s.target = s.height ? image->height : image->width;
        } else {
            *s.target = XSkinParseInt(value);
        }
    }
    if (element->GetAttribute(L"ListItemMargin", value)) {
        int top = m_itemMargin.top, right = m_itemMargin.right, bottom = m_itemMargin.bottom,
            left = m_itemMargin.left;
        XSkinParseRect(value, top, right, bottom, left);
        m_itemMargin = RECT{left, top, right, bottom};
    }
    if (element->GetAttribute(L"ListItemPosition", value)) {
        int x = 0, y = 0, w = 0, h = 0;
        XSkinParseRect(value, x, y, w, h);
        if (m_defaultIcon) {
            if (w == 0)
                w = m_defaultIcon->width;
            if (h == 0)
                h = m_defaultIcon->height;
        }
        m_iconPosition = RECT{x, y, x + w, y + h};
    }
    if (!m_text) {
        m_text = new XSkinText;
        if (!m_text->LoadFromXml(this, element))
            return 0;
    }
    // placed on every layout pass: a pass that shows or hides the scroll bar or places the
    // header comes back here to draw
    if (align)
        align->alwaysPlace = 1;
    return 1;
}

void XSkinListBox::OnDataElement(const XXmlNode* element)
{
    CStringW text;
    if (!element->GetAttribute(L"Text", text))
        return;
    XSkinListItem* item = new XSkinListItem;
    item->columns.Add(text);
    for (int i = 1;; i++) {
        CStringW name, value;
        name.Format(L"%s%d", L"Col", i);
        if (!element->GetAttribute(name, value))
            break;
        item->columns.Add(value);
    }
    m_items.Add(item);
}

void XSkinListBox::OnChildAdded(XSkinControl* child)
{
    if (XSkinSlider* slider = dynamic_cast<XSkinSlider*>(child)) {
        m_scrollBar = slider;
        slider->SetNotifier(this);
        slider->SetFocusable(m_focusable);
        UpdateScrollBar();
    } else if (XSkinStatic* header = dynamic_cast<XSkinStatic*>(child)) {
        m_header = header;
    }
}

// ---- geometry ----

RECT XSkinListBox::GetListRect() const
{
    RECT r = {0, 0, RectWidth(m_rect), RectHeight(m_rect)};
    if (const XAlignInfo* a = GetAlignInfo()) {
        r.left += a->padding.left;
        r.top += a->padding.top;
        r.right -= a->padding.right;
        r.bottom -= a->padding.bottom;
    }
    if (!m_iconStyle && m_header) {
        if (const XAlignInfo* h = m_header->GetAlignInfo())
            r.top += h->height + h->margin.top + h->margin.bottom;
    }
    if (m_scrollBar) {
        if (const XAlignInfo* s = m_scrollBar->GetAlignInfo())
            r.right -= s->width + s->margin.left + s->margin.right;
    }
    return r;
}

int XSkinListBox::ColumnsPerRow() const
{
    if (!m_iconStyle)
        return 1;
    const int cell = m_itemMargin.left + m_itemMargin.right + m_itemWidth;
    return cell > 0 ? RectWidth(GetListRect()) / cell : 0;
}

int XSkinListBox::CellWidth() const
{
    const int columns = ColumnsPerRow();
    return columns == 0 ? 1 : RectWidth(GetListRect()) / columns;
}

int XSkinListBox::RowHeight() const
{
    return m_iconStyle ? m_itemMargin.top + m_itemHeight + m_itemMargin.bottom : m_itemHeight;
}

int XSkinListBox::ItemsPerPage() const
{
    const int row = RowHeight();
    return row > 0 ? ColumnsPerRow() * (RectHeight(GetListRect()) / row) : 0;
}

RECT XSkinListBox::GetItemRect(const RECT& list, int index) const
{
    if (m_iconStyle)
        return RECT{0, 0, 0, 0};
    return RECT{0, (index - m_scrollTop) * m_itemHeight, RectWidth(list),
                (index - m_scrollTop + 1) * m_itemHeight};
}

RECT XSkinListBox::GetEndRect() const
{
    const int columns = std::max(1, ColumnsPerRow());
    const int c = GetCount() % columns, r = GetCount() / columns - m_scrollTop;
    const int cell = CellWidth(), row = RowHeight();
    return RECT{c * cell, r * row, (c + 1) * cell, (r + 1) * row};
}

int XSkinListBox::HitTestItem(POINT p)
{
    const RECT L = GetListRect();
    const int dpi2 = MulDiv(2, g_nSkinDpi, 96);
    if (m_dragging) {
        if (p.y < L.top)
            p.y = 0;
        else if (p.y > L.bottom)
            p.y = L.bottom - dpi2;
        if (p.x < L.left) {
            p.x = 0;
        } else if (p.x > L.right) {
            int bar = 0;
            if (m_scrollBar && m_scrollBar->IsShown() && m_scrollBar->GetAlignInfo())
                bar = m_scrollBar->GetAlignInfo()->width;
            p.x = L.right - bar - dpi2;
        }
        if (m_iconStyle && p.x >= L.right - CellWidth() / 2)
            m_dropAfter = 1;
    } else if (p.y < L.top) {
        return -1;
    }
    if (m_itemHeight == 0)
        return -1;
    const int dy = p.y - L.top;
    int index;
    if (m_iconStyle) {
        const int columns = ColumnsPerRow();
        const int row = RowHeight() > 0 ? dy / RowHeight() : 0;
        int column = (p.x - L.left) / CellWidth();
        if (column == columns)
            column--;
        index = column + columns * (m_scrollTop + row);
    } else {
        index = dy / m_itemHeight + m_scrollTop;
    }
    if (!IsValid(index)) {
        if (!m_dragging || index < 0)
            return -1;
        index = GetCount() - 1;
        m_dropAfter = 1;
    }
    if (!m_iconStyle && m_dragging) {
        const RECT item = GetItemRect(L, index);
        if (dy >= (item.top + item.bottom) / 2)
            m_dropAfter = 1;
    }
    return index;
}

// ---- drawing ----

COLORREF XSkinListBox::ItemTextColor(int index) const
{
    const int selected = IsSelected(index);
    if (index == m_activeItem)
        return selected ? m_colorTextActiveSel : m_colorTextActive;
    return selected ? m_colorTextSel : m_colorText;
}

void XSkinListBox::PrepareItemBackgrounds(const RECT& item)
{
    const int w = RectWidth(item), h = RectHeight(item);
    if (!m_backgrounds.IsEmpty() && m_backgrounds[0]->width == w && m_backgrounds[0]->height == h)
        return;
    FreeBackgrounds();
    const CAtlList<XSkinControl*>* columns = m_header ? &m_header->GetChildren() : nullptr;
    const size_t count = columns ? columns->GetCount() : 1;
    POSITION pos = columns ? columns->GetHeadPosition() : nullptr;
    for (size_t i = 0; i < count; i++) {
        int width = w;
        if (pos) {
            const RECT& c = columns->GetNext(pos)->GetRect();
            width = RectWidth(c);
        }
        const RECT cell = {0, 0, width, h};
        XBitmap* normal = new XBitmap;
        XBitmap* selected = new XBitmap;
        if (width > 0 && h > 0) {
            normal->Create(width, h, 32);
            selected->Create(width, h, 32);
            if (m_itemBackground)
                XSkinDrawImage(XSKIN_IMAGE_FILLFRAME, &cell, m_itemBackground, normal);
            if (m_itemBackgroundSel)
                XSkinDrawImage(XSKIN_IMAGE_FILLFRAME, &cell, m_itemBackgroundSel, selected);
        }
        m_backgrounds.Add(normal);
        m_backgroundsSel.Add(selected);
    }
}

void XSkinListBox::DrawColumnText(XBitmap* target, XSkinControl* column, const CStringW& text,
                                  const RECT& r, const RECT& padding, COLORREF color)
{
    XSkinText* t = column && column->GetTextObject() ? column->GetTextObject() : m_text;
    if (!t)
        return;
    const CStringW saved = t->GetText();
    t->SetText(text);
    t->Draw(target, r, padding, color, 0);
    t->SetText(saved);
}

void XSkinListBox::DrawItemWithImages(XBitmap* target, const XSkinListItem* item, const RECT& r,
                                      COLORREF color, int selected)
{
    PrepareItemBackgrounds(r);
    const bool useSelected = selected && m_itemBackgroundSel;
    CAtlArray<XBitmap*>& cache = useSelected ? m_backgroundsSel : m_backgrounds;
    if (!m_header) {
        if (!cache.IsEmpty() && cache[0]->bits)
            target->Blit(*cache[0], r.left, r.top, 0, 0, cache[0]->width, cache[0]->height, false);
        RECT padding = {0, 0, 0, 0};
        if (const XAlignInfo* a = GetAlignInfo())
            padding = a->textPadding;
        if (m_iconStyle) {
            if (m_defaultIcon)
                target->Blit(*m_defaultIcon, r.left + m_iconPosition.left,
                             r.top + m_iconPosition.top, 0, 0, m_defaultIcon->width,
                             m_defaultIcon->height, false);
            padding.left += m_itemMargin.left;
            padding.top += m_itemMargin.top;
        }
        if (m_text) {
            m_text->SetText(item->GetColumn(0));
            m_text->Draw(target, r, padding, color, 0);
        }
        return;
    }
    const RECT header = m_header->GetRect();
    POSITION pos = m_header->GetChildren().GetHeadPosition();
    for (size_t i = 0; pos; i++) {
        XSkinControl* child = m_header->GetChildren().GetNext(pos);
        const RECT& c = child->GetRect();
        const RECT cell = {c.left - header.left, r.top, c.right - header.left, r.bottom};
        if (i < cache.GetCount() && cache[i]->bits)
            target->Blit(*cache[i], cell.left, cell.top, 0, 0, cache[i]->width, cache[i]->height,
                         false);
        RECT padding = {0, 0, 0, 0};
        if (const XAlignInfo* a = child->GetAlignInfo())
            padding = a->textPadding;
        DrawColumnText(target, child, item->GetColumn(i), cell, padding, color);
    }
}

void XSkinListBox::DrawItemText(XBitmap* target, const XSkinListItem* item, const RECT& r,
                                COLORREF color)
{
    const RECT none = {0, 0, 0, 0};
    if (!m_header) {
        DrawColumnText(target, nullptr, item->GetColumn(0), r, none, color);
        return;
    }
    const RECT header = m_header->GetRect();
    POSITION pos = m_header->GetChildren().GetHeadPosition();
    for (size_t i = 0; pos; i++) {
        XSkinControl* child = m_header->GetChildren().GetNext(pos);
        const RECT& c = child->GetRect();
        RECT margin = {0, 0, 0, 0};
        if (const XAlignInfo* a = child->GetAlignInfo())
            margin = a->textMargin;
        const RECT cell = {c.left + margin.left - header.left, r.top,
                           c.right - margin.right - header.left, r.bottom};
        DrawColumnText(target, child, item->GetColumn(i), cell, none, color);
    }
}

void XSkinListBox::DrawItem(XBitmap* target, int index, const RECT& r)
{
    const XSkinListItem* item = m_items[index];
    const COLORREF color = ItemTextColor(index);
    if (m_itemBackground) {
        DrawItemWithImages(target, item, r, color, item->selected);
        return;
    }
    if (item->selected)
        target->FillRectWithAlpha(&r, m_colorBackgroundSel, 255);
    DrawItemText(target, item, r, color);
}

int XSkinListBox::Render()
{
    const RECT L = GetListRect();
    if (IsRectEmpty(&L) || !m_image.bits)
        return 1;
    m_image.FillWithAlpha(m_colorBackground, 255);
    const int w = RectWidth(L), h = RectHeight(L);
    if (m_scratch.width != w || m_scratch.height != h)
        m_scratch.Recreate(w, h, 32);
    if (!m_scratch.bits)
        return 1;
    m_scratch.FillWithAlpha(m_colorBackground, 255);
    if (m_iconStyle)
        return RenderIcons(L);
    for (int i = m_scrollTop; i < GetCount(); i++) {
        const RECT r = GetItemRect(L, i);
        if (r.bottom <= 0)
            continue;
        if (r.top >= h)
            break;
        DrawItem(&m_scratch, i, r);
    }
    if (m_text)
        m_text->SetText(L"");
    m_image.Blit(m_scratch, L.left, L.top, 0, 0, w, h, false);
    return 1;
}

int XSkinListBox::RenderIcons(const RECT& L)
{
    const int columns = std::max(1, ColumnsPerRow());
    const int cell = CellWidth(), h = RectHeight(L);
    int y = m_itemMargin.top;
    bool done = false;
    for (int row = m_scrollTop; row <= GetCount() / columns && !done; row++) {
        for (int j = 0; j < columns; j++) {
            const int index = row * columns + j;
            if (index >= GetCount())
                break;
            const int left = j * cell + m_itemMargin.left;
            const RECT r = {left, y, left + m_itemWidth, y + m_itemHeight};
            if (r.top >= h) {
                done = true;
                break;
            }
            if (r.bottom <= 0)
                continue;
            DrawItem(&m_scratch, index, r);
        }
        y += m_itemMargin.top + m_itemHeight + m_itemMargin.bottom;
    }
    if (m_text)
        m_text->SetText(L"");
    m_image.Blit(m_scratch, L.left, L.top, 0, 0, RectWidth(L), h, false);
    return 1;
}

int XSkinListBox::SetRect(const RECT* rect)
{
    XSkinControl::SetRect(rect);
    if (m_noDrawing || IsRectEmpty(&m_rect))
        return 1;
    const bool shown = m_scrollBar && m_scrollBar->IsShown();
    UpdateScrollBar();
    // a pass that changes what sits beside the list comes back here once re-laid out
    if (m_header && (RectWidth(m_header->GetRect()) == 0 || !m_header->IsShown()))
        return 0;
    if (m_scrollBar && m_scrollBar->IsShown() != shown)
        return 0;
    return Render();
}

void XSkinListBox::Redraw()
{
    Render();
    InvalidateSelf();
}

// ---- scrolling ----

void XSkinListBox::UpdateScrollBar()
{
    if (!m_scrollBar || m_itemHeight == 0 || RowHeight() <= 0)
        return;
    const int columns = std::max(1, ColumnsPerRow());
    const int visible = ColumnsPerRow() * (RectHeight(GetListRect()) / RowHeight());
    if (visible < 1)
        return;
    const int rest = GetCount() - visible;
    const int rows = rest > 0 ? (rest + columns - 1) / columns : 0;
    m_scrollBar->SetRangeAndPos(0, rows, visible / columns);
    if (m_autoHideSlider) {
        if (visible < GetCount()) {
            m_scrollBar->SetVisible(1);
        } else {
            m_scrollTop = 0;
            m_scrollBar->SetVisible(0);
        }
    }
}

void XSkinListBox::ScrollTo(int row)
{
    if (m_scrollBar) {
        m_scrollBar->SetPos(row);
        m_scrollTop = m_scrollBar->GetPos();
    }
    Redraw();
}

void XSkinListBox::OnSliderChanging(UINT sliderId)
{
    if (m_scrollBar)
        m_scrollTop = m_scrollBar->GetPos();
    Redraw();
}

bool XSkinListBox::EnsureVisible(int index)
{
    if (!IsValid(index))
        return false;
    const int c = m_iconStyle ? std::max(1, ColumnsPerRow()) : 1;
    const int page = ItemsPerPage();
    if (page > 0) {
        if (index < c * m_scrollTop)
            m_scrollTop = index / c;
        else if (index >= c * m_scrollTop + page)
            m_scrollTop = index / c - page / c + 1;
    }
    ScrollTo(m_scrollTop);
    return true;
}

int XSkinListBox::OnMouseWheel(UINT keyState, UINT delta, int x, int y)
{
    if (!m_scrollBar || !m_scrollBar->IsShown())
        return 0;
    const int d = static_cast<short>(delta);
    int step = 0;
    if (d >= 120)
        step = -2;
    else if (d >= 30)
        step = -1;
    else if (d <= -120)
        step = 2;
    else if (d <= -30)
        step = 1;
    ScrollTo(std::max(0, std::min(m_scrollBar->GetPos() + step, GetCount())));
    return 1;
}

// ---- selection ----

void XSkinListBox::PostSelChange()
{
    PostToHost(WM_XSKINNOTIFY_LISTBOX_SELCHANGE, m_id, 0);
}

void XSkinListBox::ClearSelection()
{
    for (size_t i = 0; i < m_items.GetCount(); i++)
        m_items[i]->selected = 0;
    m_selectedCount = 0;
    m_anchor = m_rangeEnd = -1;
}

void XSkinListBox::SetSelNoNotify(int index, int selected)
{
    if (!m_multiSelect)
        ClearSelection();
    if (!IsValid(index))
        return;
    XSkinListItem* item = m_items[index];
    selected = selected ? 1 : 0;
    if (item->selected != selected)
        m_selectedCount += selected ? 1 : -1;
    item->selected = selected;
}

void XSkinListBox::SetSel(int index, int selected)
{
    SetSelNoNotify(index, selected);
    Redraw();
    PostSelChange();
}

void XSkinListBox::SelectAll()
{
    for (size_t i = 0; i < m_items.GetCount(); i++)
        m_items[i]->selected = 1;
    m_selectedCount = GetCount();
    Redraw();
    PostSelChange();
}

void XSkinListBox::SelectRange(int a, int b)
{
    const int from = std::max(0, std::min(a, b)), to = std::min(GetCount() - 1, std::max(a, b));
    for (int i = from; i <= to; i++) {
        if (!m_items[i]->selected) {
            m_items[i]->selected = 1;
            m_selectedCount++;
        }
    }
}

int XSkinListBox::GetFirstSelected() const
{
    for (int i = 0; i < GetCount(); i++)
        if (m_items[i]->selected)
            return i;
    return -1;
}

void XSkinListBox::ClickSelect(int kind, int index)
{
    if (kind == CLICK_LEFT) {
        const bool ctrl = Held(VK_CONTROL), shift = ShiftHeld();
        if (!m_multiSelect || (!ctrl && !shift))
            ClearSelection();
        if (IsValid(index)) {
            if (!shift || !IsValid(m_anchor)) {
                XSkinListItem* item = m_items[index];
                if (m_multiSelect && ctrl && item->selected) {
                    item->selected = 0;
                    m_selectedCount--;
                } else if (!item->selected) {
                    item->selected = 1;
                    m_selectedCount++;
                }
                m_anchor = m_rangeEnd = index;
            } else {
                SelectRange(m_anchor, index);
                m_rangeEnd = std::max(m_anchor, index);
            }
        }
    } else if (kind == CLICK_RIGHT) {
        if (!IsValid(index)) {
            ClearSelection();
        } else if (!m_items[index]->selected) {
            ClearSelection();
            m_items[index]->selected = 1;
            m_selectedCount = 1;
            m_anchor = m_rangeEnd = index;
        }
    } else {
        ClearSelection();
        if (IsValid(index)) {
            m_items[index]->selected = 1;
            m_selectedCount = 1;
            m_activeItem = m_anchor = m_rangeEnd = index;
        }
    }
    Redraw();
    PostSelChange();
}

// ---- mouse ----

void XSkinListBox::SetDragCursor()
{
    m_savedCursor = ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

int XSkinListBox::OnLButtonDown(int x, int y)
{
    ApplyCursor();
    const int index = HitTestItem(POINT{x, y});
    ClickSelect(CLICK_LEFT, index);
    m_pressedItem = index;
    if (IsValid(index) && GetCount() > 1)
        BeginDrag();
    return 1;
}

int XSkinListBox::OnMouseMove(int x, int y)
{
    XSkinControl::OnMouseMove(x, y);
    HitTestItem(POINT{x, y});
    if (m_dragging) {
        if (!m_savedCursor)
            SetDragCursor();
        m_dropAfter = 0;
    }
    return 1;
}

int XSkinListBox::OnLButtonUp(int x, int y)
{
    ApplyCursor();
    int target = HitTestItem(POINT{x, y});
    const int wasDragging = EndDrag();
    if (!wasDragging || m_pressedItem == -1) {
        m_dropAfter = 0;
        return 1;
    }
    if (m_savedCursor) {
        ::SetCursor(m_savedCursor);
        m_savedCursor = nullptr;
    }
    const int pressed = m_pressedItem;
    if (target != pressed && IsValid(target)) {
        if (pressed < target && !m_dropAfter)
            target--;
        if (target != pressed) {
            PostToHost(WM_XSKINNOTIFY_LISTBOX_DRAGITEM, m_id,
                       static_cast<LPARAM>((pressed << 16) | (target & 0xFFFF)));
            MoveItemTo(pressed, target, 1);
        }
    }
    m_dropAfter = 0;
    m_pressedItem = -1;
    Redraw();
    return 1;
}

int XSkinListBox::OnLButtonDblClk(int x, int y)
{
    ApplyCursor();
    ClickSelect(CLICK_ACTIVATE, HitTestItem(POINT{x, y}));
    PostToHost(WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM, m_id, 0);
    return 0;
}

int XSkinListBox::OnRButtonDown(int x, int y)
{
    ApplyCursor();
    ClickSelect(CLICK_RIGHT, HitTestItem(POINT{x, y}));
    return 0;
}

int XSkinListBox::OnRButtonUp(int x, int y)
{
    ApplyCursor();
    PostToHost(WM_XSKINNOTIFY_LISTBOX_MOUSECLICK, m_id, 2);
    return 0;
}

int XSkinListBox::OnRButtonDblClk(int x, int y)
{
    return 0;
}
int XSkinListBox::OnMButtonDown(int x, int y)
{
    return 0;
}
int XSkinListBox::OnMButtonUp(int x, int y)
{
    return 0;
}
int XSkinListBox::OnMButtonDblClk(int x, int y)
{
    return 0;
}

void XSkinListBox::OnMouseLeave()
{
    XSkinControl::OnMouseLeave();
    m_pressedItem = -1;
    Redraw();
}

// ---- keys and moving ----

int XSkinListBox::OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags)
{
    const int count = GetCount();
    const bool shift = ShiftHeld();
    int a = GetFirstSelected();
    if (m_multiSelect && IsValid(m_anchor) && IsValid(m_rangeEnd) && shift)
        a = m_rangeEnd;
    const bool valid = a != -1;
    switch (virtualKey) {
    case VK_PRIOR:
        a = valid ? std::max(0, a - ItemsPerPage()) : 0;
        break;
    case VK_NEXT:
        if (count - 1 < 0)
            return 0;
        a = std::min(valid ? a + ItemsPerPage() : 0, count - 1);
        break;
    case VK_HOME:
        a = 0;
        break;
    case VK_END:
        if (count - 1 < 0)
            return 0;
        a = count - 1;
        break;
    case VK_UP:
        a = valid ? std::max(0, a - 1) : 0;
        break;
    case VK_DOWN:
        a = std::min(a + 1, count - 1);
        break;
    case 'A':
        if (m_multiSelect && Held(VK_CONTROL))
            SelectAll();
        return 0;
    default:
        return 0;
    }
    if (!m_multiSelect || !IsValid(m_anchor) || !shift) {
        ClearSelection();
        if (IsValid(a)) {
            m_items[a]->selected = 1;
            m_selectedCount = 1;
        }
        m_anchor = a;
    } else {
        const int anchor = m_anchor;
        ClearSelection();
        m_anchor = anchor;
        SelectRange(a, anchor);
    }
    m_rangeEnd = a;
    PostSelChange();
    EnsureVisible(a);
    return 1;
}

bool XSkinListBox::MoveItem(int index, int down, int redraw)
{
    if (!IsValid(index) || (down && index == GetCount() - 1) || (!down && index == 0))
        return false;
    return MoveItemTo(index, down ? index + 1 : index - 1, redraw);
}

bool XSkinListBox::MoveItemTo(int from, int to, int redraw)
{
    if (!IsValid(from) || !IsValid(to))
        return false;
    if (from == to)
        return true;
    XSkinListItem* item = m_items[from];
    m_items.RemoveAt(from);
    m_items.InsertAt(to, item);
    item->selected = 1;
    m_activeItem = m_rangeEnd = to;
    m_anchor = -1;
    if (redraw) {
        UpdateScrollBar();
        Redraw();
    }
    return true;
}
