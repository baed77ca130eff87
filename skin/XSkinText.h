// XSkinText: the text object of a skin control: fonts, colours, DrawText format, the
// text, optional markup renderers and an optional text shadow. A control makes one when
// its element has a text attribute, or when text is set at run time.
//
// Drawing goes through a 24-bit cache bitmap of the rectangle's size, so GDI text output
// never touches the alpha channel of the 32-bit target: the background is copied into
// the cache, shadow and text are drawn there, and the result is copied back with the
// target's alpha bytes left as they were.
//
// Owns its fonts, renderers, shadow, cache bitmap and measuring DC. User-interface thread
// (fonts are made at the skin DPI, g_nSkinDpi).
#pragma once

#include "atl/XAtl.h"
#include "image/XBitmap.h"

#include <windows.h>

class XHtmlText;
class XSkinControl;
class XSkinTextShadow;
class XXmlNode;

// A font of a skin at the skin DPI: size < 0 is pixels at 96 DPI (height
// MulDiv(size, DPI, 96)), size >= 0 points (height -MulDiv(size, DPI, 72)); ClearType.
// Null when it cannot be made. The caller owns it.
HFONT XSkinCreateFont(int size, int bold, const wchar_t* face, int underline, int italic);

class XSkinText
{
public:
    XSkinText();
    ~XSkinText();
    XSkinText(const XSkinText&) = delete;
    XSkinText& operator=(const XSkinText&) = delete;

    // Frees fonts, renderers, shadow and cache; colours, text and flags to their defaults
    // (the format is kept).
    void Clear();
    // (Re)builds the object from the element's attributes ("FontFace", "FontSize",
    // "FontColor", "FontColorDisabled", "FontColorHover", "FontWeight", "FontStyle",
    // "HtmlText", "FontUnderline", "FontUnderlineHover", "TextFormat", "TextShadow", "Text",
    // "TextDrawCount"); the control's root gives the default font. Either may be null.
    // false when a font, a markup renderer or the shadow cannot be made.
    bool LoadFromXml(XSkinControl* control, const XXmlNode* element);
    // "xycenter" or "center" give DT_CENTER | DT_VCENTER | DT_SINGLELINE; otherwise the
    // flags of every keyword found anywhere in the value. Always true.
    static bool ParseTextFormat(const wchar_t* value, UINT& format);
    // A markup renderer with the default style, the skin DPI and the colour; it never
    // wraps when the format is single-line. Null when it cannot be made.
    XHtmlText* CreateHtmlText(const wchar_t* face, int size, int bold, int underline, int italic,
                              COLORREF color) const;

    // Stores the text and hands it to the markup renderers as it stands (no bracket
    // conversion). true.
    bool SetText(const wchar_t* text);
    const CStringW& GetText() const { return m_text; }
    // Width and height of the unwrapped text.
    SIZE GetTextSize();
    // Height of the text wrapped to the width.
    int GetHeightForWidth(int width);

    // Draws into the rectangle of the 32-bit target (the text padding inside it) in the
    // colour (plain text; markup keeps its own colours). false before loading; an empty
    // rectangle draws nothing.
    bool Draw(XBitmap* target, const RECT& rect, const RECT& padding, COLORREF color, int hovered);
    // Draws the text into a DC of width x height (padding inside), draw-count times;
    // allWhite draws markup in white (the shadow's mask).
    void RenderText(HDC dc, int width, int height, const RECT& padding, COLORREF color,
                    int hovered, int allWhite);

    COLORREF GetColor() const { return m_color; }
    // The normal text colour from now on (a host's activation colours); the caller redraws.
    void SetColor(COLORREF color);
    COLORREF GetDisabledColor() const { return m_disabledColor; }
    COLORREF GetHoverColor() const { return m_hoverColor; }
    UINT GetFormat() const { return m_format; }
    int GetDrawCount() const { return m_drawCount; }
    int IsMarkup() const { return m_markup; }
    HFONT GetFont() const { return m_font; }
    HFONT GetUnderlineFont() const { return m_underlineFont; }
    XHtmlText* GetMarkup() const { return m_html; }
    XHtmlText* GetHoverMarkup() const { return m_htmlHover; }
    XSkinTextShadow* GetShadow() const { return m_shadow; }

private:
    HDC MeasuringDC();

    HFONT m_font;            // plain mode
    HFONT m_underlineFont;   // plain mode, when an underline is asked for
    XHtmlText* m_html;       // markup mode
    XHtmlText* m_htmlHover;  // markup mode, with a hover style
    XSkinTextShadow* m_shadow;
    int m_markup;
    COLORREF m_color; // negative: the system colour of its negation
    COLORREF m_disabledColor;
    COLORREF m_hoverColor; // -1 for none
    CStringW m_text;
    int m_drawCount;
    XBitmap m_cache; // 24 bits, the size of the rectangle drawn last
    int m_loaded;    // LoadFromXml ran
    UINT m_format;
    HDC m_measureDC;
    int m_bold;
    int m_italic;
    int m_underline;
    int m_underlineHover;
};
