/*
 * Hosts the tab strip and all pages of the settings dialog and decides which page is visible.
 * Initialisation prepares the skin root, creates the strip and then the pages, and finally hides
 * the tabs that do not apply. A tab arrives as a command, which TabIndexOfCommand turns into an
 * index for ShowPage. OK lets the pages write their controls to g_settings before the dialog ends;
 * a confirmed reset only raises a flag for the caller.
 */
#include "dialogs/CSettingDlg.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XAppPaths.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XWindowsVersion.h"
#include "skin/XSkinValues.h"

int g_lastSettingsPage = 0;
HWND g_settingsMainWindow = nullptr;

namespace {

// Ties a tab's name in the skin to its command; the row number is the SettingTab index, so the
// rows must follow that enum.
struct TabRow
{
    const wchar_t* name; // the skin ID name
    UINT command;
};
// In tab-index order.
const TabRow kTabs[SETTINGTAB_COUNT] = {
    {L"CMD_SETTINGTAB_GENERAL", CMD_SETTINGTAB_GENERAL},
    {L"CMD_SETTINGTAB_VIEW", CMD_SETTINGTAB_VIEW},
    {L"CMD_SETTINGTAB_IMAGEPROCESS", CMD_SETTINGTAB_IMAGEPROCESS},
    {L"CMD_SETTINGTAB_ASSOC", CMD_SETTINGTAB_ASSOC},
    {L"CMD_SETTINGTAB_KEYBOARD", CMD_SETTINGTAB_KEYBOARD},
    {L"CMD_SETTINGTAB_MOUSE", CMD_SETTINGTAB_MOUSE},
    {L"CMD_SETTINGTAB_BOOKMARK", CMD_SETTINGTAB_BOOKMARK},
    {L"CMD_SETTINGTAB_SHELL", CMD_SETTINGTAB_SHELL},
    {L"CMD_SETTINGTAB_ETC", CMD_SETTINGTAB_ETC},
    {L"CMD_SETTINGTAB_LANG", CMD_SETTINGTAB_LANG},
};
// The order in which the names go into the tab skin's ID table.
const int kRegisterOrder[SETTINGTAB_COUNT] = {0, 1, 6, 3, 2, 4, 5, 7, 8, 9};

} // namespace

CSettingDlg::CSettingDlg()
    : sSkinSource(GetSkinPath()),
      m_useNewAssocPage(GetWindowsVersion() >= 14 && g_appConfig.is_portable == 0 ? 1 : 0)
{
}

CSettingDlg::~CSettingDlg() = default;

int CSettingDlg::TabIndexOfCommand(UINT id)
{
    for (int i = 0; i < SETTINGTAB_COUNT; i++)
        if (kTabs[i].command == id)
            return i;
    return -1;
}

// The association tab has two windows, and m_useNewAssocPage chooses between them on each call.
// The one not chosen is out of reach of ShowPage, which neither shows nor hides it.
HWND CSettingDlg::PageWindow(int index) const
{
    switch (index) {
    case SETTINGTAB_GENERAL:
        return m_generalPage.m_hWnd;
    case SETTINGTAB_VIEW:
        return m_viewPage.m_hWnd;
    case SETTINGTAB_IMAGEPROCESS:
        return m_imageProcPage.m_hWnd;
    case SETTINGTAB_KEYBOARD:
        return m_customKeyPage.m_hWnd;
    case SETTINGTAB_MOUSE:
        return m_customMousePage.m_hWnd;
    case SETTINGTAB_BOOKMARK:
        return m_bookmarkPage.m_hWnd;
    case SETTINGTAB_SHELL:
        return m_shellPage.m_hWnd;
    case SETTINGTAB_ETC:
        return m_etcPage.m_hWnd;
    case SETTINGTAB_LANG:
        return m_langPage.m_hWnd;
    case SETTINGTAB_ASSOC:
        return m_useNewAssocPage ? m_assocNewPage.m_hWnd : m_assocPage.m_hWnd;
    default:
        return nullptr;
    }
}

LRESULT CSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);

    HDC screen = ::GetDC(nullptr);
    // Read again each time the dialog opens, from the screen's device context, and set before the
    // tab strip is created.
    g_nSkinDpi = GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);

    XSkinRoot& root = m_tabStrip.GetRoot();
    // The root gets its language, direction and tab names before Create loads the skin.
    root.Reset();
    root.m_language = &g_language;
    root.m_rightToLeft = g_language.m_bRightToLeft;
    for (int i : kRegisterOrder)
        root.AddId(kTabs[i].name, kTabs[i].command);

    // A tab skin that does not load leaves an empty strip: the pages still work.
    RECT column = {};
    ::GetWindowRect(GetDlgItem(IDC_STATIC_SETTING_TABS), &column);
    // Given exactly two points, MapWindowPoints treats them as a rectangle and keeps left below
    // right even when the dialog is mirrored for a right-to-left language.
    MapWindowPoints(nullptr, m_hWnd, (POINT*)&column, 2);
    m_tabStrip.Create(m_hWnd, column, sSkinSource, L"SettingTab.xml");

    CreatePages();

    if (g_appConfig.is_portable)
        root.ShowControl(CMD_SETTINGTAB_SHELL, 0);
    if (g_appConfig.show_select_lang_dlg == 0)
        root.ShowControl(CMD_SETTINGTAB_LANG, 0);
    // Can be asked only after CreatePages, since the window is null until then. The tab goes away
    // when the page that should serve it could not be created.
    if (!PageWindow(SETTINGTAB_ASSOC))
        root.ShowControl(CMD_SETTINGTAB_ASSOC, 0);
    return TRUE;
}

void CSettingDlg::CreatePages()
{
    RECT area = {};
    HWND pageArea = GetDlgItem(IDC_STATIC_SETTING_PAGE);
    ::GetClientRect(pageArea, &area);
    ::MapWindowPoints(pageArea, m_hWnd, (POINT*)&area, 2);

    // A page whose creation failed is passed over, and the others are still placed in the area.
    const auto place = [&](HWND page) {
        if (page)
            ::MoveWindow(page, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, TRUE);
    };
    place(m_generalPage.Create(m_hWnd));
    place(m_viewPage.Create(m_hWnd));
    place(m_bookmarkPage.Create(m_hWnd));
    m_assocNewPage.m_owner = this;
    place(m_assocNewPage.Create(m_hWnd));
    // Both association pages are created whatever the flag says, so the switch to the classic page
    // later only needs one shown in place of the other.
    place(m_assocPage.Create(m_hWnd));
    place(m_imageProcPage.Create(m_hWnd));
    place(m_customKeyPage.Create(m_hWnd));
    place(m_customMousePage.Create(m_hWnd));
    place(m_shellPage.Create(m_hWnd));
    place(m_etcPage.Create(m_hWnd));
    place(m_langPage.Create(m_hWnd));
    // Comes last because ShowPage can show and hide only windows that already exist.
    ShowPage(g_lastSettingsPage);
}

void CSettingDlg::ShowPage(int index)
{
    // An index outside the tabs, such as the -1 of TabIndexOfCommand, falls back to the General
    // page.
    if (index < 0 || index >= SETTINGTAB_COUNT)
        index = SETTINGTAB_GENERAL;
    XSkinRoot& root = m_tabStrip.GetRoot();
    for (int k = 0; k < SETTINGTAB_COUNT; k++) {
        // Showing a page sends it WM_SHOWWINDOW, and that is what makes the keyboard, mouse and
        // etc pages load their settings on the first visit.
        if (HWND page = PageWindow(k))
            ::ShowWindow(page, k == index ? SW_SHOW : SW_HIDE);
        // There is no control to mark when the tab skin did not load.
        if (XSkinControl* tab = root.GetControl(kTabs[k].command))
            tab->SetState(k == index ? 1 : 0);
    }
    g_lastSettingsPage = index;
}

// Also receives the command that the new association page posts after clearing m_useNewAssocPage.
// The focus goes to the dialog first so that it does not stay in a control of the page about to be
// hidden.
LRESULT CSettingDlg::OnTabCommand(WORD, WORD id, HWND, BOOL&)
{
    ::SetFocus(m_hWnd);
    ShowPage(TabIndexOfCommand(id));
    return 0;
}

LRESULT CSettingDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    m_generalPage.Apply();
    m_viewPage.Apply();
    m_bookmarkPage.Apply();
    // While the flag is 1 the user has not been offered the classic page, so its checks must not
    // be turned into registrations.
    if (m_useNewAssocPage == 0)
        m_assocPage.Apply();
    m_imageProcPage.Apply();
    m_etcPage.Apply();
    m_customKeyPage.Apply();
    m_customMousePage.Apply();
    m_shellPage.Apply();
    m_langPage.Apply();
    EndDialog(IDOK);
    return 0;
}

LRESULT CSettingDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CSettingDlg::OnResetSettings(WORD, WORD, HWND, BOOL&)
{
    if (XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_ASK_INIT", L"TEXT"),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                          XMessageBox::SET_YES_NO) == IDYES) {
        // The pages are not applied here. IDOK makes the caller go on as after a confirmed dialog,
        // with the flag telling it about the reset.
        g_appState.bResetSettings = 1;
        EndDialog(IDOK);
    }
    return 0;
}
