// CTransformOptDlg: the option panel of the batch conversion dialog (resource 167), a child
// dialog that scrolls vertically when it is taller than its place. It shows and edits a
// CTransformOption: rotation, resize mode and size (with a menu of size presets and the
// colour of the "add" mode's bars), output format and quality, output folder and file-name
// prefix, and a sample of the output name. Changes that alter the picture ask the owning
// dialog for a new preview (size fields 300 ms after the last keystroke). User-interface
// thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/MyScrollDlg.h"
#include "engine/CSettings.h"

class CTransformDlg;

class CTransformOptDlg : public ATL::CAxDialogImpl<CTransformOptDlg>, public MyScrollDlg
{
public:
    enum { IDD = IDD_TRANSFORM_OPTION };
    // The preview timer of the size fields and its wait.
    enum { TIMER_PREVIEW = 1, PREVIEW_DELAY_MS = 300 };
    // The size presets of the "v" button's menu (command 1000 + index).
    struct SizePreset
    {
        int cx, cy;
    };
    static const SizePreset kSizePresets[17];

    BEGIN_MSG_MAP(CTransformOptDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScrollMessage)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()

    // Puts the options into the controls. An empty folder becomes the photo folder and an
    // empty prefix the default prefix text, in options too.
    void LoadOptions(CTransformOption& options);
    // Reads the controls into options; a radio group without a checked radio leaves its
    // field as it was.
    void GetOptions(CTransformOption& options);
    // Enables and shows the controls that the resize mode, format and folder choice use.
    void UpdateStates();
    // The file shown in the preview; refreshes the output-name sample.
    void SetSourcePath(const wchar_t* path);
    // The sample: with withSource the prefix and the source's file name, else the sample's
    // own text, given the extension of the chosen format.
    void UpdateFileNameSample(bool withSource);

    HWND hFormatCombo = nullptr;
    CStringW sSourcePath;
    CTransformDlg* pParent = nullptr;
    RECT rcDesign = {};
    COLORREF clrBkgnd = 0;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVScrollMessage(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);

    void RequestPreview();
    void OnSizePresets();
    void OnBrowseTargetFolder();
    void OnChooseColor();
    void OnResetOptions();
};
