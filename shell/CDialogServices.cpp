// The program's implementation of IDialogServices.
//
// The file-type registration, the batch conversion, the settings dialog, the bookmark
// editor, the print dialog, the wallpaper composer, the about box and the update dialog.
#include "shell/IDialogServices.h"

#include "dialogs/CAboutDlg.h"
#include "dialogs/CBookmarkDlg.h"
#include "dialogs/CFileTypeInfo.h"
#include "dialogs/CPrintDlg.h"
#include "dialogs/CSettingDlg.h"
#include "dialogs/CTransformDlg.h"
#include "dialogs/CUpdateDlg.h"
#include "dialogs/CWallpaperDlg.h"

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
        CPrintDlg dialog;
        // Without an image (nothing shown, or no memory for the copy) the dialog still
        // runs and prints a blank page.
        if (image)
            dialog.SetImage(*image, documentName);
        else
            dialog.sImagePath = documentName;
        dialog.nMarginL = options.nMarginLMM;
        dialog.nMarginT = options.nMarginTMM;
        dialog.nMarginR = options.nMarginRMM;
        dialog.nMarginB = options.nMarginBMM;
        dialog.bRotate = options.bRotate;
        dialog.bFitIn = options.bFitIn;
        dialog.nZoomPercent = options.nRatioPercent;
        if (dialog.DoModal(owner) != IDOK)
            return IDCANCEL;
        options.nMarginLMM = dialog.nMarginL;
        options.nMarginTMM = dialog.nMarginT;
        options.nMarginRMM = dialog.nMarginR;
        options.nMarginBMM = dialog.nMarginB;
        options.bRotate = dialog.bRotate;
        options.bFitIn = dialog.bFitIn;
        options.nRatioPercent = dialog.nZoomPercent;
        return IDOK;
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
    INT_PTR RunUpdateDialog(HWND owner, const CUpdateInfo& info, const wchar_t* expectedSigner,
                            XLockedFile& setup) override
    {
        setup.Close();
        CUpdateDlg dialog(info, expectedSigner, setup);
        if (dialog.DoModal(owner) == IDOK && setup.IsOpen())
            return IDOK;
        setup.Close();
        return IDCANCEL;
    }
};

} // namespace

IDialogServices& GetDialogServices()
{
    static CDialogServices s_services;
    return s_services;
}
