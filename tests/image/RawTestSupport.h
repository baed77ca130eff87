// Helpers of the camera-RAW and DNG decoders' tests: a small DNG writer (colour filter
// array or linear raw data, orientation, default crop and scale, JPEG previews in IFD0
// and in SubIFDs), the files that dictate what the stand-in library of
// dlls/libraw/fake reports, and dcraw_emu (Debian's libraw-bin) as the independent
// developer the pixels are compared with.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "tests/image/ImageTestSupport.h"

namespace rawtest {

using imagetest::Bytes;
using imagetest::Put16;
using imagetest::Put32;
using imagetest::PutText;

// ---- TIFF structure ----

enum TiffType : uint16_t
{
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kSRational = 10,
};

struct TiffEntry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    Bytes data; // count values, little-endian
};

inline TiffEntry Shorts(uint16_t tag, std::vector<uint32_t> values)
{
    TiffEntry e = {tag, kShort, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        Put16(e.data, v);
    return e;
}

inline TiffEntry Longs(uint16_t tag, std::vector<uint32_t> values)
{
    TiffEntry e = {tag, kLong, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        Put32(e.data, v);
    return e;
}

inline TiffEntry ByteValues(uint16_t tag, std::vector<uint32_t> values)
{
    TiffEntry e = {tag, kByte, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        e.data.push_back(static_cast<uint8_t>(v));
    return e;
}

inline TiffEntry Text(uint16_t tag, const char* text)
{
    TiffEntry e = {tag, kAscii, static_cast<uint32_t>(strlen(text) + 1), {}};
    PutText(e.data, text);
    e.data.push_back(0);
    return e;
}

// Rationals of the values with denominator 10000 (signed for kSRational).
inline TiffEntry Rationals(uint16_t tag, uint16_t type, std::vector<double> values)
{
    TiffEntry e = {tag, type, static_cast<uint32_t>(values.size()), {}};
    for (double v : values) {
        const double scaled = v * 10000.0;
        Put32(e.data, static_cast<uint32_t>(static_cast<int32_t>(scaled < 0 ? scaled - 0.5
                                                                              : scaled + 0.5)));
        Put32(e.data, 10000);
    }
    return e;
}

// One IFD: its entries (any order; written sorted), the IFDs listed in its SubIFDs tag
// and the IFD chained after it, both as indexes into the file's IFD list.
struct TiffIfd
{
    std::vector<TiffEntry> entries;
    std::vector<int> subIfds;
    int next = -1;
};

// A little-endian TIFF file: the header, the data blocks as they were added, then the
// IFDs (IFD 0 first in the list is the file's first IFD) with their values.
class TiffFile
{
public:
    TiffFile() : bytes{'I', 'I', 42, 0, 0, 0, 0, 0} {}

    // Appends a data block; its offset.
    uint32_t Add(const Bytes& block)
    {
        if (bytes.size() & 1)
            bytes.push_back(0);
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), block.begin(), block.end());
        return at;
    }

    // Writes the IFDs after the blocks; the finished file.
    Bytes Finish(std::vector<TiffIfd> ifds)
    {
        if (bytes.size() & 1)
            bytes.push_back(0);
        // Each IFD: 2 + 12 n + 4 bytes, then its values of more than 4 bytes.
        std::vector<uint32_t> at(ifds.size());
        uint32_t position = static_cast<uint32_t>(bytes.size());
        for (size_t i = 0; i < ifds.size(); i++) {
            TiffIfd& ifd = ifds[i];
            if (!ifd.subIfds.empty())
                ifd.entries.push_back(Longs(330, std::vector<uint32_t>(ifd.subIfds.size())));
            std::sort(ifd.entries.begin(), ifd.entries.end(),
                      [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
            at[i] = position;
            position += 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
            for (const TiffEntry& e : ifd.entries)
                if (e.data.size() > 4)
                    position += static_cast<uint32_t>((e.data.size() + 1) & ~size_t(1));
        }
        for (size_t i = 0; i < ifds.size(); i++) {
            TiffIfd& ifd = ifds[i];
            for (TiffEntry& e : ifd.entries) {
                if (e.tag == 330) {
                    e.data.clear();
                    for (int sub : ifd.subIfds)
                        Put32(e.data, at[sub]);
                }
            }
            uint32_t values = at[i] + 2 + 12 * static_cast<uint32_t>(ifd.entries.size()) + 4;
            Bytes out;
            Put16(out, static_cast<uint32_t>(ifd.entries.size()));
            Bytes outOfLine;
            for (const TiffEntry& e : ifd.entries) {
                Put16(out, e.tag);
                Put16(out, e.type);
                Put32(out, e.count);
                if (e.data.size() <= 4) {
                    Bytes inline4 = e.data;
                    inline4.resize(4, 0);
                    out.insert(out.end(), inline4.begin(), inline4.end());
                } else {
                    Put32(out, values + static_cast<uint32_t>(outOfLine.size()));
                    outOfLine.insert(outOfLine.end(), e.data.begin(), e.data.end());
                    if (outOfLine.size() & 1)
                        outOfLine.push_back(0);
                }
            }
            Put32(out, ifd.next >= 0 ? at[ifd.next] : 0);
            bytes.insert(bytes.end(), out.begin(), out.end());
            bytes.insert(bytes.end(), outOfLine.begin(), outOfLine.end());
        }
        bytes[4] = static_cast<uint8_t>(at[0]);
        bytes[5] = static_cast<uint8_t>(at[0] >> 8);
        bytes[6] = static_cast<uint8_t>(at[0] >> 16);
        bytes[7] = static_cast<uint8_t>(at[0] >> 24);
        return bytes;
    }

private:
    Bytes bytes;
};

// ---- DNG ----

enum class RawLayout
{
    Rggb,   // colour filter array, red top left
    Bggr,   // colour filter array, blue top left
    XTrans, // colour filter array of 6 x 6 (kXTransPattern)
    Linear, // three samples per pixel
    Mono,   // one sample per pixel, linear (its value is colour 0's)
};

// The 6 x 6 pattern of an X-Trans sensor, by row: 0 red, 1 green, 2 blue.
const int kXTransPattern[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                                  {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};

struct DngSpec
{
    int width = 40;
    int height = 30;
    RawLayout layout = RawLayout::Rggb;
    int orientation = 1;
    // The repeat the X-Trans file's CFARepeatPatternDim declares (a 6 x 6 pattern is
    // written whatever it says).
    int patternRepeat = 6;
    // DefaultCropOrigin and DefaultCropSize; no tags when the size is 0.
    int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
    // DefaultScale; no tag when both are 1.
    double scaleX = 1.0, scaleY = 1.0;
    // JPEG previews: the first makes IFD 0 (the raw data then moves to its first
    // SubIFD), the others follow the raw data as further SubIFDs.
    std::vector<Bytes> previews;
    // An uncompressed 8-bit RGB thumbnail of this size as IFD 0 (before any preview);
    // pixel (x, y) is ThumbnailPixel(x, y).
    int thumbnailWidth = 0, thumbnailHeight = 0;
    bool dngVersion = true; // without it the file is a plain TIFF of raw samples
    // Hostile variants: the size the raw IFD declares (0: the real one) and its strip
    // offset (0: where the data is).
    uint32_t declaredWidth = 0, declaredHeight = 0, stripOffset = 0;
    // The preview (index into previews) whose strip is said to lie past the file's end.
    int previewPastTheEnd = -1;
    // The 12-bit linear value of colour c (0 red, 1 green, 2 blue) at (x, y); null for
    // SceneSample.
    std::function<uint32_t(int x, int y, int c)> sample;
};

// The scene every test file shows, 12-bit linear values of red, green and blue: a
// gradient that differs along x and y so that turns and mirrors show.
inline uint32_t SceneSample(int x, int y, int c)
{
    switch (c) {
    case 0:
        return 700 + 60 * x;
    case 1:
        return 500 + 70 * y;
    default:
        return 400 + 20 * (x + 2 * y);
    }
}

// The colour of the filter at (x, y): 0 red, 1 green, 2 blue.
inline int FilterColour(RawLayout layout, int x, int y)
{
    if (layout == RawLayout::XTrans)
        return kXTransPattern[y % 6][x % 6];
    const int rggb[2][2] = {{0, 1}, {1, 2}};
    const int c = rggb[y & 1][x & 1];
    return layout == RawLayout::Bggr ? 2 - c : c;
}

// The thumbnail's pixel (x, y) as 0xRRGGBB.
inline uint32_t ThumbnailPixel(int x, int y)
{
    return uint32_t((x * 16) & 255) << 16 | uint32_t((y * 16) & 255) << 8 | 128;
}

inline TiffIfd RgbThumbnailIfd(TiffFile& file, int width, int height)
{
    Bytes rgb;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t c = ThumbnailPixel(x, y);
            rgb.push_back(static_cast<uint8_t>(c >> 16));
            rgb.push_back(static_cast<uint8_t>(c >> 8));
            rgb.push_back(static_cast<uint8_t>(c));
        }
    const uint32_t at = file.Add(rgb);
    TiffIfd ifd;
    ifd.entries = {Longs(254, {1}),         Longs(256, {uint32_t(width)}),
                   Longs(257, {uint32_t(height)}), Shorts(258, {8, 8, 8}),
                   Shorts(259, {1}),        Shorts(262, {2}),
                   Longs(273, {at}),        Shorts(277, {3}),
                   Longs(278, {uint32_t(height)}), Longs(279, {uint32_t(rgb.size())})};
    return ifd;
}

inline TiffIfd JpegPreviewIfd(TiffFile& file, const Bytes& jpeg, int width, int height,
                              bool pastTheEnd = false)
{
    const uint32_t at = pastTheEnd ? 0x7FFFFF00u : file.Add(jpeg);
    TiffIfd ifd;
    ifd.entries = {Longs(254, {1}),         Longs(256, {uint32_t(width)}),
                   Longs(257, {uint32_t(height)}), Shorts(258, {8, 8, 8}),
                   Shorts(259, {7}),        Shorts(262, {6}),
                   Longs(273, {at}),        Shorts(277, {3}),
                   Longs(278, {uint32_t(height)}), Longs(279, {uint32_t(jpeg.size())})};
    return ifd;
}

// Previews are made by codectest::MakeJpeg; their size is read from their frame header.
inline void JpegSize(const Bytes& jpeg, int* width, int* height)
{
    *width = *height = 0;
    for (size_t i = 2; i + 9 < jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return;
        const int marker = jpeg[i + 1];
        const int length = jpeg[i + 2] << 8 | jpeg[i + 3];
        if (marker == 0xC0 || marker == 0xC2) {
            *height = jpeg[i + 5] << 8 | jpeg[i + 6];
            *width = jpeg[i + 7] << 8 | jpeg[i + 8];
            return;
        }
        i += 2 + length;
    }
}

inline Bytes MakeDng(const DngSpec& spec)
{
    TiffFile file;
    const bool mono = spec.layout == RawLayout::Mono;
    const bool linear = spec.layout == RawLayout::Linear || mono;
    const int samples = spec.layout == RawLayout::Linear ? 3 : 1;
    const std::function<uint32_t(int, int, int)> sample =
        spec.sample ? spec.sample : SceneSample;
    Bytes data;
    data.reserve(static_cast<size_t>(spec.width) * spec.height * samples * 2);
    for (int y = 0; y < spec.height; y++)
        for (int x = 0; x < spec.width; x++)
            for (int s = 0; s < samples; s++)
                Put16(data, sample(x, y, linear ? s : FilterColour(spec.layout, x, y)));
    const uint32_t dataAt = file.Add(data);

    TiffIfd raw;
    raw.entries = {
        Longs(254, {0}),
        Longs(256, {spec.declaredWidth ? spec.declaredWidth : uint32_t(spec.width)}),
        Longs(257, {spec.declaredHeight ? spec.declaredHeight : uint32_t(spec.height)}),
        Shorts(258, std::vector<uint32_t>(samples, 16)),
        Shorts(259, {1}),
        Shorts(262, {linear ? 34892u : 32803u}),
        Longs(273, {spec.stripOffset ? spec.stripOffset : dataAt}),
        Shorts(277, {uint32_t(samples)}),
        Longs(278, {uint32_t(spec.height)}),
        Longs(279, {uint32_t(data.size())}),
        Shorts(284, {1}),
        Longs(50714, std::vector<uint32_t>(samples, 0)), // BlackLevel
        Longs(50717, std::vector<uint32_t>(samples, 4095)), // WhiteLevel
    };
    if (spec.layout == RawLayout::XTrans) {
        std::vector<uint32_t> pattern;
        for (const auto& row : kXTransPattern)
            pattern.insert(pattern.end(), row, row + 6);
        const uint32_t repeat = static_cast<uint32_t>(spec.patternRepeat);
        raw.entries.push_back(Shorts(33421, {repeat, repeat}));
        raw.entries.push_back(ByteValues(33422, pattern));
        raw.entries.push_back(Shorts(50711, {1})); // CFALayout
    } else if (!linear) {
        raw.entries.push_back(Shorts(33421, {2, 2}));
        raw.entries.push_back(spec.layout == RawLayout::Rggb ? ByteValues(33422, {0, 1, 1, 2})
                                                             : ByteValues(33422, {2, 1, 1, 0}));
        raw.entries.push_back(Shorts(50711, {1})); // CFALayout
    }
    if (spec.cropWidth > 0) {
        raw.entries.push_back(Longs(50719, {uint32_t(spec.cropX), uint32_t(spec.cropY)}));
        raw.entries.push_back(
            Longs(50720, {uint32_t(spec.cropWidth), uint32_t(spec.cropHeight)}));
    }
    if (spec.scaleX != 1.0 || spec.scaleY != 1.0)
        raw.entries.push_back(Rationals(50718, kRational, {spec.scaleX, spec.scaleY}));

    // What DNG keeps in IFD 0: the camera, the orientation, the colour of the camera's
    // primaries (those of sRGB here) and the white balance as shot.
    std::vector<TiffEntry> main = {
        Text(271, "Pixelnest"),
        Text(272, "Test Writer"),
        Shorts(274, {uint32_t(spec.orientation)}),
        Text(50708, "Pixelnest Test Writer"),
        Rationals(50721, kSRational,
                  {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}),
        Shorts(50778, {21}),
        Rationals(50728, kRational, {0.55, 1.0, 0.8}),
    };
    if (spec.dngVersion) {
        main.push_back(ByteValues(50706, {1, 4, 0, 0}));
        main.push_back(ByteValues(50707, {1, 1, 0, 0}));
    }

    // IFD 0 is the bitmap thumbnail, else the first preview, else the raw data; the raw
    // data and the other previews are then its SubIFDs.
    std::vector<TiffIfd> ifds;
    size_t nextPreview = 0;
    if (spec.thumbnailWidth > 0) {
        ifds.push_back(RgbThumbnailIfd(file, spec.thumbnailWidth, spec.thumbnailHeight));
    } else if (!spec.previews.empty()) {
        int w = 0, h = 0;
        JpegSize(spec.previews[0], &w, &h);
        ifds.push_back(JpegPreviewIfd(file, spec.previews[0], w, h, spec.previewPastTheEnd == 0));
        nextPreview = 1;
    }
    if (ifds.empty()) {
        raw.entries.insert(raw.entries.end(), main.begin(), main.end());
        ifds.push_back(raw);
    } else {
        ifds[0].entries.insert(ifds[0].entries.end(), main.begin(), main.end());
        ifds.push_back(raw);
        ifds[0].subIfds.push_back(1);
        for (size_t i = nextPreview; i < spec.previews.size(); i++) {
            int w = 0, h = 0;
            JpegSize(spec.previews[i], &w, &h);
            ifds.push_back(JpegPreviewIfd(file, spec.previews[i], w, h,
                                          spec.previewPastTheEnd == static_cast<int>(i)));
            ifds[0].subIfds.push_back(static_cast<int>(ifds.size()) - 1);
        }
    }
    return file.Finish(ifds);
}

// ---- the stand-in library's files (dlls/libraw/fake) ----

struct FakeRawSpec
{
    int width = 16;
    int height = 8;
    int aspectPerMille = 1000;
    int widthChangeAtUnpack = 0;
    int flags = 0; // 1: Unpack fails, 2: DecodeRgb fails
    Bytes thumbnail;
};

inline Bytes MakeFakeRaw(const FakeRawSpec& spec)
{
    Bytes b;
    PutText(b, "II*");
    b.push_back(0);
    PutText(b, "FAKERAW!");
    Put32(b, spec.width);
    Put32(b, spec.height);
    Put32(b, spec.aspectPerMille);
    Put32(b, spec.widthChangeAtUnpack);
    Put32(b, spec.flags);
    Put32(b, static_cast<uint32_t>(spec.thumbnail.size()));
    b.insert(b.end(), spec.thumbnail.begin(), spec.thumbnail.end());
    return b;
}

// The pixel the stand-in writes at (x, developed row r), as 0xRRGGBB.
inline uint32_t FakePixel(int x, int r)
{
    return uint32_t((3 * (x + r)) & 255) << 16 | uint32_t(r & 255) << 8 | uint32_t(x & 255);
}

// ---- dcraw_emu ----

// The host system's name of a path under wine; empty when there is none.
inline std::string HostPath(const std::wstring& path)
{
    typedef char*(CDECL * UnixNameFn)(const wchar_t*);
    UnixNameFn fn = reinterpret_cast<UnixNameFn>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    char* p = fn ? fn(path.c_str()) : nullptr;
    if (!p)
        return std::string();
    std::string s(p);
    HeapFree(GetProcessHeap(), 0, p);
    return s;
}

// An image as R, G, B bytes, top row first.
struct RgbImage
{
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// Reads a binary PPM (or PGM, grey made R = G = B) of 8-bit samples; false when it is
// not one.
inline bool ReadPpm(const Bytes& file, RgbImage* image)
{
    size_t i = 0;
    int fields[3] = {};
    if (file.size() < 2 || file[0] != 'P' || (file[1] != '6' && file[1] != '5'))
        return false;
    const size_t channels = file[1] == '6' ? 3 : 1;
    i = 2;
    for (int f = 0; f < 3; f++) {
        while (i < file.size() && isspace(file[i]))
            i++;
        int v = 0;
        while (i < file.size() && isdigit(file[i]))
            v = v * 10 + (file[i++] - '0');
        fields[f] = v;
    }
    i++; // the one white-space byte after the maximum
    const size_t pixels = static_cast<size_t>(fields[0]) * fields[1];
    if (fields[2] != 255 || fields[0] <= 0 || fields[1] <= 0 || file.size() - i < pixels * channels)
        return false;
    image->width = fields[0];
    image->height = fields[1];
    image->rgb.resize(pixels * 3);
    for (size_t p = 0; p < pixels * 3; p++)
        image->rgb[p] = file[i + (channels == 3 ? p : p / 3)];
    return true;
}

// Develops the file with dcraw_emu and the options (the camera's white balance is asked,
// "-w", unless cameraBalance is false) into a PPM beside the file. False when the tool
// made no image.
//
// Under wine a program of the host system is started without a process handle to wait
// on, so a shell script runs the tool and then moves its exit status into a file of its
// own; the test waits for that file to appear.
inline bool DcrawEmu(const std::wstring& file, const std::string& options, RgbImage* image,
                     bool cameraBalance = true)
{
    const std::string in = HostPath(file);
    if (in.empty())
        return false;
    const std::wstring statusPath = file + L".status";
    DeleteFileW(statusPath.c_str());
    const std::string out = in + ".ppm", status = in + ".status";
    const std::string script = std::string("/usr/bin/dcraw_emu ") + (cameraBalance ? "-w " : "") +
                               options + " -Z '" + out + "' '" + in + "'\necho $? > '" + status +
                               ".tmp'\nmv '" + status + ".tmp' '" + status + "'\n";
    const std::wstring scriptPath = file + L".sh";
    HANDLE h = CreateFileW(scriptPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(h, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    CloseHandle(h);
    std::string line = "/bin/sh \"" + HostPath(scriptPath) + "\"";
    std::wstring cmd(line.begin(), line.end());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(L"Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    // The tool takes well under a second for the test files; the test's time limit ends
    // a tool that hangs.
    Bytes code;
    while ((code = imagetest::ReadWholeFile(statusPath)).empty())
        Sleep(10);
    if (code[0] != '0')
        return false;
    return ReadPpm(imagetest::ReadWholeFile(file + L".ppm"), image);
}

// Compares a decoded bitmap with an R, G, B image: the first difference beyond the
// tolerance as a text, empty when none.
inline std::string CompareWithRgb(const XBitmap& bmp, const RgbImage& ref, int tolerance)
{
    if (bmp.width != ref.width || bmp.height != ref.height)
        return "size " + std::to_string(bmp.width) + "x" + std::to_string(bmp.height) +
               " against " + std::to_string(ref.width) + "x" + std::to_string(ref.height);
    for (int y = 0; y < bmp.height; y++) {
        for (int x = 0; x < bmp.width; x++) {
            const uint8_t* p = imagetest::PixelAt(bmp, x, y);
            const uint8_t* r = ref.rgb.data() + (static_cast<size_t>(y) * ref.width + x) * 3;
            const int ours[3] = {p[2], p[1], p[0]};
            for (int c = 0; c < 3; c++)
                if (ours[c] - r[c] > tolerance || r[c] - ours[c] > tolerance)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                           std::to_string(c) + ": " + std::to_string(ours[c]) + " against " +
                           std::to_string(r[c]);
        }
    }
    return std::string();
}

} // namespace rawtest
