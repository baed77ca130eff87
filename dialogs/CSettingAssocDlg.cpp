/*
 * Shows the file types of g_fileAssocTable as a grouped list with check boxes and turns the boxes
 * back into registrations. OnInitDialog fills the list and ticks the types already associated.
 * Later changes, by hand or through the two select buttons, arrive in OnItemChanged, which sets
 * m_dirty and enables the Apply button. Apply works only while m_dirty is set and then goes
 * through the whole table.
 */
#include "dialogs/CSettingAssocDlg.h"

#include "foundation/XLanguage.h"
#include "foundation/XOptionalApi.h"

#include <shlobj.h>

namespace {

// The state-image bits of a list-view item: 1 unchecked, 2 checked.
constexpr UINT kUnchecked = 0x1000;
// The image number sits in bits 12 to 15, so image 2 is 2 << 12 = 0x2000.
constexpr UINT kChecked = 0x2000;

} // namespace

LRESULT CSettingAssocDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_ASSOC_IMAGE), m_fonts, FW_BOLD, 0);

    HWND list = GetDlgItem(IDC_LIST_ASSOC);
    m_list.SubclassWindow(list);
    m_list.Init();
    for (const wchar_t* key :
         {L"TEXT_ASSOC_GROUP0", L"TEXT_ASSOC_GROUP1", L"TEXT_ASSOC_GROUP2", L"TEXT_ASSOC_GROUP3"})
        m_list.AddGroup(g_language.GetText(key, L"TEXT"));

    m_info.SetForProgram(L"");
    if (GetOptionalApi().pfnSetWindowTheme)
        GetOptionalApi().pfnSetWindowTheme(list, L"Explorer", nullptr);

    for (int i = 0; i < FILE_ASSOC_COUNT; ++i) {
        const CFileAssocEntry& entry = g_fileAssocTable[i];
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_GROUPID;
        // Apply reads row i as table entry i, so the list must keep the table's order; sorting it
        // would register the wrong types.
        item.iItem = i;
        item.pszText = const_cast<wchar_t*>(entry.extension);
        item.iGroupId = entry.group;
        const int index = static_cast<int>(
            ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (index >= 0 && IsFileTypeAssociated(m_info, CStringW(L".") + entry.extension)) {
            LVITEMW state = {};
            state.stateMask = LVIS_STATEIMAGEMASK;
            state.state = kChecked;
            ::SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
        }
    }
    // the notifications of the filling came before this
    m_dirty = 0;
    ::EnableWindow(GetDlgItem(IDC_BTN_APPLY_NOW), FALSE);
    return TRUE;
}

// A row whose box really changes sends its own notification, so OnItemChanged sets m_dirty and
// this method need not.
void CSettingAssocDlg::SetAllChecks(UINT stateImage)
{
    HWND list = GetDlgItem(IDC_LIST_ASSOC);
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW state = {};
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = stateImage;
        ::SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&state));
    }
}

LRESULT CSettingAssocDlg::OnSelectAll(WORD, WORD, HWND, BOOL&)
{
    SetAllChecks(kChecked);
    return 0;
}

LRESULT CSettingAssocDlg::OnDeselectAll(WORD, WORD, HWND, BOOL&)
{
    SetAllChecks(kUnchecked);
    return 0;
}

LRESULT CSettingAssocDlg::OnApplyNow(WORD, WORD, HWND, BOOL&)
{
    Apply();
    // Apply leaves m_dirty as it is; without this line a second call would write the same
    // registrations again.
    m_dirty = 0;
    ::EnableWindow(GetDlgItem(IDC_BTN_APPLY_NOW), FALSE);
    return 0;
}

LRESULT CSettingAssocDlg::OnItemChanged(int, LPNMHDR header, BOOL&)
{
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
    if (!(change->uChanged & LVIF_STATE))
        return 0;
    // any change of an item that shows a check box, a selection change included
    const UINT image = change->uNewState & LVIS_STATEIMAGEMASK;
    if (image == kUnchecked || image == kChecked) {
        m_dirty = 1;
        ::EnableWindow(GetDlgItem(IDC_BTN_APPLY_NOW), TRUE);
    }
    return 0;
}

void CSettingAssocDlg::Apply()
{
    // Without a window there is no list to read, and without a change nothing to write.
    if (!m_dirty || !m_hWnd)
        return;
    m_info.SetForProgram(L"");
    HWND list = GetDlgItem(IDC_LIST_ASSOC);
    for (int i = 0; i < FILE_ASSOC_COUNT; ++i) {
        const CFileAssocEntry& entry = g_fileAssocTable[i];
        const CStringW ext = CStringW(L".") + entry.extension;
        // A type is written even if its own box did not change, because m_dirty covers the list as
        // a whole.
        const UINT image = static_cast<UINT>(
            ::SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
        if (image == kUnchecked) {
            UnregisterFileType(m_info, ext);
        } else {
            RegisterFileType(m_info, true, ext,
                             GetFileTypeDescription(entry.extension, entry.group),
                             GetFileAssocIconFile(m_info.m_iconFolder, entry), false);
        }
    }
    // Sent once after the loop, so the shell reloads associations and icons when the last type is
    // written and not for each one.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}
