/*
 * Lists the language files of a folder, shows who translated them and stores the chosen one.
 * OnInitDialog prepares the links and the combo handle; the first showing then makes
 * LoadLanguageList read the files, filling m_langFiles, the combo box and the credits text in one
 * pass. Apply uses the combo position as an index into m_langFiles, which holds only while both
 * keep the same order. A changed choice is recorded together with a restart flag.
 */
#include "dialogs/CSettingLangDlg.h"

#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XFileSystem.h"
#include "foundation/XIniFile.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XWindowHelpers.h"

namespace {

// Appends the pad character until the text measures at least limit. A character that no
// longer widens the text (a failed measure reads 0) ends the padding.
void PadToWidth(CStringW& piece, wchar_t pad, int limit, HDC dc)
{
    // The result can pass the limit by up to one pad character: with a limit of 100, a text of 90
    // and dots 4 wide, the widths run 94, 98, 102. Without the check for growth, a pad that
    // measures nothing would loop forever.
    int width = GetTextWidth(piece, dc);
    while (width < limit) {
        piece += pad;
        const int wider = GetTextWidth(piece, dc);
        if (wider <= width)
            break;
        width = wider;
    }
}

// The credit lines of one file appended to text: the first line after the file's name
// padded with dots to the limit, the later ones after blanks (right-to-left: the
// translator's line padded, then the name).
void AppendCredits(CStringW& text, const CLangFileInfo& file, int limit, bool rightToLeft, HDC dc)
{
    CStringW lines = file.translator;
    lines.Replace(L"[br]", L"\n");
    bool first = true;
    int start = 0;
    // The last line has no line feed, so its end is the text length and start then moves one past
    // it, which ends the loop. "A[br]B" becomes three characters: "A" is taken with end 1, "B"
    // with end 3, and start 4 stops.
    while (start <= lines.GetLength()) {
        int end = lines.Find(L'\n', start);
        if (end < 0)
            end = lines.GetLength();
        const CStringW line = lines.Mid(start, end - start);
        start = end + 1;
        // Skipping leaves first set, so the file's name goes with the first line that has text. A
        // translator value made only of breaks adds nothing.
        if (line.IsEmpty())
            continue;
        CStringW piece;
        if (!rightToLeft) {
            if (first)
                piece.Format(L"\r\n  %s (%s) ...", (const wchar_t*)file.displayName,
                             (const wchar_t*)file.fileName);
            else
                piece = L"\r\n";
            PadToWidth(piece, first ? L'.' : L' ', limit, dc);
            piece += L" " + line;
        } else {
            // Here the credit itself is padded and the name is put in front after measuring, so
            // the limit covers the credit part only.
            piece = L" " + line;
            PadToWidth(piece, first ? L'.' : L' ', limit, dc);
            if (first)
                piece = file.displayName + L" (" + file.fileName + L") ..." + piece;
            piece = L"\r\n" + piece;
        }
        text += piece;
        first = false;
    }
}

} // namespace

CStringW CSettingLangDlg::GetLangFolder()
{
    return g_settings.GetStoreFolder() + L"langs\\";
}

LRESULT CSettingLangDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_LANG), m_fonts, FW_BOLD, 0);
    // LoadLanguageList and Apply use this handle, so it has to be set before the page is first
    // shown.
    m_combo = GetDlgItem(IDC_COMBO_LANG);

    if (!g_appConfig.URL_MULTILANG_DOWNLOAD.IsEmpty()) {
        m_downloadLink.Attach(GetDlgItem(IDC_STATIC_OPEN_MULTLANG_PAGE), m_hWnd,
                              g_language.GetDialogFont(), g_appConfig.URL_MULTILANG_DOWNLOAD,
                              false);
        m_downloadLink.FitToText();
    } else {
        ::ShowWindow(GetDlgItem(IDC_STATIC_OPEN_MULTLANG_PAGE), SW_HIDE);
    }
    m_folderLink.Attach(GetDlgItem(IDC_STATIC_OPEN_LANG_FOLDER), m_hWnd, nullptr, GetLangFolder(),
                        false);
    m_folderLink.FitToText();
    FitButtonsToText(m_hWnd);

    HWND edit = GetDlgItem(IDC_EDIT_LANG_TRANSLATORS);
    ::SetWindowLongW(edit, GWL_EXSTYLE, ::GetWindowLongW(edit, GWL_EXSTYLE) & ~WS_EX_RTLREADING);
    return TRUE;
}

LRESULT CSettingLangDlg::OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is 0 when the page is being hidden; the files are read only on showing.
    if (wParam == 1)
        LoadLanguageList();
    return 0;
}

void CSettingLangDlg::LoadLanguageList()
{
    // A filled list means the work is done, and a second pass would add every name to the combo
    // box again. If no usable file was found, the list is still empty and the folder is read again
    // at the next showing.
    if (!m_langFiles.IsEmpty())
        return;
    CStringW text = L"  Translators\r\n  ---------------------------------";

    HWND edit = GetDlgItem(IDC_EDIT_LANG_TRANSLATORS);
    HDC screen = ::GetDC(nullptr);
    // A memory device context is enough for measuring and does not depend on the screen one, which
    // can be released at once. The edit control's own font is selected so that the measured widths
    // match what the box displays.
    HDC dc = CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ oldFont = nullptr;
    if (dc)
        oldFont = SelectObject(dc, (HFONT)::SendMessageW(edit, WM_GETFONT, 0, 0));

    const bool rightToLeft = g_language.m_bRightToLeft != 0;
    RECT editRect = {};
    ::GetWindowRect(edit, &editRect);
    // The column for names takes 45 percent of the box width, or 50 percent for right-to-left: a
    // box 600 pixels wide gives 270 or 300.
    const int limit = (editRect.right - editRect.left) * (rightToLeft ? 50 : 45) / 100;

    // With no stored name, the configured default file is preselected, or the second one if there
    // is no default. This changes only the local copy, not the setting.
    CStringW current = g_settings.langFileName;
    if (current.IsEmpty())
        current = !g_appConfig.default_lang_file.IsEmpty() ? g_appConfig.default_lang_file
                                                            : g_appConfig.second_lang_file;

    CAtlArray<CStringW> paths;
    ListFiles(GetLangFolder() + L"*.ini", paths, false);
    // If no file matches the current name, the first entry is selected.
    int selection = 0;
    for (size_t i = 0; i < paths.GetCount(); i++) {
        XIniFile ini;
        if (!ini.Load(paths[i]))
            continue;
        CLangFileInfo info;
        info.fileName = GetFileName(paths[i]);
        info.displayName = ini.GetString(L"GENERAL", L"NAME", L"");
        info.translator = ini.GetString(L"GENERAL", L"TRANSLATOR", L"");
        // A file that declares no name is left out of both the combo box and the credits. One
        // without a translator is still listed, just without a credit line.
        if (info.displayName.IsEmpty())
            continue;
        if (!info.translator.IsEmpty())
            AppendCredits(text, info, limit, rightToLeft, dc);
        m_langFiles.Add(info);
        const LRESULT index = ::SendMessageW(m_combo, CB_ADDSTRING, 0,
                                             (LPARAM)(const wchar_t*)info.displayName);
        if (_wcsicmp(info.fileName, current) == 0)
            selection = (int)index;
    }
    ::SendMessageW(m_combo, CB_SETCURSEL, (WPARAM)selection, 0);
    if (dc) {
        // The font belongs to the edit control, so it is taken out of the device context before
        // that is deleted.
        if (oldFont)
            SelectObject(dc, oldFont);
        DeleteDC(dc);
    }
    ::SetWindowTextW(edit, text);
}

void CSettingLangDlg::Apply()
{
    if (m_langFiles.IsEmpty())
        return;
    const LRESULT selection = ::SendMessageW(m_combo, CB_GETCURSEL, 0, 0);
    // The combo box returns -1 when nothing is selected.
    if (selection < 0 || (size_t)selection >= m_langFiles.GetCount())
        return;
    const CStringW& chosen = m_langFiles[(size_t)selection].fileName;
    // The comparison ignores case, so a name that differs only in case does not ask for a restart.
    if (_wcsicmp(chosen, g_settings.langFileName) != 0) {
        g_settings.langFileName = chosen;
        g_appState.bRestart = 1;
    }
}
