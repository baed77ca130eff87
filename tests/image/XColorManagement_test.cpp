// Colour management: joining ICC pieces, recognising the published profiles, the
// built-in profiles and transforms, and the CMYK converter.
#include "tests/image/CodecFixtures.h"

#include <cstring>

#include "image/XCmykConverter.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "image/codecs/XLibJpeg.h"

using namespace codectest;

namespace {

Bytes Piece(int seq, int count, const Bytes& body, const char* id = "ICC_PROFILE")
{
    Bytes p(id, id + strlen(id));
    p.push_back(0);
    p.push_back(static_cast<uint8_t>(seq));
    p.push_back(static_cast<uint8_t>(count));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

struct JoinCase
{
    const char* name;
    std::vector<Bytes> markers;
    Bytes expected; // empty: no profile
};

} // namespace

TEST(IccPieces, JoinOrRefuse)
{
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6};
    const Bytes whole = Piece(1, 1, {});
    const Bytes thirteen(whole.begin(), whole.begin() + 13);
    const JoinCase cases[] = {
        {"pieces in order 2, 1", {Piece(2, 2, b), Piece(1, 2, a)}, {1, 2, 3, 4, 5}},
        {"one piece", {Piece(1, 1, a)}, a},
        {"pieces 1 and 3 of 3", {Piece(1, 3, a), Piece(3, 3, c)}, {}},
        {"a repeated piece", {Piece(1, 2, a), Piece(1, 2, b)}, {}},
        {"counts disagree", {Piece(1, 2, a), Piece(2, 3, b)}, {}},
        {"sequence number 0", {Piece(0, 1, a)}, {}},
        {"number above the count", {Piece(1, 1, a), Piece(2, 1, b)}, {}},
        {"13-byte segment ignored", {thirteen, Piece(1, 1, a)}, a},
        {"other identifier ignored", {Piece(1, 1, b, "ICC_PROFILX"), Piece(1, 1, a)}, a},
        {"no pieces", {}, {}},
        {"pieces without bytes", {Piece(1, 1, {})}, {}},
    };
    for (const JoinCase& k : cases) {
        std::vector<const uint8_t*> ptrs;
        std::vector<int> lengths;
        for (const Bytes& m : k.markers) {
            ptrs.push_back(m.data());
            lengths.push_back(static_cast<int>(m.size()));
        }
        uint8_t* data = reinterpret_cast<uint8_t*>(1);
        int size = -1;
        const bool ok = JoinJpegIccPieces(ptrs.data(), lengths.data(),
                                          static_cast<int>(ptrs.size()), &data, &size);
        EXPECT_EQ(ok, !k.expected.empty()) << k.name;
        if (ok)
            EXPECT_EQ(Bytes(data, data + size), k.expected) << k.name;
        else
            EXPECT_TRUE(data == nullptr && size == 0) << k.name;
        free(data);
    }
}

TEST(IccPieces, JpegHeaderJoinsPiecesWrittenOutOfOrder)
{
    const XBitmapBuffer srgb = GetBuiltInSrgbProfile();
    ASSERT_GT(srgb.size, 0);
    const Bytes profile(static_cast<uint8_t*>(srgb.data),
                        static_cast<uint8_t*>(srgb.data) + srgb.size);
    std::vector<Bytes> pieces = IccPieces(profile, 100);
    ASSERT_GE(pieces.size(), 2u);
    JpegSpec spec;
    for (size_t i = pieces.size(); i-- > 0;)
        spec.markers.push_back({JPEG_APP0 + 2, pieces[i]});
    spec.markers.push_back({JPEG_APP0 + 2, Bytes(13, 'I')});
    MemoryLoad load(MakeJpeg(spec));
    load.ctx.readIcc = 1;
    XLibJpeg dec;
    ASSERT_EQ(dec.ReadHeader(&load.ctx), 1);
    ASSERT_EQ(load.ctx.icc.size, srgb.size);
    EXPECT_EQ(memcmp(load.ctx.icc.data, srgb.data, srgb.size), 0);
}

TEST(IccFingerprint, ExactAndOneByteChangedMatchTwoDoNot)
{
    Bytes ref(3144);
    for (size_t i = 0; i < ref.size(); i++)
        ref[i] = static_cast<uint8_t>(i * 7 + (i >> 5));
    const XIccFingerprint print = MakeIccFingerprint(ref.data(), static_cast<int>(ref.size()));
    struct Change
    {
        size_t at;
        int to;
    };
    const struct
    {
        const char* name;
        std::vector<Change> changes;
        bool match;
    } cases[] = {
        {"unchanged", {}, true},
        {"first byte", {{0, 255}}, true},
        {"last byte", {{3143, 0}}, true},
        {"middle byte up", {{1500, 1}}, true},
        {"two bytes", {{10, 0}, {20, 0}}, false},
        {"two bytes whose changes cancel", {{10, ref[10] + 1}, {11, ref[11] - 1}}, false},
        {"two bytes far apart", {{0, ref[0] ^ 0x80}, {3143, ref[3143] ^ 1}}, false},
    };
    for (const auto& k : cases) {
        Bytes b = ref;
        for (const Change& c : k.changes)
            b[c.at] = static_cast<uint8_t>(c.to);
        EXPECT_EQ(MatchesIccFingerprint(b.data(), static_cast<int>(b.size()), print), k.match)
            << k.name;
    }
    EXPECT_FALSE(MatchesIccFingerprint(ref.data(), 3143, print));
}

TEST(IccIdentify, SizesAndDescriptions)
{
    // Blocks of the published sizes that are not the published profiles.
    for (int size : {560, 3144, 940, 100}) {
        Bytes b(size, 0x5A);
        EXPECT_EQ(IdentifyIccProfile(size, b.data()), XICC_OTHER) << size;
    }
    EXPECT_EQ(IdentifyIccProfile(3144, nullptr), XICC_OTHER);

    // A 940-byte RGB profile described as ProPhoto RGB.
    Bytes pro(940, 0);
    memcpy(&pro[16], "RGB ", 4);
    memcpy(&pro[36], "acsp", 4);
    pro[131] = 1; // one tag
    memcpy(&pro[132], "desc", 4);
    pro[138] = 0x01; // offset 256
    pro[143] = 40;   // length 40
    memcpy(&pro[256], "desc\0\0\0\0\0\0\0\x0dProPhoto RGB", 25);
    EXPECT_EQ(IdentifyIccProfile(940, pro.data()), XICC_PROPHOTO_RGB);
    memcpy(&pro[268], "ProFoto", 7);
    EXPECT_EQ(IdentifyIccProfile(940, pro.data()), XICC_OTHER);
}

TEST(BuiltInProfiles, AreVersion2DisplayRgbProfilesThatTransform)
{
    for (XBitmapBuffer p : {GetBuiltInSrgbProfile(), GetBuiltInAdobeRgbProfile()}) {
        ASSERT_GT(p.size, 128);
        cmsHPROFILE h = cmsOpenProfileFromMem(p.data, static_cast<cmsUInt32Number>(p.size));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(cmsGetEncodedICCversion(h) >> 24, 2u);
        EXPECT_EQ(cmsGetDeviceClass(h), cmsSigDisplayClass);
        EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);
        EXPECT_EQ(cmsGetPCS(h), cmsSigXYZData);
        cmsCloseProfile(h);
    }
    // sRGB to sRGB keeps colours; Adobe RGB to sRGB keeps grey and white and moves
    // greens.
    XColorTransform same, adobe;
    ASSERT_EQ(CreateProfileTransformBgr(GetBuiltInSrgbProfile(), {}, &same), 1);
    ASSERT_EQ(CreateProfileTransformBgr(GetBuiltInAdobeRgbProfile(), {}, &adobe), 1);
    uint8_t px[4][3] = {{30, 60, 200}, {128, 128, 128}, {255, 255, 255}, {0, 160, 0}};
    uint8_t a[4][3], b[4][3];
    memcpy(a, px, sizeof(px));
    memcpy(b, px, sizeof(px));
    same.ApplyToRow(a, a, 4);
    adobe.ApplyToRow(b, b, 4);
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(a[i][c], px[i][c], 2) << i << "," << c;
    EXPECT_NEAR(b[1][1], 128, 3);
    EXPECT_NEAR(b[2][0], 255, 1);
    EXPECT_GT(b[3][1], 160); // Adobe green is wider: in sRGB it needs more green
}

TEST(ColorTransform, EmptyAndBrokenProfilesMakeNoTransform)
{
    XColorTransform t;
    const Bytes junk(200, 7);
    const XBitmapBuffer srgb = GetBuiltInSrgbProfile();
    EXPECT_EQ(t.Create(junk.data(), 200, TYPE_BGR_8, srgb.data, srgb.size, TYPE_BGR_8), 0);
    EXPECT_EQ(t.Create(nullptr, 0, TYPE_BGR_8, srgb.data, srgb.size, TYPE_BGR_8), 0);
    // An RGB profile cannot take CMYK input.
    EXPECT_EQ(t.Create(srgb.data, srgb.size, TYPE_CMYK_8_REV, srgb.data, srgb.size, TYPE_BGR_8), 0);
    EXPECT_EQ(t.transform, nullptr);
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(2, 2, 24));
    EXPECT_EQ(t.ApplyToBitmap(&bmp), 0);
    uint8_t row[3] = {1, 2, 3};
    t.ApplyToRows(1, row, 1, 3); // nothing without a transform
    EXPECT_EQ(row[0], 1);
}

TEST(CmykConverter, MissingProfileLeavesNoTransform)
{
    XCmykConverter conv;
    EXPECT_EQ(conv.CreateFromFile(L"Z:\\no\\such\\cmyk.icc"), 0);
    EXPECT_EQ(conv.transform, nullptr);
    uint8_t in[4] = {255, 255, 255, 255}, out[4] = {};
    EXPECT_EQ(conv.ConvertRow(1, out, in), 0);
    EXPECT_EQ(conv.ConvertRowToBgra(out, in, 1), 0);
}

TEST(CmykConverter, ATransformMadeOnFirstUseConvertsAsOneMadeAtOnce)
{
    uint8_t in[8] = {0, 255, 255, 255, 255, 255, 255, 0}, made[6] = {}, late[6] = {};
    XCmykConverter now;
    ASSERT_EQ(now.CreateFromFile(CmykProfilePath().c_str()), 1);
    ASSERT_EQ(now.ConvertRow(2, made, in), 1);
    XCmykConverter lazy;
    lazy.CreateOnFirstUse(CmykProfilePath().c_str());
    EXPECT_EQ(lazy.transform, nullptr) << "nothing is made before a conversion";
    ASSERT_EQ(lazy.ConvertRow(2, late, in), 1);
    EXPECT_EQ(0, memcmp(made, late, sizeof(made)));
    // A file that cannot be used: no transform, tried once, every conversion 0.
    XCmykConverter missing;
    missing.CreateOnFirstUse(L"Z:\\no\\such\\cmyk.icc");
    EXPECT_EQ(missing.ConvertRow(2, late, in), 0);
    EXPECT_EQ(missing.ConvertRowToBgra(late, in, 1), 0);
    EXPECT_EQ(missing.transform, nullptr);
}

TEST(CmykConverter, ShippedProfileConvertsRowsAndPlanes)
{
    XCmykConverter conv;
    ASSERT_EQ(conv.CreateFromFile(CmykProfilePath().c_str()), 1);
    // Inverted CMYK: 255 means no ink.
    const uint8_t cmyk[3][4] = {{255, 255, 255, 255}, {255, 255, 255, 0}, {0, 255, 255, 255}};
    uint8_t bgr[9], bgra[12];
    ASSERT_EQ(conv.ConvertRow(3, bgr, &cmyk[0][0]), 1);
    ASSERT_EQ(conv.ConvertRowToBgra(bgra, &cmyk[0][0], 3), 1);
    EXPECT_GT(bgr[0] + bgr[1] + bgr[2], 3 * 230); // paper white
    EXPECT_LT(bgr[3] + bgr[4] + bgr[5], 3 * 80);  // full black ink
    EXPECT_GT(bgr[6], 180);                       // cyan: blue and green stay,
    EXPECT_LT(bgr[8], 100);                       // red goes
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(bgra[i * 4 + 3], 255);
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(bgra[i * 4 + c], bgr[i * 3 + c]);
    }
    // The planar forms agree with the interleaved one.
    const uint8_t c8[3] = {255, 255, 0}, m8[3] = {255, 255, 255}, y8[3] = {255, 255, 255},
                  k8[3] = {255, 0, 255}, a8[3] = {10, 20, 30};
    uint8_t p8[12], p8bgr[9];
    ASSERT_EQ(conv.ConvertPlanar8(p8, c8, m8, y8, k8, a8, 3), 1);
    ASSERT_EQ(conv.ConvertPlanar8ToBgr(p8bgr, c8, m8, y8, k8, 3), 1);
    uint8_t c16[6], m16[6], y16[6], k16[6], p16[12];
    for (int i = 0; i < 3; i++) {
        c16[i * 2] = c8[i], m16[i * 2] = m8[i], y16[i * 2] = y8[i], k16[i * 2] = k8[i];
        c16[i * 2 + 1] = m16[i * 2 + 1] = y16[i * 2 + 1] = k16[i * 2 + 1] = 0x77;
    }
    ASSERT_EQ(conv.ConvertPlanar16Opaque(p16, c16, m16, y16, k16, 3), 1);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p8[i * 4 + 3], a8[i]);
        EXPECT_EQ(p16[i * 4 + 3], 255);
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(p8[i * 4 + c], bgr[i * 3 + c]);
            EXPECT_EQ(p8bgr[i * 3 + c], bgr[i * 3 + c]);
            EXPECT_EQ(p16[i * 4 + c], bgr[i * 3 + c]);
        }
    }
    // Buffers grow for wider rows and are kept.
    EXPECT_EQ(conv.Reserve(2), 1);
    EXPECT_GE(conv.capacity, 3);
    EXPECT_EQ(conv.Reserve(1000), 1);
    EXPECT_EQ(conv.capacity, 1000);
}
