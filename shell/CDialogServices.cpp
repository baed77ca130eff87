// The program's implementation of IDialogServices.
//
// The file-type registration, the batch conversion and the settings dialog run. The other
// dialogs are not part of the program yet: until they are, each of their calls only
// leaves a line in the debug trace, changes nothing and reports the dialog as cancelled
// (IDCANCEL), and the switches that lead here end the process as they will then.
#include "shell/IDialogServices.h"

#include "dialogs/CFileTypeInfo.h"
#include "dialogs/CSettingDlg.h"
#include "dialogs/CTransformDlg.h"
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
        (void)owner;
        if (chosenIndex)
            *chosenIndex = -1;
        XTrace(L"@@rbookmark editor - not available in this build");
        return IDCANCEL;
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
        (void)owner;
        (void)workerHost;
        XTrace(L"@@rwallpaper dialog - not available in this build");
        return IDCANCEL;
    }
};

} // namespace

IDialogServices& GetDialogServices()
{
    static CDialogServices s_services;
    return s_services;
}
