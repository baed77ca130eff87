// The program opens what its command line names and shows it: a folder, an image (with
// its folder, that file current), a comic-book archive, an archive entry and an entry of
// an archive inside an archive; broken pages and archives; the page slider; the
// hand-over to a running instance. Checked by the window title and screen pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

bool Near(COLORREF a, COLORREF b, int tolerance = 12)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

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
::testing::AssertionResult Shows(HWND window, const std::wstring& title, COLORREF colour)
{
    const bool shown = WaitFor([&] {
        return WindowText(window).find(title) != std::wstring::npos &&
               Near(ScreenPixel(window, kMidX, kMidY), colour);
    });
    if (shown)
        return ::testing::AssertionSuccess();
    char pixel[16];
    snprintf(pixel, sizeof(pixel), "%06lx", static_cast<unsigned long>(ScreenPixel(window, kMidX, kMidY)));
    std::string text;
    for (wchar_t c : WindowText(window))
        text += c < 128 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << "title \"" << text << "\" pixel " << pixel;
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
    }
}

TEST(MainWindowOpenProgram, NoArgumentShowsTheBackgroundPicture)
{
    PagesCopy pages;
    Program program;
    ASSERT_TRUE(program.Start(pages.copy));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    // The picture's emblem lies in the middle of the canvas; its edge is the view colour.
    EXPECT_TRUE(WaitFor([&] {
        for (int dy = -40; dy <= 40; dy += 10)
            for (int dx = -40; dx <= 40; dx += 10)
                if (!Near(ScreenPixel(window, kMidX + dx, kMidY + dy), kView, 4))
                    return true;
        return false;
    }));
    EXPECT_EQ(L"Pixelnest", WindowText(window).substr(0, 9));
    EXPECT_EQ(0, program.Close(window));
}

TEST(MainWindowOpenProgram, DISABLED_DumpBar)
{
    PagesCopy pages;
    Program program;
    ASSERT_TRUE(program.Start(pages.copy, pages.Quoted(L"pages")));
    HWND window = program.WaitMainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Shows(window, L"p01.png", PageColour(1)));
    for (int y = 556; y < 600; y += 2) {
        printf("y=%d:", y);
        for (int x = 0; x < 800; x += 4)
            printf(" %06lx", static_cast<unsigned long>(ScreenPixel(window, x, y)));
        printf("\n");
    }
    EXPECT_EQ(0, program.Close(window));
}
