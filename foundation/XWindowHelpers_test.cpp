/*
 * Checks the text, font, painting and window helpers on real device contexts and windows. The
 * drawing tests paint into a Canvas, a bitmap in memory, and read its pixels back, one at a time
 * with Pixel or as the bounding box of the painted area with InkBox. The canvas has to be white
 * before a drawing is measured, so a test that measures two drawings calls Clear in between. The
 * window tests compare the helpers' answers with the window's actual rectangle and state.
 */
#include "foundation/XWindowHelpers.h"

#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A memory DC with a 32-bit top-down DIB section of the size, white, with a 16-pixel font.
class Canvas
{
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // The negative height makes row 0 the top row, so y * m_width + x finds a pixel in the
        // same direction as GDI coordinates; at 32 bits a pixel the rows have no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        // The section owns the pixel memory: m_bits stays valid until DeleteObject(m_bitmap) and
        // is never freed by itself.
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<DWORD*>(bits);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        // Without antialiasing a glyph pixel has the full text colour or is left alone, so InkBox
        // sees no faint edge pixels.
        m_font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                             DEFAULT_PITCH, L"Tahoma");
        m_oldFont = SelectObject(m_dc, m_font);
        Clear();
    }
    ~Canvas()
    {
        // The old objects go back first, since a bitmap or font must not be deleted while it is
        // selected into a DC.
        SelectObject(m_dc, m_oldFont);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_font);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    void Clear()
    {
        // GDI may batch drawing calls; flushing finishes them, so that a late one cannot paint
        // over the white written here.
        GdiFlush();
        for (int i = 0; i < m_width * m_height; ++i)
            m_bits[i] = 0xFFFFFF;
    }
    DWORD Pixel(int x, int y) const
    {
        GdiFlush();
        // The top byte of a 32-bit DIB pixel carries no colour, so it is masked off before
        // comparing.
        return m_bits[y * m_width + x] & 0xFFFFFF;
    }
    // The bounding box of the pixels that are not white; empty when none.
    RECT InkBox() const
    {
        GdiFlush();
        // Starts inside out, so the first inked pixel sets all four sides: a lone pixel at (3, 4)
        // gives (3, 4, 4, 5), with right and bottom exclusive. Without ink the box keeps left
        // greater than right.
        RECT box = {m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if ((m_bits[y * m_width + x] & 0xFFFFFF) != 0xFFFFFF) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    DWORD* m_bits = nullptr;
    HGDIOBJ m_oldBitmap;
    HFONT m_font;
    HGDIOBJ m_oldFont;
};

TEST(TextMetrics, HeightCountsLinesAndWidthTakesTheWidestLine)
{
    Canvas canvas(16, 16);
    const int line = GetTextHeight(L"x", canvas.dc());
    // A zero line height would let the multiples below pass without proving anything.
    ASSERT_GT(line, 0);
    EXPECT_EQ(GetTextHeight(L"", canvas.dc()), line);
    EXPECT_EQ(GetTextHeight(nullptr, canvas.dc()), line);
    EXPECT_EQ(GetTextHeight(L"a\nb\nc", canvas.dc()), 3 * line); // two line feeds
    EXPECT_EQ(GetTextHeight(L"\n\n", canvas.dc()), 3 * line);
    EXPECT_EQ(GetTextHeight(L"a\r\nb", canvas.dc()), 2 * line); // CR is no line break

    const int shortLine = GetTextWidth(L"ab", canvas.dc());
    const int longLine = GetTextWidth(L"abcdefgh", canvas.dc());
    ASSERT_GT(shortLine, 0);
    ASSERT_GT(longLine, shortLine);
    EXPECT_EQ(GetTextWidth(L"ab\nabcdefgh\nab", canvas.dc()), longLine);
    EXPECT_EQ(GetTextWidth(L"abcdefgh\n", canvas.dc()), longLine); // empty last line never wins
    EXPECT_EQ(GetTextWidth(L"\nab", canvas.dc()), shortLine);
    EXPECT_EQ(GetTextWidth(L"", canvas.dc()), 0);
    EXPECT_EQ(GetTextWidth(nullptr, canvas.dc()), 0);
}

TEST(FontNames, GuiAndIconTitleFonts)
{
    // 12345 marks the value as unwritten, so a change shows that the function stored a height.
    int height = 12345;
    const CStringW gui = GetGuiFontName(&height);
    EXPECT_FALSE(gui.IsEmpty());
    EXPECT_NE(height, 12345);
    EXPECT_STREQ(GetGuiFontName(nullptr), gui);

    height = 12345;
    const CStringW iconTitle = GetIconTitleFontName(&height);
    EXPECT_FALSE(iconTitle.IsEmpty());
    EXPECT_NE(height, 12345);
    EXPECT_STREQ(GetIconTitleFontName(nullptr), iconTitle);
}

TEST(FillSolidRect, FillsOnlyTheRectangleAndKeepsTheBackground)
{
    Canvas canvas(20, 20);
    SetBkColor(canvas.dc(), RGB(1, 2, 3));
    const RECT rect = {5, 6, 10, 12};
    FillSolidRect(RGB(255, 0, 0), canvas.dc(), &rect);
    const RECT ink = canvas.InkBox();
    EXPECT_TRUE(EqualRect(&ink, &rect));
    EXPECT_EQ(canvas.Pixel(5, 6), 0xFF0000u); // DIB bytes are B, G, R
    EXPECT_EQ(GetBkColor(canvas.dc()), RGB(1, 2, 3));

    FillSolidRect(RGB(0, 0, 255), nullptr, &rect);
    FillSolidRect(RGB(0, 0, 255), canvas.dc(), nullptr);
    EXPECT_EQ(canvas.Pixel(5, 6), 0xFF0000u);
}

TEST(DrawCenteredText, CentresASmallTextAndTopAlignsATallOne)
{
    Canvas canvas(200, 100);
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    SetBkMode(canvas.dc(), TRANSPARENT);
    const RECT rect = {0, 0, 200, 100};
    DrawCenteredText(&rect, canvas.dc(), L"HHHH");
    const RECT ink = canvas.InkBox();
    // An empty box would have left 200 and right 0; stopping here keeps the margin checks below
    // meaningful.
    ASSERT_LT(ink.left, ink.right);
    // The glyph cell is centred; the ink sits inside it, a few pixels off at most.
    EXPECT_NEAR(ink.left, 200 - ink.right, 4);
    EXPECT_NEAR(ink.top, 100 - ink.bottom, 8);

    canvas.Clear();
    const RECT low = {0, 10, 200, 30}; // shorter than four lines
    // Four lines of a 16-pixel font need at least 64 rows and the rectangle has 20, so plain
    // centring would put the top above row 10.
    DrawCenteredText(&low, canvas.dc(), L"H\nH\nH\nH");
    const RECT tall = canvas.InkBox();
    ASSERT_LT(tall.top, tall.bottom);
    EXPECT_GE(tall.top, 10);
    EXPECT_LE(tall.top, 16);    // starts at the rectangle's top
    EXPECT_LE(tall.bottom, 30); // clipped to the rectangle

    DrawCenteredText(nullptr, canvas.dc(), L"x");
    DrawCenteredText(&rect, nullptr, L"x");
}

TEST(HitTestSizeGrip, BottomRightSquareOnly)
{
    WindowHolder window(CreateTestWindow(100, 100, 200, 150));
    ASSERT_NE(window.get(), nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window.get(), &rect));
    const int gripWidth = GetSystemMetrics(SM_CYVSCROLL);
    const int gripHeight = GetSystemMetrics(SM_CXVSCROLL);
    struct Case
    {
        LONG x, y;
        LRESULT hit;
    } cases[] = {
        {rect.right - 1, rect.bottom - 1, HTBOTTOMRIGHT}, // one pixel inside the corner
        {rect.right - gripWidth, rect.bottom - gripHeight, HTBOTTOMRIGHT},
        {rect.right - gripWidth - 1, rect.bottom - 1, HTCLIENT},
        {rect.right - 1, rect.bottom - gripHeight - 1, HTCLIENT},
        {rect.right, rect.bottom - 1, HTCLIENT}, // the right and bottom edges are outside
        {rect.right - 1, rect.bottom, HTCLIENT},
        {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, HTCLIENT},
    };
    // The first hit and the first miss on each side pin the grip exactly: with a right edge at 300
    // and a grip 17 wide, x from 283 to 299 hits, while 282 and 300 miss.
    for (const Case& c : cases)
        EXPECT_EQ(HitTestSizeGrip(window.get(), POINT{c.x, c.y}), c.hit) << c.x << "," << c.y;
}

TEST(GetWindowShowState, ReportsThePlacement)
{
    WindowHolder window(
        CreateTestWindow(50, 50, 100, 100, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ASSERT_NE(window.get(), nullptr);
    EXPECT_EQ(GetWindowShowState(window.get()), SW_SHOWNORMAL);
    ShowWindow(window.get(), SW_MINIMIZE);
    EXPECT_EQ(GetWindowShowState(window.get()), SW_SHOWMINIMIZED);
    ShowWindow(window.get(), SW_MAXIMIZE);
    EXPECT_EQ(GetWindowShowState(window.get()), SW_SHOWMAXIMIZED);
    EXPECT_EQ(GetWindowShowState(nullptr), 0);
}

} // namespace
