// CWallpaperDlg: the wallpaper composer. Shows a miniature of the screen with the displayed
// image placed on a background; the user moves the image (drag, or the four arrow
// buttons), zooms it (wheel, or "+" and "-") and chooses the background (black, the average
// of the image's corners, or a chosen colour). Apply renders the composition at the
// screen's size, writes it as a 24-bit BMP and makes it the desktop wallpaper; the dialog
// stays open. The background choice goes into the settings only on Apply.
//
// The creator sets pWorkerHost (may stay null: no image) and runs the dialog modally. The
// image is fetched from the engine once, when the dialog opens. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"
#include "dialogs/WallpaperComposition.h"
#include "image/XBitmap.h"

class CWorkerHost;

class CWallpaperDlg : public ATL::CAxDialogImpl<CWallpaperDlg>
{
public:
    enum { IDD = IDD_WALLPAPER };
    // The timer of the final-quality pass after the last change, and its delay.
    static constexpr UINT_PTR kFinalTimer = 1;
    static constexpr UINT kFinalDelayMs = 300;

    CWallpaperDlg();

    BEGIN_MSG_MAP(CWallpaperDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        COMMAND_ID_HANDLER(IDOK, OnOK)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        COMMAND_HANDLER(IDC_BTN_CLOSE, BN_CLICKED, OnClose)
        COMMAND_HANDLER(IDC_BTN_APPLY, BN_CLICKED, OnApply)
        COMMAND_HANDLER(IDC_BTN_BKGND, BN_CLICKED, OnChooseColor)
        COMMAND_RANGE_HANDLER(IDC_RADIO_BACKCOLOR_0, IDC_RADIO_BACKCOLOR_2, OnColorMode)
        COMMAND_RANGE_HANDLER(IDC_BTN_WALLPAPER_UP, IDC_BTN_WALLPAPER_ZOOMOUT, OnMoveButton)
    END_MSG_MAP()

    // Renders the composition at the screen's size, writes it to path as a 24-bit BMP and
    // makes it the wallpaper. false when the file or the wallpaper cannot be set.
    bool SaveAndSetWallpaper(const wchar_t* path);

    CWorkerHost* pWorkerHost = nullptr;
    // Where Apply writes the wallpaper; the program's data folder's "Wallpaper.bmp" unless
    // changed before the dialog opens.
    CStringW sWallpaperPath;
    CDialogFonts fonts;
    XBitmap bmpCanvas; // the canvas area, the miniature drawn in it
    XBitmap bmpMini;   // the screen miniature, the size of rcMini
    RECT rcMini = {};  // in canvas coordinates
    RECT rcScreen = {};
    XBitmap bmpImage; // the engine's copy of the displayed image, 32 bits; may be empty
    XWallpaperLayout layout;
    RECT rcCanvas = {}; // in client coordinates
    int bDragging = 0;
    POINT ptLast = {};
    HCURSOR hHandCursor = nullptr;
    HCURSOR hArrowCursor = nullptr;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnApply(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseColor(WORD, WORD, HWND, BOOL&);
    LRESULT OnColorMode(WORD code, WORD, HWND, BOOL&);
    LRESULT OnMoveButton(WORD code, WORD id, HWND, BOOL&);
    // Redraws the miniature quickly and schedules the final-quality pass.
    void Refresh();
    void DrawMiniature(bool finalQuality);
    void ShowColorButton();
};
