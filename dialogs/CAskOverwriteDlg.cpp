/*
 * Shows the two images of a name clash side by side and turns the pressed button into a result.
 * The previews are scaled once during initialisation, and painting only copies them at the areas
 * measured then.
 */
#include "dialogs/CAskOverwriteDlg.h"

#include "foundation/XLanguage.h"

LRESULT CAskOverwriteDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetControlFont(GetDlgItem(IDC_STATIC_ASK_OVERWRITE), fonts, FW_BOLD, 0);
    MakePreview(IDC_STATIC_SRCIMAGE, rcSource, pSourceImage, bmpSourcePreview);
    MakePreview(IDC_STATIC_DSTIMAGE, rcTarget, pTargetImage, bmpTargetPreview);
    SetDlgItemTextW(m_hWnd, IDC_STATIC_SRCPATH, sSourcePath);
    SetDlgItemTextW(m_hWnd, IDC_STATIC_DSTPATH, sTargetPath);
    return TRUE;
}

void CAskOverwriteDlg::MakePreview(int areaId, RECT& area, const XBitmap* image, XBitmap& preview)
{
    // Emptied first, so a missing control leaves an empty area. Without a source image the preview
    // gets no bits, and OnPaint skips it.
    SetRectEmpty(&area);
    HWND control = GetDlgItem(areaId);
    if (!control)
        return;
    ::GetWindowRect(control, &area);
    MapWindowPoints(nullptr, m_hWnd, (POINT*)&area, 2);
    if (!image || !image->bits)
        return;
    if (preview.Create(area.right - area.left, area.bottom - area.top, image->bitsPerPixel))
        image->StretchToFit(preview);
}

LRESULT CAskOverwriteDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (bmpSourcePreview.bits)
        bmpSourcePreview.Draw(dc, rcSource.left, rcSource.top, -1, -1, 0, 0);
    if (bmpTargetPreview.bits)
        bmpTargetPreview.Draw(dc, rcTarget.left, rcTarget.top, -1, -1, 0, 0);
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CAskOverwriteDlg::OnOverwrite(WORD, WORD, HWND, BOOL&)
{
    // Both buttons end the dialog with IDOK, so nChoice alone tells the caller which one was
    // pressed.
    nChoice = 1;
    EndDialog(IDOK);
    return 0;
}

LRESULT CAskOverwriteDlg::OnRename(WORD, WORD, HWND, BOOL&)
{
    nChoice = 2;
    EndDialog(IDOK);
    return 0;
}

LRESULT CAskOverwriteDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}
