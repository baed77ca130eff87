// CPrintDlg: the print dialog. The user chooses a printer (and its own properties), the four
// margins in millimetres, the size of the image's box in percent of the area inside them,
// a quarter turn, fit or fill placement and the number of copies; the preview shows the
// sheet with the image placed as it will print. Print renders each page band by band at
// the printer's resolution (bounded memory at any resolution) and sends the bands with
// GDI; a failure cancels the job, says so and leaves the dialog open.
//
// The printer's device mode is kept process-wide in g_appState.printSettings (a C-heap
// DEVMODEW), so properties chosen once stay in force for later jobs of the run; it is
// dropped when another printer is chosen.
//
// The creator calls SetImage, sets the seven print options, runs the dialog modally and
// takes the options back when it ends with IDOK (Print or Close). User-interface thread;
// printing runs inside the button's handler.
#pragma once

#include "atl/XAtl.h"
#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/PrintLayout.h"
#include "image/XBitmap.h"

class CPrintDlg : public ATL::CAxDialogImpl<CPrintDlg>
{
public:
    enum
    {
        IDD = IDD_PRINT
    };

    // What a print run came to.
    enum PrintResult
    {
        PRINT_DONE = 0,       // the job was sent (also with no copies)
        PRINT_NO_PRINTER = 1, // no printer named, or no device context for it
        PRINT_NO_MEMORY = 2,  // no band bitmap or no turned copy of the image
        PRINT_FAILED = 3      // the spooler refused the job or a page: the job was cancelled
    };

    CPrintDlg();

    BEGIN_MSG_MAP(CPrintDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    COMMAND_HANDLER(IDC_BTN_CLOSE, BN_CLICKED, OnClose)
    COMMAND_HANDLER(IDC_BTN_PRINT, BN_CLICKED, OnPrint)
    COMMAND_HANDLER(IDC_BTN_PRINTER_PROPERTY, BN_CLICKED, OnPrinterProperties)
    COMMAND_HANDLER(IDC_COMBO_PRINTER, CBN_SELCHANGE, OnPrinterChanged)
    COMMAND_HANDLER(IDC_CHK_ROTATE, BN_CLICKED, OnCheck)
    COMMAND_HANDLER(IDC_CHK_FIT_IN, BN_CLICKED, OnCheck)
    COMMAND_HANDLER(IDC_COMBO_ZOOM, CBN_SELCHANGE, OnZoomChanged)
    COMMAND_HANDLER(IDC_COMBO_ZOOM, CBN_EDITCHANGE, OnZoomChanged)
    COMMAND_RANGE_HANDLER(IDC_COMBO_MARGIN_L, IDC_COMBO_MARGIN_B, OnMarginChanged)
    END_MSG_MAP()

    // bmpImage becomes a 32-bit copy of bitmap and sImagePath the job's name. false (the
    // old image kept) when there is no memory for the copy.
    bool SetImage(const XBitmap& bitmap, const wchar_t* name);

    // The layout of the current options on the chosen printer's sheet.
    XPrintLayout Layout() const;

    // Prints copies pages (none for 0 or less, the job still starts and ends) on
    // sPrinterName with the process-wide device mode, each page rendered in bands of at
    // most nBandBytes. Nothing reaches the printer unless the result is PRINT_DONE.
    PrintResult PrintPages(int copies);

    // The print options, copied from and to the settings by the caller.
    int nMarginL = 15; // millimetres
    int nMarginT = 15;
    int nMarginR = 15;
    int nMarginB = 15;
    int bRotate = 0;
    int bFitIn = 0;
    int nZoomPercent = 100;

    HWND hPrinterCombo = nullptr;
    HWND hZoomCombo = nullptr;
    HWND hMarginLCombo = nullptr;
    HWND hMarginTCombo = nullptr;
    HWND hMarginRCombo = nullptr;
    HWND hMarginBCombo = nullptr;
    HWND hPreview = nullptr;
    XBitmap bmpPreview; // 32 bits, the preview control's client size once drawn
    XBitmap bmpImage;   // 32 bits

    // The chosen printer's sheet: its physical size in device pixels, the printable
    // area's offset and the resolution. The defaults stand for A4 at 254 dpi (210 x 297 mm
    // as 2100 x 2970 pixels), kept when no printer can be asked.
    int nPhysWidth = 2100;
    int nPhysHeight = 2970;
    int nOffsetX = 0;
    int nOffsetY = 0;
    int nDpiX = 254;
    int nDpiY = 254;

    // The most bytes one band of a printed page may take (a 32-bit band of whole rows; at
    // least one row).
    int64_t nBandBytes = 16 * 1024 * 1024;

    CStringW sPrinterName; // the printer shown by the combo box
    CStringW sImagePath;   // the document name of the print job
    int bReady = 0;        // 1 once WM_INITDIALOG has finished: option changes count
    // What the last click on Print came to (its message names it); PRINT_DONE ends the
    // dialog.
    PrintResult lastPrintResult = PRINT_DONE;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnPrint(WORD, WORD, HWND, BOOL&);
    LRESULT OnPrinterProperties(WORD, WORD, HWND, BOOL&);
    LRESULT OnPrinterChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnCheck(WORD, WORD, HWND, BOOL&);
    LRESULT OnZoomChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnMarginChanged(WORD code, WORD, HWND, BOOL&);

    void FillPrinters();
    void EnsureDevMode();
    void ReadGeometry();
    void DrawPreview();
};
