#include "image/codecs/XBpgPictureData.h"

#include <cstdarg>
#include <cstdio>

#include "dlls/bpg/XBpgBitstream.h"

namespace {

thread_local char t_diagnostic[160];

// The checks of a parameter set: a value read past the unit's end fails without a text
// (the zeros the reader gives are not the stream's values).
class SpsReader
{
public:
    SpsReader(const uint8_t* data, size_t size) : r(data, size) {}

    uint32_t U(int n) { return r.Bits(n); }
    uint32_t Ue() { return r.Ue(); }
    void Skip(int n) { r.Skip(n); }
    // Fails the parse with the text (formatted) unless the read already ran out.
    template <typename... A> bool Refuse(const char* format, A... args)
    {
        if (!r.failed)
            WriteBpgDiagnostic(format, args...);
        failed = true;
        return false;
    }
    bool Ok() { return !failed && !r.failed; }

    BpgBitReader r;
    bool failed = false;
};

// The sequence parameter set from its payload's bit 16 on (after the NAL header), into
// the compact header's fields; false with the reason written when it uses what the
// header cannot express.
bool ParseSps(SpsReader& s, BpgHevcHeader* h)
{
    s.Skip(16);
    if (s.U(4) != 0)
        return s.Refuse("VPS id 0 expected");
    if (s.U(3) != 0)
        return s.Refuse("max_sub_layers == 0 expected");
    s.Skip(4);
    s.U(5); // profile
    s.Skip(88);
    const uint32_t spsId = s.Ue();
    if (spsId != 0)
        return s.Refuse("SPS id 0 expected (%d)", static_cast<int>(spsId));
    const uint32_t chroma = s.Ue();
    // Not kept by the header: a decoder takes 0 and one bit depth for all planes.
    if (chroma == 3 && s.U(1) != 0)
        return s.Refuse("separate_colour_plane_flag must be 0");
    s.Ue(); // width
    s.Ue(); // height
    if (s.U(1)) {
        for (int i = 0; i < 4; i++)
            s.Ue(); // conformance window
    }
    const uint32_t lumaDepth = s.Ue();
    const uint32_t chromaDepth = s.Ue();
    if (chroma != 0 && chromaDepth != lumaDepth)
        return s.Refuse("bit_depth_chroma must be the same as bit_depth_luma (%d %d)",
                        static_cast<int>(chromaDepth + 8), static_cast<int>(lumaDepth + 8));
    const uint32_t pocLsb = s.Ue();
    if (pocLsb != 4)
        return s.Refuse("log2_max_poc_lsb must be 8 (%d)", static_cast<int>(pocLsb + 4));
    s.U(1); // sub-layer ordering info
    s.Ue();
    s.Ue();
    s.Ue();
    h->log2MinCbSizeMinus3 = s.Ue();
    h->log2DiffMaxMinCbSize = s.Ue();
    h->log2MinTbSizeMinus2 = s.Ue();
    h->log2DiffMaxMinTbSize = s.Ue();
    const uint32_t depthInter = s.Ue();
    const uint32_t depthIntra = s.Ue();
    if (depthInter != depthIntra)
        return s.Refuse("max_transform_hierarchy_depth_inter must be the same as "
                        "max_transform_hierarchy_depth_intra (%d %d)",
                        static_cast<int>(depthInter), static_cast<int>(depthIntra));
    h->maxTransformHierarchyDepthIntra = depthIntra;
    if (s.U(1) != 0)
        return s.Refuse("scaling_list_enable_flag must be 0");
    if (s.U(1) != 1)
        return s.Refuse("amp_enabled_flag must be set");
    h->sampleAdaptiveOffset = s.U(1);
    h->pcm = s.U(1);
    if (h->pcm) {
        h->pcmBitDepthLumaMinus1 = s.U(4);
        h->pcmBitDepthChromaMinus1 = s.U(4);
        h->log2MinPcmCbSizeMinus3 = s.Ue();
        h->log2DiffMaxMinPcmCbSize = s.Ue();
        h->pcmLoopFilterDisabled = s.U(1);
    }
    const uint32_t rps = s.Ue();
    if (rps != 0)
        return s.Refuse("nb_st_rps must be 0 (%d)", static_cast<int>(rps));
    if (s.U(1) != 0)
        return s.Refuse("nlong_term_ref_pics_present_flag must be 0 (%d)", 0);
    if (s.U(1) != 1)
        return s.Refuse("sps_temporal_mvp_enabled_flag must be set");
    h->strongIntraSmoothing = s.U(1);
    if (s.U(1)) { // VUI
        if (s.U(1) && s.U(8) == 255)
            s.Skip(32); // the sample aspect ratio itself
        if (s.U(1))
            s.Skip(1); // overscan appropriate
        if (s.U(1) != 0)
            return s.Refuse("video_signal_type_present_flag must be 0");
        if (s.U(1)) {
            s.Ue(); // chroma sample location, top and bottom field
            s.Ue();
        }
        s.Skip(3);
        if (s.U(1) != 0)
            return s.Refuse("default_display_window_flag must be 0");
        if (s.U(1)) { // timing
            s.Skip(64);
            if (s.U(1))
                s.Ue();
            if (s.U(1) != 0)
                return s.Refuse("vui_hrd_parameters_present_flag must be 0");
        }
        if (s.U(1)) { // bitstream restriction
            s.Skip(3);
            for (int i = 0; i < 5; i++)
                s.Ue();
        }
    }
    h->spsExtension = s.U(1);
    if (h->spsExtension) {
        h->rangeExtension = s.U(1);
        h->extension7Bits = s.U(7);
        if (h->extension7Bits != 0)
            return s.Refuse("sps_extension_7bits must be 0");
        if (h->rangeExtension) {
            h->rangeExtensionFlags = s.U(9);
            if (h->rangeExtensionFlags & 0x35)
                return s.Refuse("unsupported range extensions (0x%x)",
                                static_cast<int>(h->rangeExtensionFlags));
        }
    }
    return s.Ok();
}

// Appends the unit at data (start code included), without its start code when it is
// the first unit of the picture data, and with layer id 1 when it is an alpha unit.
void AppendUnit(std::vector<uint8_t>& out, const uint8_t* unit, int length, bool first,
                bool alpha)
{
    const int start = StartCodeLength(unit, length);
    const size_t at = out.size();
    out.insert(out.end(), unit + (first ? start : 0), unit + length);
    if (alpha)
        out[at + static_cast<size_t>(first ? 0 : start) + 1] |= 0x08;
}

} // namespace

void WriteBpgDiagnostic(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(t_diagnostic, sizeof(t_diagnostic), format, args);
    va_end(args);
    fprintf(stderr, "%s\n", t_diagnostic);
}

const char* GetLastBpgDiagnostic()
{
    return t_diagnostic;
}

void ClearBpgDiagnostic()
{
    t_diagnostic[0] = 0;
}

int BuildBpgHevcHeader(const uint8_t* stream, int length, std::vector<uint8_t>* header)
{
    if (!stream || length <= 0 || !header)
        return -1;
    const int vpsLength = FindNalEnd(stream, length);
    if (vpsLength < 0)
        return -1;
    const uint8_t* vps = stream + StartCodeLength(stream, length);
    if (NalType(vps) != kNalVps) {
        WriteBpgDiagnostic("expecting VPS nal (%d)", NalType(vps));
        return -1;
    }
    const uint8_t* spsUnit = stream + vpsLength;
    const int spsLength = FindNalEnd(spsUnit, length - vpsLength);
    if (spsLength < 0)
        return -1;
    const int spsStart = StartCodeLength(spsUnit, length - vpsLength);
    if (NalType(spsUnit + spsStart) != kNalSps) {
        WriteBpgDiagnostic("expecting SPS nal (%d)", NalType(spsUnit + spsStart));
        return -1;
    }
    const std::vector<uint8_t> payload = UnescapeNal(spsUnit + spsStart, spsLength - spsStart);
    SpsReader reader(payload.data(), payload.size());
    BpgHevcHeader fields;
    if (!ParseSps(reader, &fields))
        return -1;
    const std::vector<uint8_t> bytes = WriteBpgHevcHeader(fields);
    header->clear();
    WriteUe7(*header, static_cast<uint32_t>(bytes.size()));
    header->insert(header->end(), bytes.begin(), bytes.end());
    return vpsLength + spsLength;
}

int BuildBpgPictureData(const uint8_t* colour, int colourLength, const uint8_t* alpha,
                        int alphaLength, std::vector<uint8_t>* data)
{
    if (!data)
        return -1;
    data->clear();
    std::vector<uint8_t>& out = *data;
    std::vector<uint8_t> header;
    int alphaPos = 0;
    if (alpha) {
        alphaPos = BuildBpgHevcHeader(alpha, alphaLength, &header);
        if (alphaPos < 0)
            return -1;
    }
    // One block for all: every unit is copied once.
    out.reserve(header.size() + 16 + static_cast<size_t>(colourLength) +
                static_cast<size_t>(alpha ? alphaLength : 0));
    out.insert(out.end(), header.begin(), header.end());
    int colourPos = BuildBpgHevcHeader(colour, colourLength, &header);
    if (colourPos < 0) {
        out.clear();
        return -1;
    }
    out.insert(out.end(), header.begin(), header.end());

    bool alphaTurn = alpha != nullptr;
    bool first = true;
    for (;;) {
        const uint8_t* s = alphaTurn ? alpha : colour;
        int& pos = alphaTurn ? alphaPos : colourPos;
        const int length = alphaTurn ? alphaLength : colourLength;
        if (pos >= length) {
            // Both streams must end together: colour units without their alpha units
            // would be dropped, alpha units without colour units are not a picture.
            if (alpha && !(alphaTurn && colourPos >= colourLength)) {
                WriteBpgDiagnostic("Incorrect number of alpha NALs");
                out.clear();
                return -1;
            }
            break;
        }
        const int unit = FindNalEnd(s + pos, length - pos);
        if (unit < 0) {
            out.clear();
            return -1;
        }
        AppendUnit(out, s + pos, unit, first, alphaTurn);
        first = false;
        pos += unit;
        if (alpha)
            alphaTurn = !alphaTurn;
    }
    return static_cast<int>(out.size());
}
