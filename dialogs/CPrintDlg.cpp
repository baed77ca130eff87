/*
 * Prints one image on a chosen printer and previews the sheet. The controls' values are kept in
 * members, which Layout gathers together with the printer's geometry; RenderPage draws both the
 * preview and the printed bands from that layout. The printer's mode block lives in
 * g_appState.printSettings and so outlasts the dialog. EnsureDevMode has to come before
 * ReadGeometry, which opens the printer with that block, and DrawPreview comes last, since it
 * needs the geometry.
 */
#include "dialogs/CPrintDlg.h"

#include "dialogs/CDialogFonts.h"
#include "dialogs/XWaitCursor.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XTrace.h"

#include <winspool.h>

#include <stdlib.h>

namespace {

// A printer's device context, deleted with the object.
class PrinterDC
{
public:
    // A null or empty name gives no context, and neither does a failed CreateDCW; callers test Get
    // for null.
    PrinterDC(const wchar_t* printer, const DEVMODEW* mode)
        : m_dc(printer && *printer ? CreateDCW(L"WINSPOOL", printer, nullptr, mode) : nullptr)
    {
    }
    ~PrinterDC()
    {
        if (m_dc)
            DeleteDC(m_dc);
    }
    // A copy would delete the same context a second time.
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// An opened printer, closed with the object.
class PrinterHandle
{
public:
    explicit PrinterHandle(const wchar_t* printer)
    {
        // The handle is set back to null when opening fails, so the destructor has nothing to
        // close.
        if (!printer || !*printer ||
            !OpenPrinterW(const_cast<wchar_t*>(printer), &m_handle, nullptr))
            m_handle = nullptr;
    }
    ~PrinterHandle()
    {
        if (m_handle)
            ClosePrinter(m_handle);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

DEVMODEW* SharedDevMode()
{
    return static_cast<DEVMODEW*>(g_appState.printSettings);
}

void FreeSharedDevMode()
{
    // The block comes from calloc in EnsureDevMode, hence free. The null pointer is what lets
    // EnsureDevMode build a new one.
    free(g_appState.printSettings);
    g_appState.printSettings = nullptr;
}

// The text of the drop-down list's chosen entry (its window text when none is chosen). In
// CBN_SELCHANGE the box's own text is still the old one.
CStringW ComboText(HWND combo)
{
    CStringW text;
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index != CB_ERR) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)index, 0);
        if (length != CB_ERR) {
            // CB_GETLBTEXTLEN does not count the terminating zero, hence the extra character. The
            // buffer is emptied first so that ReleaseBuffer finds an end even if no text is
            // copied.
            wchar_t* buffer = text.GetBuffer((int)length + 1);
            buffer[0] = 0;
            SendMessageW(combo, CB_GETLBTEXT, (WPARAM)index, (LPARAM)buffer);
            text.ReleaseBuffer();
            return text;
        }
    }
    const int length = GetWindowTextLengthW(combo);
    GetWindowTextW(combo, text.GetBuffer(length + 1), length + 1);
    text.ReleaseBuffer();
    return text;
}

// The number the text starts with (signed, after leading blanks); 0 when it starts with
// none.
int LeadingNumber(const CStringW& text)
{
    // Reading stops at the first character that is no digit, so "70%" gives 70 and "15mm" gives
    // 15.
    return (int)wcstol(text.GetString(), nullptr, 10);
}

// Fills a drop-down list with the numbers first, first + step, ... last in the format and
// selects the entry of value (none when it is not in the list).
void FillNumbers(HWND combo, const wchar_t* format, int first, int last, int step, int value)
{
    // The sign of the step picks the end test: 100 down to 20 by -10 makes nine entries. A step of
    // 0 must not be passed, as n would never move.
    for (int n = first; step > 0 ? n <= last : n >= last; n += step) {
        CStringW text;
        text.Format(format, n);
        const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)text.GetString());
        // A value between the steps, such as 12 in a list by fives, matches no entry and leaves
        // the box without a selection.
        if (n == value)
            SendMessageW(combo, CB_SETCURSEL, (WPARAM)index, 0);
    }
}

void ShowText(HWND owner, const wchar_t* key)
{
    XMessageBox::Show(owner, g_language.GetText(key, L"TEXT"),
                      g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
}

} // namespace

CPrintDlg::CPrintDlg()
{
    // Nothing to print until SetImage: a white square, so that a page without an image
    // comes out blank.
    if (bmpImage.Create(100, 100, 32))
        bmpImage.Fill(RGB(255, 255, 255));
}

bool CPrintDlg::SetImage(const XBitmap& bitmap, const wchar_t* name)
{
    sImagePath = name ? name : L"";
    // The work is done on a copy that is swapped in only when complete, so a failure keeps the
    // former image and the caller's bitmap is never touched.
    XBitmap copy;
    if (!copy.CopyFrom(bitmap) || !copy.ConvertBpp(32)) {
        XTrace(L"@@rprint: no memory for a copy of the %dx%d image", bitmap.width, bitmap.height);
        return false;
    }
    bmpImage.Swap(copy, false);
    return true;
}

XPrintLayout CPrintDlg::Layout() const
{
    XPrintLayout layout;
    layout.sheetWidthMM = SheetMillimetres(nPhysWidth, nDpiX, 210.0);
    layout.sheetHeightMM = SheetMillimetres(nPhysHeight, nDpiY, 297.0);
    layout.marginL = nMarginL;
    layout.marginT = nMarginT;
    layout.marginR = nMarginR;
    layout.marginB = nMarginB;
    layout.rotate = bRotate;
    layout.fitIn = bFitIn;
    layout.zoomPercent = nZoomPercent;
    return layout;
}

LRESULT CPrintDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(GetParent());
    g_language.LocalizeDialog(m_hWnd, IDD);
    SetDialogIcons(m_hWnd);
    ::ShowWindow(GetDlgItem(IDC_BTN_TEST), SW_HIDE);
    hPrinterCombo = GetDlgItem(IDC_COMBO_PRINTER);
    hZoomCombo = GetDlgItem(IDC_COMBO_ZOOM);
    hMarginLCombo = GetDlgItem(IDC_COMBO_MARGIN_L);
    hMarginTCombo = GetDlgItem(IDC_COMBO_MARGIN_T);
    hMarginRCombo = GetDlgItem(IDC_COMBO_MARGIN_R);
    hMarginBCombo = GetDlgItem(IDC_COMBO_MARGIN_B);
    hPreview = GetDlgItem(IDC_PRINT_PREVIEW);

    FillNumbers(hZoomCombo, L"%d%%", 100, 20, -10, nZoomPercent);
    // A zoom of 5 becomes 10, and 150 becomes 100.
    nZoomPercent = nZoomPercent < 10 ? 10 : nZoomPercent > 100 ? 100 : nZoomPercent;
    FillNumbers(hMarginLCombo, L"%dmm", 0, 200, 5, nMarginL);
    FillNumbers(hMarginTCombo, L"%dmm", 0, 200, 5, nMarginT);
    FillNumbers(hMarginRCombo, L"%dmm", 0, 200, 5, nMarginR);
    FillNumbers(hMarginBCombo, L"%dmm", 0, 200, 5, nMarginB);
    CheckDlgButton(m_hWnd, IDC_CHK_ROTATE, bRotate ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hWnd, IDC_CHK_FIT_IN, bFitIn ? BST_CHECKED : BST_UNCHECKED);
    FillNumbers(GetDlgItem(IDC_COMBO_COPIES), L"%d", 1, 10, 1, 1);

    // Each step feeds the next: the chosen printer names the mode, the mode opens the context that
    // gives the geometry, and the preview is laid out from that.
    FillPrinters();
    EnsureDevMode();
    ReadGeometry();
    DrawPreview();
    // Until now OnZoomChanged and OnMarginChanged ignore their notifications, so that none can
    // overwrite the members from half-filled boxes.
    bReady = 1;
    return TRUE;
}

void CPrintDlg::FillPrinters()
{
    wchar_t defaultPrinter[1024] = L"";
    DWORD size = 1024;
    if (!GetDefaultPrinterW(defaultPrinter, &size))
        defaultPrinter[0] = 0;

    // Local printers (level 2) first, then the connections (level 1), in the spooler's order.
    const struct
    {
        DWORD flags, level;
    } kinds[] = {{PRINTER_ENUM_LOCAL, 2}, {PRINTER_ENUM_CONNECTIONS, 1}};
    for (const auto& kind : kinds) {
        DWORD needed = 0, count = 0;
        // The first call has no buffer and only asks for the size in bytes; 0 means there are no
        // printers of this kind.
        EnumPrintersW(kind.flags, nullptr, kind.level, nullptr, 0, &needed, &count);
        if (needed == 0)
            continue;
        CAtlArray<BYTE> buffer;
        // The second call can still fail, for example when the list has grown in between; this
        // kind is then left out.
        if (!buffer.SetCount(needed) || !EnumPrintersW(kind.flags, nullptr, kind.level,
                                                       buffer.GetData(), needed, &needed, &count))
            continue;
        for (DWORD i = 0; i < count; i++) {
            // The level decides which structure the buffer holds. The names point into that
            // buffer, so they go to the box before it is released.
            const wchar_t* name = kind.level == 2
                                      ? ((const PRINTER_INFO_2W*)buffer.GetData())[i].pPrinterName
                                      : ((const PRINTER_INFO_1W*)buffer.GetData())[i].pName;
            if (name)
                ::SendMessageW(hPrinterCombo, CB_ADDSTRING, 0, (LPARAM)name);
        }
    }
    if (::SendMessageW(hPrinterCombo, CB_GETCOUNT, 0, 0) <= 0)
        return;
    LRESULT index =
        ::SendMessageW(hPrinterCombo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)defaultPrinter);
    // Without a default printer, or with one that is not in the box, the first entry is chosen.
    if (!defaultPrinter[0] || index == CB_ERR)
        index = 0;
    ::SendMessageW(hPrinterCombo, CB_SETCURSEL, (WPARAM)index, 0);
}

void CPrintDlg::EnsureDevMode()
{
    const CStringW printer = ComboText(hPrinterCombo);
    // A kept mode belongs to the printer it was made for (its name, cut to the field's
    // size): another printer's driver never gets it.
    const DEVMODEW* kept = SharedDevMode();
    // The field holds CCHDEVICENAME characters including the terminating zero, so one fewer is
    // compared.
    if (kept && wcsncmp(kept->dmDeviceName, printer, CCHDEVICENAME - 1) != 0)
        FreeSharedDevMode();
    if (SharedDevMode() || printer.IsEmpty())
        return;
    PrinterHandle handle(printer);
    if (!handle.Get())
        return;
    // Called with a mode of 0, the driver returns the bytes it needs. That can be more than
    // sizeof(DEVMODEW), since its private data follows the public part.
    const LONG size = DocumentPropertiesW(
        m_hWnd, handle.Get(), const_cast<wchar_t*>(printer.GetString()), nullptr, nullptr, 0);
    // The cast keeps the comparison signed, so a negative error result is turned away along with a
    // size too small for the structure.
    if (size <= (LONG)sizeof(DEVMODEW) - 1)
        return;
    DEVMODEW* mode = static_cast<DEVMODEW*>(calloc(1, (size_t)size));
    if (!mode)
        return;
    // The block is shared only once the driver has filled it. After a failure printSettings stays
    // null, and CreateDCW then uses the printer's defaults.
    if (DocumentPropertiesW(m_hWnd, handle.Get(), const_cast<wchar_t*>(printer.GetString()), mode,
                            nullptr, DM_OUT_BUFFER) != IDOK) {
        free(mode);
        return;
    }
    g_appState.printSettings = mode;
}

void CPrintDlg::ReadGeometry()
{
    sPrinterName = ComboText(hPrinterCombo);
    // A4 at 254 dots per inch, which is ten dots to the millimetre: 2100 by 2970 dots are 210 by
    // 297 mm. The preview thus works without a printer.
    nPhysWidth = 2100;
    nPhysHeight = 2970;
    nOffsetX = nOffsetY = 0;
    nDpiX = nDpiY = 254;
    PrinterDC dc(sPrinterName, SharedDevMode());
    if (!dc.Get())
        return;
    const int width = GetDeviceCaps(dc.Get(), PHYSICALWIDTH);
    const int height = GetDeviceCaps(dc.Get(), PHYSICALHEIGHT);
    const int dpiX = GetDeviceCaps(dc.Get(), LOGPIXELSX);
    const int dpiY = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    // All four values are tested before any is stored, so the members never mix the defaults with
    // a device's values.
    if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0)
        return; // not a printer's context: the A4 defaults stay
    nPhysWidth = width;
    nPhysHeight = height;
    nDpiX = dpiX;
    nDpiY = dpiY;
    nOffsetX = GetDeviceCaps(dc.Get(), PHYSICALOFFSETX);
    nOffsetY = GetDeviceCaps(dc.Get(), PHYSICALOFFSETY);
}

void CPrintDlg::DrawPreview()
{
    RECT client = {};
    ::GetClientRect(hPreview, &client);
    // The bitmap is made once, at the control's size, and reused by later calls.
    if (!bmpPreview.bits && !bmpPreview.Create(client.right, client.bottom, 32))
        return;
    bmpPreview.Fill(RGB(128, 128, 128));
    const XPrintLayout layout = Layout();
    // The sheet is centred on the grey: 200 wide in a preview of 300, it starts at 50. If it
    // cannot be made or rendered, the grey alone is shown.
    const SIZE size = PreviewSheetSize(layout, bmpPreview.width, bmpPreview.height);
    XBitmap sheet;
    if (size.cx > 0 && size.cy > 0 && sheet.Create(size.cx, size.cy, 32) &&
        RenderPage(bmpImage, sheet, layout, true, size.cx, size.cy, 0))
        bmpPreview.Blit(sheet, (bmpPreview.width - size.cx) / 2, (bmpPreview.height - size.cy) / 2,
                        0, 0, size.cx, size.cy, false);
    ::InvalidateRect(hPreview, nullptr, FALSE);
}

LRESULT CPrintDlg::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
{
    const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
    if (!item || item->CtlID != IDC_PRINT_PREVIEW) {
        bHandled = FALSE;
        return FALSE;
    }
    // Painting only copies the finished bitmap. DrawPreview renders it and invalidates the
    // control, which leads here.
    bmpPreview.Draw(item->hDC, 0, 0, -1, -1, 0, 0);
    return TRUE;
}

LRESULT CPrintDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDOK);
    return 0;
}

LRESULT CPrintDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

CPrintDlg::PrintResult CPrintDlg::PrintPages(int copies)
{
    // Opened with the same name and mode as in ReadGeometry, so the sizes and offsets read there
    // fit this context.
    PrinterDC dc(sPrinterName, SharedDevMode());
    if (!dc.Get())
        return PRINT_NO_PRINTER;

    // Every page is the sheet's rows from the printable area's top down, rendered into one
    // band of whole rows at a time; the band and the turned image are made before the job
    // starts, so that a lack of memory sends nothing.
    const int top = nOffsetY > 0 && nOffsetY < nPhysHeight ? nOffsetY : 0;
    // As with top, an offset outside the sheet counts as 0.
    const int left = nOffsetX > 0 && nOffsetX < nPhysWidth ? nOffsetX : 0;
    // Four bytes for each 32-bit pixel, in 64 bits so that the product cannot overflow; a width of
    // 0 counts as 1 to keep the division valid. A sheet 5000 dots wide takes 20000 bytes a row, so
    // 2000000 bytes would hold 100 rows.
    const int64_t rowBytes = int64_t(nPhysWidth > 0 ? nPhysWidth : 1) * 4;
    int64_t rows = nBandBytes / rowBytes;
    // At least one row, even if it exceeds nBandBytes, and at most the rows from top to the
    // sheet's end.
    rows = rows < 1 ? 1 : rows > nPhysHeight - top ? nPhysHeight - top : rows;
    XBitmap band;
    if (nPhysWidth <= 0 || rows <= 0 || !band.Create(nPhysWidth, (int)rows, 32))
        return PRINT_NO_MEMORY;
    XPrintLayout layout = Layout();
    XBitmap turned;
    const XBitmap* source = &bmpImage;
    // The image is turned once here and not again for each band. The flag is then cleared in the
    // local layout, or RenderPage would be asked to turn the turned image.
    if (layout.rotate && bmpImage.bits) {
        if (!turned.CopyFrom(bmpImage) || !turned.Rotate(0))
            return PRINT_NO_MEMORY;
        source = &turned;
        layout.rotate = 0;
    }

    DOCINFOW doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = sImagePath;
    if (StartDocW(dc.Get(), &doc) <= 0)
        return PRINT_FAILED;
    PrintResult result = PRINT_DONE;
    for (int copy = 0; copy < copies && result == PRINT_DONE; copy++) {
        if (StartPage(dc.Get()) <= 0) {
            result = PRINT_FAILED;
            break;
        }
        // y counts rows of the whole sheet. With 1000 rows, top 50 and a band of 400, the bands
        // start at 50, 450 and 850, and the last has 150 rows.
        for (int y = top; y < nPhysHeight && result == PRINT_DONE; y += band.height) {
            const int height = nPhysHeight - y < band.height ? nPhysHeight - y : band.height;
            // A printer context has its origin at the corner of the printable area, so sheet row y
            // is drawn at y - top and the first left columns of the band are skipped.
            if (!RenderPage(*source, band, layout, false, nPhysWidth, nPhysHeight, y))
                result = PRINT_NO_MEMORY;
            else if (!band.Draw(dc.Get(), 0, y - top, nPhysWidth - left, height, left, 0))
                result = PRINT_FAILED;
        }
        if (result == PRINT_DONE && EndPage(dc.Get()) <= 0)
            result = PRINT_FAILED;
    }
    if (result == PRINT_DONE) {
        if (EndDoc(dc.Get()) <= 0)
            result = PRINT_FAILED;
    } else {
        // A job that failed part of the way is dropped instead of being ended as if complete.
        AbortDoc(dc.Get());
    }
    return result;
}

LRESULT CPrintDlg::OnPrint(WORD, WORD, HWND, BOOL&)
{
    // The copies box is editable: its text, as typed.
    CStringW copiesText;
    GetDlgItemString(IDC_COMBO_COPIES, m_hWnd, copiesText);
    const int copies = LeadingNumber(copiesText);
    PrintResult result;
    {
        // The inner block ends the wait cursor before a message box can appear.
        XWaitCursor wait;
        result = PrintPages(copies);
    }
    XTrace(L"@@rprint: %d copies on %s: result %d", copies, sPrinterName.GetString(), (int)result);
    lastPrintResult = result;
    // Only a finished job closes the dialog; after a failure it stays open with its settings, so
    // the user can try again.
    switch (result) {
    case PRINT_DONE:
        EndDialog(IDOK);
        break;
    case PRINT_NO_PRINTER:
        ShowText(m_hWnd, L"TEXT_MSG_PRINT_NO_PRINTER");
        break;
    case PRINT_NO_MEMORY:
        ShowText(m_hWnd, L"TEXT_MSG_PRINT_NO_MEMORY");
        break;
    default:
        ShowText(m_hWnd, L"TEXT_MSG_PRINT_FAILED");
        break;
    }
    return 0;
}

LRESULT CPrintDlg::OnPrinterProperties(WORD, WORD, HWND, BOOL&)
{
    const CStringW printer = ComboText(hPrinterCombo);
    if (printer.IsEmpty())
        return 0;
    EnsureDevMode();
    DEVMODEW* mode = SharedDevMode();
    PrinterHandle handle(printer);
    // One block serves as input and output: the driver's own dialog starts from the kept settings
    // and writes the user's choice back over them.
    if (handle.Get() && mode)
        DocumentPropertiesW(m_hWnd, handle.Get(), const_cast<wchar_t*>(printer.GetString()), mode,
                            mode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    // The paper size or orientation may have changed, so the geometry is read again before the
    // preview is drawn.
    ReadGeometry();
    DrawPreview();
    return 0;
}

LRESULT CPrintDlg::OnPrinterChanged(WORD, WORD, HWND, BOOL&)
{
    // The mode is dropped outright, without the name comparison, so the new printer starts from
    // its driver's settings.
    FreeSharedDevMode();
    EnsureDevMode();
    ReadGeometry();
    DrawPreview();
    return 0;
}

LRESULT CPrintDlg::OnCheck(WORD, WORD, HWND, BOOL&)
{
    bRotate = IsDlgButtonChecked(m_hWnd, IDC_CHK_ROTATE) == BST_CHECKED;
    bFitIn = IsDlgButtonChecked(m_hWnd, IDC_CHK_FIT_IN) == BST_CHECKED;
    DrawPreview();
    return 0;
}

LRESULT CPrintDlg::OnZoomChanged(WORD, WORD, HWND, BOOL&)
{
    if (!bReady)
        return 0;
    nZoomPercent = LeadingNumber(ComboText(hZoomCombo));
    DrawPreview();
    return 0;
}

LRESULT CPrintDlg::OnMarginChanged(WORD code, WORD, HWND, BOOL&)
{
    if (code != CBN_SELCHANGE || !bReady)
        return 0;
    // All four boxes are read again, whichever of them changed, so one handler can serve them all.
    nMarginL = LeadingNumber(ComboText(hMarginLCombo));
    nMarginT = LeadingNumber(ComboText(hMarginTCombo));
    nMarginR = LeadingNumber(ComboText(hMarginRCombo));
    nMarginB = LeadingNumber(ComboText(hMarginBCombo));
    DrawPreview();
    return 0;
}
