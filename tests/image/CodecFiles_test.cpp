// GIF, TIFF and WebP files made by Debian's tools, decoded through the multi-frame load
// and compared with the frames independent decoders give; the same files cut short and
// with bytes changed load to a clear code or a partial image.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "tests/image/FixtureFiles.h"

using fixtures::Bytes;

namespace {

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

TEST(CodecFiles, FramesMatchIndependentDecoders)
{
    SKIP_WITHOUT_FIXTURES();
    const std::vector<fixtures::Listed> list = fixtures::List();
    ASSERT_GE(list.size(), 30u);
    for (const fixtures::Listed& f : list) {
        SCOPED_TRACE(f.name);
        const Bytes file = fixtures::Read(f.name);
        const Bytes ref = fixtures::Read(f.name + ".rgba");
        ASSERT_FALSE(file.empty());
        XAnimBitmap anim;
        EXPECT_EQ(1, fixtures::LoadAnim(anim, file, Wide(f.name).c_str())) << anim.error;
        EXPECT_EQ(0, anim.error);
        EXPECT_EQ(static_cast<size_t>(f.frames), anim.GetFrameCount());
        size_t at = 0;
        for (size_t i = 0; i < anim.GetFrameCount(); i++) {
            const XBitmap& frame = *anim.frames[i].bitmap;
            SCOPED_TRACE("frame " + std::to_string(i));
            const size_t bytes = static_cast<size_t>(frame.width) * frame.height * 4;
            if (at + bytes > ref.size()) {
                ADD_FAILURE() << "the reference has fewer frames";
                break;
            }
            EXPECT_EQ("", fixtures::CompareFrame(frame, ref.data() + at, f.tolerance));
            at += bytes;
        }
        EXPECT_EQ(ref.size(), at);
    }
}

TEST(CodecFiles, StillLoadsAgreeWithTheFirstFrame)
{
    SKIP_WITHOUT_FIXTURES();
    for (const fixtures::Listed& f : fixtures::List()) {
        SCOPED_TRACE(f.name);
        const Bytes file = fixtures::Read(f.name);
        const Bytes ref = fixtures::Read(f.name + ".rgba");
        XBitmap bmp;
        if (!imagetest::LoadBytes(bmp, file, Wide(f.name).c_str(), 32) ||
            ref.size() < static_cast<size_t>(bmp.width) * bmp.height * 4) {
            ADD_FAILURE() << "load failed with " << bmp.error;
            continue;
        }
        EXPECT_EQ("", fixtures::CompareFrame(bmp, ref.data(), f.tolerance));
    }
}

// Every file cut at several points and with bytes changed: the load gives a clear code
// or frames, never a crash, a hang or a read past the bytes.
TEST(CodecFiles, DamagedFilesFailCleanly)
{
    SKIP_WITHOUT_FIXTURES();
    std::vector<std::string> names;
    for (const fixtures::Listed& f : fixtures::List())
        names.push_back(f.name);
    for (const char* extra : {"float.tif", "lab.tif", "aspect.tif", "ugoira.zip",
                              "ugoira-nojson.zip"})
        names.push_back(extra);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = fixtures::Read(name);
        ASSERT_FALSE(file.empty());
        const size_t step = file.size() / 24 + 1;
        int count = 0;
        auto check = [&](const Bytes& damaged) {
            XAnimBitmap anim;
            const int result = fixtures::LoadAnim(anim, damaged, Wide(name).c_str());
            if (!result) {
                EXPECT_NE(0, anim.error) << "failure without a code, size " << damaged.size();
            }
            for (size_t i = 0; i < anim.GetFrameCount(); i++)
                EXPECT_NE(nullptr, anim.frames[i].bitmap->bits);
            imagetest::LoadDamaged(damaged, Wide(name).c_str());
            count++;
        };
        for (size_t n = 0; n < file.size(); n += step)
            check(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
        imagetest::ForEachDamagedCopy(file, 8, 40, [&](const Bytes& b) {
            if (b.size() == file.size())
                check(b);
        });
        EXPECT_GT(count, 40);
    }
}
