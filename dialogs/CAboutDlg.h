// CAboutDlg: the program's about box. Its first tab is an animated panel (a dim star field
// falling behind a licence text that scrolls upwards), its second the open-source licences
// of "dll\OpenSourceLicense.txt". The update button runs a small version check of its own
// when the box opens and can download, check and start the setup.
//
// Modal, owned by the main window, user-interface thread. Its downloads report to the
// dialog and are cancelled when the dialog goes (a setup that fails its checks is deleted).
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CUpdateCheck.h"
#include "dialogs/XRichEditCtrl.h"
#include "foundation/XSignature.h"
#include "image/XBitmap.h"

#include <deque>

class CAboutDlg : public ATL::CAxDialogImpl<CAboutDlg>
{
public:
    enum { IDD = IDD_ABOUT };

    // States of the update button.
    enum CheckState
    {
        STATE_IDLE = 0,        // idle or failed: a click checks again
        STATE_CHECKING = 1,    // the version-info file is downloading
        STATE_AVAILABLE = 2,   // a newer build is offered: a click downloads it
        STATE_DOWNLOADING = 3, // the setup is downloading
        STATE_STARTED = 4,     // the setup was checked and started
        STATE_FAILED = 5,      // failed for good: clicks do nothing
        STATE_LATEST = 6,      // up to date: clicks do nothing
    };

    static constexpr int kStarCount = 100;

    CAboutDlg();
    ~CAboutDlg();

    BEGIN_MSG_MAP(CAboutDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnClose)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnClose)
        COMMAND_HANDLER(IDC_BTN_HOMEPAGE, BN_CLICKED, OnHomePage)
        COMMAND_HANDLER(IDC_BTN_UPDATE, BN_CLICKED, OnUpdateButton)
        NOTIFY_HANDLER(IDC_TAB_ABOUT, TCN_SELCHANGE, OnTabChange)
        if (OnHttpMessage(uMsg, lParam))
            return TRUE;
    END_MSG_MAP()

    // The lines of a licence text that the panel shows: split at line feeds (a carriage
    // return before one dropped), lines beginning with ";" left out.
    static void SplitLicenceLines(const wchar_t* text, CAtlArray<CStringW>& lines);
    // The built-in licence text for the language file: the Korean one for "korean.ini".
    static const wchar_t* LicenceText(const wchar_t* langFileName);

    // For tests: the state, the panel's scroll offset, frames drawn and the star count.
    int GetState() const { return state; }
    int GetScrollOffset() const { return scrollOffset; }
    size_t GetLineCount() const { return lines.GetCount(); }
    size_t GetStarCount() const { return stars.size(); }
    // Draws one frame of the panel (the timer's work).
    void DrawFrame();

    // The running program's build (tests set their own before the box opens).
    CUpdateCheck check;
    // The signer a setup must carry: the build's setting (tests hand in their own).
    CStringW signer;

private:
    struct Star
    {
        int x;
        int y;
        COLORREF color;
    };

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&);
    LRESULT OnHomePage(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpdateButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnTabChange(int, LPNMHDR, BOOL&);
    // The registered download messages; true when uMsg was one of them.
    bool OnHttpMessage(UINT uMsg, LPARAM lParam);

    void AddStar();
    void StartVersionCheck();
    void DownloadSetup();
    void OnDownloadComplete(bool success);
    void OnVersionInfo();
    void OnSetupDownloaded();
    void SetButtonText(const wchar_t* languageKey);

    XBitmap backBuffer;
    RECT pageRect = {};
    CAtlArray<CStringW> lines;
    HFONT panelFont = nullptr;
    int scrollOffset = 200;
    int totalHeight = 0;
    int lineHeight = 0;
    std::deque<Star> stars;
    int panelWidth = 0;
    int panelHeight = 0;
    int mouseHeld = 0;
    CStringW versionInfoPath;
    CStringW setupUrl;
    CStringW setupPath;
    int state = STATE_IDLE;
    XRichEditCtrl textView;
    int panelStopped = 0;
    int totalSize = -1;
    CStringW fontFace;
    int fontHeight = 0;
    XLockedFile lockedSetup; // the checked setup, held until it has started
};
