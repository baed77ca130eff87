/*
 * Drives a batch conversion from the window's side, while a worker does the image work. Run fills
 * the file list before the modal loop starts; initialisation creates the child windows, starts the
 * worker, builds the layout and loads the first file. Selecting a file sends the worker a load and
 * then a preview request, and the results come back as window messages. Starting a batch locks the
 * controls and sets bRunning, which closing the dialog consults until the completion message
 * clears it. Progress and error messages carry heap strings that the receiving handler, or the
 * destroy handler for unhandled ones, must free.
 */
#include "dialogs/CTransformDlg.h"

#include "dialogs/CDialogFonts.h"
#include "engine/CSettings.h"
#include "foundation/XAppPaths.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XPath.h"
#include "foundation/XPathShell.h"
#include "foundation/XWorkArea.h"

#include <richedit.h>
#include <shlobj.h>

#include <cstdlib>

INT_PTR CTransformDlg::Run(const CAtlArray<CStringW>& files, bool showFileList, bool closeWhenDone,
                           HWND owner)
{
    CTransformDlg dialog;
    for (size_t i = 0; i < files.GetCount(); i++)
        dialog.AddFile(files[i]);
    // Both flags must be set before DoModal, since BuildLayout reads bShowFileList during
    // initialisation.
    dialog.bShowFileList = showFileList ? 1 : 0;
    dialog.bCloseWhenDone = closeWhenDone ? 1 : 0;
    return dialog.DoModal(owner);
}

CTransformDlg::CTransformDlg()
{
    inputFiles.SetCount(0, 10);
    optionPanel.pParent = this;
    // The rich edit window class has to be registered before OnInitDialog creates the log.
    XRichEditCtrl::LoadRichEditLibrary();
}

CTransformDlg::~CTransformDlg() = default;

LRESULT CTransformDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetDialogIcons(m_hWnd);
    g_language.LocalizeDialog(m_hWnd, IDD);

    RECT window;
    GetWindowRect(&window);
    // The template's own size becomes the minimum, so it is taken before the window is resized.
    // Until then szMinTrack is zero and OnGetMinMaxInfo leaves the system's limits alone.
    szMinTrack = {window.right - window.left, window.bottom - window.top};
    // Both stored sides must be positive; otherwise the dialog opens at 1000 x 900. The work area
    // fit afterwards may change either size.
    const bool stored = g_settings.transfDlg_w > 0 && g_settings.transfDlg_h > 0;
    SetWindowPos(nullptr, 0, 0, stored ? g_settings.transfDlg_w : 1000,
                 stored ? g_settings.transfDlg_h : 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    CenterWindow(GetParent());
    FitWindowToWorkArea(m_hWnd);

    optionPanel.Create(m_hWnd);
    ::ShowWindow(optionPanel.m_hWnd, SW_SHOW);
    RECT panel = {};
    ::GetWindowRect(optionPanel.m_hWnd, &panel);

    // Only a starting rectangle; the layout places the preview later.
    const RECT preview = {100, 100, 800, 800};
    imageWnd.CreatePreview(m_hWnd, preview);
    // Started before LoadSelectedFile below makes the first requests, and given the window that
    // its notices go to.
    worker.Start(m_hWnd);

    const int length = ::GetWindowTextLengthW(m_hWnd);
    CStringW caption;
    wchar_t* buffer = caption.GetBuffer(length + 1);
    const int read = ::GetWindowTextW(m_hWnd, buffer, length + 1);
    caption.ReleaseBuffer(read);
    // The localized title is kept apart because LoadSelectedFile puts a path in front of it each
    // time; reading the title back from the window would pile up paths.
    sCaption = caption;
    SetDlgItemTextW(m_hWnd, IDC_STATIC_RESULT_INFO, L"");

    if (log.Create(0, 0, 0, 0, m_hWnd, ATL::AtlGetModuleInstance())) {
        ::ShowWindow(log.hwnd, SW_HIDE);
        ::SendMessageW(log.hwnd, EM_SETBKGNDCOLOR, 0, (LPARAM)GetSysColor(COLOR_BTNFACE));
    }

    AttachDialog(m_hWnd);
    // The layout takes the handles of the panel, preview and log, so all of them must have been
    // created by now.
    BuildLayout();

    // OnSelChange uses the list box position directly as an index into inputFiles, so both must
    // keep the same order.
    HWND list = GetDlgItem(IDC_LIST_TRANSFORM_FILES);
    for (size_t i = 0; i < inputFiles.GetCount(); i++)
        ::SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)GetFileName(inputFiles[i]).GetString());
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the first file is loaded explicitly. With no files
    // the call returns at once.
    LoadSelectedFile(0);
    return TRUE;
}

void CTransformDlg::BuildLayout()
{
    RECT panelRect = {};
    ::GetWindowRect(optionPanel.m_hWnd, &panelRect);
    // Converts measured pixels to 96-dpi units: 450 pixels at 144 dpi become 300.
    const int panelWidth = MulDiv(panelRect.right - panelRect.left, 96, m_dpi);

    XAlignNode* root = AddPanel(nullptr, 5, 5, 5);
    // the column of the list and the option panel
    // the panel keeps its designed width inside the window margins it gets
    XAlignNode* column = AddWindow(root, XALIGN_LEFT, nullptr,
                                   panelWidth + m_windowMargins.left + m_windowMargins.right, 0);
    if (bShowFileList) {
        XAlignNode* files = AddWindow(column, XALIGN_TOP, nullptr, 0, 200);
        AddWindow(files, XALIGN_TOP, GetDlgItem(IDC_STATIC_FILELIST), 0, 25);
        AddWindow(files, XALIGN_CLIENT, GetDlgItem(IDC_LIST_TRANSFORM_FILES), 0, 0);
    } else {
        ::ShowWindow(GetDlgItem(IDC_STATIC_FILELIST), SW_HIDE);
        ::ShowWindow(GetDlgItem(IDC_LIST_TRANSFORM_FILES), SW_HIDE);
    }
    AddWindow(column, XALIGN_CLIENT, optionPanel.m_hWnd, 0, 0);
    // the buttons
    XAlignNode* bar = AddWindow(root, XALIGN_BOTTOM, nullptr, 0, 40);
    // A node without a window, serving as a 20-unit gap in the button bar.
    AddWindow(bar, XALIGN_RIGHT, nullptr, 20, 0);
    AddWindow(bar, XALIGN_RIGHT, GetDlgItem(IDC_BTN_CLOSE), 100, 0);
    AddWindow(bar, XALIGN_RIGHT, GetDlgItem(IDC_BTN_START), 100, 0);
    AddWindow(bar, XALIGN_LEFT, GetDlgItem(IDC_BTN_OPEN_DEST_FOLDER), 100, 0);
    // the log, given its height when its first line comes
    pLogNode = AddWindow(root, XALIGN_BOTTOM, log.hwnd, 0, 0);
    // the preview's title with a line after it
    XAlignNode* header = AddWindow(root, XALIGN_TOP, nullptr, 0, 25);
    AddWindow(header, XALIGN_LEFT, GetDlgItem(IDC_STATIC_PREVIEW), -1, 0);
    XAlignNode* lineArea = AddPanel(header, 8, 0, 0);
    AddWindow(lineArea, XALIGN_TOP, GetDlgItem(IDC_STATIC_PREVIEW_LINE), 0, 2);
    AddWindow(root, XALIGN_TOP, GetDlgItem(IDC_STATIC_RESULT_INFO), 0, 15);
    AddWindow(root, XALIGN_CLIENT, imageWnd.m_hWnd, 0, 0);
    UpdateLayout();
}

LRESULT CTransformDlg::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Left unhandled so that the message also reaches XAlignDlg through the chain.
    bHandled = FALSE;
    if (m_dialog)
        UpdateLayout(); // once the layout exists
    RECT window;
    GetWindowRect(&window);
    // The outer window size is stored, matching what SetWindowPos expects when OnInitDialog
    // restores it.
    g_settings.transfDlg_w = window.right - window.left;
    g_settings.transfDlg_h = window.bottom - window.top;
    return 0;
}

LRESULT CTransformDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    MINMAXINFO* info = (MINMAXINFO*)lParam;
    if (szMinTrack.cx > 0) {
        info->ptMinTrackSize.x = szMinTrack.cx;
        info->ptMinTrackSize.y = szMinTrack.cy;
    }
    return 0;
}

LRESULT CTransformDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    // Waits for the file being converted; then no notice comes any more.
    worker.Stop();
    // The path copies of notices that were posted but never handled.
    MSG msg;
    // Emptied only after the worker has stopped, or a notice posted by the last file could be
    // missed and its strings leaked. A working notice owns two strings; in an error notice only
    // lParam is one, as wParam holds the error code.
    while (PeekMessageW(&msg, m_hWnd, WM_EDIT_WORKER_NOTIFY_WORKING, WM_EDIT_WORKER_NOTIFY_WORKING,
                        PM_REMOVE)) {
        free((void*)msg.wParam);
        free((void*)msg.lParam);
    }
    while (PeekMessageW(&msg, m_hWnd, WM_EDIT_WORKER_NOTIFY_ERROR, WM_EDIT_WORKER_NOTIFY_ERROR,
                        PM_REMOVE))
        free((void*)msg.lParam);
    return 0;
}

void CTransformDlg::LoadSelectedFile(int index)
{
    // The negative test comes first: cast to size_t, -1 would turn into a huge number.
    if (index < 0 || size_t(index) >= inputFiles.GetCount())
        return;
    const CStringW& path = inputFiles[index];
    // The panel gets the path and the worker the load request before UpdatePreview, so the preview
    // is asked for with this file in place.
    optionPanel.SetSourcePath(path);
    ::SetWindowTextW(m_hWnd, path + L" - " + sCaption);
    worker.RequestLoad(path, L"");
    UpdatePreview();
}

void CTransformDlg::UpdatePreview()
{
    // Does nothing until the panel's window exists. The options go into a local, so
    // g_settings.transf changes only on Start.
    if (!optionPanel.m_hWnd)
        return;
    CTransformOption options;
    optionPanel.GetOptions(options);
    worker.RequestPreview(options);
}

LRESULT CTransformDlg::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    const int index = (int)::SendMessageW(GetDlgItem(IDC_LIST_TRANSFORM_FILES), LB_GETCURSEL, 0, 0);
    if (index >= 0 && size_t(index) < inputFiles.GetCount())
        LoadSelectedFile(index);
    return 0;
}

LRESULT CTransformDlg::OnPreviewCompleted(UINT, WPARAM, LPARAM, BOOL&)
{
    // A result that cannot be copied (no memory) shows the empty checkerboard.
    worker.CopyResult(imageWnd.bmpImage);
    imageWnd.Refresh();
    // Stays empty when there is no picture, which clears the size of the previous one.
    CStringW info;
    if (imageWnd.bmpImage.bits)
        info.Format(L" %dx%d", imageWnd.cxImage, imageWnd.cyImage);
    SetDlgItemTextW(m_hWnd, IDC_STATIC_RESULT_INFO, info);
    return 0;
}

LRESULT CTransformDlg::OnOpenFail(UINT, WPARAM, LPARAM, BOOL&)
{
    // With several files the others may still convert, so Start is disabled only when the one
    // input cannot be opened. OnStart tests the button, which blocks Enter as well.
    if (inputFiles.GetCount() == 1)
        ::EnableWindow(GetDlgItem(IDC_BTN_START), FALSE);
    return 0;
}

LRESULT CTransformDlg::OnStartCommand(WORD, WORD, HWND, BOOL&)
{
    OnStart();
    return 0;
}

void CTransformDlg::OnStart()
{
    // Enter reaches here as IDOK also while the Start button is disabled.
    if (bRunning || !::IsWindowEnabled(GetDlgItem(IDC_BTN_START)))
        return;
    // Read before the controls are locked; the batch and the saved settings then use the same
    // options.
    optionPanel.GetOptions(g_settings.transf);
    ::EnableWindow(GetDlgItem(IDC_BTN_START), FALSE);
    ::EnableWindow(optionPanel.m_hWnd, FALSE);
    ::EnableWindow(GetDlgItem(IDC_LIST_TRANSFORM_FILES), FALSE);
    // Disabling the panel alone would stop its input but leave its controls looking active, so
    // each child is disabled too.
    for (HWND child = ::GetWindow(optionPanel.m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT))
        ::EnableWindow(child, FALSE);
    bRunning = 1;
    worker.StartBatch(g_settings.transf, inputFiles);
}

void CTransformDlg::AppendLog(const wchar_t* line)
{
    if (!bLogShown) {
        ::ShowWindow(log.hwnd, SW_SHOW);
        if (pLogNode)
            pLogNode->info.height = MulDiv(150, m_dpi, 96);
        // The log has height 0 until now, so the layout must run again to give it room: 150 units,
        // or 225 pixels at 144 dpi.
        UpdateLayout();
        bLogShown = 1;
    }
    CStringW text;
    // The line break goes before each line but the first, so the log does not end in an empty
    // line.
    if (log.hwnd && ::GetWindowTextLengthW(log.hwnd) > 0)
        text = L"\r\n";
    text += line;
    log.AppendMarkupText(text);
    // A line may end with a markup code still in force, as the completion line does with its @@b
    // prefix; the default colour is restored for the next one.
    log.SetTextColor(log.clrDefault);
}

LRESULT CTransformDlg::OnWorking(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const wchar_t* source = (const wchar_t*)wParam;
    const wchar_t* output = (const wchar_t*)lParam;
    CStringW line;
    line.Format(L"%s -> %s", source ? source : L"", output ? output : L"");
    AppendLog(line);
    // Both strings belong to this handler once the message arrives; free accepts null, which the
    // line above shows as empty text.
    free((void*)source);
    free((void*)output);
    return 0;
}

LRESULT CTransformDlg::OnWorkerError(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const wchar_t* path = (const wchar_t*)lParam;
    // An unknown error code leaves this empty, and the log line then shows only the path in
    // brackets.
    const wchar_t* text = L"";
    if (wParam == CTransformWorker::ERROR_LOAD)
        text = g_language.GetText(L"TEXT_MSG_TRANSFORM_ERR_CANT_OPEN_FILE", L"TEXT");
    else if (wParam == CTransformWorker::ERROR_SAVE)
        text = g_language.GetText(L"TEXT_MSG_TRANSFORM_ERR_CANT_SAVE_FILE", L"TEXT");
    // Never reset, so one failed file is enough to keep the dialog open after the batch.
    bErrorSeen = 1;
    CStringW line;
    line.Format(L"@@r%s@@k(%s)", text, path ? path : L"");
    AppendLog(line);
    free((void*)path);
    return 0;
}

LRESULT CTransformDlg::OnBatchCompleted(UINT, WPARAM, LPARAM, BOOL&)
{
    // Cleared first, so that closing from here on no longer asks whether to stop the batch.
    bRunning = 0;
    const CStringW completed = g_language.GetText(L"TEXT_MSG_TRANSFORM_COMPLETED", L"TEXT");
    AppendLog(L"@@b" + completed);

    const CStringW folder = worker.GetLastOutputFolder();
    if (!folder.IsEmpty()) // 0x2000: do not wait for the shell
        SHChangeNotify(SHCNE_UPDATEITEM, SHCNF_PATHW | 0x2000, folder.GetString(), nullptr);

    // After an error the dialog stays open even with bCloseWhenDone, leaving the log to be read.
    if (!bErrorSeen) {
        if (bCloseWhenDone) {
            XMessageBox::Show(m_hWnd, completed, g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                              XMessageBox::SET_OK);
            EndDialog(IDOK);
        }
        ::SetFocus(GetDlgItem(IDC_BTN_CLOSE));
    }
    return 0;
}

LRESULT CTransformDlg::OnCloseCommand(WORD, WORD, HWND, BOOL&)
{
    OnClose();
    return 0;
}

void CTransformDlg::OnClose()
{
    // Any answer but Yes keeps the dialog and the batch going. After Yes, the file being converted
    // is still finished, because OnDestroy waits for the worker.
    if (bRunning &&
        XMessageBox::Show(m_hWnd, g_language.GetText(L"TEXT_ASK_STOP_BATCH_PROCESSING", L"TEXT"),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"),
                          XMessageBox::SET_YES_NO) != IDYES)
        return;
    EndDialog(IDCANCEL);
}

LRESULT CTransformDlg::OnOpenTargetFolder(WORD, WORD, HWND, BOOL&)
{
    CTransformOption options;
    optionPanel.GetOptions(options);
    // Worked out from the panel's present options and source path, not from the last batch, so the
    // folder can be opened before anything has been converted.
    CStringW folder = CTransformWorker::GetTargetFolder(optionPanel.sSourcePath, options);
    folder.Replace(L'|', L'^');
    ExpandPathVariables(folder);
    ShowInExplorer(folder);
    return 0;
}
