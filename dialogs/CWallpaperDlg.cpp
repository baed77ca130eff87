/*
 * Lets the user compose a wallpaper on a small preview and then renders the same layout at full
 * size. The input handlers change the shared layout and call Refresh, which draws a quick preview
 * and arms a timer for the better one. DrawMiniature renders into bmpMini and copies that into
 * bmpCanvas, the only bitmap OnPaint shows. OnInitDialog must therefore set up the rectangles,
 * bitmaps and scale before the first drawing. OnApply passes the layout to SaveAndSetWallpaper,
 * which uses a separate bitmap and leaves the preview alone.
 */
#include "dialogs/CWallpaperDlg.h"

#include "dialogs/XWaitCursor.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "foundation/XShellFolders.h"
#include "image/XBitmapCodec.h"

#include <commdlg.h>
#include <windowsx.h>

// The cursors are shared system cursors, loaded with a null instance, so the dialog has no need to
// destroy them.
CWallpaperDlg::CWallpaperDlg()
    : sWallpaperPath(JoinPath(GetAppDataFolder(), L"Wallpaper.bmp", L"\\")),
      hHandCursor(LoadCursorW(nullptr, IDC_HAND)), hArrowCursor(LoadCursorW(nullptr, IDC_ARROW))
{
}

LRESULT CWallpaperDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetDialogIcons(m_hWnd);
    for (int id : {IDC_BTN_WALLPAPER_LEFT, IDC_BTN_WALLPAPER_UP, IDC_BTN_WALLPAPER_RIGHT,
                   IDC_BTN_WALLPAPER_DOWN, IDC_BTN_WALLPAPER_ZOOMIN, IDC_BTN_WALLPAPER_ZOOMOUT})
        SetControlFont(GetDlgItem(id), fonts, FW_NORMAL, -4);

    // The stored mode is checked before use because it indexes kRadios below; a value outside the
    // range falls back to black.
    layout.colorMode = g_settings.wallpaper_bkcolorMode;
    if (layout.colorMode < WALLPAPER_BACK_BLACK || layout.colorMode > WALLPAPER_BACK_CHOSEN)
        layout.colorMode = WALLPAPER_BACK_BLACK;
    layout.backColor = g_settings.wallpaper_bkcolor;
    static const int kRadios[] = {IDC_RADIO_BACKCOLOR_0, IDC_RADIO_BACKCOLOR_1,
                                  IDC_RADIO_BACKCOLOR_2};
    CheckRadioButton(m_hWnd, IDC_RADIO_BACKCOLOR_0, IDC_RADIO_BACKCOLOR_2,
                     kRadios[layout.colorMode]);
    ShowColorButton();

    ::GetWindowRect(GetDlgItem(IDC_STATIC_CANVAS), &rcCanvas);
    MapWindowPoints(nullptr, m_hWnd, (POINT*)&rcCanvas, 2);
    const int canvasWidth = rcCanvas.right - rcCanvas.left;
    const int canvasHeight = rcCanvas.bottom - rcCanvas.top;
    bmpCanvas.Create(canvasWidth, canvasHeight, 32);
    // The miniature covers only rcMini. The rest of the canvas keeps this dialog colour, as later
    // drawing does not touch it.
    bmpCanvas.Fill(GetSysColor(COLOR_BTNFACE));

    // The primary screen starts at 0,0, so right and bottom serve as its width and height below.
    rcScreen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    rcMini = FitRect(rcScreen, canvasWidth, canvasHeight);
    bmpMini.Create(rcMini.right - rcMini.left, rcMini.bottom - rcMini.top, 32);

    // No engine, no page or no memory for the copy: the miniature shows the background.
    if (!pWorkerHost ||
        pWorkerHost->worker.SendCommand(WORKER_CMD_GET_IMAGE, &bmpImage, 0, INFINITE, nullptr) != 0 ||
        !bmpImage.ConvertBpp(32))
        bmpImage.Destroy();

    layout.imageWider = IsImageWider(rcScreen.right, rcScreen.bottom, bmpImage.width,
                                     bmpImage.height);
    // Screen pixels per miniature pixel: a screen 1920 wide shown 480 wide gives 4.0. The test
    // avoids dividing by zero when there is no miniature bitmap.
    if (bmpMini.width > 0)
        layout.screenScale = (double)rcScreen.right / bmpMini.width;
    DrawMiniature(true);
    return TRUE;
}

void CWallpaperDlg::ShowColorButton()
{
    ::ShowWindow(GetDlgItem(IDC_BTN_BKGND),
                 layout.colorMode == WALLPAPER_BACK_CHOSEN ? SW_SHOW : SW_HIDE);
}

// When rendering fails, the canvas keeps its last picture and nothing is repainted. The canvas is
// invalidated without erasing, since OnPaint draws over it and an erase would flicker.
void CWallpaperDlg::DrawMiniature(bool finalQuality)
{
    if (!RenderComposition(bmpImage, bmpMini, layout, true, finalQuality))
        return;
    bmpCanvas.Blit(bmpMini, rcMini.left, rcMini.top, 0, 0, bmpMini.width, bmpMini.height,
                   false);
    InvalidateRect(&rcCanvas, FALSE);
}

// Setting a timer with the same id restarts its countdown. Changes at 0, 100 and 200 ms thus lead
// to one final pass at about 500 ms, and dragging stays on the quick rendering.
void CWallpaperDlg::Refresh()
{
    DrawMiniature(false);
    SetTimer(kFinalTimer, kFinalDelayMs);
}

LRESULT CWallpaperDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kFinalTimer) {
        bHandled = FALSE;
        return 0;
    }
    // Without this the costly final pass would run again every 300 ms.
    KillTimer(kFinalTimer);
    DrawMiniature(true);
    return 0;
}

LRESULT CWallpaperDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    bmpCanvas.Draw(dc, rcCanvas.left, rcCanvas.top, -1, -1, 0, 0);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CWallpaperDlg::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    layout.zoom = ZoomAfterWheel(layout.zoom, GET_WHEEL_DELTA_WPARAM(wParam));
    Refresh();
    return 0;
}

LRESULT CWallpaperDlg::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    // The macros keep the sign. While the mouse is captured it can be left of or above the client
    // area, where a coordinate of -5 read as an unsigned word would become 65531.
    const POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&rcCanvas, p)) {
        bHandled = FALSE;
        return 0;
    }
    ::SetCapture(m_hWnd);
    // The capture taken above keeps moves and the button release coming to this window when the
    // cursor leaves it; OnMouseMove and OnLButtonUp act only while this flag is set.
    bDragging = 1;
    ptLast = p;
    return 0;
}

LRESULT CWallpaperDlg::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    if (!bDragging) {
        bHandled = FALSE;
        return 0;
    }
    const POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Adds only the step since the last message, so ptLast must move along. Going from 100,80 to
    // 103,78 changes the offsets by +3 and -2.
    layout.offsetX += p.x - ptLast.x;
    layout.offsetY += p.y - ptLast.y;
    ptLast = p;
    Refresh();
    return 0;
}

LRESULT CWallpaperDlg::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (!bDragging) {
        bHandled = FALSE;
        return 0;
    }
    bDragging = 0;
    ReleaseCapture();
    return 0;
}

// Returning TRUE ends the processing of the message; otherwise the default handling could put the
// class cursor back.
LRESULT CWallpaperDlg::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(&p);
    SetCursor(PtInRect(&rcCanvas, p) ? hHandCursor : hArrowCursor);
    return TRUE;
}

LRESULT CWallpaperDlg::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    if (!item || item->CtlID != IDC_BTN_BKGND) {
        bHandled = FALSE;
        return FALSE;
    }
    RECT r;
    ::GetClientRect(item->hwndItem, &r);
    // Leaves the outer two pixels of the button unpainted by the colour.
    InflateRect(&r, -2, -2);
    HBRUSH brush = CreateSolidBrush(layout.backColor);
    ::FillRect(item->hDC, &r, brush);
    DeleteObject(brush);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    // The exclusive or inverts each colour channel to set the label off from its background: white
    // gets black text, and pure blue gets yellow.
    const COLORREF oldColor = SetTextColor(item->hDC, layout.backColor ^ 0xFFFFFF);
    CStringW text = g_language.GetText(L"IDC_BTN_BKGND", L"IDD_WALLPAPER");
    DrawTextW(item->hDC, text, text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(item->hDC, oldColor);
    SetBkMode(item->hDC, oldMode);
    return TRUE;
}

LRESULT CWallpaperDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    return 0; // Enter without another default button does nothing
}

// The result is IDCANCEL even after a successful Apply, so the caller cannot tell from it whether
// the wallpaper was changed.
LRESULT CWallpaperDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    KillTimer(kFinalTimer);
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CWallpaperDlg::OnColorMode(WORD code, WORD, HWND, BOOL&)
{
    if (code != BN_CLICKED)
        return 0;
    // The mode comes from the buttons' state and not from the command id; black is the remaining
    // case when neither of the others is checked.
    if (::IsDlgButtonChecked(m_hWnd, IDC_RADIO_BACKCOLOR_1) == BST_CHECKED)
        layout.colorMode = WALLPAPER_BACK_CORNERS;
    else if (::IsDlgButtonChecked(m_hWnd, IDC_RADIO_BACKCOLOR_2) == BST_CHECKED)
        layout.colorMode = WALLPAPER_BACK_CHOSEN;
    else
        layout.colorMode = WALLPAPER_BACK_BLACK;
    ShowColorButton();
    Refresh();
    return 0;
}

LRESULT CWallpaperDlg::OnChooseColor(WORD, WORD, HWND, BOOL&)
{
    // ChooseColorW requires room for 16 custom colours. The array is local, so colours the user
    // defines there last only for this call.
    COLORREF custom[16] = {};
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = m_hWnd;
    choose.rgbResult = layout.backColor;
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&choose))
        return 0;
    // Reached only when the user confirmed. The button is invalidated separately because Refresh
    // repaints just the canvas.
    layout.backColor = choose.rgbResult;
    ::InvalidateRect(GetDlgItem(IDC_BTN_BKGND), nullptr, TRUE);
    Refresh();
    return 0;
}

LRESULT CWallpaperDlg::OnMoveButton(WORD code, WORD id, HWND, BOOL&)
{
    if (code != BN_CLICKED)
        return 0;
    switch (id) {
    case IDC_BTN_WALLPAPER_UP:
        layout.offsetY -= 1;
        break;
    case IDC_BTN_WALLPAPER_LEFT:
        layout.offsetX -= 1;
        break;
    case IDC_BTN_WALLPAPER_DOWN:
        layout.offsetY += 1;
        break;
    case IDC_BTN_WALLPAPER_RIGHT:
        layout.offsetX += 1;
        break;
    case IDC_BTN_WALLPAPER_ZOOMIN:
        // A wheel notch is 120, so a click on a zoom button passes half a notch to the same
        // function the wheel uses.
        layout.zoom = ZoomAfterWheel(layout.zoom, 60);
        break;
    case IDC_BTN_WALLPAPER_ZOOMOUT:
        layout.zoom = ZoomAfterWheel(layout.zoom, -60);
        break;
    default:
        return 0; // a number between the buttons
    }
    Refresh();
    return 0;
}

// Works in 32 bits, like the image, and converts to 24 only for the file. The desktop is touched
// last, so a failed conversion or save leaves the current wallpaper setting as it was.
bool CWallpaperDlg::SaveAndSetWallpaper(const wchar_t* path)
{
    XBitmap wallpaper;
    if (!wallpaper.Create(rcScreen.right - rcScreen.left, rcScreen.bottom - rcScreen.top, 32))
        return false;
    RenderComposition(bmpImage, wallpaper, layout, false, true);
    if (!wallpaper.ConvertBpp(24))
        return false;
    XBitmapSaveOptions options = {0, 0, 4, XBFT_BMP};
    if (!wallpaper.SaveToFile(path, &options))
        return false;
    return SetDesktopWallpaper(WALLPAPER_CENTER, path);
}

LRESULT CWallpaperDlg::OnApply(WORD, WORD, HWND, BOOL&)
{
    bool done;
    {
        // The inner block ends the wait cursor's life before the error box can open.
        XWaitCursor wait;
        done = SaveAndSetWallpaper(sWallpaperPath);
    }
    if (!done)
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_MSG_SETWALLPAPER_FAILED", L"TEXT"),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
    // Reached after a failure too, so the background choice is kept either way. This changes the
    // settings object; no save is requested here.
    g_settings.wallpaper_bkcolorMode = layout.colorMode;
    g_settings.wallpaper_bkcolor = layout.backColor;
    return 0;
}
