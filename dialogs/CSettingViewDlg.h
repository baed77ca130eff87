// CSettingViewDlg: the settings page "View": frame, bars, panels, background image and the
// two colours (background and frame) with their palettes. Choosing a colour stores both
// colours in g_settings at once and repaints the main window (g_settingsMainWindow), so the
// choice is seen before OK and stays when the dialog is cancelled. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

// One palette button and its colour (0x00BBGGRR; 0xFFFFFFFF the system's accent colour).
struct CPaletteColor
{
    int id;
    COLORREF color;
};
constexpr int SETTING_PALETTE_SIZE = 15;
extern const CPaletteColor g_bkgndPalette[SETTING_PALETTE_SIZE];
extern const CPaletteColor g_borderPalette[SETTING_PALETTE_SIZE];

class CSettingViewDlg : public ATL::CAxDialogImpl<CSettingViewDlg>
{
public:
    enum { IDD = IDD_SETTING_VIEW };

    BEGIN_MSG_MAP(CSettingViewDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        COMMAND_HANDLER(IDC_CHK_SHOWBORDER, BN_CLICKED, OnBorderCheck)
        COMMAND_HANDLER(IDC_CHK_DO_NOT_SHOW_TITLE_BAR, BN_CLICKED, OnBorderCheck)
        COMMAND_HANDLER(IDC_CHK_USEBKGNDIMAGE, BN_CLICKED, OnUseBkgndImage)
        COMMAND_HANDLER(IDC_BTN_BKGND_SET, BN_CLICKED, OnBrowseBkgndImage)
        COMMAND_HANDLER(IDC_BTN_BKGND_OPEN, BN_CLICKED, OnOpenBkgndImageFolder)
        COMMAND_HANDLER(IDC_BTN_BKGND, BN_CLICKED, OnBkgndColorButton)
        COMMAND_HANDLER(IDC_BTN_BORDERCOLOR, BN_CLICKED, OnBorderColorButton)
        XMSGMAP_COMMAND(HIWORD(wParam) == BN_CLICKED && IsPaletteButton(LOWORD(wParam)),
                        OnPaletteButton)
    END_MSG_MAP()

    // The controls and the two colours into g_settings.
    void Apply();

    COLORREF m_clrBkgnd = 0;
    COLORREF m_clrBorder = 0;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnBorderCheck(WORD, WORD, HWND, BOOL&);
    LRESULT OnUseBkgndImage(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowseBkgndImage(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenBkgndImageFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnBkgndColorButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnBorderColorButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnPaletteButton(WORD, WORD id, HWND, BOOL&);

    static bool IsPaletteButton(UINT id);
    // The frame-colour row is shown while a frame can be seen: with the frame on or the
    // title bar shown.
    void UpdateBorderControls();
    // Both colours into g_settings now, and the main window repainted with them.
    void PreviewColors();
    // The colour dialog over the page; true with the chosen colour in color.
    bool PickColor(COLORREF& color);

    CDialogFonts m_fonts;
};
