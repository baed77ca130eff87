// Helpers of the settings pages: check boxes bound to CSettings members by table, list
// combos filled from language texts, and the reading of a combo's selection. The pages
// call them from their OnInitDialog and Apply. User-interface thread.
#pragma once

#include "engine/CSettings.h"

#include <windows.h>

// One check box of a page and the CSettings member it edits (1 checked, 0 not).
struct CSettingCheck
{
    int id;
    int CSettings::*value;
};

// Sets every check box of the table from its member.
void LoadChecks(HWND page, const CSettingCheck* rows, size_t count);
// Stores every check box of the table into its member.
void ApplyChecks(HWND page, const CSettingCheck* rows, size_t count);

template <size_t N> void LoadChecks(HWND page, const CSettingCheck (&rows)[N])
{
    LoadChecks(page, rows, N);
}
template <size_t N> void ApplyChecks(HWND page, const CSettingCheck (&rows)[N])
{
    ApplyChecks(page, rows, N);
}

inline bool IsChecked(HWND page, int id)
{
    return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
inline void SetChecked(HWND page, int id, int checked)
{
    SendDlgItemMessageW(page, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Appends the language texts of the keys (in the section) to the combo in order, then
// selects the index (no selection when it is outside the list).
void FillTextCombo(HWND page, int id, const wchar_t* const* keys, size_t count,
                   const wchar_t* section, int index);
// The combo's selection stored into value; with no selection the value stays as it was
// (a stored index the list does not hold survives a visit of the page).
void ApplyComboIndex(HWND page, int id, int& value);

// Shows or hides the control (SW_SHOWNORMAL / SW_HIDE).
void ShowDlgItem(HWND page, int id, bool show);

// The open-file dialog of the pages' "SET" buttons over the page: the filter (pairs of
// NUL-ended texts, an empty one at the end), filter 1, the initial folder (null or empty:
// the dialog's choice); an existing file must be chosen. True with its path in path.
bool BrowseForExistingFile(HWND page, const wchar_t* filter, const wchar_t* initialFolder,
                           CStringW& path);
