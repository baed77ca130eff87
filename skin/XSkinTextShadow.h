// XSkinTextShadow: coloured, offset and box-blurred copies of a text's shape drawn under
// the text ("TextShadow" of a skin control). The owning text object draws the text white
// on black into the mask; each entry turns the mask into a layer (or merges into the last
// one); the layers are composed onto the text's cache bitmap on every draw and rebuilt
// only when the text or the size changes.
//
// "TextShadow" value: comma-separated items "x y blur colour [@]" (tokens separated by
// blanks); an item without a colour is ignored; "@" merges the item into the layer before
// it. Offsets and blur are 96-DPI pixels, scaled by the skin DPI.
//
// Owned by its XSkinText; owns its entries, mask and layers. User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "image/XBitmap.h"

#include <windows.h>

struct XSkinShadowEntry
{
    int y;    // pixels at the screen's DPI
    int x;
    int blur; // box size
    COLORREF color;
    int merge; // blended into the previous layer
};

class XSkinTextShadow
{
public:
    XSkinTextShadow() = default;
    ~XSkinTextShadow();
    XSkinTextShadow(const XSkinTextShadow&) = delete;
    XSkinTextShadow& operator=(const XSkinTextShadow&) = delete;

    // Reads the entries; false when the object was parsed already.
    bool Parse(const wchar_t* value);
    // True when the text or the size differ from those of the last render.
    bool NeedsRender(const wchar_t* text, int width, int height) const;
    void SetKey(const wchar_t* text, int width, int height);
    // The mask's DC (24 bits, white text on black); null without entries or pixels. Each
    // call is paired with the mask's ReleaseDC.
    HDC GetMaskDC();
    // Rebuilds the layers from the mask.
    void Render();
    // One entry: the mask (blurred) as the coverage of the colour, copied into the layer
    // at the entry's offset, or merged into it.
    void RenderEntry(XBitmap& scratch24, XBitmap& scratch32, const XSkinShadowEntry& entry,
                     XBitmap& layer);
    // Blends the layers, first to last, onto the 24-bit bitmap.
    void Compose(XBitmap& target) const;
    void FreeLayers();

    bool HasEntries() const { return !m_entries.IsEmpty(); }
    const CAtlList<XSkinShadowEntry*>& GetEntries() const { return m_entries; }
    size_t GetLayerCount() const { return m_layers.GetCount(); }
    const XBitmap* GetLayer(size_t index) const;
    XBitmap& GetMask() { return m_mask; }

private:
    CAtlList<XSkinShadowEntry*> m_entries; // owned, in the order written
    XBitmap m_mask;
    CAtlList<XBitmap*> m_layers; // owned, 32 bits
    CStringW m_keyText;
    int m_keyWidth = -1;
    int m_keyHeight = -1;
};
