#include "skin/XSkinTextShadow.h"

#include "foundation/XTokenizer.h"
#include "skin/XSkinValues.h"

#include <cwchar>
#include <memory>
#include <vector>

namespace {

// The pieces of an item separated by runs of blanks (U+0020 only).
std::vector<CStringW> SplitBlanks(const CStringW& item)
{
    std::vector<CStringW> tokens;
    const int length = item.GetLength();
    int i = 0;
    while (i < length) {
        while (i < length && item[i] == L' ')
            i++;
        const int start = i;
        while (i < length && item[i] != L' ')
            i++;
        if (i > start)
            tokens.push_back(item.Mid(start, i - start));
    }
    return tokens;
}

int Scaled(const std::vector<CStringW>& tokens, size_t index)
{
    const int value = index < tokens.size() ? static_cast<int>(wcstol(tokens[index], nullptr, 10)) : 0;
    return MulDiv(value, g_nSkinDpi, 96);
}

} // namespace

XSkinTextShadow::~XSkinTextShadow()
{
    FreeLayers();
    while (!m_entries.IsEmpty())
        delete m_entries.RemoveHead();
}

bool XSkinTextShadow::Parse(const wchar_t* value)
{
    if (!m_entries.IsEmpty())
        return false;
    const size_t length = wcslen(value ? value : L"");
    std::unique_ptr<wchar_t[]> copy(new wchar_t[length + 1]);
    wmemcpy(copy.get(), value ? value : L"", length + 1);
    for (wchar_t* piece = copy.get(); piece;) {
        wchar_t* next = XTokenizer::CutToken(piece, L',');
        CStringW item(piece);
        item.Trim();
        const std::vector<CStringW> tokens = SplitBlanks(item);
        if (tokens.size() >= 4 && !tokens[3].IsEmpty()) {
            XSkinShadowEntry* entry = new XSkinShadowEntry;
            entry->x = Scaled(tokens, 0);
            entry->y = Scaled(tokens, 1);
            entry->blur = Scaled(tokens, 2);
            entry->color = XSkinParseColor(tokens[3]);
            entry->merge = tokens.size() >= 5 && tokens[4] == L"@";
            m_entries.AddTail(entry);
        }
        piece = next;
    }
    m_mask.Destroy();
    return true;
}

bool XSkinTextShadow::NeedsRender(const wchar_t* text, int width, int height) const
{
    return m_keyText != text || m_keyWidth != width || m_keyHeight != height;
}

void XSkinTextShadow::SetKey(const wchar_t* text, int width, int height)
{
    m_keyText = text;
    m_keyWidth = width;
    m_keyHeight = height;
}

HDC XSkinTextShadow::GetMaskDC()
{
    if (m_entries.IsEmpty() || !m_mask.bits)
        return nullptr;
    return m_mask.GetDC();
}

void XSkinTextShadow::FreeLayers()
{
    while (!m_layers.IsEmpty())
        DeleteBitmap(m_layers.RemoveHead());
}

const XBitmap* XSkinTextShadow::GetLayer(size_t index) const
{
    POSITION pos = m_layers.FindIndex(index);
    return pos ? m_layers.GetAt(pos) : nullptr;
}

void XSkinTextShadow::Render()
{
    FreeLayers();
    if (m_entries.IsEmpty() || !m_mask.bits)
        return;
    XBitmap scratch24, scratch32;
    if (!scratch24.Create(m_mask.width, m_mask.height, 24) ||
        !scratch32.Create(m_mask.width, m_mask.height, 32))
        return;
    POSITION pos = m_entries.GetHeadPosition();
    while (pos) {
        const XSkinShadowEntry& entry = *m_entries.GetNext(pos);
        if (entry.merge && !m_layers.IsEmpty()) {
            RenderEntry(scratch24, scratch32, entry, *m_layers.GetTail());
            continue;
        }
        XBitmap* layer = new XBitmap;
        if (!layer->Create(m_mask.width, m_mask.height, 32)) {
            delete layer;
            continue;
        }
        RenderEntry(scratch24, scratch32, entry, *layer);
        m_layers.AddTail(layer);
    }
}

void XSkinTextShadow::RenderEntry(XBitmap& scratch24, XBitmap& scratch32,
                                  const XSkinShadowEntry& entry, XBitmap& layer)
{
    scratch24.Blit(m_mask, 0, 0, 0, 0, -1, -1, false);
    if (entry.blur != 0)
        scratch24.Blur(entry.blur);
    // the blurred white-on-black mask becomes the coverage of the colour
    scratch32.Fill(entry.color & 0xFFFFFF);
    for (int y = 0; y < scratch32.height; y++) {
        const uint8_t* s = scratch24.bits + static_cast<size_t>(y) * scratch24.stride;
        uint8_t* d = scratch32.bits + static_cast<size_t>(y) * scratch32.stride;
        for (int x = 0; x < scratch32.width; x++)
            d[x * 4 + 3] = s[x * 3];
    }
    if (entry.merge)
        layer.AlphaBlendMerge(scratch32, entry.x, entry.y, 0, 0, -1, -1);
    else
        layer.Blit(scratch32, entry.x, entry.y, 0, 0, -1, -1, false);
}

void XSkinTextShadow::Compose(XBitmap& target) const
{
    POSITION pos = m_layers.GetHeadPosition();
    while (pos)
        target.Blit(*m_layers.GetNext(pos), 0, 0, 0, 0, -1, -1, true);
}
