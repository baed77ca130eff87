// CImageWnd: the preview of the batch conversion dialog. Shows bmpImage on the transparency
// checkerboard through a 24-bit back buffer: centred when it is smaller than the window,
// with scroll bars when it is larger. The owner sets bmpImage, cxImage and cyImage, then
// calls UpdateScrollBars, Render and draws (Refresh does all three). User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "image/XBitmap.h"

class CImageWnd : public ATL::CWindowImpl<CImageWnd>
{
public:
    DECLARE_WND_CLASS_EX(L"ImageWndClass", CS_HREDRAW | CS_VREDRAW, -1)

    BEGIN_MSG_MAP(CImageWnd)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
    END_MSG_MAP()

    // Registers the class (with the program's icon 129) and creates the window as a child
    // of parent at the rectangle.
    HWND CreatePreview(HWND parent, const RECT& rect);
    // Takes the image's size, then UpdateScrollBars, Render and draws the buffer.
    void Refresh();
    void UpdateScrollBars();
    void Render();

    XBitmap bmpImage;
    XBitmap bmpBuffer;
    int cxClient = 0, cyClient = 0;
    int cxImage = 0, cyImage = 0;
    int xScroll = 0, yScroll = 0;
    int xRange = 0, yRange = 0;

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&);

    int m_updating = 0; // showing a bar sizes the window again
};
