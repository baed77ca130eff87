// XAlignDlg: the second base of every resizable dialog. In WM_INITDIALOG the dialog
// attaches it (AttachDialog) and builds a layout tree of its child windows (AddPanel,
// AddWindow, AddSplitter, with PushNode/PopNode for the current parent), all sizes in
// 96-DPI pixels; UpdateLayout from WM_SIZE places them, scaling the whole tree for the
// dialog's DPI on the first layout (so the tree is complete before that). A size grip
// sits in the bottom-right corner; splitter bars resize the node they sit in when
// dragged, once the dialog's map chains to this class:
//
//     BEGIN_MSG_MAP(CMyDlg)
//         ...
//         CHAIN_MSG_MAP(XAlignDlg) // splitter cursor, drag and release
//     END_MSG_MAP()
//
// Also XAlignTargetWindow and XAlignSplitter, the layout targets of a dialog, and
// GetWindowDpi. User-interface thread.
#pragma once

#include "skin/XAlignLayout.h"

// The layout target of a child window (or of a spacer, without one).
class XAlignTargetWindow : public IXAlignTarget
{
public:
    explicit XAlignTargetWindow(HWND window);

    // Moves the window to the rectangle (repainting unless its class has no class styles
    // at all); a combo box whose rectangle is empty goes to (-10000, -10000) at size 0,
    // as it cannot be sized to nothing in place. 1 without a window, else MoveWindow's
    // result.
    int SetRect(const RECT* rect) override;

    HWND window;
    int isComboBox; // the class name is exactly "ComboBox"
    int repaint;
};

// The layout target of a splitter bar: it takes any rectangle; dragging it resizes the
// node it sits in (its node's parent) between the minimum and maximum size.
class XAlignSplitter : public IXAlignTarget
{
public:
    XAlignSplitter();
    int SetRect(const RECT* rect) override
    {
        (void)rect;
        return 1;
    }

    int startX; // the drag start point and the split node's size then
    int startY;
    XAlignNode* node; // the splitter's own node (owned by the tree)
    int startWidth;
    int startHeight;
    HCURSOR cursor; // a shared system cursor
    int minSize;    // 50 and 300 at 96 DPI, scaled with the tree
    int maxSize;
};

class XAlignDlg
{
public:
    XAlignDlg();
    virtual ~XAlignDlg() {}
    XAlignDlg(const XAlignDlg&) = delete;
    XAlignDlg& operator=(const XAlignDlg&) = delete;

    // Starts the layout of a dialog: a client root, the size grip, WS_CLIPCHILDREN on the
    // dialog, the screen's DPI. 0 when a dialog is attached already.
    int AttachDialog(HWND dialog);
    // A client node without a window under the parent (null: the root), with margins top,
    // bottom and left as given and 5 on the right.
    XAlignNode* AddPanel(XAlignNode* parent, int topMargin, int bottomMargin, int leftMargin);
    // A node of the align type under the parent (null: the root) for a child window (null:
    // a spacer). A negative width is the window's text width in its font (at 96 DPI) plus
    // its absolute value. A window gets the four default window margins and is repainted
    // after each layout.
    XAlignNode* AddWindow(XAlignNode* parent, int type, HWND window, int width, int height);
    // The node stack of the building code.
    void PushNode(XAlignNode* node) { m_nodeStack.AddTail(node); }
    XAlignNode* PopNode() { return m_nodeStack.IsEmpty() ? nullptr : m_nodeStack.RemoveTail(); }
    // A splitter bar, 5 high, docked at the bottom of the node (null: the root): dragging
    // it changes that node's height within 50 to 300 (at 96 DPI).
    XAlignNode* AddSplitter(XAlignNode* node);
    // Scales on the first call, moves the grip to the corner and lays the tree out in the
    // client area.
    void UpdateLayout();

    // The first shown splitter whose bar contains the client point, or null.
    XAlignSplitter* SplitterFromPoint(POINT point) const;
    // Starts a drag when a splitter is under the client point.
    void OnLButtonDown(int x, int y);
    // The split node's new size for the mouse at the client point.
    void OnMouseMove(XAlignSplitter* splitter, int x, int y);
    // Scales the node's sizes, offsets and edges (children first) by the DPI; the maximum
    // sizes stay.
    void ScaleForDpi(XAlignNode* node);

    // The splitter messages of the dialog (WM_SETCURSOR over a bar, WM_LBUTTONDOWN,
    // WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED). Only the cursor is answered here;
    // the mouse messages go on to the dialog's other handlers and default processing.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                              LRESULT& lResult, DWORD dwMsgMapID = 0);

protected:
    void CreateGrip();

    XAlignLayout m_layout;
    HWND m_dialog;
    RECT m_windowMargins; // the margins AddWindow gives a window, 6 each
    HWND m_grip;
    CAtlList<XAlignNode*> m_nodeStack;
    CAtlList<HWND> m_windows; // invalidated after each layout
    int m_invalidateWindows;
    CAtlList<XAlignNode*> m_splitters;
    int m_dragging;
    XAlignSplitter* m_currentSplitter;
    int m_dpi;          // the dialog's DPI; 96 until AttachDialog
    int m_scalePending; // the tree is scaled on the next UpdateLayout
    int m_gripSize;
};

// The DPI of a window's monitor. The holder keeps "Shcore.dll" (loaded once from the
// system folder) and its GetDpiForMonitor.
struct XWindowDpi
{
    XWindowDpi() : dpi(96), shcore(nullptr), getDpiForMonitor(nullptr), loaded(0) {}
    ~XWindowDpi();
    XWindowDpi(const XWindowDpi&) = delete;
    XWindowDpi& operator=(const XWindowDpi&) = delete;

    int dpi;
    HMODULE shcore;
    FARPROC getDpiForMonitor;
    int loaded; // the library was looked for
};

// holder.dpi := the screen's LOGPIXELSX; with a window and GetDpiForMonitor available, the
// effective x DPI of the monitor nearest to the window.
void GetWindowDpi(HWND window, XWindowDpi& holder);
