// XHtmlText: short rich texts in the markup of XHtmlParser (tags FONT with size, color and
// face, B, I, U and BR; other tags pass their content through) turned into styled runs,
// broken into lines for a width and drawn with GDI.
//
// Lines break after any character that is not an ASCII letter or digit (so words of
// letters and digits stay whole, CJK text breaks anywhere); a word wider than a line is
// broken where it overflows. Runs sit on the bottom of their line; a line advances by the
// line spacing (percent) of its height.
//
// Owners: the skin text object, the information panel and the about box. Fonts are owned
// by the object's cache; the device context passed to Draw stays the caller's.
// User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "skin/XHtmlParser.h"

#include <windows.h>

// The style of a run.
struct XHtmlFont
{
    int size; // points when 0 or more, pixels at 96 DPI when negative
    CStringW face;
    int bold;
    int italic;
    int underline;
};

// The fonts of a text, made on first use and owned until Clear.
class XHtmlFontCache
{
public:
    XHtmlFontCache() : dpi(96) {}
    ~XHtmlFontCache() { Clear(); }
    XHtmlFontCache(const XHtmlFontCache&) = delete;
    XHtmlFontCache& operator=(const XHtmlFontCache&) = delete;

    // The font of the style (keyed by face, size and flags), made with the quality when
    // missing; null when it cannot be made (nothing is cached then).
    HFONT GetFont(const XHtmlFont& font, int quality);
    void Clear();

    int dpi; // turns sizes into heights

private:
    CAtlMap<CStringW, HFONT> m_fonts;
};

// One piece of text in one style, or a line break.
struct XHtmlRun
{
    int kind; // 0 text, 1 line break
    int width;
    int height;
    CStringW text;
    COLORREF color;
    HFONT font; // from the cache; null for a break or a font that could not be made
};

// The part of a run on one line.
struct XHtmlSegment
{
    const XHtmlRun* run;
    int first; // index of its first character in the run
    int count;
    int width;
};

struct XHtmlLine
{
    CAtlArray<XHtmlSegment> segments;
    int width;   // the sum of the segment widths
    int height;  // the highest run on the line
    int advance; // to the next line
};

class XHtmlText
{
public:
    XHtmlText();
    virtual ~XHtmlText();
    XHtmlText(const XHtmlText&) = delete;
    XHtmlText& operator=(const XHtmlText&) = delete;

    // The style of text outside any tag; the line spacing (percent) only when above 0.
    void SetDefaultFont(const wchar_t* face, int size, int bold, int italic, int underline,
                        int lineSpacing);
    // Parses and lays the markup out at the current width. 1; 1 with no runs for an empty
    // text; 0 when nothing could be read of it.
    int SetText(const wchar_t* markup);
    // The wrap width (negative counts as 0); the lines are made again when it changed.
    void SetWidth(int width);
    // Draws the lines into the context from (left, top) down to top + height, re-wrapped
    // first when the width differs from the wrap width; white draws every run in white.
    // Nothing for a width or height of 0 or less. 1.
    int Draw(int width, int top, HDC dc, int left, int height, int white);
    // Forgets the text: runs, lines and fonts; the default style becomes current again.
    void Clear();

    // The widest line and the total height of the last layout.
    int GetWidestLine() const { return m_widest; }
    int GetTotalHeight() const { return m_totalHeight; }
    size_t GetRunCount() const { return m_runs.GetCount(); }
    const XHtmlRun& GetRun(size_t index) const { return m_runs[index]; }
    size_t GetLineCount() const { return m_lines.GetCount(); }
    const XHtmlLine& GetLine(size_t index) const { return *m_lines[index]; }
    const XHtmlParser& GetParser() const { return m_parser; }

    // Set by the owner after construction.
    COLORREF defaultColor;  // 0 (black)
    XHtmlFontCache fontCache;  // its dpi: the skin text object gives the skin DPI
    int fontQuality;        // CreateFontW quality, 0
    int lineSpacing;        // percent, 130
    int noWrap;             // one line whatever the width (DT_SINGLELINE texts)
    int breakAnywhere;      // lines may break inside words too
    int keepWhitespace;     // every whitespace character of a text is a blank

    // The HTML font sizes 0..6 in points, and the size of a FONT "size" value ("14pt" is
    // 14 points; a bare number is clamped to 0..6 and looked up).
    static int ParseFontSize(const wchar_t* value);
    // A FONT "color": "#RRGGBB" or a colour name of the skin's table (without
    // "transparent"); 0 otherwise.
    static COLORREF ParseColor(const wchar_t* value);

protected:
    // The extent of count characters in the font; the layout measures everything through
    // it. FALSE when the text cannot be measured.
    virtual BOOL MeasureText(HFONT font, const wchar_t* text, int count, SIZE* size);

private:
    void ProcessElement(const XHtmlElement* element);
    void ApplyFontTag(const XHtmlElement* element);
    void PopFont();
    void AddTextRun(const CStringW& text);
    void WrapLines();
    // How many characters of the run from first go on a line with space left, and their
    // width.
    void BreakRun(const XHtmlRun& run, int first, int spaceLeft, bool lineEmpty, int& count,
                  int& width);
    void FreeLines();
    void DrawLine(const XHtmlLine& line, HDC dc, int left, int y, int bottom, int white);

    XHtmlParser m_parser;
    XHtmlFont m_defaultFont;
    XHtmlFont m_font; // current
    COLORREF m_color; // current
    CAtlList<XHtmlFont> m_fontStack;
    CAtlList<COLORREF> m_colorStack;
    CAtlArray<XHtmlRun> m_runs;
    CAtlArray<XHtmlLine*> m_lines;
    HDC m_dc; // for measuring, made on first use
    int m_wrapWidth;
    int m_widest;
    int m_totalHeight;
    int m_trimAfterBreak;
};
