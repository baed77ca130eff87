// CUpdateDlg: the update dialog. It shows the release notes of the offered build in a
// browser and, after OK, downloads the setup into the temporary folder with its progress on
// the OK button, then checks it (the CRC-32 the version-info file gave and the signer, see
// CUpdateCheck::VerifySetup). It ends with IDOK only when the setup passed; the setup is
// then held locked in the caller's XLockedFile, which the caller starts and lets go. Any
// failure shows the error box, ends with IDCANCEL and leaves no file behind. In portable
// mode OK opens the home page instead and the dialog stays.
//
// Modal, user-interface thread. The download reports to the dialog; it is cancelled when
// the dialog goes.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"
#include "dialogs/CUpdateCheck.h"
#include "foundation/XSignature.h"
#include "foundation/XWebBrowser.h"

class CUpdateDlg : public ATL::CAxDialogImpl<CUpdateDlg>
{
public:
    enum { IDD = IDD_UPDATE };

    // The timer that starts the download once OK has been drawn.
    static constexpr UINT_PTR kStartTimer = 1;

    // info: what the version-info file offered (copied). expectedSigner: the signer the
    // setup must carry (CUpdateCheck::ExpectedSigner() in the program). setup: receives the
    // checked setup, locked, when the dialog ends with IDOK (not owned; outlives the dialog).
    CUpdateDlg(const CUpdateInfo& info, const wchar_t* expectedSigner, XLockedFile& setup);
    ~CUpdateDlg();
    CUpdateDlg(const CUpdateDlg&) = delete;
    CUpdateDlg& operator=(const CUpdateDlg&) = delete;

    BEGIN_MSG_MAP(CUpdateDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnOK)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCancel)
        COMMAND_HANDLER(IDC_BTN_UPDATE_SETTING, BN_CLICKED, OnSettings)
        if (OnHttpMessage(uMsg, lParam))
            return TRUE;
    END_MSG_MAP()

    // The release-notes address: base, "?" and the lower-cased base name (no folder, no
    // extension) of the language file, so that the page can answer in the user's language.
    static CStringW ReleaseNotesUrl(const wchar_t* base, const wchar_t* langFileName);

    // The setup's local path (set when the download starts).
    const CStringW& GetSetupPath() const { return setupPath; }
    // The address the browser was sent to (empty before OnInitDialog).
    const CStringW& GetNotesUrl() const { return notesUrl; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    // The registered download messages; true when uMsg was one of them.
    bool OnHttpMessage(UINT uMsg, LPARAM lParam);

    void StartDownload();
    void OnDownloadProgress(LPARAM bytes);
    void OnDownloadComplete(bool success);
    // The error box, then IDCANCEL.
    void Fail();

    CStringW url;
    CStringW crc32;
    CStringW fileName;
    CStringW setupPath;
    int downloadStarted = 0;
    int totalSize = -1;
    XWebBrowser browser;
    CStringW signer;
    XLockedFile& lockedSetup;
    CStringW notesUrl;
    CDialogFonts fonts;
};
