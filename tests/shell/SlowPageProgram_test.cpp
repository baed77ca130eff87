// A page that takes seconds to decode (a large one-colour PNG, small on disk, in a CBZ)
// does not hold the window: while it loads the window answers, shows it as loading, a
// further page turn gives it up and moves on past it at once, and a close (WM_CLOSE, Alt+F4) ends the program at
// once. The real program, checked by title, screen pixels and the process's end.
#include <gtest/gtest.h>

#include <windows.h>

#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/shell/PageFixtures.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// Fitted pages, the view colour known, the window at a known place.
const char kViewSettings[] =
    "nStretchModeN=1\r\nnStretchModeA=1\r\nclrBkgnd=2105376\r\nbShowBorder=1\r\n"
    "wnd_l=60\r\nwnd_t=40\r\nwnd_r=860\r\nwnd_b=640\r\n";

// A point in the middle of the canvas (window coordinates of the 800 x 600 window).
constexpr int kMidX = 400;
constexpr int kMidY = 290;
constexpr COLORREF kView = 0x202020;
// The slow page: 16000 x 16000 pixels (about 1 GB decoded, about 1 MB in the archive).
constexpr int kSlowSide = 16000;
// The longest a close may take while the page loads (the load takes about 10 s on a
// machine loaded by other work).
constexpr DWORD kCloseMs = 5000;

void PutBig32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    PutBig32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutBig32(png, static_cast<uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An RGB PNG of one colour, deflated row by row (every row after the first is "up"
// filtered: all zeros), so that the file stays small without the pixels in memory.
std::string SolidPng(int width, int height, COLORREF colour)
{
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    PutChunk(png, "IHDR", header);

    z_stream z = {};
    if (deflateInit(&z, 6) != Z_OK)
        return std::string();
    std::string first(1 + 3 * static_cast<size_t>(width), '\0');
    for (int x = 0; x < width; x++) {
        first[1 + 3 * x] = static_cast<char>(GetRValue(colour));
        first[2 + 3 * x] = static_cast<char>(GetGValue(colour));
        first[3 + 3 * x] = static_cast<char>(GetBValue(colour));
    }
    std::string up(first.size(), '\0');
    up[0] = 2;
    std::string idat;
    std::vector<Bytef> out(1 << 16);
    for (int y = 0; y < height; y++) {
        const std::string& row = y == 0 ? first : up;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y == height - 1 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", std::string());
    return png;
}

// A release copy with "book.cbz": p01 (small), p02 (the slow page), p03 (small).
struct SlowBook
{
    SlowBook()
    {
        copy.Settings(kViewSettings);
        copy.Write(L"book.cbz", ZipOf({{"p01.png", PageBytes(PageColour(1))},
                                       {"p02.png", SolidPng(kSlowSide, kSlowSide, PageColour(2))},
                                       {"p03.png", PageBytes(PageColour(3))}}));
    }
    std::wstring Book() const { return L"\"" + copy.Path(L"book.cbz") + L"\""; }
    ReleaseCopy copy;
};

bool TitleHas(HWND window, const wchar_t* text)
{
    return WindowText(window).find(text) != std::wstring::npos;
}

// Waits until the title holds the text and the middle of the canvas has the colour.
bool Shows(HWND window, const wchar_t* title, COLORREF colour)
{
    return WaitFor([&] {
        return TitleHas(window, title) && Near(ScreenPixel(window, kMidX, kMidY), colour);
    });
}

// Starts the program on the book's first page, in front.
HWND StartOnFirstPage(Program& program, const SlowBook& book)
{
    if (!program.Start(book.copy, book.Book()))
        return nullptr;
    HWND window = program.WaitMainWindow();
    if (!window || !Shows(window, L"p01.png [1/3]", PageColour(1)))
        return nullptr;
    SetForegroundWindow(window);
    if (!WaitFor([&] { return GetForegroundWindow() == window; }))
        return nullptr;
    return window;
}

// Whether the window's thread answers a message within a second.
bool Answers(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

// A point of the on-screen message (at the top of the canvas, over the page).
COLORREF MessagePanelPixel(HWND window)
{
    return ScreenPixel(window, 400, 3 + 32 + 16 + 4);
}

// Turns to the slow page and waits until the window shows it as loading: the first page
// still in view with its title, and the loading message over it.
bool TurnToTheSlowPage(HWND window)
{
    Type(VK_RIGHT);
    const bool loading = WaitFor([&] {
        const COLORREF message = MessagePanelPixel(window);
        return TitleHas(window, L"p01.png [1/3]") &&
               Near(ScreenPixel(window, kMidX, kMidY), PageColour(1)) &&
               !Near(message, PageColour(1)) && !Near(message, kView);
    });
    if (!loading) {
        std::string text;
        for (wchar_t c : WindowText(window))
            text += c < 128 ? static_cast<char>(c) : '?';
        ADD_FAILURE() << "title \"" << text << "\" pixels " << std::hex
                      << ScreenPixel(window, kMidX, kMidY) << " " << MessagePanelPixel(window);
    }
    return loading;
}

} // namespace

TEST(SlowPageProgram, TheWindowAnswersWhileTheSlowPageLoadsAndThenShowsIt)
{
    SlowBook book;
    Program program;
    HWND window = StartOnFirstPage(program, book);
    ASSERT_TRUE(window);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(TurnToTheSlowPage(window));
    // Until the page is there the window answers every message within a second.
    int answered = 0;
    const bool shown = WaitFor([&] {
        if (!Answers(window))
            return true; // a hang ends the wait: the assertion below tells
        answered++;
        return TitleHas(window, L"p02.png [2/3]") &&
               Near(ScreenPixel(window, kMidX, kMidY), PageColour(2));
    }, 120000);
    const DWORD loadMs = GetTickCount() - start;
    EXPECT_TRUE(shown) << "the slow page shows after " << loadMs << " ms";
    EXPECT_TRUE(Answers(window));
    EXPECT_GT(answered, 1);
    EXPECT_EQ(0, program.Close(window));
}

// The turn gives the slow page up: its decode ends and the next page shows well before the
// decode would have ended. Back on the slow page it decodes again, whole; that decode's
// time is the measure of "well before".
TEST(SlowPageProgram, APageTurnDuringTheSlowPageMovesOnPastIt)
{
    SlowBook book;
    Program program;
    HWND window = StartOnFirstPage(program, book);
    ASSERT_TRUE(window);
    ASSERT_TRUE(TurnToTheSlowPage(window));
    const DWORD turned = GetTickCount();
    Type(VK_RIGHT);
    EXPECT_TRUE(WaitFor([&] { return TitleHas(window, L"p03.png [3/3]") &&
                                     Near(ScreenPixel(window, kMidX, kMidY), PageColour(3)); },
                        120000));
    const DWORD movedOnMs = GetTickCount() - turned;
    // and back to the slow page, which was not kept as broken: it decodes again and shows
    const DWORD back = GetTickCount();
    Type(VK_LEFT);
    EXPECT_TRUE(WaitFor([&] { return TitleHas(window, L"p02.png [2/3]") &&
                                     Near(ScreenPixel(window, kMidX, kMidY), PageColour(2)); },
                        120000));
    const DWORD slowMs = GetTickCount() - back;
    EXPECT_LT(movedOnMs, slowMs / 2) << "the next page showed after " << movedOnMs
                                     << " ms; the slow page's whole load took " << slowMs << " ms";
    EXPECT_EQ(0, program.Close(window));
}

TEST(SlowPageProgram, ACloseDuringTheSlowPageEndsTheProgramAtOnce)
{
    SlowBook book;
    const struct
    {
        const char* name;
        bool altF4;
    } cases[] = {{"WM_CLOSE", false}, {"Alt+F4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book.copy.Settings(kViewSettings); // not at the page the last run remembered
        Program program;
        HWND window = StartOnFirstPage(program, book);
        ASSERT_TRUE(window);
        ASSERT_TRUE(TurnToTheSlowPage(window));
        const DWORD start = GetTickCount();
        if (c.altF4)
            Type(VK_F4, {VK_MENU});
        else
            PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, program.WaitExit(kCloseMs)) << "the program ended in time";
        EXPECT_LT(GetTickCount() - start, kCloseMs);
    }
}
