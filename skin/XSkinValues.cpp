#include "skin/XSkinValues.h"

#include <cwchar>

int g_nSkinDpi = 96;

int XSkinScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

const XSkinNamedColor g_skinNamedColors[] = {
    {L"white", RGB(0xFF, 0xFF, 0xFF)},
    {L"whitesmoke", RGB(0xF5, 0xF5, 0xF5)},
    {L"ghostwhite", RGB(0xF8, 0xF8, 0xFF)},
    {L"snow", RGB(0xFF, 0xFA, 0xFA)},
    {L"gainsboro", RGB(0xDC, 0xDC, 0xDC)},
    {L"lightgrey", RGB(0xD3, 0xD3, 0xD3)},
    {L"silver", RGB(0xC0, 0xC0, 0xC0)},
    {L"darkgray", RGB(0xA9, 0xA9, 0xA9)},
    {L"gray", RGB(0x80, 0x80, 0x80)},
    {L"dimgray", RGB(0x69, 0x69, 0x69)},
    {L"lightslategray", RGB(0x77, 0x88, 0x99)},
    {L"slategray", RGB(0x70, 0x80, 0x90)},
    {L"darkslategray", RGB(0x2F, 0x4F, 0x4F)},
    {L"black", RGB(0x00, 0x00, 0x00)},
    {L"azure", RGB(0xF0, 0xFF, 0xFF)},
    {L"aliceblue", RGB(0xF0, 0xF8, 0xFF)},
    {L"mintcream", RGB(0xF5, 0xFF, 0xFA)},
    {L"honeydew", RGB(0xF0, 0xFF, 0xF0)},
    {L"lightcyan", RGB(0xE0, 0xFF, 0xFF)},
    {L"paleturqoise", RGB(0xAF, 0xEE, 0xEE)},
    {L"powderblue", RGB(0xB0, 0xE0, 0xE6)},
    {L"lightblue", RGB(0xAD, 0xD8, 0xED)},
    {L"lightsteelblue", RGB(0xB0, 0xC4, 0xDE)},
    {L"skyblue", RGB(0x87, 0xCE, 0xEB)},
    {L"lightskyblue", RGB(0x87, 0xCE, 0xFA)},
    {L"cyan", RGB(0x00, 0xFF, 0xFF)},
    {L"aqua", RGB(0x00, 0xFF, 0x80)},
    {L"deepskyblue", RGB(0x00, 0xBF, 0xFF)},
    {L"aquamarine", RGB(0x7F, 0xFF, 0xD4)},
    {L"turquoise", RGB(0x40, 0xE0, 0xD0)},
    {L"darkturquoise", RGB(0x00, 0xCE, 0xD1)},
    {L"lightseagreen", RGB(0x20, 0xB2, 0xAA)},
    {L"mediumturquoise", RGB(0x40, 0xE0, 0xDD)},
    {L"mediumaquamarine", RGB(0x66, 0xCD, 0xAA)},
    {L"cadetblue", RGB(0x5F, 0x9E, 0xA0)},
    {L"teal", RGB(0x00, 0x80, 0x80)},
    {L"darkcyan", RGB(0x00, 0x8B, 0x8B)},
    {L"comflowerblue", RGB(0x64, 0x95, 0xED)},
    {L"dodgerblue", RGB(0x1E, 0x90, 0xFF)},
    {L"steelblue", RGB(0x46, 0x82, 0xB4)},
    {L"royalblue", RGB(0x41, 0x69, 0xE1)},
    {L"blue", RGB(0x00, 0x00, 0xFF)},
    {L"mediumblue", RGB(0x00, 0x00, 0xCD)},
    {L"mediumslateblue", RGB(0x7B, 0x68, 0xEE)},
    {L"slateblue", RGB(0x6A, 0x5A, 0xCD)},
    {L"darkslateblue", RGB(0x48, 0x3D, 0x8B)},
    {L"darkblue", RGB(0x00, 0x00, 0x8B)},
    {L"midnightblue", RGB(0x19, 0x19, 0x70)},
    {L"navy", RGB(0x00, 0x00, 0x80)},
    {L"palegreen", RGB(0x98, 0xFB, 0x98)},
    {L"lightgreen", RGB(0x90, 0xEE, 0x90)},
    {L"mediumspringgreen", RGB(0x00, 0xFA, 0x9A)},
    {L"springgreen", RGB(0x00, 0xFF, 0x7F)},
    {L"chartreuse", RGB(0x7F, 0xFF, 0x00)},
    {L"lawngreen", RGB(0x7C, 0xFC, 0x00)},
    {L"lime", RGB(0x00, 0xFF, 0x00)},
    {L"limegreen", RGB(0x32, 0xCD, 0x32)},
    {L"greenyellow", RGB(0xAD, 0xFF, 0x2F)},
    {L"yellowgreen", RGB(0x9A, 0xCD, 0x32)},
    {L"darkseagreen", RGB(0x8F, 0xBC, 0x8F)},
    {L"mediumseagreen", RGB(0x3C, 0xB3, 0x71)},
    {L"seagreen", RGB(0x2E, 0x8B, 0x57)},
    {L"olivedrab", RGB(0x6B, 0x8E, 0x23)},
    {L"forestgreen", RGB(0x22, 0x8B, 0x22)},
    {L"green", RGB(0x00, 0x80, 0x00)},
    {L"darkkhaki", RGB(0xBD, 0xB7, 0x6B)},
    {L"olive", RGB(0x80, 0x80, 0x00)},
    {L"darkolivegreen", RGB(0x55, 0x6B, 0x2F)},
    {L"darkgreen", RGB(0x00, 0x64, 0x00)},
    {L"floralwhite", RGB(0xFF, 0xFA, 0xF0)},
    {L"seashell", RGB(0xFF, 0xF5, 0xEE)},
    {L"ivory", RGB(0xFF, 0xFF, 0xF0)},
    {L"beige", RGB(0xF5, 0xF5, 0xDC)},
    {L"cornsilk", RGB(0xFF, 0xF8, 0xDC)},
    {L"lemonchiffon", RGB(0xFF, 0xFA, 0xCD)},
    {L"lightyellow", RGB(0xFF, 0xFF, 0xE0)},
    {L"lightgoldenrodyellow", RGB(0xFA, 0xFA, 0xD2)},
    {L"papayawhip", RGB(0xFF, 0xEF, 0xD5)},
    {L"blanchedalmond", RGB(0xFF, 0xED, 0xCD)},
    {L"palegoldenrod", RGB(0xEE, 0xE8, 0xAA)},
    {L"khaki", RGB(0xF0, 0xEB, 0x8C)},
    {L"bisque", RGB(0xFF, 0xE4, 0xC4)},
    {L"moccasin", RGB(0xFF, 0xE4, 0xB5)},
    {L"navajowhite", RGB(0xFF, 0xDE, 0xAD)},
    {L"peachpuff", RGB(0xFF, 0xDA, 0xB9)},
    {L"yellow", RGB(0xFF, 0xFF, 0x00)},
    {L"gold", RGB(0xFF, 0xD7, 0x00)},
    {L"wheat", RGB(0xF5, 0xDE, 0xB3)},
    {L"orange", RGB(0xFF, 0xA5, 0x00)},
    {L"darkorange", RGB(0xFF, 0x8C, 0x00)},
    {L"oldlace", RGB(0xFD, 0xF5, 0xE6)},
    {L"linen", RGB(0xFA, 0xF0, 0xE6)},
    {L"antiquewhite", RGB(0xFA, 0xEB, 0xD7)},
    {L"lightsalmon", RGB(0xFF, 0xA0, 0x7A)},
    {L"darksalmon", RGB(0xE9, 0x96, 0x7A)},
    {L"salmon", RGB(0xFA, 0x80, 0x72)},
    {L"lightcoral", RGB(0xF0, 0x80, 0x80)},
    {L"indianred", RGB(0xCD, 0x5C, 0x5C)},
    {L"coral", RGB(0xFF, 0x7F, 0x50)},
    {L"tomato", RGB(0xFF, 0x63, 0x47)},
    {L"orangered", RGB(0xFF, 0x45, 0x00)},
    {L"red", RGB(0xFF, 0x00, 0x00)},
    {L"crimson", RGB(0xDC, 0x14, 0x3C)},
    {L"firebrick", RGB(0xB2, 0x22, 0x22)},
    {L"maroon", RGB(0x80, 0x00, 0x00)},
    {L"darkred", RGB(0x8B, 0x00, 0x00)},
    {L"lavender", RGB(0xE6, 0xE6, 0xFE)},
    {L"lavenderblush", RGB(0xFF, 0xF0, 0xF5)},
    {L"mistyrose", RGB(0xFF, 0xE4, 0xE1)},
    {L"thistle", RGB(0xD8, 0xBF, 0xD8)},
    {L"pink", RGB(0xFF, 0xC0, 0xCB)},
    {L"lightpink", RGB(0xFF, 0xB6, 0xC1)},
    {L"palevioletred", RGB(0xDB, 0x70, 0x93)},
    {L"hotpink", RGB(0xFF, 0x69, 0xB4)},
    {L"fuchsia", RGB(0xFF, 0x00, 0xEE)},
    {L"magenta", RGB(0xFF, 0x00, 0xFF)},
    {L"mediumvioletred", RGB(0xC7, 0x15, 0x85)},
    {L"deeppink", RGB(0xFF, 0x14, 0x93)},
    {L"plum", RGB(0xDD, 0xA0, 0xDD)},
    {L"violet", RGB(0xEE, 0x82, 0xEE)},
    {L"orchid", RGB(0xDA, 0x70, 0xD6)},
    {L"mediumorchid", RGB(0xBA, 0x55, 0xD3)},
    {L"mediumpurple", RGB(0x93, 0x70, 0xDB)},
    {L"blueviolet", RGB(0x8A, 0x2B, 0xE2)},
    {L"darkviolet", RGB(0x94, 0x00, 0xD3)},
    {L"darkorchid", RGB(0x99, 0x32, 0xCC)},
    {L"tan", RGB(0xD2, 0xB4, 0x8C)},
    {L"burlywood", RGB(0xDE, 0xB8, 0x87)},
    {L"sandybrown", RGB(0xF4, 0xA4, 0x60)},
    {L"peru", RGB(0xCD, 0x85, 0x3F)},
    {L"goldenrod", RGB(0xDA, 0xA5, 0x20)},
    {L"darkgoldenrod", RGB(0xB8, 0x86, 0x0B)},
    {L"chocolate", RGB(0xD2, 0x69, 0x1E)},
    {L"rosybrown", RGB(0xBC, 0x8F, 0x8F)},
    {L"sienna", RGB(0xA0, 0x52, 0x2D)},
    {L"saddlebrown", RGB(0x8B, 0x45, 0x13)},
    {L"brown", RGB(0xA5, 0x2A, 0x2A)},
    {L"transparent", 0xFFFFFFFF},
};
const int g_skinNamedColorCount = sizeof(g_skinNamedColors) / sizeof(g_skinNamedColors[0]);
static_assert(sizeof(g_skinNamedColors) / sizeof(g_skinNamedColors[0]) == 138,
              "138 named colours");

namespace {

// The running number of default control names.
int s_nextDefaultName = 1;

struct NamedValue
{
    const wchar_t* name;
    LONG_PTR value;
};

const wchar_t* const kSystemColorNames[] = {
    L"COLOR_BACKGROUND",   L"COLOR_ACTIVECAPTION", L"COLOR_INACTIVECAPTION",
    L"COLOR_MENU",         L"COLOR_WINDOW",        L"COLOR_WINDOWFRAME",
    L"COLOR_MENUTEXT",     L"COLOR_WINDOWTEXT",    L"COLOR_CAPTIONTEXT",
    L"COLOR_ACTIVEBORDER", L"COLOR_INACTIVEBORDER", L"COLOR_APPWORKSPACE",
    L"COLOR_HIGHLIGHT",    L"COLOR_HIGHLIGHTTEXT", L"COLOR_BTNFACE",
    L"COLOR_BTNSHADOW",    L"COLOR_GRAYTEXT",      L"COLOR_BTNTEXT",
    L"COLOR_INACTIVECAPTIONTEXT", L"COLOR_BTNHIGHLIGHT"};

#define XSKIN_NAMED(x) {L## #x, reinterpret_cast<LONG_PTR>(x)}
const NamedValue kCursors[] = {
    XSKIN_NAMED(IDC_HAND),     XSKIN_NAMED(IDC_ARROW),       XSKIN_NAMED(IDC_IBEAM),
    XSKIN_NAMED(IDC_WAIT),     XSKIN_NAMED(IDC_CROSS),       XSKIN_NAMED(IDC_UPARROW),
    XSKIN_NAMED(IDC_SIZE),     XSKIN_NAMED(IDC_ICON),        XSKIN_NAMED(IDC_SIZENWSE),
    XSKIN_NAMED(IDC_SIZENESW), XSKIN_NAMED(IDC_SIZEWE),      XSKIN_NAMED(IDC_SIZENS),
    XSKIN_NAMED(IDC_SIZEALL),  XSKIN_NAMED(IDC_APPSTARTING), XSKIN_NAMED(IDC_HELP),
    XSKIN_NAMED(IDC_NO)};
#undef XSKIN_NAMED

#define XSKIN_NAMED(x) {L## #x, x}
const NamedValue kHitTests[] = {
    XSKIN_NAMED(HTTRANSPARENT), XSKIN_NAMED(HTNOWHERE),     XSKIN_NAMED(HTCLIENT),
    XSKIN_NAMED(HTCAPTION),     XSKIN_NAMED(HTSYSMENU),     XSKIN_NAMED(HTGROWBOX),
    XSKIN_NAMED(HTSIZE),        XSKIN_NAMED(HTMENU),        XSKIN_NAMED(HTHSCROLL),
    XSKIN_NAMED(HTVSCROLL),     XSKIN_NAMED(HTMINBUTTON),   XSKIN_NAMED(HTMAXBUTTON),
    XSKIN_NAMED(HTLEFT),        XSKIN_NAMED(HTRIGHT),       XSKIN_NAMED(HTTOP),
    XSKIN_NAMED(HTTOPLEFT),     XSKIN_NAMED(HTTOPRIGHT),    XSKIN_NAMED(HTBOTTOM),
    XSKIN_NAMED(HTBOTTOMLEFT),  XSKIN_NAMED(HTBOTTOMRIGHT), XSKIN_NAMED(HTBORDER),
    XSKIN_NAMED(HTOBJECT),      XSKIN_NAMED(HTCLOSE),       XSKIN_NAMED(HTHELP)};

#undef XSKIN_NAMED

// style values are unsigned longs on 32 bits; XSkinParseWindowStyle takes the DWORD back
#define XSKIN_NAMED(x) {L## #x, static_cast<LONG_PTR>(x)}
const NamedValue kWindowStyles[] = {
    XSKIN_NAMED(WS_OVERLAPPED),   XSKIN_NAMED(WS_POPUP),       XSKIN_NAMED(WS_CHILD),
    XSKIN_NAMED(WS_MINIMIZE),     XSKIN_NAMED(WS_VISIBLE),     XSKIN_NAMED(WS_DISABLED),
    XSKIN_NAMED(WS_CLIPSIBLINGS), XSKIN_NAMED(WS_CLIPCHILDREN), XSKIN_NAMED(WS_MAXIMIZE),
    XSKIN_NAMED(WS_CAPTION),      XSKIN_NAMED(WS_BORDER),      XSKIN_NAMED(WS_DLGFRAME),
    XSKIN_NAMED(WS_VSCROLL),      XSKIN_NAMED(WS_HSCROLL),     XSKIN_NAMED(WS_SYSMENU),
    XSKIN_NAMED(WS_THICKFRAME),   XSKIN_NAMED(WS_GROUP),       XSKIN_NAMED(WS_TABSTOP),
    XSKIN_NAMED(WS_MINIMIZEBOX),  XSKIN_NAMED(WS_MAXIMIZEBOX), XSKIN_NAMED(WS_TILED),
    XSKIN_NAMED(WS_ICONIC),       XSKIN_NAMED(WS_SIZEBOX),     XSKIN_NAMED(WS_TILEDWINDOW),
    XSKIN_NAMED(ES_LEFT),         XSKIN_NAMED(ES_CENTER),      XSKIN_NAMED(ES_RIGHT),
    XSKIN_NAMED(ES_MULTILINE),    XSKIN_NAMED(ES_UPPERCASE),   XSKIN_NAMED(ES_LOWERCASE),
    XSKIN_NAMED(ES_PASSWORD),     XSKIN_NAMED(ES_AUTOVSCROLL), XSKIN_NAMED(ES_AUTOHSCROLL),
    XSKIN_NAMED(ES_NOHIDESEL),    XSKIN_NAMED(ES_OEMCONVERT),  XSKIN_NAMED(ES_READONLY),
    XSKIN_NAMED(ES_WANTRETURN),   XSKIN_NAMED(ES_NUMBER)};
#undef XSKIN_NAMED

const wchar_t* const kImageTypes[] = {L"default", L"center",    L"tile",
                                      L"stretch", L"frame",     L"hframe",
                                      L"vframe",  L"fillframe", L"left_center"};

template <size_t N> const NamedValue* FindNamed(const NamedValue (&table)[N], const wchar_t* name)
{
    if (!name)
        return nullptr;
    for (const NamedValue& row : table) {
        if (wcscmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

int ReadInt(const wchar_t* value)
{
    return value ? static_cast<int>(wcstol(value, nullptr, 10)) : 0;
}

} // namespace

int XSkinParseInt(const wchar_t* value)
{
    return MulDiv(ReadInt(value), g_nSkinDpi, 96);
}

void XSkinParseRect(const wchar_t* value, int& a, int& b, int& c, int& d)
{
    if (!value)
        return;
    int v[4] = {a, b, c, d};
    const int read = swscanf(value, L"%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    for (int i = 0; i < read && i < 4; i++)
        v[i] = MulDiv(v[i], g_nSkinDpi, 96);
    a = v[0];
    b = v[1];
    c = v[2];
    d = v[3];
}

int XSkinParseBool(const wchar_t* value)
{
    return value && (wcscmp(value, L"true") == 0 || wcscmp(value, L"1") == 0) ? 1 : 0;
}

CStringW XSkinMakeDefaultName()
{
    CStringW name;
    name.Format(L"NonameControl-%d", s_nextDefaultName++);
    return name;
}

int XSkinParseRgbOrName(const wchar_t* value, int namedColors, COLORREF& color)
{
    CStringW text(value);
    text.MakeLower();
    if (text.GetLength() > 0 && text[0] == L'#') {
        unsigned red = 0, green = 0, blue = 0;
        swscanf(text.GetString() + 1, L"%2x%2x%2x", &red, &green, &blue);
        color = RGB(red, green, blue);
        return 1;
    }
    for (int i = 0; i < namedColors && i < g_skinNamedColorCount; i++) {
        if (text == g_skinNamedColors[i].name) {
            color = g_skinNamedColors[i].color;
            return 1;
        }
    }
    return 0;
}

COLORREF XSkinParseColor(const wchar_t* value)
{
    COLORREF color = 0;
    if (XSkinParseRgbOrName(value, g_skinNamedColorCount, color))
        return color;
    CStringW text(value);
    text.MakeUpper();
    for (int i = 0; i < static_cast<int>(sizeof(kSystemColorNames) / sizeof(kSystemColorNames[0]));
         i++) {
        if (text == kSystemColorNames[i])
            return static_cast<COLORREF>(-(i + 1));
    }
    return 0;
}

HCURSOR XSkinParseCursor(const wchar_t* value)
{
    const NamedValue* row = FindNamed(kCursors, value);
    return row ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(row->value)) : nullptr;
}

int XSkinParseNcHitTest(const wchar_t* value)
{
    const NamedValue* row = FindNamed(kHitTests, value);
    return row ? static_cast<int>(row->value) : -2;
}

int XSkinParseImageType(const wchar_t* value, int& out)
{
    if (!value)
        return 0;
    for (int i = 0; i < static_cast<int>(sizeof(kImageTypes) / sizeof(kImageTypes[0])); i++) {
        if (wcscmp(kImageTypes[i], value) == 0) {
            out = i;
            return 1;
        }
    }
    return 0;
}

DWORD XSkinParseWindowStyle(const wchar_t* name)
{
    const NamedValue* row = FindNamed(kWindowStyles, name);
    return row ? static_cast<DWORD>(row->value) : 0;
}

DWORD XSkinParseWindowStyles(const wchar_t* value)
{
    CStringW list(value);
    DWORD styles = 0;
    int position = 0;
    for (;;) {
        CStringW part = list.Tokenize(L",", position);
        if (position < 0)
            break;
        styles |= XSkinParseWindowStyle(part);
    }
    return styles;
}
