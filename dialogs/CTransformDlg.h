// CTransformDlg: the batch conversion dialog (resource 166). A list of the input files, a
// scrolling preview of the selected file as it will be written, the option panel, a log,
// and Start, Close and output-folder buttons. The image work is done by its
// CTransformWorker; the dialog collects options, asks for previews, starts the one batch
// and shows what the worker reports. The options are g_settings.transf: Start stores the
// panel's options there; the caller saves the settings afterwards. Resizable; its size is
// kept in transfDlg_w and transfDlg_h.
//
// Callers use Run; a dialog runs one batch (Start stays disabled afterwards). The worker
// is stopped in WM_DESTROY, which waits for the file being converted. User-interface
// thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CImageWnd.h"
#include "dialogs/CTransformOptDlg.h"
#include "dialogs/CTransformWorker.h"
#include "dialogs/XRichEditCtrl.h"
#include "foundation/XWindowMessages.h"
#include "skin/XAlignDlg.h"

class CTransformDlg : public ATL::CAxDialogImpl<CTransformDlg>, public XAlignDlg
{
public:
    enum { IDD = IDD_TRANSFORM };

    // Runs the dialog modally over owner (may be null) with the files in its list. The list
    // is shown with showFileList; with closeWhenDone a batch without errors ends with a
    // message box and closes the dialog (IDOK). The dialog's result.
    static INT_PTR Run(const CAtlArray<CStringW>& files, bool showFileList, bool closeWhenDone,
                       HWND owner);

    CTransformDlg();
    ~CTransformDlg() override;

    BEGIN_MSG_MAP(CTransformDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_HANDLER(IDC_BTN_START, BN_CLICKED, OnStartCommand)
        COMMAND_HANDLER(IDOK, BN_CLICKED, OnStartCommand)
        COMMAND_HANDLER(IDC_BTN_CLOSE, BN_CLICKED, OnCloseCommand)
        COMMAND_HANDLER(IDCANCEL, BN_CLICKED, OnCloseCommand)
        COMMAND_HANDLER(IDC_LIST_TRANSFORM_FILES, LBN_SELCHANGE, OnSelChange)
        COMMAND_HANDLER(IDC_BTN_OPEN_DEST_FOLDER, BN_CLICKED, OnOpenTargetFolder)
        MESSAGE_HANDLER(WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED, OnPreviewCompleted)
        MESSAGE_HANDLER(WM_EDIT_WORKER_NOTIFY_OPENFAIL, OnOpenFail)
        MESSAGE_HANDLER(WM_EDIT_WORKER_NOTIFY_WORKING, OnWorking)
        MESSAGE_HANDLER(WM_EDIT_WORKER_NOTIFY_ERROR, OnWorkerError)
        MESSAGE_HANDLER(WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB, OnBatchCompleted)
        CHAIN_MSG_MAP(XAlignDlg)
    END_MSG_MAP()

    // Appends an input path; before the dialog runs.
    void AddFile(const wchar_t* path) { inputFiles.Add(CStringW(path)); }
    // Reads the panel's options, hands them to the worker and asks for a preview.
    void UpdatePreview();

    CStringW sCaption;
    CAtlArray<CStringW> inputFiles;
    CImageWnd imageWnd;
    XWinThreadObject<CTransformWorker> worker;
    CTransformOptDlg optionPanel;
    XRichEditCtrl log;
    int bCloseWhenDone = 1;
    int bShowFileList = 1;
    int bRunning = 0;
    int bLogShown = 0;
    int bErrorSeen = 0;
    XAlignNode* pLogNode = nullptr;
    SIZE szMinTrack = {};

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnStartCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenTargetFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnPreviewCompleted(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOpenFail(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWorking(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnWorkerError(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnBatchCompleted(UINT, WPARAM, LPARAM, BOOL&);

    void BuildLayout();
    void LoadSelectedFile(int index);
    void OnStart();
    void OnClose();
    // Shows the log on the first line, then appends the line (markup codes allowed).
    void AppendLog(const wchar_t* line);
};
