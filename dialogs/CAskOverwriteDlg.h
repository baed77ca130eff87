// CAskOverwriteDlg: the modal question that copying or moving to a photo folder asks when
// the target file exists, with previews of both images. The caller sets the two images
// (not owned; they must outlive the dialog) and the two paths, runs the dialog and gets
// IDOK with nChoice 1 (overwrite) or 2 (keep both under a new name), or IDCANCEL.
// User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"
#include "image/XBitmap.h"

class CAskOverwriteDlg : public ATL::CAxDialogImpl<CAskOverwriteDlg>
{
public:
    enum { IDD = IDD_ASK_OVERWRITE };

    BEGIN_MSG_MAP(CAskOverwriteDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        COMMAND_HANDLER(IDC_BTN_OVERWRITE, BN_CLICKED, OnOverwrite)
        COMMAND_HANDLER(IDC_BTN_RENAME, BN_CLICKED, OnRename)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        COMMAND_ID_HANDLER(IDOK, OnOK)
    END_MSG_MAP()

    const XBitmap* pSourceImage = nullptr;
    const XBitmap* pTargetImage = nullptr;
    CStringW sSourcePath;
    CStringW sTargetPath;
    int nChoice = 0; // 0 none, 1 overwrite, 2 keep both
    RECT rcSource = {};
    RECT rcTarget = {};
    XBitmap bmpSourcePreview;
    XBitmap bmpTargetPreview;
    CDialogFonts fonts;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOverwrite(WORD, WORD, HWND, BOOL&);
    LRESULT OnRename(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&) { return 0; } // Enter chooses nothing

    // The area of a hidden control in client coordinates, and the image fitted into a
    // preview of that size at the image's depth (black bars around it).
    void MakePreview(int areaId, RECT& area, const XBitmap* image, XBitmap& preview);
};
