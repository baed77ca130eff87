// The program opens what its command line names and shows it: a folder, an image (with
// its folder, that file current), a comic-book archive, an archive entry and an entry of
// an archive inside an archive; broken pages and archives; the page slider; the
// hand-over to a running instance. Checked by the window title and screen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "data/resource.h"
#include "foundation/XWindowHelpers.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"
#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Fitted pages, the view colour known, the window at a known place.
const char kViewSettings[] =
    "nStretchModeN=1\r\nnStretchModeA=1\r\nclrBkgnd=2105376\r\nbShowBorder=1\r\n"
    "wnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\n";
constexpr COLORREF kView = 0x202020;

// A point in the middle of the canvas (window coordinates of the 800 x 600 window).
constexpr int kMidX = 400;
constexpr int kMidY = 290;

// A release copy with a folder "pages" of three pages p01..p03.
struct PagesCopy
{
    PagesCopy()
    {
        copy.Settings(kViewSettings);
        CreateDirectoryW(copy.Path(L"pages").c_str(), nullptr);
        for (int page = 1; page <= 3; page++)
            copy.Write(L"pages\\p0" + std::to_wstring(page) + L".png", PageBytes(PageColour(page)));
    }
    std::wstring Quoted(const std::wstring& name) const { return L"\"" + copy.Path(name) + L"\""; }
    ReleaseCopy copy;
};

// Waits until the title holds the text and the middle of the canvas has the colour.
// (y: the row looked at, the middle unless given.)
::testing::AssertionResult Shows(HWND window, const std::wstring& title, COLORREF colour,
                                 int y = kMidY)
{
    const bool shown = WaitFor([&] {
        return WindowText(window).find(title) != std::wstring::npos &&
               Near(ScreenPixel(window, kMidX, y), colour);
    });
    if (shown)
        return ::testing::AssertionSuccess();
    char pixel[16];
    snprintf(pixel, sizeof(pixel), "%06lx", static_cast<unsigned long>(ScreenPixel(window, kMidX, y)));
    std::string text;
    for (wchar_t c : WindowText(window))
        text += c < 128 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << "title \"" << text << "\" pixel " << pixel;
}

// The background picture's emblem lies in the middle of the canvas (its edge is the view
// colour): some pixel there differs from the view colour.
bool ShowsBackgroundPicture(HWND window)
{
    for (int dy = -40; dy <= 40; dy += 10)
        for (int dx = -40; dx <= 40; dx += 10)
            if (!Near(ScreenPixel(window, kMidX + dx, kMidY + dy), kView, 4))
                return true;
    return false;
}

// Whether the process still has its folder of extracted archive files ("%TEMP%\PN\" and
// its process id, "-", its start time).
bool HasTempFolder(DWORD processId)
{
    wchar_t temp[MAX_PATH + 1] = L"";
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring prefix = std::to_wstring(processId) + L"-";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((std::wstring(temp) + L"PN\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
        found = found || std::wstring(data.cFileName).compare(0, prefix.size(), prefix) == 0;
    while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

} // namespace

TEST(MainWindowOpenProgram, CommandLineFormsShowTheirPage)
{
    PagesCopy pages;
    pages.copy.Write(L"book.cbz", ZipOf(PageEntries(3)));
    pages.copy.Write(L"inner.zip", ZipOf(PageEntries(4)));
    pages.copy.Write(L"outer.zip", ZipOf({{"inner.zip", ReadFileBytes(pages.copy.Path(L"inner.zip"))},
                                          {"cover.png", PageBytes(PageColour(5))}}));
    const struct
    {
        std::wstring arguments;
        std::wstring title;
        COLORREF colour;
    } cases[] = {
        {pages.Quoted(L"pages"), L"pages \x2029> p01.png [1/3]", PageColour(1)},
        {pages.copy.Path(L"pages\\p02.png"), L"pages \x2029> p02.png [2/3]", PageColour(2)},
        // spelled otherwise than the folder lists it: the folder's page all the same
        {pages.copy.Path(L"PAGES\\P02.PNG"), L"p02.png [2/3]", PageColour(2)},
        {pages.Quoted(L"pages\\p03.png"), L"p03.png [3/3]", PageColour(3)},
        {pages.Quoted(L"book.cbz"), L"book.cbz \x2029> p01.png [1/3]", PageColour(1)},
        {pages.Quoted(L"book.cbz|p02.png"), L"book.cbz \x2029> p02.png [2/3]", PageColour(2)},
        {pages.Quoted(L"outer.zip?inner.zip|p04.png"), L"p04.png [4/5]", PageColour(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments.begin(), c.arguments.end()));
        Program program;
        ASSERT_TRUE(program.Start(pages.copy, c.arguments));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(Shows(window, c.title, c.colour));
        EXPECT_EQ(0, program.Close(window));
        EXPECT_FALSE(HasTempFolder(program.Id())) << "the extracted files go with the program";
    }
}

TEST(MainWindowOpenProgram, NoArgumentShowsTheBackgroundPicture)
{
    PagesCopy pages;
    Program program;
    ASSERT_TRUE(program.Start(pages.copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(WaitFor([&] { return ShowsBackgroundPicture(window); }));
    EXPECT_EQ(L"Pixelnest", WindowText(window).substr(0, 9));
    EXPECT_EQ(0, program.Close(window));
}

namespace {

// The page slider's row in the 800 x 600 window: centred, 3 pixels a page, at least 120.
constexpr int kSliderY = 600 - 3 - 66 + 2 + 10;

// Drags the slider's thumb (16 pixels wide, at the current page) to the right end of
// the track.
void DragSliderToTheEnd(HWND window, int pages, int current)
{
    const int width = pages * 3 < 120 ? 120 : pages * 3;
    RECT rect;
    GetWindowRect(window, &rect);
    const int left = rect.left + 400 - width / 2 + 8 + (width - 16) * current / (pages - 1);
    const int right = rect.left + 400 + width / 2 - 2;
    const int y = rect.top + kSliderY;
    SetForegroundWindow(window);
    const auto send = [](DWORD flags) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
    };
    SetCursorPos(left, y);
    WaitFor([] { return false; }, 100);
    send(MOUSEEVENTF_LEFTDOWN);
    for (int x = left; x <= right; x += 10) {
        SetCursorPos(x, y);
        send(MOUSEEVENTF_MOVE);
        WaitFor([] { return false; }, 20);
    }
    SetCursorPos(right, y);
    send(MOUSEEVENTF_MOVE);
    send(MOUSEEVENTF_LEFTUP);
}

// A pixel of the message panel at the top of the canvas (its place in the 800 x 600
// window), over the edge of the background picture (the view colour).
COLORREF MessagePanelPixel(HWND window)
{
    return ScreenPixel(window, 400, 3 + 32 + 16 + 4);
}

} // namespace

TEST(MainWindowOpenProgram, BrokenJpegShowsThePlaceholderAndTheNextPageStillShows)
{
    PagesCopy pages;
    pages.copy.Write(L"pages\\p02.jpg", "\xFF\xD8\xFF\xE0 this is not really a picture");
    DeleteFileW(pages.copy.Path(L"pages\\p02.png").c_str());
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"pages\\p02.jpg")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    // The placeholder is white with two diagonals and the path across its middle.
    EXPECT_TRUE(Shows(window, L"p02.jpg [2/3]", RGB(255, 255, 255), kMidY + 80));
    DragSliderToTheEnd(window, 3, 1);
    EXPECT_TRUE(Shows(window, L"p03.png [3/3]", PageColour(3)));
    EXPECT_EQ(0, program.Close(window));
}

// A solid archive goes whole into the program's folder of extracted files, names that the
// plain path form cannot reach among them (a trailing "." or " "): the folder goes when the
// program ends, and when it was killed, at the next start. An entry of 9 MiB before the
// pages puts the first page farther from the reader than the archive is read through for
// one page, so that page comes from the extracted files.
TEST(MainWindowOpenProgram, ExtractedFilesGoAtExitAndAfterAKill)
{
    PagesCopy pages;
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("filler.bin", std::string(9 << 20, 'x'));
    for (const auto& page : PageEntries(3))
        entries.emplace_back("chapter./" + page.first, page.second);
    entries.emplace_back("notes.", "a text entry");
    entries.emplace_back("cover ", "another one");
    pages.copy.Write(L"book.tar.gz", GzipStored(TarOf(entries, false)));

    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"book.tar.gz")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    EXPECT_TRUE(HasTempFolder(program.Id())) << "the solid archive was extracted";
    EXPECT_EQ(0, program.Close(window));
    EXPECT_FALSE(HasTempFolder(program.Id())) << "the extracted files go with the program";

    Program killed;
    ASSERT_TRUE(killed.Start(pages.copy, pages.Quoted(L"book.tar.gz")));
    window = killed.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    killed.Kill();
    ASSERT_TRUE(HasTempFolder(killed.Id())) << "a killed program cannot delete its folder";
    Program next;
    ASSERT_TRUE(next.Start(pages.copy));
    window = next.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(WaitFor([&] { return !HasTempFolder(killed.Id()); }))
        << "the next start deletes what the killed one left";
    EXPECT_EQ(0, next.Close(window));
}

// A tar.gz bomb (32 GiB of zeros in 32 MB, then a page) keeps the listing busy far longer
// than any wait here: the progress window comes with its cancel, which ends the listing and
// leaves the window answering; a close during the listing ends the program at once. Nothing
// stays in the temporary folder either way.
TEST(MainWindowOpenProgram, ABombIsCancelledOrClosedDuringItsListing)
{
    PagesCopy pages;
    const unsigned long long zeros = 8ULL * 1024 * 1024 * 1024 - 1024 * 1024;
    std::vector<bombtest::BombEntry> entries;
    for (int i = 1; i <= 4; i++)
        entries.push_back({"zeros" + std::to_string(i) + ".bin", "", zeros});
    entries.push_back({"p01.png", PageBytes(PageColour(1)), 0});
    pages.copy.Write(L"bomb.tar.gz", bombtest::TarGzBomb(entries));
    auto progressWindow = [](const Program& program) -> HWND {
        for (HWND w : program.Windows(L"#32770"))
            if (GetDlgItem(w, IDC_PROGRESS_OPEN))
                return w;
        return nullptr;
    };

    Program cancelled;
    ASSERT_TRUE(cancelled.Start(pages.copy, pages.Quoted(L"bomb.tar.gz")));
    HWND window = cancelled.WaitMainWindow();
    ASSERT_TRUE(window);
    HWND progress = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (progress = progressWindow(cancelled)) != nullptr; }))
        << "the progress window comes during the listing";
    PostMessageW(GetDlgItem(progress, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return !progressWindow(cancelled) && IsWindowEnabled(window); }))
        << "Cancel ends the listing";
    EXPECT_EQ(0, cancelled.Close(window));
    EXPECT_FALSE(HasTempFolder(cancelled.Id()));

    Program closed;
    ASSERT_TRUE(closed.Start(pages.copy, pages.Quoted(L"bomb.tar.gz")));
    window = closed.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitFor([&] { return progressWindow(closed) != nullptr; }));
    EXPECT_EQ(0, closed.Close(window)) << "the close ends the listing and the program";
    EXPECT_FALSE(HasTempFolder(closed.Id()));
}

TEST(MainWindowOpenProgram, ArchivesThatCannotOpenGiveTheMessageAndTheBackground)
{
    PagesCopy pages;
    // a zip cut inside its first header holds no page at all; a text is no archive
    const std::string zip = ZipOf(PageEntries(3));
    pages.copy.Write(L"truncated.zip", zip.substr(0, 20));
    pages.copy.Write(L"text.cbz", "Just a few words, not an archive at all.\r\n");
    for (const wchar_t* name : {L"truncated.zip", L"text.cbz"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        Program program;
        ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(name)));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(WaitFor([&] { return !Near(MessagePanelPixel(window), kView, 4); }))
            << "the message shows";
        EXPECT_TRUE(WaitFor([&] { return Near(MessagePanelPixel(window), kView, 4); }))
            << "and goes after its second";
        EXPECT_EQ(L"Pixelnest", WindowText(window).substr(0, 9));
        EXPECT_EQ(std::wstring::npos, WindowText(window).find(L"["));
        EXPECT_TRUE(WaitFor([&] { return ShowsBackgroundPicture(window); }))
            << std::hex << ScreenPixel(window, kMidX, kMidY);
        EXPECT_EQ(0, program.Close(window));
    }
}

TEST(MainWindowOpenProgram, DamagedArchiveThatStillHoldsPagesListsThem)
{
    PagesCopy pages;
    // cut inside the data of the second page: the first page and the second's header are
    // whole, the rest is gone
    const std::string zip = ZipOf(PageEntries(3));
    const size_t second = zip.find("PK\x03\x04", 4);
    const size_t third = zip.find("PK\x03\x04", second + 4);
    ASSERT_NE(std::string::npos, third);
    pages.copy.Write(L"damaged.cbz", zip.substr(0, third - 10));
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"damaged.cbz")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"damaged.cbz \x2029> p01.png [1/", PageColour(1)));
    EXPECT_EQ(0, program.Close(window));
}

namespace {

// The width in pixels of a text in the skin's default font (the information panel's).
int DefaultFontTextWidth(const wchar_t* text)
{
    int height = 0;
    const CStringW face = GetGuiFontName(&height);
    HFONT font = XSkinCreateFont(MulDiv(height, 96, XSkinScreenDpi()), 0, face, 0, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size.cx;
}

// The left and right ends of the first row of light text in the information panel (the
// panel's text colour is #E8E8E8 over a dark panel and the page below), or {-1, -1}.
std::pair<int, int> FirstInfoRow(HWND window)
{
    // the panel's text area: left of its buttons, below the title bar
    const int left = 3, right = 3 + 8 + 240, top = 35, bottom = 35 + 60;
    RECT rect;
    GetWindowRect(window, &rect);
    HDC screen = GetDC(nullptr);
    const auto light = [&](int x, int y) {
        const COLORREF c = GetPixel(screen, rect.left + x, rect.top + y);
        return GetRValue(c) > 0x90 && GetGValue(c) > 0x90 && GetBValue(c) > 0x90;
    };
    int first = -1;
    for (int y = top; y < bottom && first < 0; y++)
        for (int x = left; x < right && first < 0; x++)
            if (light(x, y))
                first = y;
    std::pair<int, int> ends(-1, -1);
    for (int y = first; first >= 0 && y < first + 10; y++)
        for (int x = left; x < right; x++)
            if (light(x, y)) {
                ends.first = ends.first < 0 ? x : std::min(ends.first, x);
                ends.second = std::max(ends.second, x);
            }
    ReleaseDC(nullptr, screen);
    return ends;
}

} // namespace

TEST(MainWindowOpenProgram, InformationPanelShowsItsRowsWithoutTags)
{
    PagesCopy pages;
    pages.copy.Settings(std::string(kViewSettings) + "bShowExif=1\r\nbUseSmallExifFont=0\r\n");
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"pages\\p01.png")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    // the first row is "File: p01.png [1/3]" and nothing after it: a tag drawn as text
    // ("<br/>") would make it wider by the tag's width
    const int expected = DefaultFontTextWidth(L"File: p01.png [1/3]");
    const int tag = DefaultFontTextWidth(L"<br/>");
    ASSERT_GT(tag, 8);
    std::pair<int, int> row;
    EXPECT_TRUE(WaitFor([&] {
        row = FirstInfoRow(window);
        return row.first >= 0 && abs(row.second - row.first + 1 - expected) <= 3;
    })) << "row " << row.first << ".." << row.second << ", text " << expected << ", tag " << tag;
    EXPECT_EQ(0, program.Close(window));
}

namespace {

// The bands of rows with light text in the top message panel (360 x 44, centred at the top
// of the canvas): one per line of its text.
int MessageLines(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    HDC screen = GetDC(nullptr);
    int bands = 0;
    bool inBand = false;
    for (int y = 35 + 16; y < 35 + 16 + 44; y++) {
        bool light = false;
        for (int x = 400 - 170; x < 400 + 170 && !light; x++) {
            const COLORREF c = GetPixel(screen, rect.left + x, rect.top + y);
            light = GetRValue(c) > 0xA0 && GetGValue(c) > 0xA0 && GetBValue(c) > 0xA0;
        }
        if (light && !inBand)
            bands++;
        inBand = light;
    }
    ReleaseDC(nullptr, screen);
    return bands;
}

} // namespace

// "Cannot open the archive:" ends in a line break in the language file: the file name
// shows on a line of its own.
TEST(MainWindowOpenProgram, LineBreakOfAMessageReachesTheScreen)
{
    PagesCopy pages;
    pages.copy.Write(L"text.cbz", "Just a few words, not an archive at all.\r\n");
    // The cursor rests off the window (an earlier test may have left it anywhere): the rows
    // are counted where the panel stands when the cursor is not over the window.
    SetCursorPos(1000, 900);
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"text.cbz")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    int lines = 0;
    EXPECT_TRUE(WaitFor([&] { return (lines = MessageLines(window)) == 2; })) << lines;
    EXPECT_EQ(0, program.Close(window));
}

// The common Linux zip writes UTF-8 names without the UTF-8 flag: the page's name shows as
// it was written, in the title and in the information panel.
TEST(MainWindowOpenProgram, UnflaggedUtf8NamesInAZip)
{
    PagesCopy pages;
    pages.copy.Settings(std::string(kViewSettings) + "bShowExif=1\r\nbUseSmallExifFont=0\r\n");
    pages.copy.Write(L"names.cbz",
                     ZipOf({{"\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.png",
                             PageBytes(PageColour(1))}}));
    const std::wstring name = L"\x00DCn\x00EF" L"c\x00F6" L"d\x00E9.png";
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"names.cbz")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"names.cbz \x2029> " + name + L" [1/1]", PageColour(1)));
    const int expected = DefaultFontTextWidth((L"File: " + name + L" [1/1]").c_str());
    std::pair<int, int> row;
    EXPECT_TRUE(WaitFor([&] {
        row = FirstInfoRow(window);
        return row.first >= 0 && abs(row.second - row.first + 1 - expected) <= 3;
    })) << "row " << row.first << ".." << row.second << ", text " << expected;
    EXPECT_EQ(0, program.Close(window));
}

namespace {

// The program's password dialog (a dialog with the password edit), once shown.
HWND WaitPasswordDialog(Program& program)
{
    HWND found = nullptr;
    WaitFor([&] {
        for (HWND dialog : program.Windows(L"#32770"))
            if (GetDlgItem(dialog, 1151)) // IDC_EDIT_PASSWORD
                found = dialog;
        return found != nullptr || program.Exited();
    });
    return found;
}

// Types the password into the program's password dialog and presses OK; false when no
// dialog came.
bool TypePassword(Program& program, const wchar_t* password)
{
    HWND dialog = WaitPasswordDialog(program);
    if (!dialog)
        return false;
    SetDlgItemTextW(dialog, 1151, password);
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    return true;
}

} // namespace

TEST(MainWindowOpenProgram, EncryptedZipAsksForItsPassword)
{
    PagesCopy pages;
    pages.copy.Write(L"locked.cbz", EncryptedZipOf(PageEntries(3), "open sesame"));
    {
        Program program;
        ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"locked.cbz")));
        ASSERT_TRUE(TypePassword(program, L"open sesame"));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(Shows(window, L"locked.cbz \x2029> p01.png [1/3]", PageColour(1)));
        EXPECT_EQ(0, program.Close(window));
    }
    {
        Program program;
        ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"locked.cbz")));
        ASSERT_TRUE(TypePassword(program, L"guess"));
        HWND box = nullptr;
        WaitFor([&] {
            for (HWND candidate : program.Windows(L"#32770"))
                if (!GetDlgItem(candidate, 1151) && WindowText(candidate) == L"Pixelnest")
                    box = candidate;
            return box != nullptr;
        });
        ASSERT_TRUE(box) << "the wrong password's box";
        PostMessageW(GetDlgItem(box, 101), BM_CLICK, 0, 0);
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(WaitFor([&] { return !Near(MessagePanelPixel(window), kView, 4); }))
            << "then the cannot-open message";
        EXPECT_EQ(std::wstring::npos, WindowText(window).find(L"["));
        EXPECT_EQ(0, program.Close(window));
    }
}

TEST(MainWindowOpenProgram, SecondStartHandsItsPathToTheFirst)
{
    PagesCopy pages;
    pages.copy.Settings(std::string(kViewSettings) + "bOnlyOneInstance=1\r\n");
    pages.copy.Write(L"book.cbz", ZipOf(PageEntries(3)));
    Program first;
    ASSERT_TRUE(first.Start(pages.copy, pages.Quoted(L"pages")));
    HWND window = first.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }));

    Program second;
    ASSERT_TRUE(second.Start(pages.copy, pages.Quoted(L"book.cbz|p02.png")));
    EXPECT_EQ(0, second.WaitExit());
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(window); })) << "restored";
    EXPECT_TRUE(Shows(window, L"book.cbz \x2029> p02.png [2/3]", PageColour(2)));
    EXPECT_EQ(0, first.Close(window));
}

TEST(MainWindowOpenProgram, RewrittenPageIsShownAgain)
{
    PagesCopy pages;
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"pages\\p02.png")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(Shows(window, L"p02.png [2/3]", PageColour(2)));
    // Another program saves the shown file with other pixels.
    pages.copy.Write(L"pages\\p02.png", PageBytes(PageColour(4)));
    EXPECT_TRUE(Shows(window, L"p02.png [2/3]", PageColour(4)));
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowOpenProgram, BracketKeysWalkTheFoldersAndSlidesEndOnTheNewPage)
{
    PagesCopy pages;
    pages.copy.Settings(std::string(kViewSettings) + "nPageTurnEffect=3\r\n");
    CreateDirectoryW(pages.copy.Path(L"pages2").c_str(), nullptr);
    pages.copy.Write(L"pages2\\q01.png", PageBytes(PageColour(4)));
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"pages\\p01.png")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    // The slide in both directions ends on the new page.
    PostMessageW(window, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_TRUE(Shows(window, L"p02.png [2/3]", PageColour(2)));
    PostMessageW(window, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    // "]" and "[": the next and previous folder.
    PostMessageW(window, WM_KEYDOWN, VK_OEM_6, 0);
    EXPECT_TRUE(Shows(window, L"q01.png [1/1]", PageColour(4)));
    PostMessageW(window, WM_KEYDOWN, VK_OEM_4, 0);
    EXPECT_TRUE(Shows(window, L"p01.png [1/3]", PageColour(1)));
    EXPECT_EQ(0, program.Close(window));
}

// The page an archive was left at comes again at the next start, although the first page
// is what the program starts loading before its window exists.
TEST(MainWindowOpenProgram, AnArchiveStartsAtItsRememberedPage)
{
    PagesCopy pages;
    pages.copy.Write(L"book.cbz", ZipOf(PageEntries(3)));
    {
        Program program;
        ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"book.cbz")));
        HWND window = program.WaitMainWindow();
        ASSERT_TRUE(window);
        EXPECT_TRUE(Shows(window, L"book.cbz \x2029> p01.png [1/3]", PageColour(1)));
        PostMessageW(window, WM_KEYDOWN, VK_NEXT, 0);
        EXPECT_TRUE(Shows(window, L"book.cbz \x2029> p02.png [2/3]", PageColour(2)));
        EXPECT_EQ(0, program.Close(window));
    }
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"book.cbz")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"book.cbz \x2029> p02.png [2/3]", PageColour(2)));
    EXPECT_EQ(0, program.Close(window));
}
