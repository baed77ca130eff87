/*
 * Fills the option panel from a CTransformOption, reads it back and tells the owning dialog when a
 * change needs a new preview. OnInitDialog adds the combo items before LoadOptions selects among
 * them. Combo and radio positions are themselves the stored option values, so the order of items
 * here and the switches in CTransformWorker have to agree. User input arrives in OnCommand, which
 * passes it on to UpdateStates, UpdateFileNameSample and RequestPreview. The background colour has
 * no text control: clrBkgnd holds it, OnDrawItem paints it and GetOptions copies it out.
 */
#include "dialogs/CTransformOptDlg.h"

#include "dialogs/CDialogFonts.h"
#include "dialogs/CTransformDlg.h"
#include "foundation/XAppPaths.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace {

// The position is the value of options.rotate: 0 none, 1 left, 2 right, 3 half turn, 4 auto.
// MakePreview in the worker switches on these numbers, so a new order would change what stored
// options mean.
const int kRotateRadios[] = {IDC_RADIO_ROTATE_NONE, IDC_RADIO_ROTATE_LEFT, IDC_RADIO_ROTATE_RIGHT,
                             IDC_RADIO_ROTATE_180, IDC_RADIO_ROTATE_AUTO};
// The position is options.target_folder, which the worker's GetTargetFolder reads: 0 the source's
// own folder, 1 the photo folder, 2 the custom one.
const int kTargetRadios[] = {IDC_RADIO_TARGETFOLDER_SAMEFOLDER, IDC_RADIO_TARGETFOLDER_PHOTOFOLDER,
                             IDC_RADIO_TARGETFOLDER_CUSTOM};
// Kept in lower case, because UpdateFileNameSample lowers the name's extension and then compares
// exactly.
const wchar_t* const kFormatExtensions[] = {L".jpg", L".png", L".webp", L".bpg", L".bmp"};

// Sets or clears every radio of the group, so a value outside 0..count-1 leaves none checked;
// CheckedRadioOf then gives -1 and GetOptions keeps the old field.
void CheckRadioOf(HWND dialog, const int* ids, int count, int value)
{
    for (int i = 0; i < count; i++)
        CheckDlgButton(dialog, ids[i], i == value ? BST_CHECKED : BST_UNCHECKED);
}

// The index of the checked radio, or -1.
int CheckedRadioOf(HWND dialog, const int* ids, int count)
{
    for (int i = 0; i < count; i++)
        if (IsDlgButtonChecked(dialog, ids[i]) == BST_CHECKED)
            return i;
    return -1;
}

void EnableItem(HWND dialog, int id, bool enable)
{
    EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE);
}

} // namespace

// The count 17 is repeated in the loop and the range test of OnSizePresets; change them together.
const CTransformOptDlg::SizePreset CTransformOptDlg::kSizePresets[17] = {
    {320, 240},   {400, 300},   {480, 360},   {512, 384},   {576, 432},   {640, 480},
    {800, 600},   {1024, 768},  {1280, 720},  {1366, 768},  {1600, 900},  {1680, 1050},
    {1920, 1080}, {1920, 1200}, {1980, 1080}, {2560, 1440}, {2560, 1600},
};

LRESULT CTransformOptDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    // The full height of the panel. OnSize passes it on as the height of the scrolled content, so
    // it must be taken before the panel is made smaller.
    GetClientRect(&rcDesign);

    HWND resize = GetDlgItem(IDC_COMBO_RESIZE);
    // The order gives options.resize its values 0 to 5, which ResizeImage switches on. This holds
    // only while the combo does not sort, since CB_ADDSTRING inserts by alphabet in a combo with
    // CBS_SORT.
    const wchar_t* const resizeKeys[] = {L"TEXT_TRANSF_RESIZE_NONE",  L"TEXT_TRANSF_RESIZE_KEEPRATIO",
                                         L"TEXT_TRANSF_RESIZE_FITWIDTH", L"TEXT_TRANSF_RESIZE_ADD",
                                         L"TEXT_TRANSF_RESIZE_CUT",   L"TEXT_TRANSF_RESIZE_STRETCH"};
    for (const wchar_t* key : resizeKeys)
        ::SendMessageW(resize, CB_ADDSTRING, 0, (LPARAM)g_language.GetText(key, L"TEXT"));

    hFormatCombo = GetDlgItem(IDC_COMBO_FORMAT);
    // Formats 0 to 2; the loop after the next adds 3 WEBP, 4 BPG and 5 BMP. GetOutputType in the
    // worker uses the same numbers.
    const wchar_t* const formatKeys[] = {L"TEXT_TRANSF_FORMAT_TO_SAVE_AUTO",
                                         L"TEXT_TRANSF_FORMAT_TO_SAVE_JPG",
                                         L"TEXT_TRANSF_FORMAT_TO_SAVE_PNG"};
    for (const wchar_t* key : formatKeys)
        ::SendMessageW(hFormatCombo, CB_ADDSTRING, 0, (LPARAM)g_language.GetText(key, L"TEXT"));
    for (const wchar_t* name : {L"WEBP", L"BPG", L"BMP"})
        ::SendMessageW(hFormatCombo, CB_ADDSTRING, 0, (LPARAM)name);

    HWND quality = GetDlgItem(IDC_COMBO_QUALITY);
    // Quality travels as the combo's text and not as an index, so each item has to be a plain
    // number that GetDlgItemInt can read.
    for (const wchar_t* value : {L"100", L"90", L"80", L"70", L"60"})
        ::SendMessageW(quality, CB_ADDSTRING, 0, (LPARAM)value);

    LoadOptions(g_settings.transf);
    UpdateStates();
    return TRUE;
}

void CTransformOptDlg::LoadOptions(CTransformOption& options)
{
    CheckRadioOf(m_hWnd, kRotateRadios, 5, options.rotate);
    CheckRadioOf(m_hWnd, kTargetRadios, 3, options.target_folder);
    ::SendMessageW(GetDlgItem(IDC_COMBO_RESIZE), CB_SETCURSEL, options.resize, 0);
    ::SendMessageW(hFormatCombo, CB_SETCURSEL, options.format, 0);
    // Setting the text of a single-line edit sends EN_CHANGE at once, so loading also starts the
    // preview timer through OnCommand.
    SetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CX, (UINT)options.resize_cx, TRUE);
    SetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CY, (UINT)options.resize_cy, TRUE);
    SetDlgItemInt(m_hWnd, IDC_COMBO_QUALITY, (UINT)options.format_quality, TRUE);
    if (options.sTargetFolder.IsEmpty())
        options.sTargetFolder = g_settings.sStoreFilePath;
    if (options.sFileNameHeader.IsEmpty())
        options.sFileNameHeader = g_language.GetText(L"TEXT_TRANSF_FILE_BEGIN_WITH", L"TEXT");
    SetDlgItemTextW(m_hWnd, IDC_EDIT_TARGETFOLDER, options.sTargetFolder);
    // The format must be selected by now: this write triggers UpdateFileNameSample through
    // EN_CHANGE, and that reads the format combo.
    SetDlgItemTextW(m_hWnd, IDC_EDIT_FILENAME_HEADER, options.sFileNameHeader);
    clrBkgnd = options.clrBkgnd;
    ::InvalidateRect(GetDlgItem(IDC_BTN_BKGND), nullptr, FALSE);
}

void CTransformOptDlg::GetOptions(CTransformOption& options)
{
    const int rotate = CheckedRadioOf(m_hWnd, kRotateRadios, 5);
    if (rotate >= 0)
        options.rotate = rotate;
    const int target = CheckedRadioOf(m_hWnd, kTargetRadios, 3);
    if (target >= 0)
        options.target_folder = target;
    // Without a selection CB_GETCURSEL gives -1. The worker then falls into its default cases: no
    // resizing, and JPEG as the output.
    options.resize = (int)::SendMessageW(GetDlgItem(IDC_COMBO_RESIZE), CB_GETCURSEL, 0, 0);
    options.format = (int)::SendMessageW(hFormatCombo, CB_GETCURSEL, 0, 0);
    // An empty or non-numeric field reads as 0.
    options.resize_cx = (int)GetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CX, nullptr, TRUE);
    options.resize_cy = (int)GetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CY, nullptr, TRUE);
    options.format_quality = (int)GetDlgItemInt(m_hWnd, IDC_COMBO_QUALITY, nullptr, TRUE);
    GetDlgItemString(IDC_EDIT_TARGETFOLDER, m_hWnd, options.sTargetFolder);
    GetDlgItemString(IDC_EDIT_FILENAME_HEADER, m_hWnd, options.sFileNameHeader);
    options.clrBkgnd = clrBkgnd;
}

// Has to be called after selections are set from code, because CB_SETCURSEL and CheckDlgButton
// send no notification that would bring OnCommand here.
void CTransformOptDlg::UpdateStates()
{
    const int r = (int)::SendMessageW(GetDlgItem(IDC_COMBO_RESIZE), CB_GETCURSEL, 0, 0);
    const int f = (int)::SendMessageW(hFormatCombo, CB_GETCURSEL, 0, 0);
    EnableItem(m_hWnd, IDC_EDIT_RESIZE_CX, r != 0);
    EnableItem(m_hWnd, IDC_BTN_RESIZE_PRESETS, r != 0);
    // Mode 2 fits the width and derives the height from the picture's proportions, so the height
    // field has no use there.
    EnableItem(m_hWnd, IDC_EDIT_RESIZE_CY, r != 0 && r != 2);
    // JPG, WEBP and BPG take a quality. A disabled combo keeps its number, and GetOptions still
    // reads it.
    EnableItem(m_hWnd, IDC_COMBO_QUALITY, f == 1 || f == 3 || f == 4);
    EnableItem(m_hWnd, IDC_EDIT_TARGETFOLDER,
               IsDlgButtonChecked(m_hWnd, IDC_RADIO_TARGETFOLDER_CUSTOM) == BST_CHECKED);
    ::ShowWindow(GetDlgItem(IDC_BTN_BKGND), r == 3 ? SW_SHOW : SW_HIDE);
}

void CTransformOptDlg::SetSourcePath(const wchar_t* path)
{
    sSourcePath = path;
    UpdateFileNameSample(true);
}

// Example with format 0, prefix "new_" and source "cat.JPEG": the name is "new_cat.JPEG", ".jpeg"
// is not a known extension, and the sample becomes "new_cat.jpg".
void CTransformOptDlg::UpdateFileNameSample(bool withSource)
{
    CStringW name;
    if (withSource) {
        GetDlgItemString(IDC_EDIT_FILENAME_HEADER, m_hWnd, name);
        name += GetFileName(sSourcePath);
    } else {
        GetDlgItemString(IDC_EDIT_FILENAME2SAVE, m_hWnd, name);
    }
    const int format = (int)::SendMessageW(hFormatCombo, CB_GETCURSEL, 0, 0);
    CStringW extension = L".jpg";
    // Auto keeps an extension from the list; others, such as ".gif", become ".jpg", just as
    // GetOutputType falls back to JPEG.
    if (format == 0) {
        CStringW own = GetFileExtension(name);
        own.MakeLower();
        for (const wchar_t* known : kFormatExtensions)
            if (own == known)
                extension = own;
    } else if (format >= 1 && format <= 5) {
        // Format 0 is auto and has no entry, hence the shift by one: format 3 takes index 2,
        // ".webp".
        const wchar_t* const byFormat[] = {L".jpg", L".png", L".webp", L".bpg", L".bmp"};
        extension = byFormat[format - 1];
    }
    SetDlgItemTextW(m_hWnd, IDC_EDIT_FILENAME2SAVE, GetFileBaseName(name) + extension);
}

// pParent is null until the owner sets it; requests before that, such as from controls being
// filled, are dropped.
void CTransformOptDlg::RequestPreview()
{
    if (pParent)
        pParent->UpdatePreview();
}

LRESULT CTransformOptDlg::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    case IDC_RADIO_ROTATE_NONE:
    case IDC_RADIO_ROTATE_LEFT:
    case IDC_RADIO_ROTATE_RIGHT:
    case IDC_RADIO_ROTATE_180:
        if (code == BN_CLICKED)
            RequestPreview();
        break;
    case IDC_RADIO_ROTATE_AUTO:
        if (code == BN_CLICKED) {
            UpdateStates();
            RequestPreview();
        }
        break;
    case IDC_COMBO_RESIZE:
        if (code == CBN_SELCHANGE) {
            UpdateStates();
            RequestPreview();
        }
        break;
    case IDC_EDIT_RESIZE_CX:
    case IDC_EDIT_RESIZE_CY:
        // SetTimer with an id in use restarts that timer, so typing "1024" sends four
        // notifications but leads to one preview.
        if (code == EN_CHANGE)
            SetTimer(TIMER_PREVIEW, PREVIEW_DELAY_MS);
        break;
    case IDC_COMBO_FORMAT:
        if (code == CBN_SELCHANGE) {
            UpdateStates();
            // Only the extension changes, so the name already in the sample field is kept. The
            // picture stays the same and needs no new preview.
            UpdateFileNameSample(false);
        }
        break;
    case IDC_RADIO_TARGETFOLDER_SAMEFOLDER:
    case IDC_RADIO_TARGETFOLDER_PHOTOFOLDER:
    case IDC_RADIO_TARGETFOLDER_CUSTOM:
        if (code == BN_CLICKED)
            UpdateStates();
        break;
    case IDC_EDIT_FILENAME_HEADER:
        if (code == EN_CHANGE)
            UpdateFileNameSample(true);
        break;
    case IDC_BTN_BROWSE_TARGETFOLDER:
        if (code == BN_CLICKED)
            OnBrowseTargetFolder();
        break;
    case IDC_BTN_OPEN_SOURCEFOLDER:
        if (code == BN_CLICKED)
            ShowInExplorer(sSourcePath);
        break;
    case IDC_BTN_OPEN_PHOTOFOLDER:
        if (code == BN_CLICKED) {
            // Variables are expanded in a local copy, so the setting itself keeps them.
            CStringW folder = g_settings.sStoreFilePath;
            ExpandPathVariables(folder);
            ShellExecuteW(m_hWnd, L"open", folder, nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case IDC_BTN_OPEN_TARGETFOLDER:
        if (code == BN_CLICKED) {
            CStringW folder;
            // Opens the folder now in the field, even if it has not been stored in the settings.
            GetDlgItemString(IDC_EDIT_TARGETFOLDER, m_hWnd, folder);
            ExpandPathVariables(folder);
            ShellExecuteW(m_hWnd, L"open", folder, nullptr, nullptr, SW_SHOWNORMAL);
        }
        break;
    case IDC_BTN_RESIZE_PRESETS:
        if (code == BN_CLICKED)
            OnSizePresets();
        break;
    case IDC_BTN_BKGND:
        if (code == BN_CLICKED)
            OnChooseColor();
        break;
    case IDC_BTN_INIT:
        if (code == BN_CLICKED)
            OnResetOptions();
        break;
    default:
        bHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CTransformOptDlg::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != TIMER_PREVIEW) {
        bHandled = FALSE;
        return 0;
    }
    // A window timer repeats until it is killed; this makes it fire once per pause in typing.
    KillTimer(TIMER_PREVIEW);
    RequestPreview();
    return 0;
}

void CTransformOptDlg::OnSizePresets()
{
    CStringW current;
    // Built in the same form as the menu texts, so equal strings mark the current size: fields 800
    // and 600 tick "800x600", command 1006.
    current.Format(L"%dx%d", (int)GetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CX, nullptr, TRUE),
                   (int)GetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CY, nullptr, TRUE));
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    for (int i = 0; i < 17; i++) {
        CStringW text;
        text.Format(L"%dx%d", kSizePresets[i].cx, kSizePresets[i].cy);
        AppendMenuW(menu, MF_STRING | (text == current ? MF_CHECKED : 0), 1000 + i, text);
    }
    RECT button;
    ::GetWindowRect(GetDlgItem(IDC_BTN_RESIZE_PRESETS), &button);
    // With TPM_RETURNCMD the choice comes back as the result and not as WM_COMMAND, and 0 means
    // the menu was dismissed. Commands therefore start above 0.
    const int chosen = (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON,
                                           button.right, button.bottom, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    if (chosen >= 1000 && chosen < 1000 + 17) {
        // Both writes raise EN_CHANGE, so the preview follows through the timer.
        SetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CX, (UINT)kSizePresets[chosen - 1000].cx, TRUE);
        SetDlgItemInt(m_hWnd, IDC_EDIT_RESIZE_CY, (UINT)kSizePresets[chosen - 1000].cy, TRUE);
    }
}

void CTransformOptDlg::OnBrowseTargetFolder()
{
    CStringW start;
    GetDlgItemString(IDC_EDIT_TARGETFOLDER, m_hWnd, start);
    // Climbs at most three levels to a folder that exists: with only D:\a present, D:\a\b\c
    // becomes D:\a\b and then D:\a.
    for (int i = 0; i < 3 && !start.IsEmpty() && !PathIsDirectoryW(start); i++)
        start = GetParentFolder(start);
    const CStringW chosen =
        BrowseForFolder(start, m_hWnd, g_language.GetText(L"TEXT_SELECT_FOLDER", L"TEXT"));
    // An empty result leaves the field as it was.
    if (!chosen.IsEmpty())
        SetDlgItemTextW(m_hWnd, IDC_EDIT_TARGETFOLDER, chosen);
}

void CTransformOptDlg::OnChooseColor()
{
    // ChooseColorW needs room for 16 custom colours; these last only for this call.
    COLORREF custom[16] = {};
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = m_hWnd;
    choose.rgbResult = clrBkgnd;
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&choose))
        return;
    // Reached only after OK, so cancelling keeps the old colour and asks for no preview.
    clrBkgnd = choose.rgbResult;
    ::InvalidateRect(GetDlgItem(IDC_BTN_BKGND), nullptr, TRUE);
    RequestPreview();
}

void CTransformOptDlg::OnResetOptions()
{
    g_settings.transf = CTransformOption();
    // Comes before Save because LoadOptions puts the default folder and prefix into
    // g_settings.transf, and these are to be saved too.
    LoadOptions(g_settings.transf);
    g_settings.Save();
    UpdateStates();
}

LRESULT CTransformOptDlg::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    if (!item || item->CtlID != IDC_BTN_BKGND) {
        bHandled = FALSE;
        return 0;
    }
    RECT r = item->rcItem;
    // The whole area goes black first; the colour then covers all but the outer pixel, which
    // leaves a one-pixel frame.
    FillRect(item->hDC, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    InflateRect(&r, -1, -1);
    HBRUSH brush = CreateSolidBrush(clrBkgnd);
    if (brush) {
        FillRect(item->hDC, &r, brush);
        DeleteObject(brush);
    }
    return TRUE;
}

// The returned brush must outlive the message. A stock brush does, and nobody has to delete it.
LRESULT CTransformOptDlg::OnCtlColor(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    HWND control = (HWND)lParam;
    if (control) {
        wchar_t className[16] = L"";
        ::GetClassNameW(control, className, 16);
        // Read-only edits send WM_CTLCOLORSTATIC and so arrive here along with the labels. A class
        // name cut to fit the buffer simply does not match.
        if (_wcsicmp(className, L"Edit") == 0 &&
            (::GetWindowLongW(control, GWL_STYLE) & ES_READONLY)) {
            bHandled = FALSE; // read-only edits keep the system's colours
            return 0;
        }
    }
    return (LRESULT)GetStockObject(WHITE_BRUSH);
}

LRESULT CTransformOptDlg::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    UpdateScrollInfo(rcDesign.bottom - rcDesign.top, m_hWnd, HIWORD(lParam));
    return 0;
}

LRESULT CTransformOptDlg::OnVScrollMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    OnVScroll(LOWORD(wParam), m_hWnd);
    return 0;
}

LRESULT CTransformOptDlg::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Only the sign of the delta counts: -120 and -240 both scroll down four line steps.
    const int code = GET_WHEEL_DELTA_WPARAM(wParam) < 0 ? SB_LINEDOWN : SB_LINEUP;
    for (int i = 0; i < 4; i++)
        OnVScroll(code, m_hWnd);
    return 0;
}
