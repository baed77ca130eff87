// XSkinTooltip: the tooltip of a skin root. By the skin's "TooltipStyle" it is drawn as a
// control of the skin itself (a hidden static added as the last top-level control and
// shown under or above the control it explains), as a small top-most popup window near
// the cursor, or not at all ("hide": the root then makes none).
//
// Owned by its root, which creates it at the end of each load and deletes it when it
// unloads; the static of the control style belongs to the skin tree. User-interface
// thread.
#pragma once

#include "atl/XAtlWin.h"
#include "image/XBitmap.h"
#include "skin/XSkinRoot.h"

class XSkinStatic;

class XSkinTooltip : public CWindowImpl<XSkinTooltip, CWindow, CWinTraits<WS_POPUP, 0>>
{
public:
    // No CS_DBLCLKS; the screen under the popup is saved while it shows.
    DECLARE_WND_CLASS_EX(L"XSkinTooltip", CS_SAVEBITS, -1)

    explicit XSkinTooltip(XSkinRoot* root);
    ~XSkinTooltip() override;
    XSkinTooltip(const XSkinTooltip&) = delete;
    XSkinTooltip& operator=(const XSkinTooltip&) = delete;

    // Control style: adds the tooltip static to the root's skin (the inline skin parsed,
    // "XSKIN_TOOLTIP_ID" registered as 0xFFFFFFFF). 0 when already prepared or when the
    // static cannot be made; 1.
    int CreateControl(XSkinRoot* root);
    // Window style: the hidden popup and its font (the icon-title font, else the stock
    // GUI font). 0 when the window exists already or cannot be made; 1.
    int CreatePopup();
    // Shows the text for the owner control by the style (see the .cpp).
    void Show(XSkinControl* owner, const wchar_t* text);
    void Hide();
    // The text last shown.
    const CStringW& GetText() const { return m_text; }

    XSkinStatic* GetStatic() const { return m_static; }
    const XSkinRoot::TooltipSettings& GetSettings() const { return m_settings; }

    BEGIN_MSG_MAP(XSkinTooltip)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
    END_MSG_MAP()

private:
    void ShowControlStyle(XSkinControl* owner);
    void ShowWindowStyle();
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);

    HFONT m_font;
    bool m_ownFont; // false for the stock font
    CStringW m_text;
    XBitmap* m_bitmap; // 24 bits, the window's picture
    XSkinStatic* m_static;
    XSkinRoot* m_root;
    XSkinRoot::TooltipSettings m_settings;
};
