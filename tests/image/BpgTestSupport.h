// Helpers of the BPG tests: the library object of the build's "libbpg32.dll", HEVC
// streams from its encoder, BPG files put together around HEVC streams (x265's, the
// encoder's) with any header the format allows, and the streams that
// tests/image/make-bpg-fixtures.sh makes before the image tests run.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dlls/bpg/IBpgLib.h"
#include "dlls/bpg/XBpgBitstream.h"
#include "image/XBitmapGlobals.h"
#include "image/codecs/XBpgPictureData.h"
#include "image/codecs/XLibBpg.h"
#include "tests/image/ImageTestSupport.h"

namespace bpgtest {

using imagetest::Bytes;

// The library object of the DLL beside the test program.
inline IBpgLib* Library()
{
    return GetBpgLibrary(XBitmapGlobals::Instance().GetBpgDll());
}

inline IBpgHevcEncoder* Encoder()
{
    IBpgLib* lib = Library();
    return lib ? lib->GetHevcEncoder() : nullptr;
}

// Closes an encoder context and takes its stream (empty on failure).
inline Bytes CloseEncoder(IBpgHevcEncoder* enc, void* context)
{
    uint8_t* data = nullptr;
    const int n = enc->Close(context, &data);
    Bytes out;
    if (n > 0 && data)
        out.assign(data, data + n);
    if (data)
        VirtualFree(data, 0, MEM_RELEASE);
    return out;
}

// 8-bit planes of one picture of the chroma format, every sample from value(plane, x,
// y), wrapped in a BpgPicture that points into them.
struct Planes
{
    Planes(int w, int h, int chroma, int (*value)(int plane, int x, int y, int frame), int frame)
    {
        picture = {};
        picture.width = w;
        picture.height = h;
        picture.format = chroma;
        picture.chromaPhase = 1;
        picture.bitDepth = 8;
        const int count = chroma == 0 ? 1 : 3;
        for (int p = 0; p < count; p++) {
            const int pw = p && (chroma == 1 || chroma == 2) ? (w + 1) / 2 : w;
            const int ph = p && chroma == 1 ? (h + 1) / 2 : h;
            data[p].resize(static_cast<size_t>(pw) * ph);
            for (int y = 0; y < ph; y++)
                for (int x = 0; x < pw; x++)
                    data[p][static_cast<size_t>(y) * pw + x] =
                        static_cast<uint8_t>(value(p, x, y, frame));
            picture.planes[p] = data[p].data();
            picture.rowSteps[p] = pw;
        }
    }
    BpgPicture picture;
    Bytes data[3];
};

inline int Gradient(int plane, int x, int y, int frame)
{
    return plane == 0 ? (40 + 3 * x + 2 * y + 20 * frame) & 255 : 128 + ((x + y) & 7) - 4 * plane;
}

// One stream of `frames` pictures (intra only for one picture) from the library's
// encoder.
inline Bytes Encode(IBpgHevcEncoder* enc, int w, int h, int chroma, int quantiser, int lossless,
                    int hash, int frames = 1,
                    int (*value)(int plane, int x, int y, int frame) = Gradient)
{
    const BpgHevcSettings s = {w, h, chroma, 8, frames == 1 ? 1 : 0, quantiser, lossless, hash, 5, 0};
    void* c = enc->Open(&s);
    if (!c)
        return Bytes();
    for (int f = 0; f < frames; f++) {
        const Planes planes(w, h, chroma, value, f);
        if (enc->Encode(c, &planes.picture) < 0) {
            CloseEncoder(enc, c);
            return Bytes();
        }
    }
    return CloseEncoder(enc, c);
}

inline Bytes EncodeFlat(IBpgHevcEncoder* enc, int w, int h, int chroma, int quantiser,
                        int lossless, int hash)
{
    return Encode(enc, w, h, chroma, quantiser, lossless, hash);
}

// The header of a BPG file around HEVC streams, as the format defines it.
struct FileSpec
{
    int format = 1; // 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4, 4/5 co-sited 4:2:0/4:2:2
    int colourSpace = 0;
    int bitDepth = 8;
    bool limited = false;
    int alpha1 = 0;
    int alpha2 = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The animation control extension (tag 5): loops, frame period num / den.
    bool animation = false;
    uint32_t loops = 0, periodNum = 1, periodDen = 10;
    Bytes extraExtension; // another extension's (tag, length, bytes), before it
};

// The file: header, then the picture data built from the streams as the writer builds
// it. Empty when the streams are refused.
inline Bytes MakeFile(const FileSpec& s, const Bytes& colour, const Bytes& alpha = Bytes())
{
    Bytes data;
    if (BuildBpgPictureData(colour.data(), static_cast<int>(colour.size()),
                            alpha.empty() ? nullptr : alpha.data(), static_cast<int>(alpha.size()),
                            &data) < 0)
        return Bytes();
    Bytes ext = s.extraExtension;
    if (s.animation) {
        Bytes body;
        WriteUe7(body, s.loops);
        WriteUe7(body, s.periodNum);
        WriteUe7(body, s.periodDen);
        WriteUe7(ext, 5);
        WriteUe7(ext, static_cast<uint32_t>(body.size()));
        ext.insert(ext.end(), body.begin(), body.end());
    }
    Bytes f = {0x42, 0x50, 0x47, 0xFB};
    f.push_back(static_cast<uint8_t>(s.format << 5 | s.alpha1 << 4 | (s.bitDepth - 8)));
    f.push_back(static_cast<uint8_t>(s.colourSpace << 4 | (ext.empty() ? 0 : 8) | s.alpha2 << 2 |
                                     (s.limited ? 2 : 0) | (s.animation ? 1 : 0)));
    WriteUe7(f, s.width);
    WriteUe7(f, s.height);
    WriteUe7(f, 0);
    if (!ext.empty()) {
        WriteUe7(f, static_cast<uint32_t>(ext.size()));
        f.insert(f.end(), ext.begin(), ext.end());
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// ---- the fixtures of make-bpg-fixtures.sh ----

struct Fixture
{
    std::string name;
    int width = 0, height = 0, format = 0, colourSpace = 0, depth = 8;
    int limited = 0, alphaMode = 0, tolerance = 0;
    std::string kind;
};

inline Bytes ReadFixture(const std::string& name)
{
    return imagetest::ReadWholeFile(WinePath(std::string(PN_BPG_FIXTURES "/") + name));
}

inline std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> out;
    const Bytes text = ReadFixture("list.txt");
    std::istringstream in(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        Fixture x;
        if (f >> x.name >> x.width >> x.height >> x.format >> x.colourSpace >> x.depth >>
            x.limited >> x.alphaMode >> x.tolerance >> x.kind)
            out.push_back(x);
    }
    return out;
}

// The BPG file of a fixture: its streams behind the header its line describes.
inline Bytes FixtureFile(const Fixture& x)
{
    FileSpec s;
    s.format = x.format;
    s.colourSpace = x.colourSpace;
    s.bitDepth = x.depth;
    s.limited = x.limited != 0;
    s.alpha1 = x.alphaMode == 1 || x.alphaMode == 2;
    s.alpha2 = x.alphaMode == 2 || x.alphaMode == 3;
    s.width = static_cast<uint32_t>(x.width);
    s.height = static_cast<uint32_t>(x.height);
    return MakeFile(s, ReadFixture(x.name + ".hevc"),
                    x.alphaMode ? ReadFixture(x.name + ".alpha.hevc") : Bytes());
}

#define SKIP_WITHOUT_BPG_FIXTURES()                                                          \
    do {                                                                                     \
        if (bpgtest::Fixtures().empty())                                                     \
            GTEST_SKIP() << "the BPG fixtures were not made (ctest runs bpg_fixtures first)"; \
    } while (0)

} // namespace bpgtest
