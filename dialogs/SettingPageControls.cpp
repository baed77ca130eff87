/*
 * Moves values between the controls of a settings page and g_settings or a caller's variable. The
 * check box tables pair a control id with a member pointer, so the same row serves loading and
 * storing. Combos work purely by list position: the index selected after filling is the index read
 * back later, so the order of the keys decides what a stored number means.
 */
#include "dialogs/SettingPageControls.h"

#include "foundation/XLanguage.h"

#include <commdlg.h>

void LoadChecks(HWND page, const CSettingCheck* rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
        SetChecked(page, rows[i].id, g_settings.*(rows[i].value));
}

void ApplyChecks(HWND page, const CSettingCheck* rows, size_t count)
{
    for (size_t i = 0; i < count; i++)
        g_settings.*(rows[i].value) = IsChecked(page, rows[i].id) ? 1 : 0;
}

void FillTextCombo(HWND page, int id, const wchar_t* const* keys, size_t count,
                   const wchar_t* section, int index)
{
    for (size_t i = 0; i < count; i++)
        SendDlgItemMessageW(page, id, CB_ADDSTRING, 0, (LPARAM)g_language.GetText(keys[i], section));
    SendDlgItemMessageW(page, id, CB_SETCURSEL, (WPARAM)index, 0);
}

void ApplyComboIndex(HWND page, int id, int& value)
{
    const LRESULT selection = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
    // "Nothing selected" arrives as CB_ERR, which is -1, so the sign test keeps it out of value.
    if (selection >= 0)
        value = (int)selection;
}

void ShowDlgItem(HWND page, int id, bool show)
{
    ShowWindow(GetDlgItem(page, id), show ? SW_SHOWNORMAL : SW_HIDE);
}

bool BrowseForExistingFile(HWND page, const wchar_t* filter, const wchar_t* initialFolder,
                           CStringW& path)
{
    // Has to start empty, since the dialog takes the buffer's text as the initial file name.
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = page;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = initialFolder && *initialFolder ? initialFolder : nullptr;
    ofn.Flags = OFN_DONTADDTORECENT | OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST |
                OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&ofn))
        return false;
    path = file;
    return true;
}
