// MyScrollDlg: the second base of a child dialog whose content is taller than its place: a
// vertical scroll bar that moves all of its child windows. The dialog calls UpdateScrollInfo
// from WM_SIZE and OnVScroll from WM_VSCROLL (and from WM_MOUSEWHEEL). User-interface thread.
#pragma once

#include <windows.h>

class MyScrollDlg
{
public:
    virtual ~MyScrollDlg() = default;

    // Shows the bar with the range the content needs (page 50, 50 pixels to spare) when it
    // is taller than the client area, keeping the position where it can; otherwise hides
    // the bar and moves the children back to the top.
    void UpdateScrollInfo(int contentHeight, HWND window, int clientHeight);
    // Moves by the scroll code: lines of 10, pages of 50, or the thumb's track position.
    void OnVScroll(int code, HWND window);

    int nPos = 0;        // the scroll position
    int nScrolled = 0;   // how far the children are moved up now
    int bScrollable = 0; // the bar is shown

private:
    // Moves the children so that they stand scrolled by pos.
    void ScrollChildren(HWND window, int pos);

    int m_updating = 0; // showing or hiding the bar sizes the window again
};
