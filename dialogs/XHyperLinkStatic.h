// XHyperLinkStatic: a static text control of a dialog made into a link: blue text on the
// dialog background, red and underlined while the mouse is over it, the hand cursor; a
// click (press and release on the control) posts WM_HYPERLINK_STATIC_NOTIFY (wParam the
// object) to the parent and opens the target with the shell, unless the target is
// "URL_NULL". Also FitButtonsToText, which makes check boxes and default buttons as wide
// as their texts. A member of its dialog, attached in WM_INITDIALOG; the window layer lets
// go of the static when that is destroyed. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"

class XHyperLinkStatic : public ATL::CWindowImpl<XHyperLinkStatic>
{
public:
    XHyperLinkStatic();
    ~XHyperLinkStatic() override;
    XHyperLinkStatic(const XHyperLinkStatic&) = delete;
    XHyperLinkStatic& operator=(const XHyperLinkStatic&) = delete;

    // Subclasses the static with the target; an empty target leaves it untouched (true).
    // font null: the parent's font unless one is set. fit: the static is sized to its text
    // within its alignment. False when the static cannot be subclassed.
    bool Attach(HWND staticWindow, HWND parent, HFONT font, const wchar_t* target, bool fit);
    // Keeps left, top and height and makes the control exactly as wide as its text.
    void FitToText();

    BEGIN_MSG_MAP(XHyperLinkStatic)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
    END_MSG_MAP()

    HWND hParent = nullptr;
    CStringW sUrl;
    CStringW sText;
    HFONT hFont = nullptr;          // not owned
    HFONT hUnderlineFont = nullptr; // owned
    int bHover = 0;
    HCURSOR hCursor;
    COLORREF clrBack;
    int bPressed = 0;

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    void SetFonts(HFONT font);
    SIZE TextExtent();
};

// Every check box, three-state box, group box and default push button among the dialog's
// direct children (class "Button") becomes as wide as its text plus the check mark.
void FitButtonsToText(HWND dialog);
