#include "skin/XHtmlText.h"

#include "foundation/XWindowHelpers.h"
#include "skin/XSkinValues.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Words are runs of ASCII letters and digits; a line may end after any other character.
bool IsWordChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsNamed(const XHtmlElement* element, const wchar_t* name)
{
    return element->name.CompareNoCase(name) == 0;
}

} // namespace

// ---- XHtmlFontCache ----

HFONT XHtmlFontCache::GetFont(const XHtmlFont& font, int quality)
{
    CStringW key;
    key.Format(L"%s-%d-%d-%d-%d", font.face, font.size, font.bold, font.italic, font.underline);
    HFONT handle = nullptr;
    if (m_fonts.Lookup(key, handle))
        return handle;
    const int height = font.size >= 0 ? -MulDiv(font.size, dpi, 72) : MulDiv(font.size, dpi, 96);
    handle = CreateFontW(height, 0, 0, 0, font.bold ? 900 : 400, font.italic ? TRUE : FALSE,
                         font.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, static_cast<DWORD>(quality),
                         DEFAULT_PITCH, font.face);
    if (handle)
        m_fonts.SetAt(key, handle);
    return handle;
}

void XHtmlFontCache::Clear()
{
    POSITION pos = m_fonts.GetStartPosition();
    while (pos)
        DeleteObject(m_fonts.GetNextValue(pos));
    m_fonts.RemoveAll();
}

// ---- XHtmlText ----

XHtmlText::XHtmlText()
    : defaultColor(0), fontQuality(0), lineSpacing(130), noWrap(0), breakAnywhere(0),
      keepWhitespace(0), m_color(0), m_dc(nullptr), m_wrapWidth(INT_MAX), m_widest(0),
      m_totalHeight(0), m_trimAfterBreak(0)
{
    int height = 0;
    m_defaultFont.face = GetGuiFontName(&height);
    m_defaultFont.size = height;
    m_defaultFont.bold = m_defaultFont.italic = m_defaultFont.underline = 0;
    m_font = m_defaultFont;
}

XHtmlText::~XHtmlText()
{
    FreeLines();
    if (m_dc)
        DeleteDC(m_dc);
}

void XHtmlText::SetDefaultFont(const wchar_t* face, int size, int bold, int italic,
                               int underline, int spacing)
{
    m_defaultFont.face = face;
    m_defaultFont.size = size;
    m_defaultFont.bold = bold;
    m_defaultFont.italic = italic;
    m_defaultFont.underline = underline;
    if (spacing > 0)
        lineSpacing = spacing;
}

void XHtmlText::Clear()
{
    m_fontStack.RemoveAll();
    m_colorStack.RemoveAll();
    m_runs.RemoveAll();
    m_parser.Reset(keepWhitespace);
    m_widest = 0;
    m_totalHeight = 0;
    m_trimAfterBreak = 0;
    m_font = m_defaultFont;
    m_color = defaultColor;
    fontCache.Clear();
    FreeLines();
}

int XHtmlText::SetText(const wchar_t* markup)
{
    Clear();
    if (!markup || !*markup)
        return 1;
    if (!m_dc)
        m_dc = CreateCompatibleDC(nullptr);
    if (!m_parser.Parse(markup))
        return 0;
    const CAtlArray<XHtmlElement*>& nodes = m_parser.GetElements();
    for (size_t i = 0; i < nodes.GetCount(); i++) {
        if (nodes[i]->type == 1)
            ProcessElement(nodes[i]);
        else
            AddTextRun(nodes[i]->name);
    }
    WrapLines();
    return 1;
}

void XHtmlText::SetWidth(int width)
{
    width = std::max(width, 0);
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    if (!m_runs.IsEmpty())
        WrapLines();
}

int XHtmlText::ParseFontSize(const wchar_t* value)
{
    static const int kHtmlSizes[] = {8, 9, 10, 12, 16, 20, 30};
    CStringW text(value);
    text.Trim();
    const int n = static_cast<int>(wcstol(text, nullptr, 10));
    if (text.GetLength() >= 2 && text.Right(2).CompareNoCase(L"pt") == 0)
        return n;
    // "px" is read like a bare number
    return kHtmlSizes[std::min(std::max(n, 0), 6)];
}

COLORREF XHtmlText::ParseColor(const wchar_t* value)
{
    // the skin's named colours without their last row, "transparent"
    COLORREF color = 0;
    return XSkinParseRgbOrName(value, g_skinNamedColorCount - 1, color) ? color : 0;
}

void XHtmlText::ApplyFontTag(const XHtmlElement* element)
{
    for (size_t i = 0; i < element->attributes.GetCount(); i++) {
        const XHtmlAttribute& attribute = element->attributes[i];
        if (attribute.name.CompareNoCase(L"size") == 0)
            m_font.size = ParseFontSize(attribute.value);
        else if (attribute.name.CompareNoCase(L"color") == 0)
            m_color = ParseColor(attribute.value);
        else if (attribute.name.CompareNoCase(L"face") == 0)
            m_font.face = attribute.value;
    }
}

void XHtmlText::PopFont()
{
    if (!m_fontStack.IsEmpty())
        m_fontStack.RemoveTailNoReturn();
    if (!m_colorStack.IsEmpty())
        m_colorStack.RemoveTailNoReturn();
    m_font = m_fontStack.IsEmpty() ? m_defaultFont : m_fontStack.GetTail();
    m_color = m_colorStack.IsEmpty() ? defaultColor : m_colorStack.GetTail();
}

void XHtmlText::ProcessElement(const XHtmlElement* element)
{
    bool styled = true;
    if (IsNamed(element, L"FONT"))
        ApplyFontTag(element);
    else if (IsNamed(element, L"B"))
        m_font.bold = 1;
    else if (IsNamed(element, L"U"))
        m_font.underline = 1;
    else if (IsNamed(element, L"I"))
        m_font.italic = 1;
    else
        styled = false;
    if (styled) {
        m_fontStack.AddTail(m_font);
        m_colorStack.AddTail(m_color);
    } else if (IsNamed(element, L"BR")) {
        XHtmlRun run = {1, 0, 0, CStringW(), m_color, nullptr};
        m_runs.Add(run);
        m_trimAfterBreak = 1;
    }
    for (size_t i = 0; i < element->children.GetCount(); i++) {
        const XHtmlElement* child = element->children[i];
        if (child->type == 1)
            ProcessElement(child);
        else
            AddTextRun(child->name);
    }
    if (styled)
        PopFont();
}

void XHtmlText::AddTextRun(const CStringW& source)
{
    CStringW text = source;
    if (m_trimAfterBreak) {
        int skip = 0;
        while (skip < text.GetLength() && IsSpace(text[skip]))
            skip++;
        text = text.Mid(skip);
        m_trimAfterBreak = 0;
    }
    if (text.IsEmpty())
        return;
    XHtmlRun run = {0, 0, 0, text, m_color, fontCache.GetFont(m_font, fontQuality)};
    SIZE size = {};
    if (MeasureText(run.font, text, text.GetLength(), &size)) {
        run.width = size.cx;
        run.height = size.cy;
    }
    m_runs.Add(run);
}

BOOL XHtmlText::MeasureText(HFONT font, const wchar_t* text, int count, SIZE* size)
{
    if (!m_dc)
        m_dc = CreateCompatibleDC(nullptr);
    if (!m_dc)
        return FALSE;
    HGDIOBJ old = font ? SelectObject(m_dc, font) : nullptr;
    const BOOL ok = GetTextExtentPoint32W(m_dc, text, count, size);
    if (old)
        SelectObject(m_dc, old);
    return ok;
}

void XHtmlText::BreakRun(const XHtmlRun& run, int first, int spaceLeft, bool lineEmpty,
                         int& count, int& width)
{
    const int length = run.text.GetLength();
    const wchar_t* text = run.text.GetString();
    count = 0;
    width = 0;
    int breakCount = 0, breakWidth = 0; // after the last character a line may end on
    for (int i = first; i < length; i++) {
        const wchar_t c = text[i];
        SIZE size = {};
        if (!MeasureText(run.font, &c, 1, &size))
            break;
        if (width + size.cx <= spaceLeft || IsSpace(c) || (lineEmpty && count == 0)) {
            count++;
            width += size.cx;
            if (!IsWordChar(c)) {
                breakCount = count;
                breakWidth = width;
            }
            continue;
        }
        // c does not fit: the segment ends before it, unless that splits a word
        const bool insideWord = IsWordChar(c) && i > first && IsWordChar(text[i - 1]);
        if (!breakAnywhere && insideWord) {
            if (breakCount > 0) {
                count = breakCount;
                width = breakWidth;
            } else if (!lineEmpty) {
                count = 0; // the word moves whole to the next line
                width = 0;
            }
            // on an empty line without a break opportunity the word breaks here
        }
        break;
    }
}

void XHtmlText::FreeLines()
{
    for (size_t i = 0; i < m_lines.GetCount(); i++)
        delete m_lines[i];
    m_lines.RemoveAll();
}

void XHtmlText::WrapLines()
{
    FreeLines();
    m_widest = 0;
    m_totalHeight = 0;
    if (m_wrapWidth <= 0)
        return;
    const int available = noWrap ? INT_MAX : m_wrapWidth;
    int spaceLeft = 0;
    int lastTextHeight = 0;
    XHtmlLine* line = nullptr;
    auto startLineIfFull = [&]() {
        if (spaceLeft >= 1)
            return;
        if (line && line->height == 0)
            line->height = lastTextHeight; // an empty line keeps the height of the text
        line = new XHtmlLine();
        line->width = line->height = line->advance = 0;
        m_lines.Add(line);
        spaceLeft = available;
    };

    for (size_t r = 0; r < m_runs.GetCount(); r++) {
        const XHtmlRun& run = m_runs[r];
        startLineIfFull();
        if (run.kind == 1) {
            spaceLeft = 0; // the next run starts a new line
            continue;
        }
        lastTextHeight = run.height;
        const int length = run.text.GetLength();
        int first = 0;
        while (first < length) {
            startLineIfFull();
            XHtmlSegment segment = {&run, first, 0, 0};
            if (first == 0 && run.width <= spaceLeft) {
                segment.count = length;
                segment.width = run.width;
            } else {
                BreakRun(run, first, spaceLeft, line->segments.IsEmpty(), segment.count,
                         segment.width);
            }
            if (segment.count == 0 && line->segments.IsEmpty())
                segment.count = 1; // unmeasurable: one character per line, never none
            if (segment.count > 0) {
                line->segments.Add(segment);
                line->width += segment.width;
                line->height = std::max(line->height, run.height);
            }
            first += segment.count;
            spaceLeft = first >= length ? spaceLeft - segment.width : 0;
        }
    }

    for (size_t i = 0; i < m_lines.GetCount(); i++) {
        XHtmlLine* l = m_lines[i];
        l->advance = lineSpacing * l->height / 100;
        m_widest = std::max(m_widest, l->width);
        m_totalHeight += i + 1 < m_lines.GetCount() ? l->advance : l->height;
    }
}

int XHtmlText::Draw(int width, int top, HDC dc, int left, int height, int white)
{
    if (width <= 0 || height <= 0 || !dc)
        return 1;
    if (width != m_wrapWidth)
        SetWidth(width);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int bottom = top + height;
    int y = top;
    for (size_t i = 0; i < m_lines.GetCount() && y <= bottom; i++) {
        const XHtmlLine& line = *m_lines[i];
        if (y + line.advance >= 0)
            DrawLine(line, dc, left, y, bottom, white);
        y += line.advance;
    }
    SetBkMode(dc, oldMode);
    return 1;
}

void XHtmlText::DrawLine(const XHtmlLine& line, HDC dc, int left, int y, int bottom, int white)
{
    int x = left;
    for (size_t i = 0; i < line.segments.GetCount(); i++) {
        const XHtmlSegment& segment = line.segments[i];
        const XHtmlRun& run = *segment.run;
        RECT rect = {x, y + line.height - run.height, x + run.width,
                     std::min(bottom, y + line.height)};
        HGDIOBJ oldFont = run.font ? SelectObject(dc, run.font) : nullptr;
        const COLORREF oldColor = SetTextColor(dc, white ? RGB(255, 255, 255) : run.color);
        DrawTextW(dc, run.text.GetString() + segment.first, segment.count, &rect,
                  DT_NOPREFIX | DT_SINGLELINE);
        SetTextColor(dc, oldColor);
        if (oldFont)
            SelectObject(dc, oldFont);
        x += segment.width;
    }
}
