// The program's implementation of IDialogServices.
//
// The file-type registration, the batch conversion, the settings dialog, the bookmark
// editor, the wallpaper composer and the about box run. The print dialog is not part of
// the program yet: until it is, its call only leaves a line in the debug trace, changes
// nothing and reports the dialog as cancelled (IDCANCEL).
#include "shell/IDialogServices.h"

#include "dialogs/CAboutDlg.h"
#include "dialogs/CBookmarkDlg.h"
#include "dialogs/CFileTypeInfo.h"
#include "dialogs/CPageSelectDlg.h"
#include "dialogs/CSettingDlg.h"
#include "dialogs/CTransformDlg.h"
#include "dialogs/CWallpaperDlg.h"
#include "engine/CWorkerHost.h"
#include "foundation/XTrace.h"

namespace {

class CDialogServices : public IDialogServices
{
public:
    void RegisterFileAssociations(bool allUsers, bool takeExtensions) override
    {
        ::RegisterFileAssociations(allUsers, takeExtensions);
    }
    void UnregisterFileAssociations(bool allUsers) override
    {
        ::UnregisterFileAssociations(allUsers);
    }
    // A failure is traced by the registration itself; the switch ends the same way.
    void RegisterDefaultProgram() override { ::RegisterDefaultProgram(); }
    void UnregisterDefaultProgram() override { ::UnregisterDefaultProgram(); }
    INT_PTR RunBatchConversion(const CAtlArray<CStringW>& files, bool showFileList,
                               bool closeWhenDone, HWND owner) override
    {
        const INT_PTR result = CTransformDlg::Run(files, showFileList, closeWhenDone, owner);
        return result == IDOK ? IDOK : IDCANCEL;
    }
    INT_PTR RunSettingsDialog(HWND owner, HWND mainWindow, int startPage) override
    {
        CSettingDlg dialog;
        if (startPage >= 0 && startPage < SETTINGTAB_COUNT)
            g_lastSettingsPage = startPage;
        g_settingsMainWindow = mainWindow;
        const INT_PTR result = dialog.DoModal(owner);
        g_settingsMainWindow = nullptr;
        return result == IDOK ? IDOK : IDCANCEL;
    }
    INT_PTR RunBookmarkEditor(HWND owner, int* chosenIndex) override
    {
        CBookmarkDlg dialog;
        const INT_PTR result = dialog.DoModal(owner);
        if (chosenIndex)
            *chosenIndex = result == IDOK ? dialog.nSelectedIndex : -1;
        return result == IDOK ? IDOK : IDCANCEL;
    }
    INT_PTR RunPrintDialog(HWND owner, const XBitmap* image, const CStringW& documentName,
                           CPrintInfo& options) override
    {
        (void)owner;
        (void)options;
        XTrace(L"@@rprint dialog (image %d, %s) - not available in this build",
               image ? 1 : 0, documentName.GetString());
        return IDCANCEL;
    }
    INT_PTR RunWallpaperDialog(HWND owner, CWorkerHost* workerHost) override
    {
        CWallpaperDlg dialog;
        dialog.pWorkerHost = workerHost;
        dialog.DoModal(owner);
        return IDCANCEL; // the composer only closes; Apply acts while it is open
    }
    INT_PTR RunAboutBox(HWND owner) override
    {
        CAboutDlg dialog;
        return dialog.DoModal(owner) == IDOK ? IDOK : IDCANCEL;
    }
    INT_PTR RunPageChooser(HWND owner, IPageSelectHost* mainWindow,
                           CWorkerHost* workerHost) override
    {
        CPageSelectDlg dialog;
        dialog.pMainWnd = mainWindow;
        dialog.pWorkerHost = workerHost;
        dialog.pViewState = workerHost ? &workerHost->viewState : nullptr;
        return dialog.DoModal(owner) == IDOK ? IDOK : IDCANCEL;
    }
};

} // namespace

IDialogServices& GetDialogServices()
{
    static CDialogServices s_services;
    return s_services;
}
