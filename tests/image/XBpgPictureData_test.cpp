// The BPG writer's picture data: the checks of a sequence parameter set, the compact
// header built from it, and the joining of the colour and alpha streams; over
// parameter sets written bit by bit here and over the streams of the library's encoder.
#include "image/codecs/XBpgPictureData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlls/bpg/XBpgBitstream.h"
#include "tests/image/BpgTestSupport.h"

using imagetest::Bytes;

namespace {

// The fields of a sequence parameter set as the writer reads them; the defaults pass
// every check.
struct Sps
{
    int vpsId = 0;
    int maxSubLayers = 0;
    int spsId = 0;
    int chroma = 1;
    int separatePlanes = 0;
    int width = 64;
    int height = 48;
    bool conformance = false;
    int lumaDepth = 0;
    int chromaDepth = 0;
    int pocLsb = 4;
    int minCb = 0, diffCb = 1, minTb = 0, diffTb = 2;
    int depthInter = 1, depthIntra = 1;
    int scaling = 0, amp = 1, sao = 1, pcm = 0;
    int rps = 0, longTerm = 0, tmvp = 1, strong = 1;
    bool vui = false;
    int aspectPresent = 0, aspectCode = 1;
    int videoSignal = 0, defaultWindow = 0, timing = 0, hrd = 0, restriction = 0;
    int extension = 0, range = 0, ext7 = 0, rangeFlags = 0;
};

Bytes SpsPayload(const Sps& s)
{
    BpgBitWriter w;
    w.Bits(0x4201, 16); // NAL header: type 33
    w.Bits(s.vpsId, 4);
    w.Bits(s.maxSubLayers, 3);
    w.Bits(1, 1); // temporal id nesting
    w.Bits(0, 3); // profile space, tier
    w.Bits(1, 5); // profile
    w.Bits(0x60000000, 32);
    w.Bits(0x90000000, 32);
    w.Bits(0, 16);
    w.Bits(93, 8); // level
    w.Ue(s.spsId);
    w.Ue(s.chroma);
    if (s.chroma == 3)
        w.Bits(s.separatePlanes, 1);
    w.Ue(s.width);
    w.Ue(s.height);
    w.Bits(s.conformance, 1);
    if (s.conformance)
        for (int i = 0; i < 4; i++)
            w.Ue(1);
    w.Ue(s.lumaDepth);
    w.Ue(s.chromaDepth);
    w.Ue(s.pocLsb);
    w.Bits(1, 1);
    w.Ue(1);
    w.Ue(0);
    w.Ue(0);
    w.Ue(s.minCb);
    w.Ue(s.diffCb);
    w.Ue(s.minTb);
    w.Ue(s.diffTb);
    w.Ue(s.depthInter);
    w.Ue(s.depthIntra);
    w.Bits(s.scaling, 1);
    w.Bits(s.amp, 1);
    w.Bits(s.sao, 1);
    w.Bits(s.pcm, 1);
    if (s.pcm) {
        w.Bits(7, 4);
        w.Bits(7, 4);
        w.Ue(0);
        w.Ue(0);
        w.Bits(0, 1);
    }
    w.Ue(s.rps);
    w.Bits(s.longTerm, 1);
    w.Bits(s.tmvp, 1);
    w.Bits(s.strong, 1);
    w.Bits(s.vui, 1);
    if (s.vui) {
        w.Bits(s.aspectPresent, 1);
        if (s.aspectPresent) {
            w.Bits(s.aspectCode, 8);
            if (s.aspectCode == 255)
                w.Bits(0xFFFFFFFF, 32); // ones: misread as flags they would refuse
        }
        w.Bits(0, 1); // overscan
        w.Bits(s.videoSignal, 1);
        if (s.videoSignal)
            w.Bits(0, 5); // format, range, no colour description
        w.Bits(0, 1); // chroma location
        w.Bits(0, 3);
        w.Bits(s.defaultWindow, 1);
        w.Bits(s.timing, 1);
        if (s.timing) {
            w.Bits(1, 32);
            w.Bits(25, 32);
            w.Bits(0, 1);
            w.Bits(s.hrd, 1);
        }
        w.Bits(s.restriction, 1);
        if (s.restriction) {
            w.Bits(0, 3);
            for (int i = 0; i < 5; i++)
                w.Ue(1);
        }
    }
    w.Bits(s.extension, 1);
    if (s.extension) {
        w.Bits(s.range, 1);
        w.Bits(s.ext7, 7);
        if (s.range)
            w.Bits(s.rangeFlags, 9);
    }
    w.Trailing();
    Bytes escaped = {w.bytes[0], w.bytes[1]};
    EscapeNal(std::vector<uint8_t>(w.bytes.begin() + 2, w.bytes.end()), escaped);
    return escaped;
}

void AddUnit(Bytes& stream, const Bytes& unit, bool longStart = false)
{
    if (longStart)
        stream.push_back(0);
    stream.insert(stream.end(), {0, 0, 1});
    stream.insert(stream.end(), unit.begin(), unit.end());
}

const Bytes kVps = {0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
const Bytes kPps = {0x44, 0x01, 0xC1, 0x72, 0xB4};

// A slice unit of type 19 (an intra random-access picture) with a marker byte.
Bytes Slice(uint8_t marker)
{
    return {0x26, 0x01, 0xAF, marker, 0x40};
}

// VPS, SPS, PPS and the slices.
Bytes Stream(const Sps& sps, int slices = 1, uint8_t marker = 0x10)
{
    Bytes s;
    AddUnit(s, kVps, true);
    AddUnit(s, SpsPayload(sps), true);
    AddUnit(s, kPps, true);
    for (int i = 0; i < slices; i++)
        AddUnit(s, Slice(static_cast<uint8_t>(marker + i)));
    return s;
}

// The compact header of a stream, or the diagnostic when it is refused.
std::string HeaderOf(const Bytes& stream, Bytes* header = nullptr)
{
    ClearBpgDiagnostic();
    Bytes h;
    const int r = BuildBpgHevcHeader(stream.data(), static_cast<int>(stream.size()), &h);
    if (r < 0)
        return std::string("refused: ") + GetLastBpgDiagnostic();
    if (header)
        *header = h;
    return "ok";
}

} // namespace

TEST(BpgPictureData, EachParameterSetCheckRefusesWithItsText)
{
    struct Case
    {
        const char* what;
        void (*change)(Sps&);
        const char* text;
    };
    const Case cases[] = {
        {"vps id", [](Sps& s) { s.vpsId = 1; }, "VPS id 0 expected"},
        {"sub-layers", [](Sps& s) { s.maxSubLayers = 1; }, "max_sub_layers == 0 expected"},
        {"sps id", [](Sps& s) { s.spsId = 2; }, "SPS id 0 expected (2)"},
        {"poc lsb", [](Sps& s) { s.pocLsb = 5; }, "log2_max_poc_lsb must be 8 (9)"},
        {"depths",
         [](Sps& s) {
             s.depthInter = 1;
             s.depthIntra = 2;
         },
         "max_transform_hierarchy_depth_inter must be the same as "
         "max_transform_hierarchy_depth_intra (1 2)"},
        {"scaling lists", [](Sps& s) { s.scaling = 1; }, "scaling_list_enable_flag must be 0"},
        {"amp", [](Sps& s) { s.amp = 0; }, "amp_enabled_flag must be set"},
        {"short-term sets", [](Sps& s) { s.rps = 1; }, "nb_st_rps must be 0 (1)"},
        {"long-term", [](Sps& s) { s.longTerm = 1; },
         "nlong_term_ref_pics_present_flag must be 0 (0)"},
        {"tmvp", [](Sps& s) { s.tmvp = 0; }, "sps_temporal_mvp_enabled_flag must be set"},
        {"video signal",
         [](Sps& s) {
             s.vui = true;
             s.videoSignal = 1;
         },
         "video_signal_type_present_flag must be 0"},
        {"display window",
         [](Sps& s) {
             s.vui = true;
             s.defaultWindow = 1;
         },
         "default_display_window_flag must be 0"},
        {"hrd",
         [](Sps& s) {
             s.vui = true;
             s.timing = 1;
             s.hrd = 1;
         },
         "vui_hrd_parameters_present_flag must be 0"},
        {"extension bits",
         [](Sps& s) {
             s.extension = 1;
             s.ext7 = 4;
         },
         "sps_extension_7bits must be 0"},
        {"extended precision",
         [](Sps& s) {
             s.extension = 1;
             s.range = 1;
             s.rangeFlags = 0x10;
         },
         "unsupported range extensions (0x10)"},
        // What the compact header cannot carry either: a rebuilt parameter set would
        // decode other pictures.
        {"separate planes",
         [](Sps& s) {
             s.chroma = 3;
             s.separatePlanes = 1;
         },
         "separate_colour_plane_flag must be 0"},
        {"chroma depth", [](Sps& s) { s.chromaDepth = 2; },
         "bit_depth_chroma must be the same as bit_depth_luma (10 8)"},
    };
    for (const Case& c : cases) {
        Sps s;
        c.change(s);
        EXPECT_EQ(std::string("refused: ") + c.text, HeaderOf(Stream(s))) << c.what;
    }
    // The defaults, a conformance window, a bitstream restriction and timing without
    // HRD pass.
    Sps s;
    EXPECT_EQ("ok", HeaderOf(Stream(s)));
    s.conformance = true;
    s.vui = true;
    s.timing = 1;
    s.restriction = 1;
    EXPECT_EQ("ok", HeaderOf(Stream(s)));
}

TEST(BpgPictureData, UnitOrderAndShortUnits)
{
    Bytes s;
    AddUnit(s, kPps, true);
    AddUnit(s, kVps);
    EXPECT_EQ("refused: expecting VPS nal (34)", HeaderOf(s));
    s.clear();
    AddUnit(s, kVps);
    AddUnit(s, kPps);
    EXPECT_EQ("refused: expecting SPS nal (34)", HeaderOf(s));
    // A parameter set cut short fails without a text of its own.
    const Bytes full = Stream(Sps());
    const Bytes cut(full.begin(), full.begin() + 30);
    EXPECT_EQ("refused: ", HeaderOf(cut));
    EXPECT_EQ("refused: ", HeaderOf(Bytes{0, 0, 1, 0x40}));
}

TEST(BpgPictureData, VuiAspectInformation)
{
    // With the aspect information absent no code is read; with code 255 the 32 bits of
    // the ratio are passed over. Either way the header is that of the stream without VUI.
    Bytes plain, absent, extended, coded;
    Sps s;
    ASSERT_EQ("ok", HeaderOf(Stream(s), &plain));
    s.vui = true;
    ASSERT_EQ("ok", HeaderOf(Stream(s), &absent));
    s.aspectPresent = 1;
    s.aspectCode = 255;
    ASSERT_EQ("ok", HeaderOf(Stream(s), &extended));
    s.aspectCode = 1;
    ASSERT_EQ("ok", HeaderOf(Stream(s), &coded));
    EXPECT_EQ(plain, absent);
    EXPECT_EQ(plain, extended);
    EXPECT_EQ(plain, coded);
}

TEST(BpgPictureData, CompactHeaderBytes)
{
    // All block fields 0, SAO, PCM (depths 8, sizes 0, loop filter on), strong smoothing,
    // the range extension with transform-skip rotation: 37 bits, 5 bytes.
    Sps s;
    s.minCb = s.diffCb = s.minTb = s.diffTb = 0;
    s.depthInter = s.depthIntra = 0;
    s.pcm = 1;
    s.extension = 1;
    s.range = 1;
    s.rangeFlags = 0x100;
    Bytes header;
    ASSERT_EQ("ok", HeaderOf(Stream(s), &header));
    EXPECT_EQ((Bytes{0x05, 0xFE, 0xEF, 0xB8, 0x08, 0x00}), header);
    // The result is the offset after the parameter set: the picture parameter set's
    // start code.
    const Bytes stream = Stream(s);
    const int at = BuildBpgHevcHeader(stream.data(), static_cast<int>(stream.size()), &header);
    ASSERT_GT(at, 0);
    EXPECT_EQ((Bytes{0, 0, 0, 1, 0x44}), Bytes(stream.begin() + at, stream.begin() + at + 5));
}

TEST(BpgPictureData, ColourOnlyDataAndAlphaAlternation)
{
    Bytes header;
    ASSERT_EQ("ok", HeaderOf(Stream(Sps()), &header));
    // Without alpha: the header, then the units from the picture parameter set on, the
    // first without its start code.
    const Bytes colour = Stream(Sps(), 2, 0x10);
    Bytes data;
    ASSERT_GT(BuildBpgPictureData(colour.data(), static_cast<int>(colour.size()), nullptr, 0,
                                  &data),
              0);
    Bytes want = header;
    want.insert(want.end(), kPps.begin(), kPps.end());
    AddUnit(want, Slice(0x10));
    AddUnit(want, Slice(0x11));
    EXPECT_EQ(want, data);

    // With alpha: both headers (alpha first), then alpha, colour, alpha, colour; the
    // alpha units marked as layer 1.
    Sps grey;
    grey.chroma = 0;
    Bytes alphaHeader;
    ASSERT_EQ("ok", HeaderOf(Stream(grey), &alphaHeader));
    const Bytes alpha = Stream(grey, 2, 0x20);
    ASSERT_GT(BuildBpgPictureData(colour.data(), static_cast<int>(colour.size()), alpha.data(),
                                  static_cast<int>(alpha.size()), &data),
              0);
    auto layer1 = [](Bytes unit) {
        unit[1] |= 0x08;
        return unit;
    };
    want = alphaHeader;
    want.insert(want.end(), header.begin(), header.end());
    const Bytes firstAlpha = layer1(kPps);
    want.insert(want.end(), firstAlpha.begin(), firstAlpha.end());
    AddUnit(want, kPps, true); // each unit keeps its start code as the stream has it
    AddUnit(want, layer1(Slice(0x20)));
    AddUnit(want, Slice(0x10));
    AddUnit(want, layer1(Slice(0x21)));
    AddUnit(want, Slice(0x11));
    EXPECT_EQ(want, data);

    // Too few colour units, or colour units left after the last alpha unit: refused,
    // nothing built.
    const Bytes shortColour = Stream(Sps(), 1, 0x10);
    ClearBpgDiagnostic();
    EXPECT_LT(BuildBpgPictureData(shortColour.data(), static_cast<int>(shortColour.size()),
                                  alpha.data(), static_cast<int>(alpha.size()), &data),
              0);
    EXPECT_STREQ("Incorrect number of alpha NALs", GetLastBpgDiagnostic());
    EXPECT_TRUE(data.empty());
    const Bytes longColour = Stream(Sps(), 3, 0x10);
    ClearBpgDiagnostic();
    EXPECT_LT(BuildBpgPictureData(longColour.data(), static_cast<int>(longColour.size()),
                                  alpha.data(), static_cast<int>(alpha.size()), &data),
              0);
    EXPECT_STREQ("Incorrect number of alpha NALs", GetLastBpgDiagnostic());
    EXPECT_TRUE(data.empty());
    // A refused alpha stream fails the whole build.
    Sps bad;
    bad.amp = 0;
    const Bytes badAlpha = Stream(bad, 2, 0x20);
    EXPECT_LT(BuildBpgPictureData(colour.data(), static_cast<int>(colour.size()),
                                  badAlpha.data(), static_cast<int>(badAlpha.size()), &data),
              0);
}

TEST(BpgPictureData, FindNalEnd)
{
    const Bytes two = {0, 0, 1, 0x40, 0x01, 0x0C, 0, 0, 0, 1, 0x42, 0x01};
    EXPECT_EQ(6, FindNalEnd(two.data(), static_cast<int>(two.size())));
    EXPECT_EQ(2 + 4, FindNalEnd(two.data() + 6, static_cast<int>(two.size()) - 6));
    const Bytes noStart = {0, 1, 0x40, 0x01};
    EXPECT_EQ(-1, FindNalEnd(noStart.data(), 4));
    const Bytes tooShort = {0, 0, 1, 0x40};
    EXPECT_EQ(-1, FindNalEnd(tooShort.data(), 4));
    // An escaped zero run (00 00 03) is not a start code.
    const Bytes escaped = {0, 0, 1, 0x26, 0x01, 0, 0, 3, 1, 0x55};
    EXPECT_EQ(10, FindNalEnd(escaped.data(), 10));
}

TEST(BpgPictureData, TheEncodersStreamsPassEveryCheck)
{
    IBpgHevcEncoder* enc = bpgtest::Encoder();
    ASSERT_NE(nullptr, enc);
    struct Case
    {
        const char* what;
        int chroma;
        int lossless;
        int hash;
        int width;
        int height;
    };
    const Case cases[] = {
        {"grey", 0, 0, 0, 40, 24},         {"4:2:0", 1, 0, 0, 40, 24},
        {"4:2:2", 2, 0, 0, 40, 24},        {"4:4:4", 3, 0, 0, 40, 24},
        {"lossless", 1, 1, 0, 40, 24},     {"hash", 1, 0, 1, 40, 24},
        {"one block", 1, 0, 0, 16, 16},    {"large", 1, 0, 0, 136, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes stream =
            bpgtest::EncodeFlat(enc, c.width, c.height, c.chroma, 20, c.lossless, c.hash);
        ASSERT_FALSE(stream.empty());
        EXPECT_EQ("ok", HeaderOf(stream)) << GetLastBpgDiagnostic();
        Bytes data;
        EXPECT_GT(BuildBpgPictureData(stream.data(), static_cast<int>(stream.size()), stream.data(),
                                      static_cast<int>(stream.size()), &data),
                  0);
    }
}
