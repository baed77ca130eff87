#include "dlls/bpg/XBpgParameterSets.h"

#include "dlls/bpg/XBpgUnits.h"

namespace {

// The profile a decoder is told: Main and Main 10 where they fit, else the format range
// extensions (monochrome, 4:2:2, 4:4:4, deeper samples).
int ProfileOf(int chromaFormat, int bitDepth)
{
    if (chromaFormat == 1 && bitDepth == 8)
        return 1;
    if (chromaFormat == 1 && bitDepth <= 10)
        return 2;
    return 4;
}

// profile_tier_level with one sub-layer: level 8.5 (no level limits).
void WriteProfileTierLevel(BpgBitWriter& w, int profile)
{
    w.Bits(0, 2);               // general_profile_space
    w.Bits(0, 1);               // general_tier_flag
    w.Bits(profile, 5);         // general_profile_idc
    w.Bits(1u << (31 - profile), 32); // general_profile_compatibility_flag[profile]
    w.Bits(1, 1);               // progressive source
    w.Bits(0, 1);               // interlaced source
    w.Bits(0, 1);               // non-packed constraint
    w.Bits(1, 1);               // frame only
    w.Bits(0, 32);              // 43 constraint / reserved bits
    w.Bits(0, 11);
    w.Bits(0, 1);               // general_inbld_flag / reserved
    w.Bits(255, 8);             // general_level_idc
}

std::vector<uint8_t> Nal(int type, const BpgBitWriter& w)
{
    std::vector<uint8_t> nal = {static_cast<uint8_t>(type << 1), 1};
    EscapeNal(w.bytes, nal);
    return nal;
}

void AppendWithStartCode(std::vector<uint8_t>& out, const uint8_t* unit, size_t size)
{
    static const uint8_t kStartCode[4] = {0, 0, 0, 1};
    out.insert(out.end(), kStartCode, kStartCode + 4);
    out.insert(out.end(), unit, unit + size);
}

} // namespace

void BpgCodedSize(const BpgFileHeader& h, bool alpha, uint32_t* width, uint32_t* height)
{
    const BpgHevcHeader& c = alpha ? h.alphaHeader : h.colourHeader;
    const uint32_t cb = 1u << (c.log2MinCbSizeMinus3 + 3);
    *width = static_cast<uint32_t>((uint64_t(h.width) + cb - 1) / cb * cb);
    *height = static_cast<uint32_t>((uint64_t(h.height) + cb - 1) / cb * cb);
}

bool ReadBpgSpsSize(const uint8_t* unit, size_t size, uint32_t* chroma, uint32_t* width,
                    uint32_t* height)
{
    if (!unit || size < 3)
        return false;
    const std::vector<uint8_t> p = UnescapeNal(unit + 2, static_cast<int>(size) - 2);
    BpgBitReader r(p.data(), p.size());
    r.Skip(4); // sps_video_parameter_set_id
    const uint32_t subLayers = r.Bits(3);
    r.Skip(1);
    // profile_tier_level: the general profile and level, then the sub-layers' flags and
    // the profiles and levels they say are present.
    r.Skip(96);
    bool profile[8] = {}, level[8] = {};
    for (uint32_t i = 0; i < subLayers; i++) {
        profile[i] = r.Bits(1) != 0;
        level[i] = r.Bits(1) != 0;
    }
    if (subLayers > 0)
        r.Skip(2 * static_cast<int>(8 - subLayers));
    for (uint32_t i = 0; i < subLayers; i++)
        r.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    r.Ue(); // sps_seq_parameter_set_id
    *chroma = r.Ue();
    if (*chroma == 3)
        r.Skip(1); // separate_colour_plane_flag
    *width = r.Ue();
    *height = r.Ue();
    return !r.failed;
}

void BuildBpgParameterSets(const BpgFileHeader& h, bool alpha, std::vector<uint8_t>* vps,
                           std::vector<uint8_t>* sps)
{
    const BpgHevcHeader& c = alpha ? h.alphaHeader : h.colourHeader;
    int chroma = 0;
    if (!alpha) {
        static const int kChromaOfFormat[6] = {0, 1, 2, 3, 1, 2};
        chroma = kChromaOfFormat[h.format];
    }
    const int profile = ProfileOf(chroma, h.bitDepth);

    BpgBitWriter v;
    v.Bits(0, 4);      // vps_video_parameter_set_id
    v.Bits(1, 1);      // vps_base_layer_internal_flag
    v.Bits(1, 1);      // vps_base_layer_available_flag
    v.Bits(0, 6);      // vps_max_layers_minus1
    v.Bits(0, 3);      // vps_max_sub_layers_minus1
    v.Bits(1, 1);      // vps_temporal_id_nesting_flag
    v.Bits(0xFFFF, 16);
    WriteProfileTierLevel(v, profile);
    v.Bits(1, 1);      // vps_sub_layer_ordering_info_present_flag
    v.Ue(1);           // vps_max_dec_pic_buffering_minus1
    v.Ue(0);           // vps_max_num_reorder_pics
    v.Ue(0);           // vps_max_latency_increase_plus1
    v.Bits(0, 6);      // vps_max_layer_id
    v.Ue(0);           // vps_num_layer_sets_minus1
    v.Bits(0, 1);      // vps_timing_info_present_flag
    v.Bits(0, 1);      // vps_extension_flag
    v.Trailing();
    *vps = Nal(kNalVps, v);

    uint32_t codedWidth = 0, codedHeight = 0;
    BpgCodedSize(h, alpha, &codedWidth, &codedHeight);
    BpgBitWriter s;
    s.Bits(0, 4); // sps_video_parameter_set_id
    s.Bits(0, 3); // sps_max_sub_layers_minus1
    s.Bits(1, 1); // sps_temporal_id_nesting_flag
    WriteProfileTierLevel(s, profile);
    s.Ue(0);      // sps_seq_parameter_set_id
    s.Ue(chroma);
    if (chroma == 3)
        s.Bits(0, 1); // separate_colour_plane_flag
    s.Ue(codedWidth);
    s.Ue(codedHeight);
    s.Bits(0, 1); // conformance_window_flag
    s.Ue(h.bitDepth - 8);
    s.Ue(h.bitDepth - 8);
    s.Ue(4);      // log2_max_pic_order_cnt_lsb_minus4
    s.Bits(1, 1); // sps_sub_layer_ordering_info_present_flag
    s.Ue(1);      // sps_max_dec_pic_buffering_minus1
    s.Ue(0);      // sps_max_num_reorder_pics
    s.Ue(0);      // sps_max_latency_increase_plus1
    s.Ue(c.log2MinCbSizeMinus3);
    s.Ue(c.log2DiffMaxMinCbSize);
    s.Ue(c.log2MinTbSizeMinus2);
    s.Ue(c.log2DiffMaxMinTbSize);
    s.Ue(c.maxTransformHierarchyDepthIntra); // inter: the same
    s.Ue(c.maxTransformHierarchyDepthIntra);
    s.Bits(0, 1); // scaling_list_enabled_flag
    s.Bits(1, 1); // amp_enabled_flag
    s.Bits(c.sampleAdaptiveOffset, 1);
    s.Bits(c.pcm, 1);
    if (c.pcm) {
        s.Bits(c.pcmBitDepthLumaMinus1, 4);
        s.Bits(c.pcmBitDepthChromaMinus1, 4);
        s.Ue(c.log2MinPcmCbSizeMinus3);
        s.Ue(c.log2DiffMaxMinPcmCbSize);
        s.Bits(c.pcmLoopFilterDisabled, 1);
    }
    s.Ue(0);      // num_short_term_ref_pic_sets
    s.Bits(0, 1); // long_term_ref_pics_present_flag
    s.Bits(1, 1); // sps_temporal_mvp_enabled_flag
    s.Bits(c.strongIntraSmoothing, 1);
    s.Bits(0, 1); // vui_parameters_present_flag
    s.Bits(c.spsExtension, 1);
    if (c.spsExtension) {
        s.Bits(c.rangeExtension, 1);
        s.Bits(c.extension7Bits, 7);
        if (c.rangeExtension)
            s.Bits(c.rangeExtensionFlags, 9);
    }
    s.Trailing();
    *sps = Nal(kNalSps, s);
}

std::vector<uint8_t> BuildBpgHevcStream(const uint8_t* file, size_t size, bool alpha)
{
    std::vector<uint8_t> out;
    BpgFileHeader h;
    if (ParseBpgFile(file, size, &h) != kBpgFileOk || (alpha && !h.hasAlphaStream))
        return out;
    std::vector<uint8_t> vps, sps;
    BuildBpgParameterSets(h, alpha, &vps, &sps);
    AppendWithStartCode(out, vps.data(), vps.size());
    AppendWithStartCode(out, sps.data(), sps.size());
    BpgUnitCursor cursor(file, h.dataOffset, h.dataEnd);
    BpgUnit unit;
    while (cursor.Next(&unit)) {
        if ((unit.layer != 0) != alpha)
            continue;
        const size_t at = out.size();
        AppendWithStartCode(out, unit.data, unit.size);
        out[at + 5] &= 0x07; // layer id 0 (its low 5 bits; the top bit is in byte 0)
        out[at + 4] &= 0xFE;
    }
    return out;
}
