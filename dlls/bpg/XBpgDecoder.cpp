#include "dlls/bpg/XBpgDecoder.h"

#include <windows.h>

#include <climits>

#include <libde265/de265.h>

#include "dlls/bpg/XBpgParameterSets.h"
#include "dlls/bpg/XBpgUnits.h"

namespace {

const int kFrameDurationSei = 257;
const int kMaxWorkerThreads = 16;

// Below this many pixels a picture is decoded on the calling thread: starting and
// ending the worker threads costs more than they save (tens of milliseconds).
const uint64_t kThreadedPixels = 1024 * 1024;

// Worker threads of one HEVC decoder: one per processor, at most one per row of coding
// tree blocks (what wavefront decoding can use at once), none for a small picture.
int WorkerThreads(const BpgFileHeader& h, const BpgHevcHeader& c)
{
    if (uint64_t(h.width) * h.height < kThreadedPixels)
        return 0;
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    const uint32_t ctb = 1u << (c.log2MinCbSizeMinus3 + 3 + c.log2DiffMaxMinCbSize);
    const uint32_t rows = (h.height + ctb - 1) / ctb;
    uint32_t n = si.dwNumberOfProcessors;
    if (n > rows)
        n = rows;
    if (n > static_cast<uint32_t>(kMaxWorkerThreads))
        n = kMaxWorkerThreads;
    return n >= 2 ? static_cast<int>(n) : 0;
}

// The frame duration count of a prefix SEI unit, when it carries one.
bool ReadFrameDuration(const BpgUnit& unit, uint32_t* duration)
{
    const std::vector<uint8_t> p = UnescapeNal(unit.data + 2, static_cast<int>(unit.size) - 2);
    size_t pos = 0;
    while (pos < p.size() && p[pos] != 0x80) { // 0x80: the trailing bits
        uint32_t type = 0, size = 0;
        while (pos < p.size() && p[pos] == 0xFF)
            type += p[pos++];
        if (pos >= p.size())
            return false;
        type += p[pos++];
        while (pos < p.size() && p[pos] == 0xFF)
            size += p[pos++];
        if (pos >= p.size())
            return false;
        size += p[pos++];
        if (size > p.size() - pos)
            return false;
        if (type == kFrameDurationSei && size >= 2) {
            *duration = (uint32_t(p[pos]) << 8) | p[pos + 1];
            return true;
        }
        pos += size;
    }
    return false;
}

// The decoder's warnings that a slice's data did not fit its picture.
bool IsSliceDamage(de265_error warning)
{
    return warning == DE265_WARNING_PREMATURE_END_OF_SLICE_SEGMENT ||
           warning == DE265_WARNING_CTB_OUTSIDE_IMAGE_AREA ||
           warning == DE265_WARNING_EOSS_BIT_NOT_SET;
}

bool IsFirstSliceOfPicture(const BpgUnit& unit)
{
    return unit.type < 32 && unit.size > 2 && (unit.data[2] & 0x80) != 0;
}

} // namespace

struct XBpgDecoder::Stream
{
    Stream(const uint8_t* data, size_t begin, size_t end) : cursor(data, begin, end) {}

    de265_decoder_context* ctx = nullptr;
    BpgUnitCursor cursor;
    bool ended = false;                   // the end of the stream was pushed
    const de265_image* picture = nullptr; // the current frame's, until released
    std::vector<uint8_t> unit;            // an alpha unit with its layer id cleared
    // The picture the header describes in this stream; a sequence parameter set in the
    // data that declares another one ends the stream (otherwise a few bytes of it would
    // make the decoder set up and filter a picture of any size, frame after frame).
    uint32_t chroma = 0;
    uint32_t codedWidth = 0;
    uint32_t codedHeight = 0;
    bool otherSequence = false;
    // The decoder said a slice of the current picture did not fit it (its data ran out
    // or went on past the picture's end): a damaged stream, or a header size that is not
    // the stream's. The picture is shown as decoded; no further picture is decoded (each
    // would cost the decoder its whole picture again for nothing).
    bool damaged = false;
};

XBpgDecoder::XBpgDecoder() {}

XBpgDecoder::~XBpgDecoder()
{
    for (Stream* s : {m_colour, m_alpha}) {
        if (s && s->ctx)
            de265_free_decoder(s->ctx);
        delete s;
    }
}

int XBpgDecoder::Decode(const uint8_t* data, size_t size)
{
    if (m_data || !data)
        return kBpgDecodeBadFile;
    if (ParseBpgFile(data, size, &m_header) != kBpgFileOk)
        return kBpgDecodeBadFile;
    m_data = data;
    const BpgFileHeader& h = m_header;
    const int count = h.hasAlphaStream ? 2 : 1;
    for (int i = 0; i < count; i++) {
        const bool alpha = i == 1;
        Stream* s = new Stream(data, h.dataOffset, h.dataEnd);
        (alpha ? m_alpha : m_colour) = s;
        static const uint32_t kChromaOfFormat[6] = {0, 1, 2, 3, 1, 2};
        s->chroma = alpha ? 0 : kChromaOfFormat[h.format];
        BpgCodedSize(h, alpha, &s->codedWidth, &s->codedHeight);
        s->ctx = de265_new_decoder();
        if (!s->ctx)
            return kBpgDecodeNoDecoder;
        const int threads = WorkerThreads(h, alpha ? h.alphaHeader : h.colourHeader);
        if (threads)
            de265_start_worker_threads(s->ctx, threads);
        std::vector<uint8_t> vps, sps;
        BuildBpgParameterSets(h, alpha, &vps, &sps);
        if (de265_push_NAL(s->ctx, vps.data(), static_cast<int>(vps.size()), 0, nullptr) !=
                DE265_OK ||
            de265_push_NAL(s->ctx, sps.data(), static_cast<int>(sps.size()), 0, nullptr) !=
                DE265_OK)
            return kBpgDecodeNoDecoder;
    }
    return kBpgDecodeOk;
}

bool XBpgDecoder::DecodeNextPicture(Stream& s, bool colour)
{
    // This stream's units up to the first unit of its next picture: a first slice, or a
    // parameter set or prefix unit, after a slice of this picture.
    if (s.otherSequence || s.damaged)
        return false;
    bool sliceSeen = false;
    int pushed = 0;
    BpgUnit unit;
    for (;;) {
        const size_t before = s.cursor.Position();
        if (!s.cursor.Next(&unit)) {
            if (!s.ended) {
                de265_flush_data(s.ctx);
                s.ended = true;
            } else if (pushed == 0) {
                return false;
            }
            break;
        }
        if ((unit.layer == 0) != colour)
            continue;
        if (unit.type == kNalSps) {
            uint32_t chroma = 0, width = 0, height = 0;
            if (!ReadBpgSpsSize(unit.data, unit.size, &chroma, &width, &height) ||
                chroma != s.chroma || width != s.codedWidth || height != s.codedHeight) {
                s.otherSequence = true;
                return false;
            }
        }
        const bool slice = unit.type < 32;
        if (sliceSeen && ((slice && IsFirstSliceOfPicture(unit)) ||
                          (!slice && unit.type <= kNalPrefixSei))) {
            s.cursor.Rewind(before);
            de265_push_end_of_frame(s.ctx);
            break;
        }
        sliceSeen = sliceSeen || slice;
        if (colour && unit.type == kNalPrefixSei && !sliceSeen)
            ReadFrameDuration(unit, &m_frameDuration);
        const uint8_t* bytes = unit.data;
        if (!colour) {
            // The alpha units are layer 1; the decoder takes only layer 0.
            s.unit.assign(unit.data, unit.data + unit.size);
            s.unit[0] &= 0xFE;
            s.unit[1] &= 0x07;
            bytes = s.unit.data();
        }
        if (de265_push_NAL(s.ctx, bytes, static_cast<int>(unit.size), 0, nullptr) != DE265_OK)
            return false;
        pushed++;
    }

    // Each call decodes one unit or one slice, or outputs: the bound stops a decoder
    // that makes no progress on a damaged stream.
    const int bound = 8 * pushed + 64;
    for (int i = 0; i < bound; i++) {
        int more = 0;
        const de265_error err = de265_decode(s.ctx, &more);
        if (de265_peek_next_picture(s.ctx))
            break;
        if (err == DE265_OK && more)
            continue;
        // A damaged unit fails alone: go on while units wait.
        if (err != DE265_OK && err != DE265_ERROR_WAITING_FOR_INPUT_DATA &&
            err != DE265_ERROR_IMAGE_BUFFER_FULL && de265_get_number_of_NAL_units_pending(s.ctx) > 0)
            continue;
        break;
    }
    for (de265_error w = de265_get_warning(s.ctx); w != DE265_OK; w = de265_get_warning(s.ctx))
        s.damaged = s.damaged || IsSliceDamage(w);
    s.picture = de265_peek_next_picture(s.ctx);
    return s.picture != nullptr;
}

void XBpgDecoder::ReleasePictures()
{
    for (Stream* s : {m_colour, m_alpha}) {
        if (s && s->picture) {
            de265_release_next_picture(s->ctx);
            s->picture = nullptr;
        }
    }
}

int XBpgDecoder::Start(int format)
{
    if (!m_data || !m_colour || !m_colour->ctx)
        return kBpgDecodeNotReady;
    if (format != 0 && format != 1)
        return kBpgDecodeBadFormat;
    m_started = false;
    ReleasePictures();
    m_frameDuration = 1;
    if (!DecodeNextPicture(*m_colour, true))
        return m_colour->otherSequence ? kBpgDecodeWrongPicture : kBpgDecodeNoFrame;
    if (m_alpha && !DecodeNextPicture(*m_alpha, false))
        return m_alpha->otherSequence ? kBpgDecodeWrongPicture : kBpgDecodeNoFrame;

    // The rows are written without a length: the pictures must hold the header's size
    // in the header's format and depth.
    const BpgFileHeader& h = m_header;
    static const de265_chroma kChromaOfFormat[6] = {de265_chroma_mono, de265_chroma_420,
                                                   de265_chroma_422,  de265_chroma_444,
                                                   de265_chroma_420, de265_chroma_422};
    const de265_image* c = m_colour->picture;
    const int channels = h.format == kBpgGrey ? 1 : 3;
    if (de265_get_chroma_format(c) != kChromaOfFormat[h.format])
        return kBpgDecodeWrongPicture;
    for (int ch = 0; ch < channels; ch++)
        if (de265_get_bits_per_pixel(c, ch) != h.bitDepth)
            return kBpgDecodeWrongPicture;
    if (static_cast<uint32_t>(de265_get_image_width(c, 0)) < h.width ||
        static_cast<uint32_t>(de265_get_image_height(c, 0)) < h.height)
        return kBpgDecodeWrongPicture;
    if (m_alpha) {
        const de265_image* a = m_alpha->picture;
        if (de265_get_bits_per_pixel(a, 0) != h.bitDepth ||
            static_cast<uint32_t>(de265_get_image_width(a, 0)) < h.width ||
            static_cast<uint32_t>(de265_get_image_height(a, 0)) < h.height)
            return kBpgDecodeWrongPicture;
    }

    BpgConvertSetup setup;
    setup.format = h.format;
    setup.colourSpace = h.colourSpace;
    setup.bitDepth = h.bitDepth;
    setup.limitedRange = h.limitedRange;
    setup.alphaMode = h.HasWPlane()        ? kBpgWPlane
                      : h.Premultiplied()  ? kBpgPremultipliedAlpha
                      : h.HasAlpha()       ? kBpgStraightAlpha
                                           : kBpgNoAlpha;
    setup.width = static_cast<int>(h.width);
    setup.height = static_cast<int>(h.height);
    BpgPlane planes[4];
    for (int i = 0; i < 4; i++)
        planes[i] = GetPlane(i);
    m_converter.Setup(setup, planes);
    m_bytesPerPixel = format == 1 ? 4 : 3;
    m_row = 0;
    m_started = true;
    return kBpgDecodeOk;
}

BpgPlane XBpgDecoder::GetPlane(int index) const
{
    BpgPlane plane;
    const Stream* s = index < 3 ? m_colour : m_alpha;
    const int channel = index < 3 ? index : 0;
    if (!s || !s->picture || (index > 0 && index < 3 && m_header.format == kBpgGrey))
        return plane;
    int stride = 0;
    plane.data = de265_get_image_plane(s->picture, channel, &stride);
    plane.stride = stride;
    return plane;
}

void XBpgDecoder::GetLine(uint8_t* row)
{
    if (!m_started || !row || static_cast<uint32_t>(m_row) >= m_header.height)
        return;
    m_converter.ConvertRow(m_row++, row, m_bytesPerPixel);
}

void XBpgDecoder::GetFrameDuration(int* num, int* den) const
{
    uint64_t n = m_header.animationControl ? uint64_t(m_header.framePeriodNum) * m_frameDuration
                                           : 0;
    uint64_t d = m_header.animationControl ? m_header.framePeriodDen : 1;
    // Both are below 2^32: halve them together until the count fits an int.
    while (n > INT_MAX) {
        n >>= 1;
        d >>= 1;
    }
    if (d == 0)
        d = 1; // a longer time than the caller can keep, not none
    if (num)
        *num = static_cast<int>(n);
    if (den)
        *den = static_cast<int>(d > INT_MAX ? INT_MAX : d);
}
