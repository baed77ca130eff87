// The print dialog opened modally from the program's template, driven by its keys and
// buttons: without a printer (the A4 sheet, the preview's pixels, the options, Print
// refused with a message), and on a printer of the test's own: wine's PostScript driver
// with a PPD the test writes, on a port that wine's spooler pipes into Ghostscript, which
// renders every printed page to a PPM file that the test reads back.
#include "dialogs/CPrintDlg.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XMessageBox.h"
#include "tests/dialogs/DialogDriver.h"

#include <winspool.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

const COLORREF kRed = RGB(220, 0, 0);
const COLORREF kBlue = RGB(0, 0, 220);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGrey = RGB(128, 128, 128);

bool Near(COLORREF a, COLORREF b, int tolerance = 12)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A w x h image, the left half red and the right half blue.
void MakeRedBlue(XBitmap& bmp, int w, int h)
{
    ASSERT_TRUE(bmp.Create(w, h, 32));
    bmp.Fill(kRed);
    RECT right = {w / 2, 0, w, h};
    bmp.FillRect(&right, kBlue);
}

void FreeDevMode()
{
    free(g_appState.printSettings);
    g_appState.printSettings = nullptr;
}

const wchar_t kPrinterName[] = L"Pixelnest Test Printer";
const wchar_t kSecondPrinterName[] = L"Pixelnest Test Printer 2";
const wchar_t kDriverName[] = L"Pixelnest Test PostScript";
const wchar_t kPortName[] = L"PNTEST:";
const wchar_t kSpoolerKey[] = L"Software\\Wine\\Printing\\Spooler";

// An A4 PostScript printer at 72 dpi whose printable area starts 18 x 36 points in (so
// the physical sheet and the printable area differ).
const char kPpd[] = "*PPD-Adobe: \"4.3\"\n"
                    "*FormatVersion: \"4.3\"\n"
                    "*FileVersion: \"1.0\"\n"
                    "*LanguageVersion: English\n"
                    "*LanguageEncoding: ISOLatin1\n"
                    "*PCFileName: \"PNTEST.PPD\"\n"
                    "*Manufacturer: \"Test\"\n"
                    "*Product: \"(Test)\"\n"
                    "*ModelName: \"Test Printer\"\n"
                    "*ShortNickName: \"Test Printer\"\n"
                    "*NickName: \"Test Printer\"\n"
                    "*PSVersion: \"(3010.000) 0\"\n"
                    "*LanguageLevel: \"3\"\n"
                    "*ColorDevice: True\n"
                    "*DefaultColorSpace: RGB\n"
                    "*FileSystem: False\n"
                    "*Throughput: \"1\"\n"
                    "*LandscapeOrientation: Plus90\n"
                    "*TTRasterizer: Type42\n"
                    "*DefaultResolution: 72dpi\n"
                    "*OpenUI *PageSize/Media Size: PickOne\n"
                    "*OrderDependency: 10 AnySetup *PageSize\n"
                    "*DefaultPageSize: A4\n"
                    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                    "*CloseUI: *PageSize\n"
                    "*OpenUI *PageRegion: PickOne\n"
                    "*OrderDependency: 10 AnySetup *PageRegion\n"
                    "*DefaultPageRegion: A4\n"
                    "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                    "*CloseUI: *PageRegion\n"
                    "*DefaultImageableArea: A4\n"
                    "*ImageableArea A4/A4: \"18 36 577 806\"\n"
                    "*DefaultPaperDimension: A4\n"
                    "*PaperDimension A4/A4: \"595 842\"\n";

// The spooler's folder of job files, and where SpoolBlocked puts it aside.
std::wstring SpoolFolder(const wchar_t* suffix = L"")
{
    wchar_t system[MAX_PATH] = L"";
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\spool\\printers" + suffix;
}

// While it lives, a file stands where the spooler's job folder was: the spooler can start
// no job (StartDoc fails).
class SpoolBlocked
{
public:
    SpoolBlocked()
    {
        m_ok = MoveFileW(SpoolFolder().c_str(), SpoolFolder(L".pn-test-away").c_str()) != FALSE;
        if (m_ok)
            CloseHandle(CreateFileW(SpoolFolder().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                    nullptr));
    }
    ~SpoolBlocked() { Restore(); }
    SpoolBlocked(const SpoolBlocked&) = delete;
    SpoolBlocked& operator=(const SpoolBlocked&) = delete;
    bool Blocked() const { return m_ok; }
    // Puts the job folder back (also after a test that died half-way).
    static void Restore()
    {
        if (GetFileAttributesW(SpoolFolder(L".pn-test-away").c_str()) == INVALID_FILE_ATTRIBUTES)
            return;
        DeleteFileW(SpoolFolder().c_str());
        MoveFileW(SpoolFolder(L".pn-test-away").c_str(), SpoolFolder().c_str());
    }

private:
    bool m_ok = false;
};

// Removes the test printer, its driver and its port's spooler value, and unblocks the
// spooler (also what a test that died half-way left in the prefix).
void RemoveTestPrinter()
{
    SpoolBlocked::Restore();
    for (const wchar_t* name : {kPrinterName, kSecondPrinterName}) {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW(const_cast<wchar_t*>(name), &printer, &access)) {
            DeletePrinter(printer);
            ClosePrinter(printer);
        }
    }
    DeletePrinterDriverW(nullptr, nullptr, const_cast<wchar_t*>(kDriverName));
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSpoolerKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kPortName);
        RegCloseKey(key);
    }
}

#ifdef PN_GHOSTSCRIPT
// A page as Ghostscript rendered it (top row first).
struct Page
{
    int width = 0, height = 0;
    std::string pixels; // RGB
    COLORREF At(int x, int y) const
    {
        const size_t i = (size_t(y) * width + x) * 3;
        return RGB((unsigned char)pixels[i], (unsigned char)pixels[i + 1],
                   (unsigned char)pixels[i + 2]);
    }
};

// The P6 file's page; false unless it is complete.
bool ReadPpm(const std::wstring& path, Page& page)
{
    const std::string bytes = ReadFileBytes(path);
    size_t pos = 0;
    std::vector<int> numbers;
    if (bytes.compare(0, 2, "P6") != 0)
        return false;
    pos = 2;
    while (numbers.size() < 3 && pos < bytes.size()) {
        const char c = bytes[pos];
        if (c == '#') {
            while (pos < bytes.size() && bytes[pos] != '\n')
                pos++;
        } else if (c >= '0' && c <= '9') {
            int n = 0;
            while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9')
                n = n * 10 + (bytes[pos++] - '0');
            numbers.push_back(n);
            continue;
        }
        pos++;
    }
    if (numbers.size() < 3 || pos >= bytes.size())
        return false;
    pos++; // the one blank after the maximum value
    page.width = numbers[0];
    page.height = numbers[1];
    if (bytes.size() - pos != size_t(page.width) * page.height * 3)
        return false;
    page.pixels = bytes.substr(pos);
    return true;
}

// The smallest rectangle of a w x h picture holding every pixel that is not white.
template <typename PixelAt> RECT InkBox(int w, int h, PixelAt at)
{
    RECT box = {w, h, -1, -1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!Near(at(x, y), kWhite, 40)) {
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
            }
    return box;
}

// The test printer, installed for the test's lifetime: wine's PostScript driver with the
// PPD above, on a port that the spooler pipes into Ghostscript. Every job writes its pages
// as page1.ppm, page2.ppm, ... into a scratch folder and then the file "done".
class TestPrinter
{
public:
    TestPrinter()
    {
        RemoveTestPrinter();
        CreateDirectoryW(WinePath(PN_TEST_TMP).c_str(), nullptr);
        m_folder.reset(new ScratchFolder(WinePath(PN_TEST_TMP) + L"\\"));
        const std::wstring ppd = m_folder->WriteFile(L"test.ppd", kPpd);
        m_unixFolder = std::wstring(PN_TEST_TMP, PN_TEST_TMP + strlen(PN_TEST_TMP)) +
                       m_folder->Path().substr(m_folder->Path().rfind(L'\\')).replace(0, 1, L"/");
        SetJobFolder(L"job1");

        DRIVER_INFO_3W driver = {};
        driver.cVersion = 3;
        driver.pName = const_cast<wchar_t*>(kDriverName);
#ifdef _WIN64
        driver.pEnvironment = const_cast<wchar_t*>(L"Windows x64");
#else
        driver.pEnvironment = const_cast<wchar_t*>(L"Windows NT x86");
#endif
        driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
        driver.pDataFile = const_cast<wchar_t*>(ppd.c_str());
        driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
        driver.pDefaultDataType = const_cast<wchar_t*>(L"RAW");
        m_ok = AddPrinterDriverExW(nullptr, 3, (BYTE*)&driver,
                                   APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY) != FALSE;
        m_ok = m_ok && Add(kPrinterName);
        FreeDevMode();
    }
    ~TestPrinter()
    {
        RemoveTestPrinter();
        FreeDevMode();
    }
    TestPrinter(const TestPrinter&) = delete;
    TestPrinter& operator=(const TestPrinter&) = delete;

    bool Installed() const
    {
        return m_ok;
    }
    // Another printer of the same driver on the same port.
    bool AddSecond() const
    {
        return Add(kSecondPrinterName);
    }

    // The next job renders into the subfolder name of the scratch folder.
    void SetJobFolder(const std::wstring& name)
    {
        m_job = *m_folder / name;
        CreateDirectoryW(m_job.c_str(), nullptr);
        const std::wstring unixJob = m_unixFolder + L"/" + name;
        const std::wstring command =
            L"|" + std::wstring(PN_GHOSTSCRIPT, PN_GHOSTSCRIPT + strlen(PN_GHOSTSCRIPT)) +
            L" -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72"
            L" -sOutputFile='" +
            unixJob + L"/page%d.ppm' - ; : > '" + unixJob + L"/done'";
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kSpoolerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            RegSetValueExW(key, kPortName, 0, REG_SZ, (const BYTE*)command.c_str(),
                           DWORD((command.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    // Whether Ghostscript has finished the job.
    bool JobDone() const
    {
        return GetFileAttributesW((m_job + L"\\done").c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool ReadPage(int number, Page& page) const
    {
        return ReadPpm(m_job + L"\\page" + std::to_wstring(number) + L".ppm", page);
    }
    bool PageExists(int number) const
    {
        return GetFileAttributesW(
                   (m_job + L"\\page" + std::to_wstring(number) + L".ppm").c_str()) !=
               INVALID_FILE_ATTRIBUTES;
    }

private:
    static bool Add(const wchar_t* name)
    {
        PRINTER_INFO_2W info = {};
        info.pPrinterName = const_cast<wchar_t*>(name);
        info.pPortName = const_cast<wchar_t*>(kPortName);
        info.pDriverName = const_cast<wchar_t*>(kDriverName);
        info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
        info.pDatatype = const_cast<wchar_t*>(L"RAW");
        info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE printer = AddPrinterW(nullptr, 2, (BYTE*)&info);
        if (printer)
            ClosePrinter(printer);
        return printer != nullptr;
    }

    std::unique_ptr<ScratchFolder> m_folder;
    std::wstring m_unixFolder;
    std::wstring m_job;
    bool m_ok = false;
};
#endif

struct PrintDialog
{
    CPrintDlg dlg;
    PrintDialog() { LoadLanguage(); }
    bool Ready() const { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd) && dlg.bReady; }
    HWND Item(int id) const { return dlg.GetDlgItem(id); }
    // The preview's pixel at a point of the sheet given in fractions of its size.
    COLORREF SheetPixel(double fx, double fy) const
    {
        const SIZE sheet =
            PreviewSheetSize(dlg.Layout(), dlg.bmpPreview.width, dlg.bmpPreview.height);
        const int x = (dlg.bmpPreview.width - sheet.cx) / 2 + (int)(fx * sheet.cx);
        const int y = (dlg.bmpPreview.height - sheet.cy) / 2 + (int)(fy * sheet.cy);
        return dlg.bmpPreview.GetPixel(x, y);
    }
    // The copies box's edit gets text as typed.
    void TypeCopies(const std::wstring& text)
    {
        HWND edit = GetWindow(Item(IDC_COMBO_COPIES), GW_CHILD);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        TypeText(edit, text);
    }
    INT_PTR Run(Script& script)
    {
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); }, 60000);
        return result;
    }
};

// Waits for the program's message box and closes it with OK.
void CloseMessageBox(Script& script)
{
    static HWND box;
    script
        .Then([] {
            box = FindDialog(g_language.GetText(L"TEXT_APP_NAME", L"TEXT"));
            return box != nullptr;
        })
        .Do([] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON1)); })
        .Then([] { return !IsWindow(box); });
}

} // namespace

TEST(CPrintDlg, WithoutAPrinterThePreviewFollowsTheOptionsAndPrintSaysSo)
{
    RemoveTestPrinter();
    FreeDevMode();
    PrintDialog p;
    XBitmap image;
    MakeRedBlue(image, 60, 40);
    ASSERT_TRUE(p.dlg.SetImage(image, L"page.png"));
    p.dlg.nMarginL = 30;
    p.dlg.nZoomPercent = 50;
    Script script;
    script.Then([&] { return p.Ready(); })
        .Do([&] {
            // no printer: an empty list, the A4 defaults, the options shown
            EXPECT_EQ(0, SendMessageW(p.Item(IDC_COMBO_PRINTER), CB_GETCOUNT, 0, 0));
            EXPECT_EQ(L"", std::wstring(p.dlg.sPrinterName));
            EXPECT_DOUBLE_EQ(210.0, p.dlg.Layout().sheetWidthMM);
            EXPECT_DOUBLE_EQ(297.0, p.dlg.Layout().sheetHeightMM);
            EXPECT_FALSE(IsWindowVisible(p.Item(IDC_BTN_TEST)));
            EXPECT_EQ(9, SendMessageW(p.Item(IDC_COMBO_ZOOM), CB_GETCOUNT, 0, 0));
            EXPECT_EQ(L"50%", WindowText(p.Item(IDC_COMBO_ZOOM)));
            EXPECT_EQ(41, SendMessageW(p.Item(IDC_COMBO_MARGIN_T), CB_GETCOUNT, 0, 0));
            EXPECT_EQ(L"30mm", WindowText(p.Item(IDC_COMBO_MARGIN_L)));
            EXPECT_EQ(L"15mm", WindowText(p.Item(IDC_COMBO_MARGIN_T)));
            EXPECT_EQ(L"1", WindowText(p.Item(IDC_COMBO_COPIES)));
            // the portrait sheet on grey; the half-size box holds the landscape image,
            // red left of blue, right of the middle by the wider left margin
            EXPECT_EQ(kGrey, p.dlg.bmpPreview.GetPixel(1, 1));
            EXPECT_GT(p.dlg.bmpPreview.height, p.dlg.bmpPreview.width);
            EXPECT_EQ(kWhite, p.SheetPixel(0.1, 0.5));
            EXPECT_EQ(kWhite, p.SheetPixel(0.3, 0.5));
            EXPECT_TRUE(Near(kRed, p.SheetPixel(0.45, 0.5)));
            EXPECT_TRUE(Near(kBlue, p.SheetPixel(0.7, 0.5)));
            EXPECT_EQ(kWhite, p.SheetPixel(0.5, 0.35));
            // the zoom list by key: 50 % -> 60 %; the top margin: 15 -> 20 mm
            SetFocus(p.Item(IDC_COMBO_ZOOM));
            PressKey(p.Item(IDC_COMBO_ZOOM), VK_UP);
            SetFocus(p.Item(IDC_COMBO_MARGIN_T));
            PressKey(p.Item(IDC_COMBO_MARGIN_T), VK_DOWN);
        })
        .Then([&] { return p.dlg.nZoomPercent == 60 && p.dlg.nMarginT == 20; })
        .Do([&] {
            EXPECT_EQ(30, p.dlg.nMarginL);
            EXPECT_EQ(15, p.dlg.nMarginR);
            // the preview reaches the screen
            EXPECT_TRUE(
                PumpUntil([&] { return ScreenPixel(p.Item(IDC_PRINT_PREVIEW), 1, 1) == kGrey; }));
            // a quarter turn clockwise: red above blue
            Click(p.Item(IDC_CHK_ROTATE));
        })
        .Then([&] { return p.dlg.bRotate == 1; })
        .Do([&] {
            EXPECT_TRUE(Near(kRed, p.SheetPixel(0.55, 0.42)));
            EXPECT_TRUE(Near(kBlue, p.SheetPixel(0.55, 0.58)));
            // fill: the image covers the box, overflowing it left and right
            Click(p.Item(IDC_CHK_FIT_IN));
        })
        .Then([&] { return p.dlg.bFitIn == 1; })
        .Do([&] {
            EXPECT_FALSE(Near(kWhite, p.SheetPixel(0.38, 0.5)));
            // Print without a printer: a message, the dialog stays
            Click(p.Item(IDC_BTN_PRINT));
        });
    CloseMessageBox(script);
    script.Do([&] {
        EXPECT_EQ(CPrintDlg::PRINT_NO_PRINTER, p.dlg.lastPrintResult);
        EXPECT_TRUE(IsWindowVisible(p.dlg.m_hWnd));
        Click(p.Item(IDC_BTN_CLOSE));
    });
    EXPECT_EQ(IDOK, p.Run(script));
    EXPECT_EQ(60, p.dlg.nZoomPercent);
    EXPECT_EQ(20, p.dlg.nMarginT);
    EXPECT_EQ(1, p.dlg.bRotate);
    EXPECT_EQ(1, p.dlg.bFitIn);

    // Esc cancels
    PrintDialog q;
    Script esc;
    esc.Then([&] { return q.Ready(); }).Do([&] { PressKey(q.Item(IDC_BTN_PRINT), VK_ESCAPE); });
    EXPECT_EQ(IDCANCEL, q.Run(esc));
}

#ifdef PN_GHOSTSCRIPT
TEST(CPrintDlg, PrintsCopiesInBandsWhereTheLayoutSays)
{
    TestPrinter printer;
    ASSERT_TRUE(printer.Installed());
    XBitmap image;
    MakeRedBlue(image, 60, 40);

    struct Case
    {
        const char* name;
        const wchar_t* copies;
        int rotate;
        int pages;
    } cases[] = {{"two copies", L"2", 0, 2}, {"no copies", L"0", 0, 0}, {"turned", L"1", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer.SetJobFolder(std::wstring(c.name, c.name + strlen(c.name)));
        PrintDialog p;
        ASSERT_TRUE(p.dlg.SetImage(image, L"page.png"));
        p.dlg.bRotate = c.rotate;
        // a band of seven rows at a time: the page is sent in 116 bands
        p.dlg.nBandBytes = 595 * 4 * 7;
        Script script;
        script.Then([&] { return p.Ready(); })
            .Do([&] {
                // the test printer is the only one; its sheet from its physical size
                EXPECT_EQ(std::wstring(kPrinterName), std::wstring(p.dlg.sPrinterName));
                EXPECT_EQ(595, p.dlg.nPhysWidth);
                EXPECT_EQ(842, p.dlg.nPhysHeight);
                EXPECT_EQ(18, p.dlg.nOffsetX);
                EXPECT_EQ(36, p.dlg.nOffsetY);
                EXPECT_NEAR(209.9, p.dlg.Layout().sheetWidthMM, 0.1);
                EXPECT_NE(nullptr, g_appState.printSettings);
                p.TypeCopies(c.copies);
            })
            .Then([&] { return WindowText(p.Item(IDC_COMBO_COPIES)) == c.copies; })
            .Do([&] { Click(p.Item(IDC_BTN_PRINT)); });
        EXPECT_EQ(IDOK, p.Run(script));
        ASSERT_TRUE(PumpUntil([&] { return printer.JobDone(); }, 60000));

        // What the layout says at the printer's resolution, on the whole sheet.
        XBitmap sheet;
        ASSERT_TRUE(sheet.Create(595, 842, 32));
        ASSERT_TRUE(RenderPage(p.dlg.bmpImage, sheet, p.dlg.Layout(), false, 595, 842, 0));
        const RECT expected = InkBox(595, 842, [&](int x, int y) { return sheet.GetPixel(x, y); });
        for (int n = 1; n <= c.pages; n++) {
            Page page;
            ASSERT_TRUE(printer.ReadPage(n, page)) << n;
            ASSERT_EQ(595, page.width);
            ASSERT_EQ(842, page.height);
            const RECT ink =
                InkBox(page.width, page.height, [&](int x, int y) { return page.At(x, y); });
            EXPECT_NEAR(expected.left, ink.left, 1) << n;
            EXPECT_NEAR(expected.top, ink.top, 1) << n;
            EXPECT_NEAR(expected.right, ink.right, 1) << n;
            EXPECT_NEAR(expected.bottom, ink.bottom, 1) << n;
            // inside the 15 mm margins, measured on the physical sheet (42 pixels at 72
            // dpi; the printable width would make them 45): the landscape image starts at
            // the left margin, the turned one at the top margin
            EXPECT_GE(ink.left, 42);
            EXPECT_LE(ink.right, 595 - 42);
            EXPECT_NEAR(42, c.rotate ? ink.top : ink.left, 1);
            const int midX = (ink.left + ink.right) / 2, midY = (ink.top + ink.bottom) / 2;
            const int quarterX = (ink.right - ink.left) / 4, quarterY = (ink.bottom - ink.top) / 4;
            if (c.rotate) {
                EXPECT_TRUE(Near(kRed, page.At(midX, midY - quarterY), 40));
                EXPECT_TRUE(Near(kBlue, page.At(midX, midY + quarterY), 40));
            } else {
                EXPECT_TRUE(Near(kRed, page.At(midX - quarterX, midY), 40));
                EXPECT_TRUE(Near(kBlue, page.At(midX + quarterX, midY), 40));
            }
        }
        EXPECT_FALSE(printer.PageExists(c.pages + 1));
    }
}

TEST(CPrintDlg, APageTooLargeForMemoryOrARefusedJobPrintsNothingAndSaysSo)
{
    TestPrinter printer;
    ASSERT_TRUE(printer.Installed());
    std::unique_ptr<SpoolBlocked> blocked;
    PrintDialog p;
    Script script;
    script.Then([&] { return p.Ready(); }).Do([&] {
        // a sheet whose one row is past what a bitmap may hold
        p.dlg.nPhysWidth = 600000000;
        Click(p.Item(IDC_BTN_PRINT));
    });
    CloseMessageBox(script);
    script.Do([&] {
        EXPECT_EQ(CPrintDlg::PRINT_NO_MEMORY, p.dlg.lastPrintResult);
        EXPECT_TRUE(IsWindowVisible(p.dlg.m_hWnd));
        // the spooler refuses the job
        p.dlg.nPhysWidth = 595;
        blocked.reset(new SpoolBlocked);
        ASSERT_TRUE(blocked->Blocked());
        Click(p.Item(IDC_BTN_PRINT));
    });
    CloseMessageBox(script);
    script.Do([&] {
        EXPECT_EQ(CPrintDlg::PRINT_FAILED, p.dlg.lastPrintResult);
        EXPECT_TRUE(IsWindowVisible(p.dlg.m_hWnd));
        blocked.reset();
        // the printer went away while the dialog was open
        RemoveTestPrinter();
        Click(p.Item(IDC_BTN_PRINT));
    });
    CloseMessageBox(script);
    script.Do([&] {
        EXPECT_EQ(CPrintDlg::PRINT_NO_PRINTER, p.dlg.lastPrintResult);
        Click(p.Item(IDC_BTN_CLOSE));
    });
    EXPECT_EQ(IDOK, p.Run(script));
    EXPECT_FALSE(printer.JobDone()) << "no job reached the spooler";
}
TEST(CPrintDlg, TheDeviceModeStaysForTheRunAndGoesWithAnotherPrinter)
{
    TestPrinter printer;
    ASSERT_TRUE(printer.Installed());
    ASSERT_TRUE(printer.AddSecond());
    ASSERT_TRUE(SetDefaultPrinterW(kPrinterName));
    const DEVMODEW* kept = nullptr;
    {
        PrintDialog p;
        Script script;
        script.Then([&] { return p.Ready(); }).Do([&] {
            // the default printer is chosen, with its defaults as the process's device mode;
            // a landscape sheet, as its properties dialog would leave it
            EXPECT_EQ(std::wstring(kPrinterName), std::wstring(p.dlg.sPrinterName));
            DEVMODEW* mode = (DEVMODEW*)g_appState.printSettings;
            ASSERT_NE(nullptr, mode);
            EXPECT_EQ(std::wstring(kPrinterName), std::wstring(mode->dmDeviceName));
            mode->dmOrientation = DMORIENT_LANDSCAPE;
            mode->dmFields |= DM_ORIENTATION;
            kept = mode;
            Click(p.Item(IDC_BTN_CLOSE));
        });
        EXPECT_EQ(IDOK, p.Run(script));
    }
    PrintDialog p;
    Script script;
    script.Then([&] { return p.Ready(); })
        .Do([&] {
            // the next dialog of the run prints with it: a landscape sheet and preview
            EXPECT_EQ(kept, g_appState.printSettings);
            EXPECT_EQ(842, p.dlg.nPhysWidth);
            EXPECT_EQ(595, p.dlg.nPhysHeight);
            const SIZE sheet =
                PreviewSheetSize(p.dlg.Layout(), p.dlg.bmpPreview.width, p.dlg.bmpPreview.height);
            EXPECT_GT(sheet.cx, sheet.cy);
            // the other printer from the list by key: its own defaults
            HWND combo = p.Item(IDC_COMBO_PRINTER);
            const LRESULT current = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            const LRESULT other =
                SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)kSecondPrinterName);
            ASSERT_NE(CB_ERR, other);
            SetFocus(combo);
            PressKey(combo, other > current ? VK_DOWN : VK_UP);
        })
        .Then([&] { return p.dlg.sPrinterName == kSecondPrinterName; })
        .Do([&] {
            const DEVMODEW* mode = (const DEVMODEW*)g_appState.printSettings;
            ASSERT_NE(nullptr, mode);
            EXPECT_EQ(std::wstring(kSecondPrinterName), std::wstring(mode->dmDeviceName));
            EXPECT_EQ(595, p.dlg.nPhysWidth);
            EXPECT_EQ(842, p.dlg.nPhysHeight);
            Click(p.Item(IDC_BTN_CLOSE));
        });
    EXPECT_EQ(IDOK, p.Run(script));

    // The next dialog shows the default printer again: the second printer's mode is not
    // handed to it.
    PrintDialog again;
    Script third;
    third.Then([&] { return again.Ready(); }).Do([&] {
        EXPECT_EQ(std::wstring(kPrinterName), std::wstring(again.dlg.sPrinterName));
        const DEVMODEW* mode = (const DEVMODEW*)g_appState.printSettings;
        ASSERT_NE(nullptr, mode);
        EXPECT_EQ(std::wstring(kPrinterName), std::wstring(mode->dmDeviceName));
        Click(again.Item(IDC_BTN_CLOSE));
    });
    EXPECT_EQ(IDOK, again.Run(third));
}
#endif

#ifndef PN_GHOSTSCRIPT
TEST(CPrintDlg, PrintsOnTheTestPrinter)
{
    GTEST_SKIP() << "no Ghostscript at configure time (tools/setup.sh installs it): the test "
                    "printer's tests are left out";
}
#endif
