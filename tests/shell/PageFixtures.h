// Test support of the opening and page tests: pages of one solid colour each (our PNG and
// JPEG savers) with a black marker in the top-left corner, and zip archives of such pages
// made in memory.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/ZipBuilder.h"

namespace shelltest {

// The colours of the pages p01, p02, p03 ... (COLORREF, as the screen reads them).
inline COLORREF PageColour(int page)
{
    static const COLORREF colours[] = {RGB(220, 30, 30), RGB(30, 200, 40), RGB(40, 60, 230),
                                       RGB(230, 200, 20), RGB(200, 40, 200)};
    return colours[(page - 1) % 5];
}

// The bytes of a page: width x height of the colour, an 8 x 8 black corner marker; PNG or
// (jpeg) JPEG at quality 95.
inline std::string PageBytes(COLORREF colour, int width = 320, int height = 240, bool jpeg = false)
{
    XBitmap bitmap;
    if (!bitmap.Create(width, height, 24))
        return std::string();
    bitmap.Fill(colour);
    for (int y = 0; y < 8 && y < height; y++)
        bitmap.DrawHorizontalLine(0, 0, y, 7);
    ScratchFolder scratch;
    const std::wstring path = scratch / (jpeg ? L"page.jpg" : L"page.png");
    const XBitmapSaveOptions options = {95, 0, 0, jpeg ? XBFT_JPEG : XBFT_PNG};
    if (!bitmap.SaveToFile(path.c_str(), &options))
        return std::string();
    return ReadFileBytes(path);
}

inline Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A zip of the entries (name, bytes) in order.
inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries)
{
    ZipBuilder builder;
    for (const auto& entry : entries) {
        ZipItem item;
        item.name = entry.first;
        item.data = ToBytes(entry.second);
        builder.Add(item);
    }
    const Bytes zip = builder.Build();
    return std::string(zip.begin(), zip.end());
}

// The pages p01.png .. pNN.png as zip entries.
inline std::vector<std::pair<std::string, std::string>> PageEntries(int count)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int page = 1; page <= count; page++) {
        char name[16];
        snprintf(name, sizeof(name), "p%02d.png", page);
        entries.emplace_back(name, PageBytes(PageColour(page)));
    }
    return entries;
}

} // namespace shelltest
