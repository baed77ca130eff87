/*
 * Edits the photo folders, the external program and a few check-box options. The controls are
 * filled when the page is first shown and go back to g_settings in Apply; the browse buttons and
 * the editor menu only change the edit texts. The editor menu is built anew on each click: the
 * base folders are combined with the table of known editors, and the programs that exist on disk
 * become its items. Opening a photo folder works from the edit text too, and may create the folder
 * at once.
 */
#include "dialogs/CSettingEtcDlg.h"

#include "dialogs/SettingPageControls.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"

#include <shellapi.h>
#include <shlwapi.h>

// Paths are relative to a base folder, and the order of the rows is the order of the menu. A name
// may occur in two rows, and then both appear if both programs are found.
const CKnownEditor g_knownEditorTable[KNOWN_EDITOR_COUNT] = {
    {L"PaintBrush", L"mspaint.exe"},
    {L"PaintBrush", L"pbrush.exe"},
    {L"Paint.Net", L"Paint.NET\\PaintDotNet.exe"},
    {L"Paint Shop Pro 6", L"Paint Shop Pro 6\\psp.exe"},
    {L"Paint Shop Pro 8", L"Jasc Software Inc\\Paint Shop Pro 8\\Paint Shop Pro.exe"},
    {L"Paint Shop Pro X", L"Corel\\Corel Paint Shop Pro X\\Paint Shop Pro X.exe"},
    {L"Imagine", L"Imagine\\Imagine.exe"},
    {L"Adobe Photoshop CS2", L"Adobe\\Adobe Photoshop CS2\\Photoshop.exe"},
    {L"Adobe Photoshop CS3", L"Adobe\\Adobe Photoshop CS3\\Photoshop.exe"},
    {L"Adobe Photoshop CS4", L"Adobe\\Adobe Photoshop CS4\\Photoshop.exe"},
    {L"Adobe Photoshop CS5", L"Adobe\\Adobe Photoshop CS5\\Photoshop.exe"},
    {L"Adobe Photoshop CS6", L"Adobe\\Adobe Photoshop CS6\\Photoshop.exe"},
    {L"Adobe Photoshop CS6(64Bit)", L"Adobe\\Adobe Photoshop CS6 (64 Bit)\\Photoshop.exe"},
    {L"Adobe Photoshop CC", L"Adobe\\Adobe Photoshop CC\\Photoshop.exe"},
    {L"Adobe Photoshop CC(64Bit)", L"Adobe\\Adobe Photoshop CC (64 Bit)\\Photoshop.exe"},
    {L"Adobe Photoshop CC(2015)", L"Adobe\\Adobe Photoshop CC 2015\\Photoshop.exe"},
    {L"Photoscape", L"PhotoScape\\PhotoScape.exe"},
};

namespace {

const CSettingCheck kChecks[] = {
    {IDC_CHK_PAGETURNWAV, &CSettings::bPageTurnWav},
    {IDC_CHK_DO_NOT_LOAD_RAW_IMAGE_FILE, &CSettings::bDoNotLoadRawImageFile},
    {IDC_CHK_SKIP_RAWIMAGE_WHEN_JPG_EXIST, &CSettings::bSkipRawImageWhenJpgExist},
    {IDC_CHK_READ_THUMBNAIL_WHEN_LOAD_RAW, &CSettings::bReadThumbnailWhenLoadRaw},
    {IDC_CHK_RESIZE_WINDOW_2_FITIMAGE, &CSettings::bResizeImageToFitImge},
    {IDC_CHK_DISABLE_SCREEN_SAVER, &CSettings::bDisableScreenSaver},
};

// Item i of the menu has the id 100 + i, so the second editor found is 101. Starting above 0 keeps
// the ids apart from the 0 that TrackPopupMenu returns for a dismissed menu.
const UINT kFirstEditorItem = 100;

// Any id other than the two buttons of the first folder gives the second edit, so this must be
// called only for the photo-folder buttons.
int PhotoFolderEdit(WORD buttonId)
{
    return buttonId == IDC_BTN_PHOTOFOLDER_SET || buttonId == IDC_BTN_PHOTOFOLDER_OPEN
               ? IDC_EDIT_PHOTOFOLDER
               : IDC_EDIT_PHOTOFOLDER2;
}

} // namespace

void GetEditorBaseFolders(CAtlArray<CStringW>& baseFolders)
{
    baseFolders.RemoveAll();
    const CStringW programFiles = GetProgramFilesFolder();
    CStringW x86 = programFiles;
    // "C:\Program Files" becomes "C:\Program Files (x86)". A path without " Files" is left
    // unchanged, and the same folder is then listed twice; this adds no second menu item, as the
    // search stops at a row's first hit.
    x86.Replace(L" Files", L" Files (x86)");
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    baseFolders.Add(programFiles);
    baseFolders.Add(x86);
    baseFolders.Add(CStringW(system));
}

// The order of the base folders is their priority. An editor that is installed in both program
// folders is reported once, with the path in the folder listed first.
void FindKnownEditors(const CAtlArray<CStringW>& baseFolders, CAtlArray<CFoundEditor>& found)
{
    found.RemoveAll();
    for (const CKnownEditor& row : g_knownEditorTable) {
        for (size_t b = 0; b < baseFolders.GetCount(); b++) {
            const CStringW path = JoinPath(baseFolders[b], row.path, L"\\");
            if (FileExists(path)) {
                CFoundEditor entry;
                entry.name = row.name;
                entry.path = path;
                found.Add(entry);
                // Leaves only the loop over the folders, so a row gives at most one entry.
                break;
            }
        }
    }
}

LRESULT CSettingEtcDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_SETTING_ETC), m_fonts, FW_BOLD, 0);
    m_loaded = 0;
    return TRUE;
}

LRESULT CSettingEtcDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Filling is put off to the first showing and done once; a second load would discard texts the
    // user has typed but not applied.
    if (wParam && !m_loaded)
        LoadSettings();
    handled = FALSE;
    return 0;
}

void CSettingEtcDlg::LoadSettings()
{
    m_loaded = 1;
    SetDlgItemTextW(m_hWnd, IDC_EDIT_PHOTOFOLDER, g_settings.sStoreFilePath);
    SetDlgItemTextW(m_hWnd, IDC_EDIT_PHOTOFOLDER2, g_settings.sStoreFilePath2);
    SetDlgItemTextW(m_hWnd, IDC_EDIT_EXTPROGRAM, g_settings.sExtProg0);
    LoadChecks(m_hWnd, kChecks);
    UpdateStates();
}

// If raw files are not loaded at all, skipping those that have a JPG has no effect, so that box is
// disabled. Its check stays and is there again when the first box is cleared.
void CSettingEtcDlg::UpdateStates()
{
    ::EnableWindow(GetDlgItem(IDC_CHK_SKIP_RAWIMAGE_WHEN_JPG_EXIST),
                   !IsChecked(m_hWnd, IDC_CHK_DO_NOT_LOAD_RAW_IMAGE_FILE));
}

LRESULT CSettingEtcDlg::OnRawClicked(WORD, WORD, HWND, BOOL&)
{
    UpdateStates();
    return 0;
}

LRESULT CSettingEtcDlg::OnSetPhotoFolder(WORD, WORD id, HWND, BOOL&)
{
    const int edit = PhotoFolderEdit(id);
    CStringW start;
    GetDlgItemString(edit, m_hWnd, start);
    // The typed folder may not exist yet, so browsing starts at its nearest existing parent, at
    // most three levels up. With D:\Photos\Trip\Day1 typed and only D:\Photos present, two steps
    // are taken. If the third step finds no folder either, the last path is passed on as it is.
    for (int i = 0; i < 3 && !PathIsDirectoryW(start); i++)
        start = GetParentFolder(start);
    const CStringW chosen =
        BrowseForFolder(start, m_hWnd, g_language.GetText(L"TEXT_SELECT_FOLDER", L"TEXT"));
    // An empty result leaves the edit text as it was.
    if (!chosen.IsEmpty())
        SetDlgItemTextW(m_hWnd, edit, chosen);
    return 0;
}

LRESULT CSettingEtcDlg::OnOpenPhotoFolder(WORD, WORD id, HWND, BOOL&)
{
    CStringW folder;
    GetDlgItemString(PhotoFolderEdit(id), m_hWnd, folder);
    // The folder is created straight away, so it stays even if the settings dialog is then
    // cancelled.
    if (!folder.IsEmpty() && !PathIsDirectoryW(folder))
        CreateFolderTree(folder);
    // Tested again because the edit may be empty or the creation may have failed; in both cases
    // nothing is opened.
    if (PathIsDirectoryW(folder))
        ShellExecuteW(nullptr, L"open", folder, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}

LRESULT CSettingEtcDlg::OnBrowseEditor(WORD, WORD, HWND, BOOL&)
{
    // Each label and pattern ends with its own zero, and the terminator that the literal adds
    // supplies the second zero that closes the list.
    const wchar_t filter[] = L"Executable File(*.exe)\0*.exe\0All Files\0*.*\0";
    CStringW path;
    if (BrowseForExistingFile(m_hWnd, filter, nullptr, path))
        SetDlgItemTextW(m_hWnd, IDC_EDIT_EXTPROGRAM, path);
    return 0;
}

LRESULT CSettingEtcDlg::OnKnownEditorsMenu(WORD, WORD, HWND button, BOOL&)
{
    CAtlArray<CStringW> bases;
    // A list set in m_editorBaseFolders replaces the standard folders entirely; it is not added to
    // them.
    if (m_editorBaseFolders.IsEmpty())
        GetEditorBaseFolders(bases);
    else
        bases.Copy(m_editorBaseFolders);
    CAtlArray<CFoundEditor> found;
    FindKnownEditors(bases, found);
    if (found.IsEmpty())
        return 0;

    HMENU menu = CreatePopupMenu();
    if (!menu)
        return 0;
    for (size_t i = 0; i < found.GetCount(); i++)
        AppendMenuW(menu, MF_STRING, kFirstEditorItem + i, found[i].name);
    RECT rect = {};
    ::GetWindowRect(button, &rect);
    // With TPM_RETURNCMD the choice comes back as the return value and no WM_COMMAND is sent, so
    // these ids cannot reach the message map.
    const UINT chosen = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD, rect.left, rect.bottom, 0,
                                             m_hWnd, nullptr);
    DestroyMenu(menu);
    // Maps the id back to the entry: 101 gives found[1]. A dismissed menu returns 0, fails the
    // first test and leaves the edit unchanged.
    if (chosen >= kFirstEditorItem && chosen - kFirstEditorItem < found.GetCount())
        SetDlgItemTextW(m_hWnd, IDC_EDIT_EXTPROGRAM, found[chosen - kFirstEditorItem].path);
    return 0;
}

void CSettingEtcDlg::Apply()
{
    // On a page that was never shown the edits have not been filled, and applying them would
    // replace both photo folders and the external program.
    if (!m_hWnd || !m_loaded)
        return;
    GetDlgItemString(IDC_EDIT_PHOTOFOLDER, m_hWnd, g_settings.sStoreFilePath);
    GetDlgItemString(IDC_EDIT_PHOTOFOLDER2, m_hWnd, g_settings.sStoreFilePath2);
    GetDlgItemString(IDC_EDIT_EXTPROGRAM, m_hWnd, g_settings.sExtProg0);
    ApplyChecks(m_hWnd, kChecks);
}
