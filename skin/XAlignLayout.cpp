#include "skin/XAlignLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Keeps r inside the bounds, side by side.
void ClampInto(RECT& r, int left, int top, int right, int bottom)
{
    r.left = std::max<LONG>(r.left, left);
    r.top = std::max<LONG>(r.top, top);
    r.right = std::min<LONG>(r.right, right);
    r.bottom = std::min<LONG>(r.bottom, bottom);
}

// A negative width or height becomes 0.
void NoNegativeSize(RECT& r)
{
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
}

// The size a docked node takes along one axis (GetDockHeight, GetDockWidth).
int DockSize(int available, int size, bool percent, int minSize, int maxSize, int marginBefore,
             int marginAfter)
{
    const int margins = marginBefore + marginAfter;
    if (size < 0)
        size = available + size;
    const int wanted = percent ? static_cast<int>(static_cast<int64_t>(size) * available / 100)
                               : size + margins;
    const int cap = maxSize < 0 ? available + maxSize : std::min(available, maxSize + margins);
    return std::min(cap, std::max(wanted, minSize + margins));
}

int ClampSize(int available, int maxSize, int minSize, int requested)
{
    const int limit = maxSize < 0 ? available + maxSize : std::min(available, maxSize);
    return std::min(limit, std::max(requested, minSize));
}

} // namespace

void XAlignInfo::Init()
{
    type = 0;
    width = height = -1;
    minWidth = minHeight = 0;
    maxWidth = maxHeight = 0x3fffffff;
    left = top = -1;
    widthPercent = heightPercent = 0;
    widthFitText = heightFitText = 0;
    SetRectEmpty(&margin);
    SetRectEmpty(&padding);
    SetRectEmpty(&textPadding);
    SetRectEmpty(&textMargin);
    show = 1;
    hideWhenSmall = 0;
    alwaysPlace = 0;
}

XAlignNode::XAlignNode(IXAlignTarget* target_, XAlignNode* parent_, const XAlignInfo& info_)
    : info(info_), target(target_), parent(parent_)
{
    SetRectEmpty(&rect);
    if (target)
        target->AddRef();
}

XAlignNode* XAlignNode::AddChild(IXAlignTarget* target, XAlignNode* parent,
                                 const XAlignInfo& info)
{
    if (!parent)
        return nullptr;
    XAlignNode* node = new XAlignNode(target, parent, info);
    parent->children.AddTail(node);
    return node;
}

void XAlignNode::RemoveAll()
{
    while (!children.IsEmpty())
        delete children.RemoveHead();
    SetRectEmpty(&rect);
    if (target) {
        IXAlignTarget* released = target;
        target = nullptr;
        released->Release();
    }
}

void XAlignNode::ClampWidth(int available, XAlignNode* node, int requested)
{
    node->info.width = ClampSize(available, node->info.maxWidth, node->info.minWidth, requested);
}

void XAlignNode::ClampHeight(int available, XAlignNode* node, int requested)
{
    node->info.height =
        ClampSize(available, node->info.maxHeight, node->info.minHeight, requested);
}

int XAlignNode::GetDockHeight(int available, const XAlignNode* node)
{
    const XAlignInfo& a = node->info;
    return DockSize(available, a.height, a.heightPercent != 0, a.minHeight, a.maxHeight,
                    a.margin.top, a.margin.bottom);
}

int XAlignNode::GetDockWidth(int available, const XAlignNode* node)
{
    const XAlignInfo& a = node->info;
    return DockSize(available, a.width, a.widthPercent != 0, a.minWidth, a.maxWidth,
                    a.margin.left, a.margin.right);
}

void XAlignNode::LayoutNode(XAlignNode* node, RECT& F, const RECT& P)
{
    const XAlignInfo& a = node->info;
    const RECT entry = F;
    RECT R = {0, 0, 0, 0};
    if (a.show) {
        const RECT& M = a.margin;
        const int TW = M.left + a.width + M.right;
        const int TH = M.top + a.height + M.bottom;
        const int fw = Width(F), fh = Height(F);
        switch (a.type) {
        case XALIGN_FIXED:
        case XALIGN_HARDFIXED:
            R = {P.left + a.left, P.top + a.top, P.left + a.left + TW, P.top + a.top + TH};
            if (a.type == XALIGN_FIXED) {
                R.right = std::min<LONG>(R.right, P.right - a.padding.right);
                R.bottom = std::min<LONG>(R.bottom, P.bottom - a.padding.bottom);
            }
            break;
        case XALIGN_CENTER:
        case XALIGN_TOP_CENTER: {
            const int dx = std::max(0, (fw - TW) / 2);
            const int dy = a.type == XALIGN_CENTER ? std::max(0, (fh - TH) / 2) : 0;
            R = {F.left + dx, F.top + dy, F.left + dx + TW, F.top + dy + TH};
            ClampInto(R, F.left + a.padding.left, F.top + a.padding.top,
                      F.right - a.padding.right, F.bottom - a.padding.bottom);
            break;
        }
        case XALIGN_RIGHTBOTTOM:
            R = {F.right - TW, F.bottom - TH, F.right, F.bottom};
            ClampInto(R, F.left, F.top, F.right, F.bottom);
            break;
        case XALIGN_LEFTBOTTOM:
            R = {F.left, F.bottom - TH, F.left + TW, F.bottom};
            ClampInto(R, F.left, F.top, F.right, F.bottom);
            break;
        case XALIGN_RIGHTTOP:
            R = {F.right - TW, F.top, F.right, F.top + TH};
            ClampInto(R, F.left, F.top, F.right, F.bottom);
            break;
        case XALIGN_LEFTTOP:
            R = {F.left, F.top, F.left + TW, F.top + TH};
            ClampInto(R, F.left, F.top, F.right, F.bottom);
            break;
        case XALIGN_LEFTCENTER:
        case XALIGN_RIGHTCENTER: {
            const int top = F.top + (fh - TH) / 2;
            R = a.type == XALIGN_LEFTCENTER ? RECT{F.left, top, F.left + TW, top + TH}
                                            : RECT{F.right - TW, top, F.right, top + TH};
            ClampInto(R, F.left, F.top, F.right, F.bottom);
            break;
        }
        case XALIGN_CLIENT:
            R = F;
            break;
        case XALIGN_TOP:
        case XALIGN_BOTTOM: {
            const int h = GetDockHeight(fh, node);
            const int w = a.width != 0 ? GetDockWidth(fw, node) : fw;
            if (a.type == XALIGN_TOP) {
                R = {F.left, F.top, F.left + w, F.top + h};
                F.top += h;
            } else {
                R = {F.left, F.bottom - h, F.left + w, F.bottom};
                F.bottom -= h;
            }
            break;
        }
        case XALIGN_LEFT:
        case XALIGN_RIGHT: {
            const int w = GetDockWidth(fw, node);
            const int h = a.height != 0 ? GetDockHeight(fh, node) : fh;
            if (a.type == XALIGN_LEFT) {
                R = {F.left, F.top, F.left + w, F.top + h};
                F.left += w;
            } else {
                R = {F.right - w, F.top, F.right, F.top + h};
                F.right -= w;
            }
            break;
        }
        default:
            break;
        }

        R = {R.left + M.left, R.top + M.top, R.right - M.right, R.bottom - M.bottom};
        NoNegativeSize(R);

        if (a.hideWhenSmall && a.type != XALIGN_CLIENT) {
            const bool narrow = a.width != 0 && Width(R) < a.width;
            const bool low = a.height != 0 && Height(R) < a.height;
            const bool hide = !a.IsNotHorizontalDock() ? narrow
                              : !a.IsNotVerticalDock() ? low
                                                       : narrow || low;
            if (hide) {
                SetRectEmpty(&R);
                F = entry; // consumes nothing
            }
        }
    }

    int accepted = 1;
    if (a.alwaysPlace || !EqualRect(&R, &node->rect)) {
        node->rect = R;
        if (node->target)
            accepted = node->target->SetRect(&R);
    }

    RECT childArea = {R.left + a.padding.left, R.top + a.padding.top, R.right - a.padding.right,
                      R.bottom - a.padding.bottom};
    NoNegativeSize(childArea);
    POSITION pos = node->children.GetHeadPosition();
    while (pos)
        LayoutNode(node->children.GetNext(pos), childArea, R);

    if (!accepted && node->target)
        node->target->SetRect(&R);
}

XAlignNode* XAlignLayout::SetRoot(const XAlignInfo& info)
{
    Free();
    m_root = new XAlignNode(nullptr, nullptr, info);
    m_ready = 1;
    return m_root;
}

XAlignNode* XAlignLayout::CreateRoot()
{
    XAlignInfo info;
    info.Init();
    info.type = XALIGN_CLIENT;
    return SetRoot(info);
}

void XAlignLayout::Free()
{
    delete m_root;
    m_root = nullptr;
    m_ready = 0;
}

void XAlignLayout::Layout(int width, int height)
{
    if (!m_root)
        return;
    RECT area = {0, 0, width, height};
    const RECT parent = area;
    XAlignNode::LayoutNode(m_root, area, parent);
}
