// The layout engine that places the controls of a skin and the child windows of the
// resizable dialogs. Each placed thing is an IXAlignTarget; its rule an XAlignInfo; the
// rules form a tree of XAlignNode held by an XAlignLayout. A pass walks the tree once:
// every node gets a rectangle inside its parent, handed to its target with SetRect.
// Docked nodes take their space from what is still free of the parent, in the order of
// the tree, so the order of building is the order of docking.
//
// User-interface thread. Nodes own their children and hold one reference on their target.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The placement interface. Reference counted (interlocked); the object deletes itself
// when the count drops to 0. A new object starts at 0: whoever keeps it calls AddRef.
class IXAlignTarget
{
public:
    // No other interfaces: E_NOINTERFACE.
    virtual HRESULT QueryInterface(REFIID iid, void** object)
    {
        (void)iid;
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    virtual ULONG AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    virtual ULONG Release()
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    // Takes the placed rectangle; nonzero when it was accepted (0 makes the layout call it
    // once more after the node's children are placed).
    virtual int SetRect(const RECT* rect) = 0;
    virtual ~IXAlignTarget() {}

protected:
    IXAlignTarget() : m_refCount(0) {}
    IXAlignTarget(const IXAlignTarget&) = delete;
    IXAlignTarget& operator=(const IXAlignTarget&) = delete;

    volatile LONG m_refCount;
};

// The align type of a node ("Align" of a skin element).
enum XAlignType
{
    XALIGN_FIXED = 1,       // at Left, Top of the parent's rectangle, clipped to it
    XALIGN_HARDFIXED = 2,   // as fixed, not clipped
    XALIGN_CENTER = 3,      // centred in the free area
    XALIGN_TOP_CENTER = 4,  // centred horizontally at the top of the free area
    XALIGN_RIGHTBOTTOM = 5, // corners of the free area
    XALIGN_LEFTBOTTOM = 6,
    XALIGN_RIGHTTOP = 7,
    XALIGN_LEFTTOP = 8,
    XALIGN_LEFTCENTER = 9,   // left edge, centred vertically
    XALIGN_RIGHTCENTER = 10, // right edge, centred vertically
    XALIGN_CLIENT = 11,      // the whole free area
    XALIGN_TOP = 12,         // docked: consume their height or width of the free area
    XALIGN_LEFT = 13,
    XALIGN_RIGHT = 14,
    XALIGN_BOTTOM = 15,
};

// The placement rule of a node.
struct XAlignInfo
{
    // The defaults: no type, sizes -1 (not given), no minimum, maximum 0x3fffffff,
    // offsets -1, no margins or padding, shown.
    void Init();
    bool IsNotVerticalDock() const { return type != XALIGN_TOP && type != XALIGN_BOTTOM; }
    bool IsNotHorizontalDock() const { return type != XALIGN_LEFT && type != XALIGN_RIGHT; }

    int type; // XAlignType
    // Pixels, or the percentage of the free size when the percent flag is set; a negative
    // value other than -1 is the available size minus that many pixels.
    int width;
    int height;
    int minWidth;
    int minHeight;
    int maxWidth;  // negative: the available size minus that many pixels
    int maxHeight;
    int left; // offsets of the fixed types
    int top;
    int widthPercent;
    int heightPercent;
    int widthFitText; // "fit2text": sized from the text by the control
    int heightFitText;
    RECT margin;      // kept free around the target
    RECT padding;     // kept free inside the node around its children
    RECT textPadding; // not used by the layout; for the controls' text
    RECT textMargin;
    int show;          // 0: empty rectangle, nothing consumed
    int hideWhenSmall; // hidden when placed smaller than asked
    int alwaysPlace;   // SetRect on every pass, also when the rectangle did not change
};

class XAlignNode
{
public:
    XAlignNode(IXAlignTarget* target, XAlignNode* parent, const XAlignInfo& info);
    ~XAlignNode() { RemoveAll(); }
    XAlignNode(const XAlignNode&) = delete;
    XAlignNode& operator=(const XAlignNode&) = delete;

    // A new node with a copy of the info and the target (one reference taken when not
    // null), appended to the parent's children; null without a parent.
    static XAlignNode* AddChild(IXAlignTarget* target, XAlignNode* parent,
                                const XAlignInfo& info);
    // Deletes the children (recursively), empties the rectangle, releases the target.
    void RemoveAll();

    // The node's Width (Height) := min(limit, max(requested, min width)), the limit being
    // available + max width for a negative max width, else min(available, max width).
    static void ClampWidth(int available, XAlignNode* node, int requested);
    static void ClampHeight(int available, XAlignNode* node, int requested);

    // Places the node in the free area (which docked nodes shrink) of the parent
    // rectangle, then its children inside it.
    static void LayoutNode(XAlignNode* node, RECT& freeArea, const RECT& parentRect);
    // The height a docked node takes of an available height (GetDockWidth: the width).
    static int GetDockHeight(int available, const XAlignNode* node);
    static int GetDockWidth(int available, const XAlignNode* node);

    XAlignInfo info;
    CAtlList<XAlignNode*> children; // owned, in insertion order
    RECT rect;                      // the target's rectangle of the last pass (after margins)
    IXAlignTarget* target;          // one reference; may be null
    XAlignNode* parent;             // not owned
};

class XAlignLayout
{
public:
    XAlignLayout() : m_root(nullptr), m_ready(0) {}
    ~XAlignLayout() { Free(); }
    XAlignLayout(const XAlignLayout&) = delete;
    XAlignLayout& operator=(const XAlignLayout&) = delete;

    // Replaces the whole tree by a root made from the info.
    XAlignNode* SetRoot(const XAlignInfo& info);
    // SetRoot with a client node.
    XAlignNode* CreateRoot();
    void Free();
    // Lays the tree out in (0, 0, width, height); nothing without a root.
    void Layout(int width, int height);

    XAlignNode* GetRoot() const { return m_root; }
    int IsReady() const { return m_ready; }

private:
    XAlignNode* m_root;
    int m_ready;
};
