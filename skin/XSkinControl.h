// XSkinControl: the base of every control of a skin. Each element under <Body> of a skin
// file becomes one object of a class derived from it; the objects form a tree that
// mirrors the elements, whose root is the XSkinRoot of the host window (itself a
// control). The base holds what all controls share (the placed rectangle, the children,
// the names and numbers of the control and its commands, tooltip, alpha, blur, border,
// cursor, the optional text object and two 32-bit pixel buffers), reads the attributes
// common to all elements, draws a control into the root's back buffer and answers hit
// tests. Its rectangle is set by the layout engine through IXAlignTarget.
//
// Coordinates: every rectangle is kept in the root's client coordinates (left to right
// also for right-to-left skins); the mouse handlers receive points relative to the
// control's top-left corner, OnNcHitTest and HitTest root client points. A nonzero result
// of an input handler means the control used the event.
//
// Ownership: a control owns its children (deleted by Reset), its text object and its
// buffers; images come from the root's resource store and are never freed here. The
// parent and the root are not owned. User-interface thread only.
#pragma once

#include "atl/XAtl.h"
#include "image/XBitmap.h"
#include "skin/XAlignLayout.h"

#include <windows.h>

class XSkinRoot;
class XSkinText;
class XXmlNode;

class XSkinControl : public IXAlignTarget
{
public:
    XSkinControl();
    ~XSkinControl() override;

    // ---- the virtual operations every control may override ----

    // Takes a placement: an unchanged rectangle changes nothing, one wider and at the
    // same time taller than 10000 pixels is ignored; otherwise it is stored and the
    // buffers are made large enough (unless the control never draws). Nothing is
    // invalidated here. 1.
    int SetRect(const RECT* rect) override;
    // Sets the caption (a text object with the root's default font is made when there is
    // none); a fit-to-text control is resized and repainted at once. 0 when no text
    // object can be made, else 1.
    virtual int SetText(const wchar_t* text);
    // The text object's text; empty without one.
    virtual CStringW GetText() const;
    // Reads the attributes common to all controls (the align attributes are already in
    // align). 1, or 0 with the first error recorded in the root.
    virtual int LoadFromXml(const XXmlNode* element, XAlignInfo* align);
    // Deletes the children and the text object and sets the defaults.
    virtual void Reset();
    // Draws the image buffer (and the text) into the target, clipped to clip when given,
    // moved by (-offsetX, -offsetY). 1.
    virtual int Draw(XBitmap* target, const RECT* clip, int offsetX, int offsetY);
    // Cursor and hover registration in the root. 0.
    virtual int OnMouseMove(int x, int y);
    virtual void OnMouseLeave();
    // The delta is WM_MOUSEWHEEL's high word (read it as a signed 16-bit value). 0.
    virtual int OnMouseWheel(UINT keyState, UINT delta, int x, int y);
    // The nine button handlers set the control's cursor when it has one; 0.
    virtual int OnLButtonDown(int x, int y);
    virtual int OnLButtonUp(int x, int y);
    virtual int OnLButtonDblClk(int x, int y);
    virtual int OnRButtonDown(int x, int y);
    virtual int OnRButtonUp(int x, int y);
    virtual int OnRButtonDblClk(int x, int y);
    virtual int OnMButtonDown(int x, int y);
    virtual int OnMButtonUp(int x, int y);
    virtual int OnMButtonDblClk(int x, int y);
    virtual int OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags);
    // The hit-test value of the deepest control under the point (root coordinates), else
    // this control's own.
    virtual int OnNcHitTest(int x, int y);
    // Told after the visibility changed.
    virtual void OnShow(int shown);
    // Renders the control's own content into its image buffer; the base has none: 0.
    virtual int Render();
    virtual int SetState(int state);
    virtual int GetState() const;
    // Sets the enabled flag; 1.
    virtual int Enable(int enabled);
    virtual void OnChildAdded(XSkinControl* child);
    // Receives each child element named "Data".
    virtual void OnDataElement(const XXmlNode* element);
    virtual int CanTakeFocus() const;
    virtual void OnKillFocus();
    // Nonzero when the point (root coordinates) lies in the rectangle.
    virtual int HitTest(int x, int y) const;

    // ---- operations of the root, the controls and the hosts ----

    // Shows or hides the control through its layout node; hiding invalidates its current
    // rectangle; the root re-lays the control out later.
    void SetVisible(int shown);
    // 0..255 (clamped); clears the content-hidden and no-drawing flags, makes the buffers
    // and invalidates the rectangle when it changed.
    void SetAlpha(int alpha);
    // New Left, Top, Width and Height of the layout node; re-laid out later.
    void SetPosition(int left, int top, int width, int height);
    // Width and height with the margins.
    SIZE GetOuterSize() const;
    // True when the control has a text object with a non-empty text.
    bool HasText() const;
    // A value starting with "$" is the root's language text of the whole value (section
    // "SKIN"); anything else is returned as it is.
    CStringW ResolveText(const wchar_t* value) const;
    // Records a load error in the root (str1 the attribute, str2 its value, line and
    // column of the element).
    void ReportError(int code, const wchar_t* str1, const wchar_t* str2, int line, int column);
    // PostMessageW to the root's host window.
    void PostToHost(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Queues the control for layout, lays out and draws at once and copies the whole back
    // buffer to the host without waiting for WM_PAINT.
    void RelayoutNow(XSkinControl* control);
    // The topmost shown child under the point (root coordinates), searched depth first:
    // an enabled control or one with a tooltip; null when none.
    XSkinControl* FindChildAt(POINT point) const;
    // Draws the control and its subtree into the target (see the .cpp).
    void DrawTree(XBitmap* target, const RECT* clip, int offsetX, int offsetY);
    // Loads a four-frame strip (770 when it cannot be loaded, 773 when its width is not a
    // multiple of 4; str1 "Image", str2 the value); null after recording the error.
    XBitmap* LoadStripImage(const wchar_t* value, const XXmlNode* element);

    // ---- state read by the root, the hosts and the tests ----

    const RECT& GetRect() const { return m_rect; }
    const CStringW& GetName() const { return m_name; }
    UINT GetId() const { return m_id; }
    UINT GetCommand() const { return m_command; }
    int IsEnabled() const { return m_enabled; }
    int GetAlpha() const { return m_alpha; }
    int GetHitTestValue() const { return m_hitTest; }
    int IsHovered() const { return m_hover; }
    HCURSOR GetCursor() const { return m_cursor; }
    const CStringW& GetTooltip() const { return m_tooltip; }
    XSkinText* GetTextObject() const { return m_text; }
    XSkinControl* GetParent() const { return m_parent; }
    XSkinRoot* GetRoot() const { return m_root; }
    const CAtlList<XSkinControl*>& GetChildren() const { return m_children; }
    XAlignNode* GetAlignNode() const { return m_alignNode; }
    // The layout rule: the node's copy, or null before the control joined the layout.
    XAlignInfo* GetAlignInfo() const { return m_alignNode ? &m_alignNode->info : nullptr; }
    // Shown by its layout node (a control outside the layout counts as hidden).
    bool IsShown() const { return m_alignNode && m_alignNode->info.show == 1; }
    const XBitmap& GetImageBuffer() const { return m_image; }

protected:
    friend class XSkinRoot;

    // The base SetRect, then Render when the control draws and the rectangle is not
    // empty: the SetRect of buttons, check boxes, statics, splitters and progress bars.
    int SetRectAndRender(const RECT* rect);
    // Draws a source bitmap of this control into the target: the destination is the
    // rectangle (clipped to clip) moved by (-offsetX, -offsetY); a blur first blurs what
    // lies under the padding box; a 32-bit source is blended (source-over when
    // composeOver, else by its alpha scaled by opacity); the text follows when drawText.
    void DrawBuffer(const RECT* clip, XBitmap* source, XBitmap* target, int opacity,
                    int offsetX, int offsetY, bool drawText, bool composeOver);
    // The text in the rectangle shrunk by the text margin, in the normal, hover or
    // disabled colour.
    void DrawControlText(XBitmap* target, int offsetX, int offsetY);
    // A one-pixel outline in the border colour with the corner style, the pixels outside
    // it made transparent; only with a border width.
    void DrawBorder();
    // Makes the image buffer (and, below alpha 255, the composition buffer) at least as
    // large as the rectangle; buffers never shrink.
    void EnsureBuffers();
    // Sizes the align info's fit-to-text width and/or height from the text.
    void FitToText(XAlignInfo* align);
    // Sets the control's cursor when it has one.
    void ApplyCursor() const;
    // A press starts a drag: the root sends this control the mouse until EndDrag, with the
    // host's mouse captured.
    void BeginDrag();
    // Ends the drag (the capture released when one was held); whether one was running.
    int EndDrag();
    // Invalidates the control's rectangle in the root.
    void InvalidateSelf();
    // The defaults of Reset, without touching children or the text object.
    void SetDefaults();

    XBitmap m_image;   // the rendered content, at least the rectangle's size
    XBitmap m_compose; // composition buffer, used below alpha 255
    RECT m_rect;
    CAtlList<XSkinControl*> m_children; // owned, in file order (later ones on top)
    CStringW m_name;
    int m_bufferDepth; // 32
    XSkinControl* m_parent;
    XAlignNode* m_alignNode; // owned by the root's layout tree
    int m_contentHidden; // draw only the text, not the image buffer
    int m_noDrawing;     // draw nothing, keep no buffers
    int m_enabled;
    int m_textEnabled; // normal (1) or disabled (0) text colour
    int m_debug;       // outline the layout
    UINT m_id;
    UINT m_link; // the partner whose hover state follows this control's
    int m_linkDriven;
    UINT m_command;
    UINT m_commandR;
    UINT m_commandM;
    XSkinText* m_text; // owned or null
    CStringW m_tooltip;
    int m_autoHideTooltip;
    int m_alpha;
    int m_blur;
    int m_hitTest; // WM_NCHITTEST code, -2 for none
    int m_borderWidth;
    COLORREF m_borderColor; // alpha byte 0xFF
    int m_borderRound;
    int m_dragging;
    HCURSOR m_cursor; // shared system cursor, not owned
    int m_hover;
    int m_focusable;
    int m_dpiImageResize;
    XSkinRoot* m_root;
};
