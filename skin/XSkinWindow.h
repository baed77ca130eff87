// XSkinWindow: the skin element "Window": the layout places a real child window of the
// host as if it were a control. The window is either one the host registered by name
// ("WindowHandle", XSkinRoot::AddWindowHandle), which stays the host's, or one the control
// creates from "WindowClass" and "WindowStyle" and destroys with itself; for a created
// window it also sets the text, enabled state and font, and colours an edit through
// XSkinWindowSubClasser ("EditTextColor" ...). It draws nothing of its own: its rectangle
// stays empty, so the window gets its input straight from the system; a hidden control's
// window is hidden and parked off-screen.
//
// User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

// Answers WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC of one child of the host window with the
// colours of the skin (through the program's one subclassing helper, so several of these
// and the root's own subclasser may leave the host in any order). Colours are COLORREFs,
// a negative one a system colour (its negated index: its current value, and the system's
// brush of it, are what the message gets), -1 "not given".
class XSkinWindowSubClasser
{
public:
    XSkinWindowSubClasser();
    ~XSkinWindowSubClasser();
    XSkinWindowSubClasser(const XSkinWindowSubClasser&) = delete;
    XSkinWindowSubClasser& operator=(const XSkinWindowSubClasser&) = delete;

    // false when the parent cannot be subclassed; else the brushes of the given
    // background colours are made and the colours kept.
    bool Init(HWND parent, HWND colored, COLORREF text, COLORREF background,
              COLORREF disabledBackground, COLORREF readOnlyText, COLORREF readOnlyBackground);
    // Takes the subclasser off the parent.
    void Detach();
    // The answer to one colour message of the parent; handled false for messages that
    // are not its.
    LRESULT ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 bool& handled);
    void DeleteBrushes();

    HWND GetParentWindow() const { return m_parent; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR ref);

    HWND m_parent;
    HWND m_colored;
    HBRUSH m_background; // owned, null when not given
    HBRUSH m_disabledBackground;
    HBRUSH m_readOnlyBackground;
    COLORREF m_textColor;
    COLORREF m_backgroundColor;
    COLORREF m_disabledBackgroundColor;
    COLORREF m_readOnlyTextColor;
    COLORREF m_readOnlyBackgroundColor;
};

class XSkinWindow : public XSkinControl
{
public:
    XSkinWindow();
    ~XSkinWindow() override;

    // Moves the window (mirrored in a right-to-left skin); an empty rectangle parks it at
    // (-10000, -10000), size 0, and gives a focus it held back to the host. The control's
    // own rectangle stays empty.
    int SetRect(const RECT* rect) override;
    // The window's own text, not a skin text.
    int SetText(const wchar_t* text) override;
    CStringW GetText() const override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    void OnShow(int shown) override;
    int Enable(int enabled) override;

    HWND GetWindow() const { return m_window; }
    int IsOwned() const { return m_owned; }

private:
    HWND m_window;
    int m_owned;
    XSkinWindowSubClasser m_subClasser;
};
