#include "skin/XSkinText.h"

#include "foundation/XWindowHelpers.h"
#include "foundation/XXml.h"
#include "skin/XHtmlText.h"
#include "skin/XSkinControl.h"
#include "skin/XSkinRoot.h"
#include "skin/XSkinTextShadow.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

const UINT kDefaultFormat = DT_SINGLELINE | DT_VCENTER;

// A colour as drawn: a negative value is the system colour of its negation.
COLORREF DrawnColor(COLORREF color)
{
    const LONG value = static_cast<LONG>(color);
    return value < 0 ? GetSysColor(-value) : color;
}

// Skin markup writes tags in square brackets: "[[" is "[", "[" is "<", "]]" is "]" and
// "]" is ">".
CStringW ConvertBrackets(const CStringW& text)
{
    CStringW out;
    const int length = text.GetLength();
    for (int i = 0; i < length; i++) {
        const wchar_t c = text[i];
        if (c == L'[' || c == L']') {
            if (i + 1 < length && text[i + 1] == c) {
                out += c;
                i++;
            } else {
                out += c == L'[' ? L'<' : L'>';
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

HFONT XSkinCreateFont(int size, int bold, const wchar_t* face, int underline, int italic)
{
    const int height = size < 0 ? MulDiv(size, g_nSkinDpi, 96) : -MulDiv(size, g_nSkinDpi, 72);
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE,
                       underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, face ? face : L"");
}

XSkinText::XSkinText()
    : m_font(nullptr), m_underlineFont(nullptr), m_html(nullptr), m_htmlHover(nullptr),
      m_shadow(nullptr), m_loaded(0), m_format(kDefaultFormat), m_measureDC(nullptr)
{
    Clear();
}

XSkinText::~XSkinText()
{
    Clear();
    if (m_measureDC)
        DeleteDC(m_measureDC);
}

void XSkinText::Clear()
{
    if (m_font)
        DeleteObject(m_font);
    if (m_underlineFont)
        DeleteObject(m_underlineFont);
    m_font = m_underlineFont = nullptr;
    delete m_html;
    delete m_htmlHover;
    m_html = m_htmlHover = nullptr;
    delete m_shadow;
    m_shadow = nullptr;
    m_cache.Destroy();
    m_loaded = 0;
    m_color = 0;
    m_disabledColor = 0x808080;
    m_hoverColor = static_cast<COLORREF>(-1);
    m_text.Empty();
    m_drawCount = 1;
    m_bold = m_italic = m_underline = m_underlineHover = 0;
    m_markup = 0;
}

bool XSkinText::ParseTextFormat(const wchar_t* value, UINT& format)
{
    if (wcscmp(value, L"xycenter") == 0 || wcscmp(value, L"center") == 0) {
        format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        return true;
    }
    static const struct
    {
        const wchar_t* keyword;
        UINT flag;
    } kFlags[] = {
        {L"top", DT_TOP},
        {L"left", DT_LEFT},
        {L"hcenter", DT_CENTER},
        {L"right", DT_RIGHT},
        {L"vcenter", DT_VCENTER},
        {L"bottom", DT_BOTTOM},
        {L"wordbreak", DT_WORDBREAK},
        {L"singleline", DT_SINGLELINE},
        {L"expandtabs", DT_EXPANDTABS},
        {L"tabstop", DT_TABSTOP},
        {L"noclip", DT_NOCLIP},
        {L"externalleading", DT_EXTERNALLEADING},
        {L"noprefix", DT_NOPREFIX},
        {L"internal", DT_INTERNAL},
        {L"pathellipsis", DT_PATH_ELLIPSIS},
        {L"endellipsis", DT_END_ELLIPSIS},
    };
    format = 0;
    for (const auto& f : kFlags) {
        if (wcsstr(value, f.keyword))
            format |= f.flag;
    }
    return true;
}

XHtmlText* XSkinText::CreateHtmlText(const wchar_t* face, int size, int bold, int underline,
                                     int italic, COLORREF color) const
{
    XHtmlText* html = new XHtmlText;
    html->SetDefaultFont(face, size, bold, italic, underline, 0);
    html->fontCache.dpi = g_nSkinDpi;
    html->defaultColor = DrawnColor(color);
    html->fontQuality = CLEARTYPE_QUALITY;
    html->noWrap = (m_format & DT_SINGLELINE) ? 1 : 0;
    return html;
}

bool XSkinText::LoadFromXml(XSkinControl* control, const XXmlNode* element)
{
    Clear();
    m_loaded = 1;

    CStringW face;
    int size = 9;
    if (control && control->GetRoot()) {
        const XSkinRoot::DefaultFont& font = control->GetRoot()->GetDefaultFont();
        face = font.face;
        size = font.size;
        m_bold = font.bold;
        m_color = font.color;
    }
    bool formatGiven = false;
    if (element) {
        CStringW value;
        auto resolve = [control](const CStringW& v) {
            return control ? control->ResolveText(v) : v;
        };
        if (element->GetAttribute(L"FontFace", value)) {
            face = resolve(value);
            if (face == L"DefaultGUIFont")
                face = GetGuiFontName(nullptr);
            else if (face == L"SystemIconFont")
                face = GetIconTitleFontName(nullptr);
        }
        if (element->GetAttribute(L"FontSize", value)) {
            value = resolve(value);
            size = static_cast<int>(wcstol(value, nullptr, 10));
        }
        if (element->GetAttribute(L"FontColor", value))
            m_color = XSkinParseColor(value);
        if (element->GetAttribute(L"FontColorDisabled", value))
            m_disabledColor = XSkinParseColor(value);
        if (element->GetAttribute(L"FontColorHover", value))
            m_hoverColor = XSkinParseColor(value);
        if (element->GetAttribute(L"FontWeight", value))
            m_bold = value == L"bold" ? 1 : 0;
        if (element->GetAttribute(L"FontStyle", value))
            m_italic = value == L"italic" ? 1 : 0;
        if (element->GetAttribute(L"HtmlText", value))
            m_markup = XSkinParseBool(value);
        if (element->GetAttribute(L"FontUnderline", value))
            m_underline = XSkinParseBool(value);
        if (element->GetAttribute(L"FontUnderlineHover", value))
            m_underlineHover = XSkinParseBool(value);
        if (element->GetAttribute(L"TextFormat", value)) {
            ParseTextFormat(value, m_format);
            formatGiven = true;
        }
    }
    if (!formatGiven)
        m_format = kDefaultFormat;

    const bool hoverVariant = m_underline || m_underlineHover;
    if (m_markup) {
        m_html = CreateHtmlText(face, size, m_bold, m_underline, m_italic, m_color);
        if (!m_html)
            return false;
        if (hoverVariant || m_hoverColor != static_cast<COLORREF>(-1)) {
            const COLORREF hoverColor =
                m_hoverColor != static_cast<COLORREF>(-1) ? m_hoverColor : m_color;
            m_htmlHover = CreateHtmlText(face, size, m_bold, hoverVariant ? 1 : 0, m_italic,
                                         hoverColor);
        }
    } else {
        m_font = XSkinCreateFont(size, m_bold, face, 0, m_italic);
        if (!m_font)
            return false;
        if (hoverVariant)
            m_underlineFont = XSkinCreateFont(size, m_bold, face, 1, m_italic);
    }

    if (element) {
        CStringW value;
        if (element->GetAttribute(L"TextShadow", value) && !value.IsEmpty()) {
            m_shadow = new XSkinTextShadow;
            if (!m_shadow->Parse(value))
                return false;
        }
        if (element->GetAttribute(L"Text", value))
            m_text = control ? control->ResolveText(value) : value;
        if (element->GetAttribute(L"TextDrawCount", value))
            m_drawCount = static_cast<int>(wcstol(value, nullptr, 10));
    }
    if (m_markup) {
        m_text = ConvertBrackets(m_text);
        m_html->SetText(m_text);
        if (m_htmlHover)
            m_htmlHover->SetText(m_text);
    }
    return true;
}

bool XSkinText::SetText(const wchar_t* text)
{
    m_text = text ? text : L"";
    if (m_html)
        m_html->SetText(m_text);
    if (m_htmlHover)
        m_htmlHover->SetText(m_text);
    return true;
}

HDC XSkinText::MeasuringDC()
{
    if (!m_measureDC)
        m_measureDC = CreateCompatibleDC(nullptr);
    return m_measureDC;
}

SIZE XSkinText::GetTextSize()
{
    SIZE size = {0, 0};
    if (m_markup) {
        if (m_html) {
            m_html->SetWidth(INT_MAX);
            size.cx = m_html->GetWidestLine();
            size.cy = m_html->GetTotalHeight();
        }
        return size;
    }
    HDC dc = MeasuringDC();
    if (!dc || !m_font)
        return size;
    HGDIOBJ old = SelectObject(dc, m_font);
    size.cx = GetTextWidth(m_text, dc);
    size.cy = GetTextHeight(m_text, dc);
    SelectObject(dc, old);
    return size;
}

int XSkinText::GetHeightForWidth(int width)
{
    if (m_markup) {
        if (!m_html)
            return 0;
        m_html->SetWidth(std::max(width, 0));
        return m_html->GetTotalHeight();
    }
    HDC dc = MeasuringDC();
    if (!dc || !m_font)
        return 0;
    HGDIOBJ old = SelectObject(dc, m_font);
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, m_text, -1, &r, m_format | DT_CALCRECT);
    SelectObject(dc, old);
    return r.bottom - r.top;
}

void XSkinText::SetColor(COLORREF color)
{
    m_color = color;
    if (m_html)
        m_html->defaultColor = DrawnColor(color);
}

bool XSkinText::Draw(XBitmap* target, const RECT& rect, const RECT& padding, COLORREF color,
                     int hovered)
{
    if (!m_loaded || !target)
        return false;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return true;
    const bool shadow = m_shadow && m_shadow->HasEntries();
    if (m_cache.width != w || m_cache.height != h) {
        m_cache.Recreate(w, h, 24);
        if (shadow)
            m_shadow->GetMask().Recreate(w, h, 24);
    }
    if (!m_cache.bits)
        return true;
    m_cache.BlitDropAlpha(*target, 0, 0, rect.left, rect.top, w, h);

    if (shadow) {
        if (m_shadow->NeedsRender(m_text, w, h)) {
            m_shadow->GetMask().Fill(0);
            if (HDC mask = m_shadow->GetMaskDC()) {
                RenderText(mask, w, h, padding, 0xFFFFFF, hovered, 1);
                m_shadow->GetMask().ReleaseDC();
            }
            m_shadow->Render();
            m_shadow->SetKey(m_text, w, h);
        }
        m_shadow->Compose(m_cache);
    }

    if (HDC dc = m_cache.GetDC()) {
        RenderText(dc, w, h, padding, color, hovered, 0);
        GdiFlush();
        m_cache.ReleaseDC();
    }
    target->BlitKeepAlpha(m_cache, rect.left, rect.top, 0, 0, w, h);
    return true;
}

void XSkinText::RenderText(HDC dc, int width, int height, const RECT& padding, COLORREF color,
                           int hovered, int allWhite)
{
    if (!dc)
        return;
    if (m_markup) {
        XHtmlText* html = hovered && m_htmlHover ? m_htmlHover : m_html;
        if (!html)
            return;
        const int w = width - padding.left - padding.right;
        const int h = height - padding.top - padding.bottom;
        html->SetWidth(std::max(w, 0));
        int x = padding.left, y = padding.top;
        if (m_format & DT_VCENTER)
            y += (h - html->GetTotalHeight()) / 2;
        if (m_format & DT_CENTER)
            x += (w - html->GetWidestLine()) / 2;
        for (int i = 0; i < m_drawCount; i++)
            html->Draw(w, y, dc, x, h, allWhite);
        return;
    }
    if (!m_font)
        return;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, DrawnColor(color));
    const bool underline = m_underlineFont && (m_underline || (hovered && m_underlineHover));
    HGDIOBJ oldFont = SelectObject(dc, underline ? m_underlineFont : m_font);
    RECT r = {padding.left, padding.top, width - padding.right, height - padding.bottom};
    UINT format = m_format;
    if ((format & DT_SINGLELINE) && m_text.Find(L'\n') >= 0) {
        // A line break that a text holds (a language text's "\n") is drawn as one, also
        // in a single-line control: the lines are placed as the one line would be.
        format &= ~(DT_SINGLELINE | DT_VCENTER | DT_BOTTOM);
        RECT measured = r;
        const int textHeight = DrawTextW(dc, m_text, -1, &measured, format | DT_CALCRECT);
        if (m_format & DT_BOTTOM)
            r.top = r.bottom - textHeight;
        else if (m_format & DT_VCENTER)
            r.top += (r.bottom - r.top - textHeight) / 2;
    }
    for (int i = 0; i < m_drawCount; i++)
        DrawTextW(dc, m_text, -1, &r, format);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}
