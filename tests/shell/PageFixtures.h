// Test support of the opening and page tests: pages of one solid colour each (our PNG and
// JPEG savers) with a black marker in the top-left corner, and zip archives of such pages
// made in memory.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/XCrc32.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodec.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TarGzBomb.h"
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

// An animated GIF of width x height whose frames are solid colours (at most four), each
// shown delayMs, looping for ever. The image data is written with a clear code before the
// code width would grow, so every code is a plain palette index.
inline std::string AnimatedGifBytes(const std::vector<COLORREF>& colours, int width, int height,
                                    int delayMs)
{
    std::string gif = "GIF89a";
    const auto put16 = [&gif](int v) {
        gif += static_cast<char>(v & 0xFF);
        gif += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(width);
    put16(height);
    gif += static_cast<char>(0xF1); // global table of 4 entries
    gif += '\0';
    gif += '\0';
    for (int i = 0; i < 4; i++) {
        const COLORREF c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
        gif += static_cast<char>(GetRValue(c));
        gif += static_cast<char>(GetGValue(c));
        gif += static_cast<char>(GetBValue(c));
    }
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const int minCodeSize = 7; // 8-bit codes: clear 128, end 129, first new entry 130
    for (size_t frame = 0; frame < colours.size(); frame++) {
        gif += std::string("\x21\xF9\x04\x04", 4); // graphic control: keep the frame
        put16(delayMs / 10);
        gif += '\0';
        gif += '\0';
        gif += ',';
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        gif += '\0';
        gif += static_cast<char>(minCodeSize);
        std::string codes;
        const int pixels = width * height;
        for (int i = 0; i < pixels; i++) {
            if (i % 100 == 0)
                codes += static_cast<char>(0x80);
            codes += static_cast<char>(frame);
        }
        codes += static_cast<char>(0x81);
        for (size_t at = 0; at < codes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, codes.size() - at);
            gif += static_cast<char>(n);
            gif += codes.substr(at, n);
        }
        gif += '\0';
    }
    gif += ';';
    return gif;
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

// A zip of the entries stored (no compression) and encrypted with the traditional PKWARE
// scheme under the password.
inline std::string EncryptedZipOf(const std::vector<std::pair<std::string, std::string>>& entries,
                                  const std::string& password)
{
    struct Keys
    {
        uint32_t k[3] = {0x12345678, 0x23456789, 0x34567890};
        static uint32_t Crc(uint32_t crc, uint8_t byte)
        {
            crc ^= byte;
            for (int i = 0; i < 8; i++)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
            return crc;
        }
        void Update(uint8_t byte)
        {
            k[0] = Crc(k[0], byte);
            k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
            k[2] = Crc(k[2], static_cast<uint8_t>(k[1] >> 24));
        }
        uint8_t Mask() const
        {
            const uint16_t t = static_cast<uint16_t>((k[2] | 2) & 0xFFFF);
            return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        }
        uint8_t Encrypt(uint8_t plain)
        {
            const uint8_t cipher = plain ^ Mask();
            Update(plain);
            return cipher;
        }
    };
    const auto put16 = [](Bytes& b, uint32_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    const auto put32 = [&](Bytes& b, uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    Bytes zip;
    Bytes central;
    for (const auto& entry : entries) {
        const Bytes plain = ToBytes(entry.second);
        const uint32_t crc = crc32(0, plain.data(), static_cast<uInt>(plain.size()));
        Keys keys;
        for (char c : password)
            keys.Update(static_cast<uint8_t>(c));
        Bytes payload;
        for (int i = 0; i < 11; i++)
            payload.push_back(keys.Encrypt(static_cast<uint8_t>(0x5A + i * 7)));
        payload.push_back(keys.Encrypt(static_cast<uint8_t>(crc >> 24)));
        for (uint8_t byte : plain)
            payload.push_back(keys.Encrypt(byte));
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        const auto header = [&](Bytes& out, bool local) {
            put32(out, local ? 0x04034b50 : 0x02014b50);
            if (!local)
                put16(out, 20);
            put16(out, 20);
            put16(out, 1); // encrypted
            put16(out, 0); // stored
            put32(out, 0);
            put32(out, crc);
            put32(out, static_cast<uint32_t>(payload.size()));
            put32(out, static_cast<uint32_t>(plain.size()));
            put16(out, static_cast<uint16_t>(entry.first.size()));
            put16(out, 0);
            if (!local) {
                put16(out, 0);
                put16(out, 0);
                put16(out, 0);
                put32(out, 0);
                put32(out, offset);
            }
            out.insert(out.end(), entry.first.begin(), entry.first.end());
        };
        header(zip, true);
        zip.insert(zip.end(), payload.begin(), payload.end());
        header(central, false);
    }
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, static_cast<uint16_t>(entries.size()));
    put16(zip, static_cast<uint16_t>(entries.size()));
    put32(zip, static_cast<uint32_t>(central.size()));
    put32(zip, centralOffset);
    put16(zip, 0);
    return std::string(zip.begin(), zip.end());
}

// A tar of the entries (ustar headers); with damagedTail a block of garbage follows them
// where the next header belongs.
inline std::string TarOf(const std::vector<std::pair<std::string, std::string>>& entries,
                         bool damagedTail)
{
    std::string tar;
    for (const auto& entry : entries) {
        tar += bombtest::TarHeader(entry.first, entry.second.size());
        tar += entry.second;
        tar.append((512 - entry.second.size() % 512) % 512, '\0');
    }
    if (damagedTail)
        tar.append(512, 'x');
    tar.append(1024, '\0');
    return tar;
}

// The bytes in a gzip member of stored deflate blocks: a ".gz" whose archive the library
// reads as one stream (solid), made without a compressor.
inline std::string GzipStored(const std::string& data)
{
    std::string gz("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + length == data.size();
        gz += static_cast<char>(last ? 1 : 0);
        const unsigned short n = static_cast<unsigned short>(length);
        const unsigned short notN = static_cast<unsigned short>(~n);
        gz.append(reinterpret_cast<const char*>(&n), 2);
        gz.append(reinterpret_cast<const char*>(&notN), 2);
        gz.append(data, at, length);
        at += length;
    } while (at < data.size());
    const UINT crc = UpdateCrc32(data.data(), static_cast<UINT>(data.size()), 0);
    const UINT size = static_cast<UINT>(data.size());
    gz.append(reinterpret_cast<const char*>(&crc), 4);
    gz.append(reinterpret_cast<const char*>(&size), 4);
    return gz;
}

} // namespace shelltest
