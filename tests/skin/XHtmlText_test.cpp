#include "skin/XHtmlText.h"

#include <gtest/gtest.h>

#include <string>

#include "image/XBitmap.h"
#include "tests/skin/SkinTestSupport.h"

namespace {

// Every character 10 pixels wide and every run 16 high, whatever the font.
class FixedText : public XHtmlText
{
protected:
    BOOL MeasureText(HFONT, const wchar_t*, int count, SIZE* size) override
    {
        size->cx = 10 * count;
        size->cy = 16;
        return TRUE;
    }
};

// The text of each line, segments joined.
std::vector<std::wstring> Lines(const XHtmlText& text)
{
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < text.GetLineCount(); i++) {
        std::wstring line;
        const XHtmlLine& l = text.GetLine(i);
        for (size_t s = 0; s < l.segments.GetCount(); s++) {
            const XHtmlSegment& seg = l.segments[s];
            line.append(seg.run->text.GetString() + seg.first, seg.count);
        }
        lines.push_back(line);
    }
    return lines;
}

LOGFONTW FontOf(const XHtmlRun& run)
{
    LOGFONTW lf = {};
    GetObjectW(run.font, sizeof(lf), &lf);
    return lf;
}

TEST(XHtmlTextTest, FontTagsSetSizeColourAndFace)
{
    EXPECT_EQ(12, XHtmlText::ParseFontSize(L"3"));
    EXPECT_EQ(30, XHtmlText::ParseFontSize(L"12"));
    EXPECT_EQ(8, XHtmlText::ParseFontSize(L"-1"));
    EXPECT_EQ(14, XHtmlText::ParseFontSize(L" 14pt "));
    EXPECT_EQ(14, XHtmlText::ParseFontSize(L"14PT"));
    EXPECT_EQ(30, XHtmlText::ParseFontSize(L"14px")) << "px is read as a bare number";
    EXPECT_EQ(RGB(255, 0, 0), XHtmlText::ParseColor(L"#FF0000"));
    EXPECT_EQ(0x800000u, XHtmlText::ParseColor(L"Navy"));
    EXPECT_EQ(0u, XHtmlText::ParseColor(L"transparent"));

    XHtmlText text;
    ASSERT_EQ(1, text.SetText(L"<font size=3 color=#FF0000 face=\"Tahoma\">a</font>"
                              L"<font size=\"14pt\" color=\"Navy\">b</font>c"));
    ASSERT_EQ(3u, text.GetRunCount());
    EXPECT_EQ(-16, FontOf(text.GetRun(0)).lfHeight) << "12 points at 96 DPI";
    EXPECT_STREQ(L"Tahoma", FontOf(text.GetRun(0)).lfFaceName);
    EXPECT_EQ(0x0000FFu, text.GetRun(0).color);
    EXPECT_EQ(-19, FontOf(text.GetRun(1)).lfHeight);
    EXPECT_EQ(0x800000u, text.GetRun(1).color);
    EXPECT_EQ(0u, text.GetRun(2).color) << "the default colour again after the tag";

    text.fontCache.dpi = 144; // the skin text object gives the skin DPI
    text.SetDefaultFont(L"Tahoma", -20, 0, 0, 0, 0);
    ASSERT_EQ(1, text.SetText(L"<font size=-1>a</font>b"));
    EXPECT_EQ(-16, FontOf(text.GetRun(0)).lfHeight) << "-1 is HTML size 0: 8 points at 144 DPI";
    EXPECT_EQ(-30, FontOf(text.GetRun(1)).lfHeight) << "20 pixels at 96 DPI";
}

TEST(XHtmlTextTest, StyleTagsNestAndAStrayEndTagAddsNothing)
{
    XHtmlText text;
    ASSERT_EQ(1, text.SetText(L"<b>x</i>y</b>z<u><i>w</i></u>"));
    ASSERT_EQ(4u, text.GetRunCount());
    EXPECT_STREQ(L"x", text.GetRun(0).text);
    EXPECT_EQ(900, FontOf(text.GetRun(0)).lfWeight);
    EXPECT_STREQ(L"y", text.GetRun(1).text);
    EXPECT_EQ(400, FontOf(text.GetRun(1)).lfWeight);
    EXPECT_EQ(400, FontOf(text.GetRun(2)).lfWeight);
    EXPECT_TRUE(FontOf(text.GetRun(3)).lfItalic);
    EXPECT_TRUE(FontOf(text.GetRun(3)).lfUnderline);
    EXPECT_EQ(XHTML_ERR_TAG_MISMATCH, text.GetParser().GetError());
}

TEST(XHtmlTextTest, LinesBreakAfterWordsWithTheFixedMeasure)
{
    struct Case
    {
        const char* name;
        const wchar_t* markup;
        int width;
        int breakAnywhere;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"a long word alone is broken", L"abcdefghijklmno", 100, 0,
         {L"abcdefghij", L"klmno"}},
        {"after another word it moves whole", L"hello abcdefghijkl", 100, 0,
         {L"hello ", L"abcdefghij", L"kl"}},
        {"a word across runs moves whole", L"hello <b>abcdefghi</b>", 100, 0,
         {L"hello ", L"abcdefghi"}},
        {"CJK text breaks anywhere", L"ab \u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587",
         100, 0, {L"ab \u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D", L"\u6587\u4E2D\u6587"}},
        {"punctuation is a break opportunity", L"one,two,three", 100, 0,
         {L"one,two,", L"three"}},
        {"blanks are taken beyond the width", L"abcdefghij   k", 100, 0,
         {L"abcdefghij ", L"k"}},
        {"break anywhere", L"hello abcdefghijkl", 100, 1, {L"hello abcd", L"efghijkl"}},
        {"a final break adds no line", L"a<br>", 100, 0, {L"a"}},
        {"two breaks leave an empty line", L"a<br><br>b", 100, 0, {L"a", L"", L"b"}},
        {"text after a break loses its leading blank", L"a<br>   b", 100, 0, {L"a", L"b"}},
    };
    for (const Case& c : cases) {
        FixedText text;
        text.breakAnywhere = c.breakAnywhere;
        text.SetWidth(c.width);
        ASSERT_EQ(1, text.SetText(c.markup)) << c.name;
        EXPECT_EQ(c.lines, Lines(text)) << c.name;
    }

    FixedText text;
    text.SetWidth(100);
    text.SetText(L"a<br><br>b");
    ASSERT_EQ(3u, text.GetLineCount());
    EXPECT_EQ(16, text.GetLine(1).height) << "the empty line has the previous text's height";

    text.noWrap = 1;
    text.SetText(L"hello abcdefghijkl");
    EXPECT_EQ(1u, text.GetLineCount());
    EXPECT_EQ(180, text.GetWidestLine());
}

TEST(XHtmlTextTest, LinesAdvanceByTheLineSpacing)
{
    FixedText text;
    text.SetWidth(100);
    ASSERT_EQ(1, text.SetText(L"one<br>two<br>three"));
    ASSERT_EQ(3u, text.GetLineCount());
    EXPECT_EQ(20, text.GetLine(0).advance); // 130 % of 16
    EXPECT_EQ(56, text.GetTotalHeight());    // 20 + 20 + 16
    EXPECT_EQ(50, text.GetWidestLine());

    text.SetDefaultFont(L"Tahoma", 9, 0, 0, 0, 150);
    text.SetText(L"one<br>two");
    EXPECT_EQ(24 + 16, text.GetTotalHeight());
    text.SetWidth(20); // narrower: wrapped again at once
    EXPECT_EQ(std::vector<std::wstring>({L"on", L"e", L"tw", L"o"}), Lines(text));
}

TEST(XHtmlTextTest, WrappingFollowsTheRealFont)
{
    XHtmlText text;
    ASSERT_EQ(1, text.SetText(L"m"));
    const int m = text.GetRun(0).width;
    ASSERT_GT(m, 0);
    const int perLine = 100 / m;
    const std::wstring word(perLine + 3, L'm');

    text.SetWidth(100);
    ASSERT_EQ(1, text.SetText(word.c_str()));
    ASSERT_EQ(2u, text.GetLineCount());
    EXPECT_EQ(std::wstring(perLine, L'm'), Lines(text)[0]) << "alone: broken where it overflows";
    EXPECT_LE(text.GetLine(0).width, 100);

    ASSERT_EQ(1, text.SetText((L"i " + word).c_str()));
    EXPECT_EQ(L"i ", Lines(text)[0]) << "after another word: moved whole";
}

TEST(XHtmlTextTest, DrawsRunsInTheirColoursWithinTheHeight)
{
    XBitmap canvas;
    ASSERT_TRUE(skintest::MakeFilledBitmap(canvas, 200, 100, RGB(255, 255, 255)));
    XHtmlText text;
    text.SetDefaultFont(L"Tahoma", -20, 1, 0, 0, 0);
    ASSERT_EQ(1, text.SetText(L"<font color=#FF0000>MMMM</font><br>MMMM"));
    const int lineHeight = text.GetLine(0).height;
    HDC dc = canvas.GetDC();
    // only the first line fits: the second starts past the height
    EXPECT_EQ(1, text.Draw(200, 0, dc, 0, lineHeight, 0));
    canvas.ReleaseDC();
    GdiFlush();
    int red = 0, dark = 0;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < 200; x++) {
            const COLORREF c = canvas.GetPixel(x, y);
            if (GetRValue(c) > 200 && GetGValue(c) < 60)
                red += y < lineHeight;
            if (GetRValue(c) < 60 && GetGValue(c) < 60)
                dark++;
        }
    }
    EXPECT_GT(red, 20) << "the first line in red";
    EXPECT_EQ(0, dark) << "the black second line is not drawn";

    ASSERT_TRUE(skintest::MakeFilledBitmap(canvas, 200, 100, RGB(0, 0, 0)));
    dc = canvas.GetDC();
    text.Draw(200, 0, dc, 0, 100, 1);
    canvas.ReleaseDC();
    GdiFlush();
    int white = 0;
    for (int y = lineHeight; y < 100; y++)
        for (int x = 0; x < 200; x++)
            white += canvas.GetPixel(x, y) == RGB(255, 255, 255);
    EXPECT_GT(white, 20) << "the white flag draws every run in white";
    EXPECT_EQ(1, text.Draw(0, 0, dc, 0, 100, 0)) << "nothing for a zero width";
}

} // namespace
