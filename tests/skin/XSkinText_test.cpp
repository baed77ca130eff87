// The text object of skin controls: formats, fonts at the skin DPI, repeated drawing, the
// shadow's entries and cached layers, markup brackets and the colours of disabled
// controls.
#include "skin/XSkinText.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/XXml.h"
#include "skin/XHtmlText.h"
#include "skin/XSkinTextShadow.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::DpiScope;
using skintest::PixelAt;

// A text object loaded from the attributes of one element.
struct LoadedText
{
    explicit LoadedText(const std::wstring& attributes)
    {
        const std::wstring element = L"<Static " + attributes + L"/>";
        parsed = xml.ParseText(element.c_str());
        loaded = parsed && text.LoadFromXml(nullptr, &xml);
    }
    XXml xml;
    XSkinText text;
    bool parsed = false;
    bool loaded = false;
};

// Sum over the bitmap of how far each pixel is from white.
long Darkness(const XBitmap& b)
{
    long sum = 0;
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++) {
            const COLORREF c = b.GetPixel(x, y);
            sum += 765 - GetRValue(c) - GetGValue(c) - GetBValue(c);
        }
    return sum;
}

bool SamePixels(const XBitmap& a, const XBitmap& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}

TEST(XSkinTextTest, TextFormatKeywords)
{
    const struct
    {
        const wchar_t* value;
        UINT format;
    } cases[] = {
        {L"center", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {L"xycenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {L"singleline|vcenter hcenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {L"hcenter,,vcenter;singleline", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {L"left", DT_LEFT | DT_TOP},
        {L"nothing known", 0},
        {L"right bottom wordbreak", DT_RIGHT | DT_BOTTOM | DT_WORDBREAK},
        {L"tabstop", DT_TABSTOP},
        {L"expandtabs noclip externalleading noprefix internal",
         DT_EXPANDTABS | DT_NOCLIP | DT_EXTERNALLEADING | DT_NOPREFIX | DT_INTERNAL},
        {L"pathellipsis endellipsis", DT_PATH_ELLIPSIS | DT_END_ELLIPSIS},
        {L"Center", 0}, // keywords are compared with their case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.value).size());
        UINT format = 12345;
        EXPECT_TRUE(XSkinText::ParseTextFormat(c.value, format));
        EXPECT_EQ(c.format, format);
    }
    LoadedText plain(L"Text=\"x\"");
    ASSERT_TRUE(plain.loaded);
    EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_VCENTER), plain.text.GetFormat());
}

TEST(XSkinTextTest, FontHeightsFollowTheSkinDpi)
{
    const struct
    {
        int dpi, size, height;
    } cases[] = {{144, -12, -18}, {96, 9, -12}, {96, 0, 0}, {192, 10, -27}, {96, -12, -12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.dpi);
        DpiScope dpi(c.dpi);
        HFONT font = XSkinCreateFont(c.size, 1, L"Tahoma", 0, 1);
        ASSERT_NE(nullptr, font);
        LOGFONTW lf = {};
        GetObjectW(font, sizeof(lf), &lf);
        EXPECT_EQ(c.height, lf.lfHeight);
        EXPECT_EQ(FW_BOLD, lf.lfWeight);
        EXPECT_EQ(1, lf.lfItalic);
        EXPECT_EQ(CLEARTYPE_QUALITY, lf.lfQuality);
        DeleteObject(font);
    }
    // the object's fonts: plain, and underlined only when asked for
    DpiScope dpi(144);
    LoadedText text(L"Text=\"x\" FontSize=\"-12\" FontUnderlineHover=\"true\"");
    ASSERT_TRUE(text.loaded);
    LOGFONTW lf = {};
    GetObjectW(text.text.GetFont(), sizeof(lf), &lf);
    EXPECT_EQ(-18, lf.lfHeight);
    EXPECT_EQ(0, lf.lfUnderline);
    ASSERT_NE(nullptr, text.text.GetUnderlineFont());
    GetObjectW(text.text.GetUnderlineFont(), sizeof(lf), &lf);
    EXPECT_EQ(1, lf.lfUnderline);
    LoadedText noHover(L"Text=\"x\"");
    EXPECT_EQ(nullptr, noHover.text.GetUnderlineFont());
}

TEST(XSkinTextTest, DrawCountZeroDrawsNothingAndTwoDrawsTwice)
{
    const RECT rect = {0, 0, 120, 40};
    const RECT padding = {4, 2, 0, 0};
    auto draw = [&](const std::wstring& count, XBitmap& target) {
        LoadedText t(L"Text=\"Wave\" FontSize=\"-24\" TextShadow=\"3 3 0 #ff0000\" TextDrawCount=\"" +
                     count + L"\"");
        EXPECT_TRUE(t.loaded);
        skintest::MakeSolid(target, 120, 40, RGB(255, 255, 255));
        EXPECT_TRUE(t.text.Draw(&target, rect, padding, RGB(0, 0, 0), 0));
        EXPECT_EQ(_wtoi(count.c_str()), t.text.GetDrawCount());
    };
    XBitmap none, once, twice;
    draw(L"0", none);
    draw(L"1", once);
    draw(L"2", twice);
    EXPECT_EQ(0, Darkness(none)) << "neither text nor shadow";
    EXPECT_GT(Darkness(once), 0);
    EXPECT_GE(Darkness(twice), Darkness(once));

    // count 2 is the same text drawn twice in the same place, shadow mask included
    LoadedText t(L"Text=\"Wave\" FontSize=\"-24\"");
    XBitmap manual;
    skintest::MakeSolid(manual, 120, 40, RGB(255, 255, 255));
    XBitmap cache;
    cache.Create(120, 40, 24);
    cache.BlitDropAlpha(manual, 0, 0, 0, 0, 120, 40);
    HDC dc = cache.GetDC();
    t.text.RenderText(dc, 120, 40, padding, RGB(0, 0, 0), 0, 0);
    t.text.RenderText(dc, 120, 40, padding, RGB(0, 0, 0), 0, 0);
    cache.ReleaseDC();
    XBitmap unshadowed;
    skintest::MakeSolid(unshadowed, 120, 40, RGB(255, 255, 255));
    unshadowed.BlitKeepAlpha(cache, 0, 0, 0, 0, 120, 40);
    LoadedText two(L"Text=\"Wave\" FontSize=\"-24\" TextDrawCount=\"2\"");
    XBitmap drawn;
    skintest::MakeSolid(drawn, 120, 40, RGB(255, 255, 255));
    two.text.Draw(&drawn, rect, padding, RGB(0, 0, 0), 0);
    EXPECT_TRUE(SamePixels(unshadowed, drawn));
}

TEST(XSkinTextTest, ShadowEntriesAndLayers)
{
    DpiScope dpi(192);
    XSkinTextShadow shadow;
    ASSERT_TRUE(shadow.Parse(L" 1 2 3 red , 2 2 2,3  3 3 #0000ff @ ,,4 4 4 green x"));
    EXPECT_FALSE(shadow.Parse(L"1 1 1 red")) << "parsed once";
    ASSERT_EQ(3u, shadow.GetEntries().GetCount()) << "the three-token item is ignored";
    POSITION pos = shadow.GetEntries().GetHeadPosition();
    const XSkinShadowEntry* first = shadow.GetEntries().GetNext(pos);
    EXPECT_EQ(2, first->x);
    EXPECT_EQ(4, first->y);
    EXPECT_EQ(6, first->blur);
    EXPECT_EQ(RGB(255, 0, 0), first->color);
    EXPECT_EQ(0, first->merge);
    const XSkinShadowEntry* second = shadow.GetEntries().GetNext(pos);
    EXPECT_EQ(RGB(0, 0, 255), second->color);
    EXPECT_EQ(1, second->merge);
    EXPECT_EQ(0, shadow.GetEntries().GetNext(pos)->merge) << "anything but @ makes a layer";

    // the merging item joins the first layer: two layers for three items
    LoadedText t(L"Text=\"Shade\" FontSize=\"-20\" TextShadow=\"1 1 0 red, 2 2 0 blue @, 3 3 0 green\"");
    ASSERT_TRUE(t.loaded);
    XBitmap target;
    skintest::MakeSolid(target, 100, 30, RGB(255, 255, 255));
    t.text.Draw(&target, RECT{0, 0, 100, 30}, RECT{0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(2u, t.text.GetShadow()->GetLayerCount());

    // an @ item that comes first makes a layer of its own
    LoadedText lone(L"Text=\"Shade\" TextShadow=\"1 1 0 red @\"");
    skintest::MakeSolid(target, 100, 30, RGB(255, 255, 255));
    lone.text.Draw(&target, RECT{0, 0, 100, 30}, RECT{0, 0, 0, 0}, 0, 0);
    EXPECT_EQ(1u, lone.text.GetShadow()->GetLayerCount());
}

TEST(XSkinTextTest, ShadowIsDrawnUnderTheTextAndReusedOnHover)
{
    LoadedText t(L"Text=\"IIII\" FontSize=\"-30\" FontWeight=\"bold\" TextShadow=\"6 0 0 #ff0000\" "
                 L"FontColorHover=\"#00ff00\"");
    ASSERT_TRUE(t.loaded);
    XBitmap target;
    skintest::MakeSolid(target, 100, 40, RGB(255, 255, 255));
    ASSERT_TRUE(t.text.Draw(&target, RECT{0, 0, 100, 40}, RECT{0, 0, 0, 0}, RGB(0, 0, 0), 0));
    int red = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 100; x++)
            red += target.GetPixel(x, y) == RGB(255, 0, 0);
    EXPECT_GT(red, 20) << "the shadow shows beside the black strokes";
    XSkinTextShadow* shadow = t.text.GetShadow();
    const XBitmap* layer = shadow->GetLayer(0);
    ASSERT_NE(nullptr, layer);

    // only the hover state changes: the layers stay
    t.text.Draw(&target, RECT{0, 0, 100, 40}, RECT{0, 0, 0, 0}, RGB(0, 255, 0), 1);
    EXPECT_EQ(layer, shadow->GetLayer(0));
    EXPECT_FALSE(shadow->NeedsRender(L"IIII", 100, 40));
    // a new text or size needs them again
    EXPECT_TRUE(shadow->NeedsRender(L"IIIJ", 100, 40));
    EXPECT_TRUE(shadow->NeedsRender(L"IIII", 101, 40));
}

TEST(XSkinTextTest, MarkupBracketsAreConvertedAtLoadNotBySetText)
{
    LoadedText t(L"HtmlText=\"true\" Text=\"[b]x[/b] [[y]] [font color=#ff0000]z[/font]\"");
    ASSERT_TRUE(t.loaded);
    EXPECT_STREQ(L"<b>x</b> [y] <font color=#ff0000>z</font>", t.text.GetText());
    ASSERT_NE(nullptr, t.text.GetMarkup());
    EXPECT_EQ(nullptr, t.text.GetHoverMarkup());
    t.text.SetText(L"[b]z[/b]");
    EXPECT_STREQ(L"[b]z[/b]", t.text.GetText()) << "run-time text is markup as it stands";

    LoadedText hover(L"HtmlText=\"true\" Text=\"a\" FontColorHover=\"red\"");
    EXPECT_NE(nullptr, hover.text.GetHoverMarkup());
}

TEST(XSkinTextTest, DisabledControlDrawsPlainTextGreyAndMarkupInItsColours)
{
    skintest::SkinFolder skin;
    skin.Text(L"skin.xml",
              skintest::SkinXml("", "<Static ID=\"IDOK\" Align=\"top\" Height=\"50\" Enable=\"false\" "
                                    "Text=\"MMMMMM\" FontSize=\"-30\" FontColor=\"#ff0000\"/>"
                                    "<Static ID=\"IDCANCEL\" Align=\"top\" Height=\"50\" "
                                    "Enable=\"false\" HtmlText=\"true\" Text=\"MMMMMM\" "
                                    "FontSize=\"-30\" FontColor=\"#ff0000\"/>",
                                "Color=\"white\""));
    skintest::SkinHost host;
    host.Open(50, 50, 300, 100);
    ASSERT_EQ(1, host.Load(skin.Path(), L"skin.xml"));
    int grey = 0, redPlain = 0, redMarkup = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 300; x++) {
            const COLORREF plain = PixelAt(host.root, x, y);
            grey += plain == RGB(0x80, 0x80, 0x80);
            redPlain += GetRValue(plain) > 200 && GetGValue(plain) < 100;
            const COLORREF markup = PixelAt(host.root, x, y + 50);
            redMarkup += GetRValue(markup) > 200 && GetGValue(markup) < 100;
        }
    EXPECT_GT(grey, 50);
    EXPECT_EQ(0, redPlain);
    EXPECT_GT(redMarkup, 50);
}

TEST(XSkinTextTest, MeasuresPlainAndMarkupText)
{
    LoadedText plain(L"Text=\"ab\" FontSize=\"-20\"");
    const SIZE one = plain.text.GetTextSize();
    plain.text.SetText(L"ab\nabab");
    const SIZE two = plain.text.GetTextSize();
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(2 * one.cy, two.cy);
    EXPECT_GT(two.cx, one.cx);

    LoadedText wrapped(L"Text=\"one two three four\" FontSize=\"-20\" TextFormat=\"wordbreak\"");
    const int oneLine = wrapped.text.GetHeightForWidth(2000);
    EXPECT_GT(wrapped.text.GetHeightForWidth(60), oneLine);

    LoadedText markup(L"HtmlText=\"true\" Text=\"one two three four\" FontSize=\"-20\" "
                      L"TextFormat=\"left\"");
    const SIZE wide = markup.text.GetTextSize();
    EXPECT_GT(wide.cx, 0);
    EXPECT_GT(markup.text.GetHeightForWidth(60), wide.cy);
}

} // namespace
