// The files that tests/image/make-fixtures.sh makes before the image tests run (with
// ImageMagick, jxrlib's and OpenJPEG's tools), their reference pixels as those tools
// decode them (PAM, PPM or PGM files), and the comparison of a decoded bitmap with them.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "image/XBitmap.h"
#include "tests/image/ImageTestSupport.h"

namespace imagetest {

// The bytes of a fixture file, by its path below the fixture folder ("psd/rgb8.psd");
// empty when it is missing.
inline Bytes Fixture(const std::string& relative)
{
    return ReadWholeFile(WinePath(std::string(PN_IMAGE_FIXTURES "/") + relative));
}

// A reference image: channels of 1 (grey), 2 (grey, alpha), 3 (R, G, B) or 4 (R, G, B,
// A) samples per pixel, each up to maxval.
struct RefImage
{
    int width = 0;
    int height = 0;
    int channels = 0;
    int maxval = 0;
    std::vector<uint32_t> samples;

    // Sample c of pixel (x, y) as 8 bits: the top 8 bits of wider samples, narrower ones
    // spread over 0..255.
    int Byte(int x, int y, int c) const
    {
        const uint32_t v = samples[(static_cast<size_t>(y) * width + x) * channels + c];
        int bits = 0;
        while ((1u << bits) - 1 < static_cast<uint32_t>(maxval))
            bits++;
        if (maxval == (1 << bits) - 1 && bits >= 8)
            return static_cast<int>(v >> (bits - 8));
        return static_cast<int>(v * 255 / maxval);
    }
};

// Reads a binary PGM (P5), PPM (P6) or PAM (P7) file. False when it is not one.
inline bool ReadPnm(const Bytes& b, RefImage* ref)
{
    size_t at = 0;
    auto token = [&]() {
        std::string t;
        while (at < b.size()) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n')
                    at++;
            } else if (isspace(b[at])) {
                at++;
            } else {
                break;
            }
        }
        while (at < b.size() && !isspace(b[at]))
            t += static_cast<char>(b[at++]);
        return t;
    };
    const std::string magic = token();
    if (magic == "P5" || magic == "P6") {
        ref->width = std::stoi(token());
        ref->height = std::stoi(token());
        ref->maxval = std::stoi(token());
        ref->channels = magic == "P5" ? 1 : 3;
    } else if (magic == "P7") {
        for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
            if (t == "WIDTH")
                ref->width = std::stoi(token());
            else if (t == "HEIGHT")
                ref->height = std::stoi(token());
            else if (t == "DEPTH")
                ref->channels = std::stoi(token());
            else if (t == "MAXVAL")
                ref->maxval = std::stoi(token());
            else if (t == "TUPLTYPE")
                token();
        }
    } else {
        return false;
    }
    at++; // the single white-space character before the samples
    const size_t count = static_cast<size_t>(ref->width) * ref->height * ref->channels;
    const int bytes = ref->maxval > 255 ? 2 : 1;
    if (ref->width <= 0 || ref->channels <= 0 || b.size() < at + count * bytes)
        return false;
    ref->samples.resize(count);
    for (size_t i = 0; i < count; i++)
        ref->samples[i] = bytes == 1 ? b[at + i] : uint32_t(b[at + 2 * i]) << 8 | b[at + 2 * i + 1];
    return true;
}

inline RefImage ReferenceFixture(const std::string& relative)
{
    RefImage ref;
    EXPECT_TRUE(ReadPnm(Fixture(relative), &ref)) << relative;
    return ref;
}

// Every pixel of the bitmap within tolerance of the reference (alpha too when both have
// it; a reference without alpha means alpha 255 in a 32-bit bitmap). Reports the first
// few differences.
inline void ExpectMatches(const XBitmap& bmp, const RefImage& ref, int tolerance,
                          const std::string& what)
{
    ASSERT_EQ(ref.width, bmp.width) << what;
    ASSERT_EQ(ref.height, bmp.height) << what;
    int reported = 0;
    for (int y = 0; y < bmp.height; y++) {
        for (int x = 0; x < bmp.width; x++) {
            const uint8_t* p = PixelAt(bmp, x, y);
            const bool grey = ref.channels <= 2;
            const int want[4] = {ref.Byte(x, y, grey ? 0 : 2), ref.Byte(x, y, grey ? 0 : 1),
                                 ref.Byte(x, y, 0),
                                 ref.channels == 2 || ref.channels == 4
                                     ? ref.Byte(x, y, ref.channels - 1)
                                     : 255};
            const int channels = bmp.bytesPerPixel;
            for (int c = 0; c < channels; c++) {
                if (std::abs(p[c] - want[c]) > tolerance && reported < 5) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " byte " << c << " is "
                                  << int(p[c]) << ", the reference " << want[c];
                    reported++;
                }
            }
        }
    }
}

// Loads damaged copies of a file: cut at 300 lengths spread over it, and 200 copies with
// one to four bytes changed (LoadDamaged: a clear failure or a bitmap, never a crash or
// a read past the bytes).
inline void LoadDamagedCopies(const Bytes& file, const wchar_t* name, int flips = 200)
{
    const SeedPauseScope pause;
    const size_t step = file.size() / 300 + 1;
    for (size_t n = 0; n < file.size(); n += step)
        LoadDamaged(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)), name);
    uint32_t seed = static_cast<uint32_t>(file.size());
    for (int i = 0; i < flips; i++) {
        Bytes b = file;
        seed = seed * 1103515245u + 12345u;
        const int changes = 1 + static_cast<int>((seed >> 8) % 4);
        for (int k = 0; k < changes; k++) {
            seed = seed * 1103515245u + 12345u;
            const size_t at = (seed >> 8) % b.size();
            seed = seed * 1103515245u + 12345u;
            b[at] = static_cast<uint8_t>(seed >> 16);
        }
        LoadDamaged(b, name);
    }
}

} // namespace imagetest
