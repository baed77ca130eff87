// The GIF, TIFF, WebP and Ugoira files that tests/image/make-codec-fixtures.sh makes with
// Debian's tools before the image tests run (ctest's image_fixtures), with the frames that
// independent decoders give for them, and loading through the whole multi-frame path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/XAnimBitmap.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "tests/image/ImageTestSupport.h"

namespace fixtures {

using imagetest::Bytes;

// One line of list.txt: a file, the tolerance of its comparison and its frame count.
struct Listed
{
    std::string name;
    int tolerance;
    int frames;
};

inline std::string Dir()
{
    return PN_TEST_TMP "/image-fixtures";
}

// The file's bytes; empty when the fixtures were not made (the test is then skipped).
inline Bytes Read(const std::string& name)
{
    return imagetest::ReadWholeFile(WinePath(Dir() + "/" + name));
}

inline std::vector<Listed> List()
{
    std::vector<Listed> out;
    const Bytes text = Read("list.txt");
    std::istringstream in(std::string(text.begin(), text.end()));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Listed l = {"", 0, 1};
        if (fields >> l.name >> l.tolerance) {
            fields >> l.frames;
            out.push_back(l);
        }
    }
    return out;
}

#define SKIP_WITHOUT_FIXTURES()                                                              \
    if (fixtures::Read("list.txt").empty())                                                  \
    GTEST_SKIP() << "no fixture files: run through ctest (image_fixtures makes them)"

// Loads the bytes through XAnimBitmap::Load as a file of that name; the bytes end right
// before an unreadable page.
inline int LoadAnim(XAnimBitmap& anim, const Bytes& bytes, const wchar_t* name = nullptr,
                    XBitmapLoadContext* given = nullptr)
{
    const imagetest::GuardedBlock block(bytes);
    XBitmapMemoryStream stream(const_cast<uint8_t*>(block.data()), block.size());
    XBitmapLoadContext local;
    XBitmapLoadContext* ctx = given ? given : &local;
    ctx->stream = &stream;
    ctx->path = name;
    const int result = anim.Load(ctx);
    ctx->stream = nullptr;
    return result;
}

// Pixel x, y of a frame as premultiplied R, G, B and alpha, the form in which every
// reference can be compared (the TIFF references come premultiplied).
inline void Premultiplied(const uint8_t* bgra, int bytesPerPixel, int out[4])
{
    const int a = bytesPerPixel == 4 ? bgra[3] : 255;
    out[0] = (bgra[2] * a + 127) / 255;
    out[1] = (bgra[1] * a + 127) / 255;
    out[2] = (bgra[0] * a + 127) / 255;
    out[3] = a;
}

// Compares a frame with reference R, G, B, A bytes (straight or premultiplied: both are
// premultiplied here, once more for premultiplied ones, which changes nothing at alpha 0
// and 255). Returns the first difference as a text, empty when within tolerance.
inline std::string CompareFrame(const XBitmap& frame, const uint8_t* rgba, int tolerance)
{
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            int ours[4];
            Premultiplied(imagetest::PixelAt(frame, x, y), frame.bytesPerPixel, ours);
            const uint8_t* r = rgba + (static_cast<size_t>(y) * frame.width + x) * 4;
            const uint8_t refBgra[4] = {r[2], r[1], r[0], r[3]};
            int ref[4];
            Premultiplied(refBgra, 4, ref);
            for (int c = 0; c < 4; c++) {
                if (std::abs(ours[c] - ref[c]) > tolerance) {
                    std::ostringstream s;
                    s << "pixel " << x << "," << y << " channel " << c << ": " << ours[c]
                      << " against " << ref[c];
                    return s.str();
                }
            }
        }
    }
    return std::string();
}

} // namespace fixtures
