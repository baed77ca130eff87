#include "skin/XSkinValues.h"

#include <gtest/gtest.h>

#include "skin/XSkinError.h"
#include "skin/XSkinImage.h"
#include "tests/skin/SkinTestSupport.h"

namespace {

using skintest::DpiScope;

TEST(XSkinValuesTest, Colors)
{
    struct Case
    {
        const wchar_t* value;
        COLORREF expected;
    } cases[] = {
        {L"#FF8000", RGB(255, 128, 0)},
        {L"#ff8000", RGB(255, 128, 0)},
        {L"#F", RGB(15, 0, 0)},
        {L"#", RGB(0, 0, 0)},
        {L"Red", RGB(255, 0, 0)},
        {L"RED", RGB(255, 0, 0)},
        {L"paleturqoise", RGB(0xAF, 0xEE, 0xEE)}, // the table's spelling
        {L"paleturquoise", 0},                    // not the usual one
        {L"aqua", RGB(0x00, 0xFF, 0x80)},
        {L"fuchsia", RGB(0xFF, 0x00, 0xEE)},
        {L"brown", RGB(0xA5, 0x2A, 0x2A)}, // the last named colour
        {L"transparent", 0xFFFFFFFF},
        {L"color_btnface", static_cast<COLORREF>(-15)},
        {L"COLOR_BACKGROUND", static_cast<COLORREF>(-1)},
        {L"Color_BtnHighlight", static_cast<COLORREF>(-20)},
        {L"COLOR_SCROLLBAR", 0},
        {L"nosuchcolour", 0},
        {L"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, XSkinParseColor(c.value)) << static_cast<const void*>(c.value);
    EXPECT_EQ(138, g_skinNamedColorCount);
}

TEST(XSkinValuesTest, NumbersAndRectanglesScaleWithTheSkinDpi)
{
    struct Case
    {
        int dpi;
        const wchar_t* value;
        int expected;
    } ints[] = {
        {96, L"10", 10}, {144, L"10", 15}, {144, L"-3", -5}, {120, L"7px", 9},
        {144, L"", 0},   {144, L"abc", 0}, {192, L"12", 24},
    };
    for (const Case& c : ints) {
        DpiScope dpi(c.dpi);
        EXPECT_EQ(c.expected, XSkinParseInt(c.value)) << c.dpi;
    }

    DpiScope dpi(144);
    int a = -1, b = -1, c = -1, d = -1;
    XSkinParseRect(L"1,2,3,4", a, b, c, d);
    EXPECT_EQ(2, a); // MulDiv rounds halves away from zero
    EXPECT_EQ(3, b);
    EXPECT_EQ(5, c);
    EXPECT_EQ(6, d);
    a = b = c = d = 7;
    XSkinParseRect(L"10,20", a, b, c, d);
    EXPECT_EQ(15, a);
    EXPECT_EQ(30, b);
    EXPECT_EQ(7, c) << "numbers not given leave their target";
    EXPECT_EQ(7, d);
}

TEST(XSkinValuesTest, BooleansNamesAndKeywords)
{
    EXPECT_EQ(1, XSkinParseBool(L"true"));
    EXPECT_EQ(1, XSkinParseBool(L"1"));
    EXPECT_EQ(0, XSkinParseBool(L"True"));
    EXPECT_EQ(0, XSkinParseBool(L"yes"));
    EXPECT_EQ(0, XSkinParseBool(L""));

    struct HitCase
    {
        const wchar_t* name;
        int value;
    } hits[] = {{L"HTTRANSPARENT", -1}, {L"HTNOWHERE", 0}, {L"HTCAPTION", 2},
                {L"HTGROWBOX", 4},      {L"HTSIZE", 4},    {L"HTBOTTOMRIGHT", 17},
                {L"HTHELP", 21},        {L"htcaption", -2}, {L"HTFOO", -2}};
    for (const HitCase& h : hits)
        EXPECT_EQ(h.value, XSkinParseNcHitTest(h.name));

    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), XSkinParseCursor(L"IDC_HAND"));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZENS), XSkinParseCursor(L"IDC_SIZENS"));
    EXPECT_EQ(nullptr, XSkinParseCursor(L"idc_hand"));
    EXPECT_EQ(nullptr, XSkinParseCursor(L"IDC_PIN"));

    const wchar_t* types[] = {L"default", L"center", L"tile", L"stretch", L"frame",
                              L"hframe",  L"vframe", L"fillframe", L"left_center"};
    for (int i = 0; i < 9; i++) {
        int type = -1;
        EXPECT_EQ(1, XSkinParseImageType(types[i], type));
        EXPECT_EQ(i, type);
    }
    int type = 5;
    EXPECT_EQ(0, XSkinParseImageType(L"Frame", type));
    EXPECT_EQ(5, type);

    EXPECT_EQ(0x50000000u, XSkinParseWindowStyles(L"WS_CHILD,WS_VISIBLE"));
    EXPECT_EQ(0x40000000u, XSkinParseWindowStyles(L"WS_CHILD, WS_VISIBLE"));
    EXPECT_EQ(static_cast<DWORD>(WS_CHILD | ES_READONLY),
              XSkinParseWindowStyles(L"WS_CHILD,,ES_READONLY,"));
    EXPECT_EQ(static_cast<DWORD>(WS_OVERLAPPEDWINDOW), XSkinParseWindowStyle(L"WS_TILEDWINDOW"));
    EXPECT_EQ(0u, XSkinParseWindowStyle(L"WS_EX_TOPMOST"));

    // the running number grows by one per default name, process-wide
    CStringW first = XSkinMakeDefaultName();
    CStringW second = XSkinMakeDefaultName();
    ASSERT_EQ(0, first.Find(L"NonameControl-"));
    EXPECT_EQ(_wtoi(first.Mid(14)) + 1, _wtoi(second.Mid(14)));
}

TEST(XSkinValuesTest, FrameImagesNeedSidesThatAreMultiplesOfThree)
{
    struct Case
    {
        int width, height, type, expected;
    } cases[] = {
        {30, 30, XSKIN_IMAGE_FRAME, 0},    {30, 31, XSKIN_IMAGE_FRAME, 772},
        {31, 30, XSKIN_IMAGE_FILLFRAME, 772}, {30, 31, XSKIN_IMAGE_HFRAME, 0},
        {31, 30, XSKIN_IMAGE_HFRAME, 772}, {31, 30, XSKIN_IMAGE_VFRAME, 0},
        {30, 31, XSKIN_IMAGE_VFRAME, 772}, {31, 31, XSKIN_IMAGE_TILE, 0},
    };
    for (const Case& c : cases) {
        XBitmap image;
        ASSERT_TRUE(image.Create(c.width, c.height, 32));
        EXPECT_EQ(c.expected, XSkinCheckImageSize(&image, c.type))
            << c.width << "x" << c.height << " type " << c.type;
    }
}

TEST(XSkinErrorTest, TextsAreThoseShownToTheUser)
{
    EXPECT_STREQ(L"\uC5D0\uB7EC \uC5C6\uC74C", XXmlGetErrorText(0));
    EXPECT_STREQ(L"\uC2DC\uC791\uACFC \uC885\uB8CC\uD0DC\uADF8\uAC00 \uB2E4\uB984",
                 XXmlGetErrorText(265));
    // an unknown code: the closing parenthesis is missing in the shown text
    EXPECT_STREQ(L"\uC9C0\uC815\uB418\uC9C0 \uC54A\uC740 \uC5D0\uB7EC(0x1ff", XXmlGetErrorText(511));

    XSkinError error;
    error.code = XSKIN_ERR_XML_PARSE;
    error.xmlCode = 259;
    error.xmlLine = 12;
    error.xmlColumn = 7;
    EXPECT_STREQ(L"XML \uD30C\uC2F1 \uC5D0\uB7EC(\uC885\uB8CC \uD0DC\uADF8\uAC00 \uB098\uC624\uC9C0 "
                 L"\uC54A\uC74C, line:12 col:7)",
                 XSkinGetErrorText(error));
    error.code = XSKIN_ERR_NO_IMAGEOFF; // its text misspells ImageOff
    EXPECT_EQ(0, XSkinGetErrorText(error).Find(L"ImageOnff "));
    error.code = 1000;
    EXPECT_STREQ(L"\uC9C0\uC815\uB418\uC9C0 \uC54A\uC740 \uC5D0\uB7EC\uC785\uB2C8\uB2E4.",
                 XSkinGetErrorText(error));
}

} // namespace
