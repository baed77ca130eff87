/*
 * Edits the view options: check boxes, a background picture and two colours chosen from palettes
 * or the system colour dialog. The colours live in m_clrBkgnd and m_clrBorder, which the
 * owner-drawn buttons paint from. Each colour change is also written to g_settings at once and the
 * main window is told to redraw, while the check boxes and the picture path wait for Apply. A
 * special border value stands for the system caption colour and is resolved only when it is shown
 * or handed to the colour dialog.
 */
#include "dialogs/CSettingViewDlg.h"

#include "dialogs/CSettingDlg.h"
#include "dialogs/SettingPageControls.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"
#include "foundation/XWindowHelpers.h"

#include <shellapi.h>
#include <shlwapi.h>

// The values are COLORREFs, with blue in the high byte and red in the low one: 0x00FFCF8A is red
// 138, green 207, blue 255, a light blue. OnPaletteButton and OnDrawItem find their row by control
// id, so each id may appear only once across both palettes.
const CPaletteColor g_bkgndPalette[SETTING_PALETTE_SIZE] = {
    {IDC_BTN_BKGND_COL_0, 0x00202020},  {IDC_BTN_BKGND_COL_1, 0x00FFCF8A},
    {IDC_BTN_BKGND_COL_2, 0x00D698F5},  {IDC_BTN_BKGND_COL_3, 0x0040D2F3},
    {IDC_BTN_BKGND_COL_4, 0x005FD8AD},  {IDC_BTN_BKGND_COL_5, 0x00D9D978},
    {IDC_BTN_BKGND_COL_6, 0x0051AFFF},  {IDC_BTN_BKGND_COL_7, 0x006F6FFF},
    {IDC_BTN_BKGND_COL_8, 0x00A859F3},  {IDC_BTN_BKGND_COL_9, 0x0074CF47},
    {IDC_BTN_BKGND_COL_10, 0x00FD84B7}, {IDC_BTN_BKGND_COL_11, 0x00FCB158},
    {IDC_BTN_BKGND_COL_12, 0x00FF9898}, {IDC_BTN_BKGND_COL_13, 0x00A8B5C3},
    {IDC_BTN_BKGND_COL_14, 0x00ABABAB},
};

// The first row is not a colour but the marker 0xFFFFFFFF, which ShownBorderColor turns into the
// caption colour. The other rows hold the same colours as the background palette.
const CPaletteColor g_borderPalette[SETTING_PALETTE_SIZE] = {
    {IDC_BTN_BORDER_COL_0, 0xFFFFFFFF},  {IDC_BTN_BORDER_COL_1, 0x00FFCF8A},
    {IDC_BTN_BORDER_COL_2, 0x00D698F5},  {IDC_BTN_BORDER_COL_3, 0x0040D2F3},
    {IDC_BTN_BORDER_COL_4, 0x005FD8AD},  {IDC_BTN_BORDER_COL_5, 0x00D9D978},
    {IDC_BTN_BORDER_COL_6, 0x0051AFFF},  {IDC_BTN_BORDER_COL_7, 0x006F6FFF},
    {IDC_BTN_BORDER_COL_8, 0x00A859F3},  {IDC_BTN_BORDER_COL_9, 0x0074CF47},
    {IDC_BTN_BORDER_COL_10, 0x00FD84B7}, {IDC_BTN_BORDER_COL_11, 0x00FCB158},
    {IDC_BTN_BORDER_COL_12, 0x00FF9898}, {IDC_BTN_BORDER_COL_13, 0x00A8B5C3},
    {IDC_BTN_BORDER_COL_14, 0x00ABABAB},
};

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_SHOWBORDER, &CSettings::bShowBorder},
    {IDC_CHK_SHOW_OVERLAY_FILEINFO, &CSettings::bShowOverlayFileInfo},
    {IDC_CHK_SAVE_ZOOM_FIX, &CSettings::bSaveZoomFix},
    {IDC_CHK_DO_NOT_SHOW_TITLE_BAR, &CSettings::bDoNotShowTitleBar},
    {IDC_CHK_DO_NOT_SHOW_CONTROL_BAR, &CSettings::bDoNotShowControlBar},
    {IDC_CHK_DO_NOT_SIDE_ARROW, &CSettings::bDoNotShowSideArrow},
    {IDC_CHK_DO_NOT_SHOW_ANIMINFO, &CSettings::bDoNotShowAnimInfo},
    {IDC_CHK_DO_NOT_SHOW_ZOOMINFO, &CSettings::bDoNotShowZoomInfo},
    {IDC_CHK_HIDE_TOOLTIP_HELP, &CSettings::bHideSideArrow},
    {IDC_CHK_EXIFINFO_SMALL_FONT, &CSettings::bUseSmallExifFont},
    {IDC_CHK_USEBKGNDIMAGE, &CSettings::bUseBkgndImage},
};

// A null result is a normal answer meaning that the id is not in this palette; the callers use it
// to try one palette after the other.
const CPaletteColor* FindPalette(const CPaletteColor* palette, UINT id)
{
    for (int i = 0; i < SETTING_PALETTE_SIZE; i++)
        if ((UINT)palette[i].id == id)
            return &palette[i];
    return nullptr;
}

// Resolving the marker only when needed keeps it in the setting, so the border goes on following
// the system colour instead of freezing at its present value.
COLORREF ShownBorderColor(COLORREF color)
{
    return color == 0xFFFFFFFF ? GetActiveCaptionColor() : color;
}

// A button filled with the colour and its label on it, black on light colours.
void DrawColorButton(const DRAWITEMSTRUCT& item, const RECT& rect, COLORREF color,
                     const wchar_t* label)
{
    FillSolidRect(color, item.hDC, &rect);
    const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
    // Only red and green are tested, so pure blue gets white text. For example, 0x00202020 has 32
    // in both and gets white, while 0x005FD8AD has red 173 and gets black.
    const COLORREF oldColor =
        SetTextColor(item.hDC, (GetRValue(color) > 128 || GetGValue(color) > 128) ? 0 : 0xFFFFFF);
    RECT textRect = rect;
    DrawTextW(item.hDC, label, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // The device context is lent by the system for this drawing, so its text colour and background
    // mode are put back.
    SetTextColor(item.hDC, oldColor);
    SetBkMode(item.hDC, oldMode);
}

} // namespace

// Covers the small palette buttons only; the two large buttons that show the current colours are
// not included.
bool CSettingViewDlg::IsPaletteButton(UINT id)
{
    return FindPalette(g_bkgndPalette, id) || FindPalette(g_borderPalette, id);
}

LRESULT CSettingViewDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_VIEW), m_fonts, FW_BOLD, 0);
    LoadChecks(m_hWnd, kChecks);
    SetDlgItemTextW(m_hWnd, IDC_EDIT_BKGNDFILE, g_settings.sBkgndFile);
    ::EnableWindow(GetDlgItem(IDC_EDIT_BKGNDFILE), g_settings.bUseBkgndImage != 0);
    // Working copies for the buttons and the colour dialog; they must be set before the
    // owner-drawn buttons are painted.
    m_clrBkgnd = g_settings.clrBkgnd;
    m_clrBorder = g_settings.clrBorder;
    // Reads the check boxes, so it must follow LoadChecks.
    UpdateBorderControls();
    return TRUE;
}

void CSettingViewDlg::UpdateBorderControls()
{
    // The border colour also matters while the title bar is shown, so its controls disappear only
    // when the border is off and the title bar is hidden.
    const bool visible = IsChecked(m_hWnd, IDC_CHK_SHOWBORDER) ||
                         !IsChecked(m_hWnd, IDC_CHK_DO_NOT_SHOW_TITLE_BAR);
    ShowDlgItem(m_hWnd, IDC_STATIC_BORDERCOLOR, visible);
    ShowDlgItem(m_hWnd, IDC_BTN_BORDERCOLOR, visible);
    for (const CPaletteColor& row : g_borderPalette)
        ShowDlgItem(m_hWnd, row.id, visible);
}

LRESULT CSettingViewDlg::OnBorderCheck(WORD, WORD, HWND, BOOL&)
{
    UpdateBorderControls();
    return 0;
}

LRESULT CSettingViewDlg::OnUseBkgndImage(WORD, WORD, HWND, BOOL&)
{
    ::EnableWindow(GetDlgItem(IDC_EDIT_BKGNDFILE), IsChecked(m_hWnd, IDC_CHK_USEBKGNDIMAGE));
    return 0;
}

LRESULT CSettingViewDlg::OnBrowseBkgndImage(WORD, WORD, HWND, BOOL&)
{
    CStringW filter;
    // The filter needs null characters between its parts, which a format string cannot contain, so
    // it is built with bars that are replaced afterwards. The two bars at the end become the
    // double null that closes the list.
    filter.Format(
        L"%s|%s|%s|*.*||", g_language.GetText(L"TEXT_OPENFILEDLG_IMAGEFILE", L"TEXT"),
        L"*.jpg;*.jpe;*.jpeg;*.gif;*.png;*.dng;*.bmp;*.tif;*.tiff;*.tga;*.jpx;*.jpm;*.jpf;*.jp2;"
        L"*.jpc;*.j2k;*.j2c;*.psd;*.psb;*.wdp;*.hdp;*.jxr;*.webp;*.dds;*.pcx;*.pnm;*.pgm;*.pbm;"
        L"*.ppm;*.bpg;*.ugoira;*.dng;*.cr2;*.crw;*.nef;*.nrw;*.orf;*.rw2;*.pef;*.sr2;*.srw;*.raf;"
        L"*.3fr;*.arw;*.erf;*.kdc;*.mef;*.mos;*.mrw;*.x3f;",
        g_language.GetText(L"TEXT_OPENFILEDLG_ALLFILE", L"TEXT"));
    filter.Replace(L'|', L'\0');
    CStringW path;
    // The dialog starts in the folder of the stored picture, not of a path just typed into the
    // field. Cancelling changes nothing.
    if (BrowseForExistingFile(m_hWnd, filter, GetParentFolder(g_settings.sBkgndFile), path)) {
        SetDlgItemTextW(m_hWnd, IDC_EDIT_BKGNDFILE, path);
        // Checking the box from code sends no click, so OnUseBkgndImage does not run and the field
        // has to be enabled here as well.
        SetChecked(m_hWnd, IDC_CHK_USEBKGNDIMAGE, 1);
        ::EnableWindow(GetDlgItem(IDC_EDIT_BKGNDFILE), TRUE);
    }
    return 0;
}

LRESULT CSettingViewDlg::OnOpenBkgndImageFolder(WORD, WORD, HWND, BOOL&)
{
    CStringW path;
    GetDlgItemString(IDC_EDIT_BKGNDFILE, m_hWnd, path);
    // Uses the text in the field, stored or not. A folder is shown itself; for anything else its
    // parent folder is opened.
    if (PathIsDirectoryW(path))
        ShowInExplorer(path);
    else
        ShellExecuteW(nullptr, L"open", GetParentFolder(path), nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}

bool CSettingViewDlg::PickColor(COLORREF& color)
{
    // The colour dialog requires an array of 16 custom colours. This one is local and starts out
    // white, so custom colours are not kept from one call to the next.
    COLORREF custom[16] = {};
    for (COLORREF& c : custom)
        c = 0xFFFFFF;
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = m_hWnd;
    cc.rgbResult = color;
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // On cancel the caller's colour is left untouched, which lets OnBkgndColorButton pass its
    // member directly.
    if (!ChooseColorW(&cc))
        return false;
    color = cc.rgbResult;
    return true;
}

LRESULT CSettingViewDlg::OnBkgndColorButton(WORD, WORD, HWND, BOOL&)
{
    if (PickColor(m_clrBkgnd)) {
        ::InvalidateRect(GetDlgItem(IDC_BTN_BKGND), nullptr, TRUE);
        PreviewColors();
    }
    return 0;
}

LRESULT CSettingViewDlg::OnBorderColorButton(WORD, WORD, HWND, BOOL&)
{
    // The marker is no colour the dialog could start from, so a resolved copy is passed.
    // Cancelling therefore keeps the marker in m_clrBorder, while OK replaces it with a fixed
    // colour, even if the caption colour was left as it was.
    COLORREF color = ShownBorderColor(m_clrBorder);
    if (PickColor(color)) {
        m_clrBorder = color;
        ::InvalidateRect(GetDlgItem(IDC_BTN_BORDERCOLOR), nullptr, TRUE);
        PreviewColors();
    }
    return 0;
}

LRESULT CSettingViewDlg::OnPaletteButton(WORD, WORD id, HWND, BOOL&)
{
    if (const CPaletteColor* row = FindPalette(g_bkgndPalette, id)) {
        m_clrBkgnd = row->color;
        ::InvalidateRect(GetDlgItem(IDC_BTN_BKGND), nullptr, TRUE);
    } else if (const CPaletteColor* border = FindPalette(g_borderPalette, id)) {
        m_clrBorder = border->color;
        ::InvalidateRect(GetDlgItem(IDC_BTN_BORDERCOLOR), nullptr, TRUE);
    } else {
        // An id from neither palette changes no colour and so needs no preview.
        return 0;
    }
    PreviewColors();
    return 0;
}

void CSettingViewDlg::PreviewColors()
{
    // The main window draws from g_settings, so the colours are stored before it is told to
    // redraw. They are therefore in the settings without waiting for Apply.
    g_settings.clrBkgnd = m_clrBkgnd;
    g_settings.clrBorder = m_clrBorder;
    HWND main = g_settingsMainWindow;
    // The window may be unset or already destroyed; the colours are stored in either case. The
    // messages below are posted, so they are handled after this method has returned.
    if (!main || !::IsWindow(main))
        return;
    ::PostMessageW(main, WM_SYSCOLORCHANGE, 0, 0);
    ::InvalidateRect(main, nullptr, TRUE);
    ::PostMessageW(main, WM_COMMAND, CMD_SHOWCURRENTFILE, 0);
}

LRESULT CSettingViewDlg::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const DRAWITEMSTRUCT& item = *(const DRAWITEMSTRUCT*)lParam;
    RECT rect = item.rcItem;
    // Leaves a one-pixel edge around each button unpainted.
    InflateRect(&rect, -1, -1);
    if (item.CtlID == IDC_BTN_BKGND) {
        DrawColorButton(item, rect, m_clrBkgnd,
                        g_language.GetText(L"IDC_BTN_BKGND", L"IDD_SETTING_VIEW"));
    } else if (item.CtlID == IDC_BTN_BORDERCOLOR) {
        DrawColorButton(item, rect, ShownBorderColor(m_clrBorder),
                        g_language.GetText(L"IDC_BTN_BORDERCOLOR", L"IDD_SETTING_VIEW"));
    } else if (const CPaletteColor* row = FindPalette(g_bkgndPalette, item.CtlID)) {
        FillSolidRect(row->color, item.hDC, &rect);
    } else if (const CPaletteColor* border = FindPalette(g_borderPalette, item.CtlID)) {
        // Resolving the row's value lets the first border button show the current caption colour.
        FillSolidRect(ShownBorderColor(border->color), item.hDC, &rect);
    } else {
        // Clearing handled passes controls that are not drawn here on to the default processing.
        handled = FALSE;
        return FALSE;
    }
    return TRUE;
}

void CSettingViewDlg::Apply()
{
    if (!m_hWnd)
        return;
    ApplyChecks(m_hWnd, kChecks);
    GetDlgItemString(IDC_EDIT_BKGNDFILE, m_hWnd, g_settings.sBkgndFile);
    g_settings.clrBkgnd = m_clrBkgnd;
    g_settings.clrBorder = m_clrBorder;
    // These copies are taken after ApplyChecks, so the running program gets the values just read
    // from the check boxes.
    g_appState.bHideAnimInfo = g_settings.bDoNotShowAnimInfo;
    g_appState.bHideZoomInfo = g_settings.bDoNotShowZoomInfo;
}
