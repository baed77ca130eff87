#include "image/codecs/XLibOpenJpeg.h"

#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

const uint8_t kJp2Box[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJp2Short[4] = {0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
const int kMaxComponents = 4;
const uint32_t kFirstTileBuffer = 1000;
// The least bytes a tile takes in a codestream: every tile has at least one tile-part,
// a 12-byte SOT segment and the 2-byte SOD marker.
const uint64_t kLeastTileBytes = 14;

// The least packets a tile's codestream holds: one per layer, resolution and component
// (every resolution has a precinct at least); each takes a byte at least, since every
// packet header, even an empty packet's, ends on a byte boundary. Read from the main
// header's coding style (a tile-part header's own is not counted here).
uint64_t LeastPackets(opj_codec_t* codec)
{
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info)
        return 0;
    uint64_t resolutions = 0;
    const opj_tile_info_v2_t& tile = info->m_default_tile_info;
    for (OPJ_UINT32 i = 0; tile.tccp_info && i < info->nbcomps; i++)
        resolutions += tile.tccp_info[i].numresolutions;
    const uint64_t tiles = uint64_t(info->tw) * info->th;
    uint64_t packets = resolutions * tile.numlayers; // below 2^16 * 33 * 2^14
    packets = tiles && packets > UINT64_MAX / tiles ? UINT64_MAX : packets * tiles;
    opj_destroy_cstr_info(&info);
    return packets;
}

// ---- stream functions over the XBitmapStream ----

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    XBitmapStream* s = static_cast<XBitmapStream*>(user);
    const int64_t left = BytesLeft(s);
    const int64_t want = static_cast<int64_t>(n) < left ? static_cast<int64_t>(n) : left;
    if (want <= 0 || !s->Read(buffer, static_cast<int>(want)))
        return static_cast<OPJ_SIZE_T>(-1);
    return static_cast<OPJ_SIZE_T>(want);
}

// -1 unless the whole skip lands inside the stream.
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user)
{
    XBitmapStream* s = static_cast<XBitmapStream*>(user);
    const int64_t target = static_cast<int64_t>(s->Tell()) + n;
    if (target < 0 || target > s->GetSize())
        return -1;
    return s->Seek(static_cast<int>(target), XBITMAP_SEEK_BEGIN) == target ? n : -1;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T position, void* user)
{
    XBitmapStream* s = static_cast<XBitmapStream*>(user);
    if (position < 0 || position > INT32_MAX)
        return OPJ_FALSE;
    return s->Seek(static_cast<int>(position), XBITMAP_SEEK_BEGIN) == position;
}

void Quiet(const char*, void*) {}

uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The number of tiles the codestream's SIZ segment declares and the bytes from the
// codestream's start to the end of the stream, read before the library sees the header:
// the library sets up every declared tile when it reads SIZ, so a few damaged bytes that
// claim millions of tiles would cost minutes and gigabytes. False when the SIZ segment is
// not where it must be or makes no sense (the library then says what is wrong). Leaves
// the stream where it was.
bool DeclaredTiles(XBitmapStream* s, bool jp2, uint64_t* tiles, int64_t* bytes)
{
    const int start = s->Tell();
    const int64_t end = s->GetSize();
    int64_t at = start;
    bool found = !jp2;
    uint8_t b[40];
    // A JP2 file: the top-level boxes up to the contiguous codestream box.
    while (!found) {
        if (at + 8 > end || s->Seek(static_cast<int>(at), XBITMAP_SEEK_BEGIN) != at ||
            !s->Read(b, 8))
            break;
        uint64_t length = Big32(b);
        int64_t header = 8;
        if (length == 1) {
            if (at + 16 > end || !s->Read(b + 8, 8))
                break;
            length = uint64_t(Big32(b + 8)) << 32 | Big32(b + 12);
            header = 16;
        } else if (length == 0) {
            length = static_cast<uint64_t>(end - at);
        }
        if (memcmp(b + 4, "jp2c", 4) == 0) {
            at += header;
            found = true;
        } else if (length < static_cast<uint64_t>(header) ||
                   length > static_cast<uint64_t>(end - at)) {
            break;
        } else {
            at += static_cast<int64_t>(length);
        }
    }
    bool ok = false;
    // SOC, SIZ, Lsiz, Rsiz, then the image and tile grid in eight 32-bit fields.
    if (found && at + 40 <= end && s->Seek(static_cast<int>(at), XBITMAP_SEEK_BEGIN) == at &&
        s->Read(b, 40) && memcmp(b, kJ2k, 4) == 0) {
        const uint32_t width = Big32(b + 8), height = Big32(b + 12);
        const uint32_t tileWidth = Big32(b + 24), tileHeight = Big32(b + 28);
        const uint32_t tileX = Big32(b + 32), tileY = Big32(b + 36);
        if (tileWidth && tileHeight && tileX < width && tileY < height) {
            const uint64_t across = (uint64_t(width - tileX) + tileWidth - 1) / tileWidth;
            const uint64_t down = (uint64_t(height - tileY) + tileHeight - 1) / tileHeight;
            *tiles = across * down;
            *bytes = end - at;
            ok = true;
        }
    }
    s->Seek(start, XBITMAP_SEEK_BEGIN);
    return ok;
}

uint16_t Big16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// The largest box of the header that is read whole: a palette of 1024 entries of 255
// columns of 4 bytes, and any colour profile met in practice, stay below it.
const uint32_t kLargestHeaderBox = 16u << 20;

void ParsePalette(const std::vector<uint8_t>& b, XJp2Channels* ch)
{
    if (b.size() < 3)
        return;
    const int entries = Big16(b.data());
    const int columns = b[2];
    if (entries < 1 || entries > 1024 || columns < 1 || b.size() < 3u + columns)
        return;
    std::vector<int> bits(static_cast<size_t>(columns));
    size_t entryBytes = 0;
    for (int c = 0; c < columns; c++) {
        bits[c] = (b[3 + c] & 0x7F) + 1;
        if (bits[c] > 31)
            return;
        entryBytes += static_cast<size_t>(bits[c] + 7) / 8;
    }
    if (b.size() < 3u + columns + entryBytes * entries)
        return;
    std::vector<uint32_t> values(static_cast<size_t>(entries) * columns);
    size_t at = 3 + static_cast<size_t>(columns);
    for (int e = 0; e < entries; e++)
        for (int c = 0; c < columns; c++) {
            uint32_t v = 0;
            for (int k = 0; k < (bits[c] + 7) / 8; k++)
                v = v << 8 | b[at++];
            values[static_cast<size_t>(e) * columns + c] = v & ((1u << bits[c]) - 1);
        }
    ch->entries = entries;
    ch->columns = columns;
    ch->values.swap(values);
    ch->columnBits.swap(bits);
}

void ParseMapping(const std::vector<uint8_t>& b, XJp2Channels* ch)
{
    if (b.empty() || b.size() % 4 || b.size() / 4 > static_cast<size_t>(kMaxComponents))
        return;
    for (size_t i = 0; i < b.size(); i += 4) {
        ch->component.push_back(Big16(b.data() + i));
        ch->column.push_back(b[i + 2] == 1 ? b[i + 3] : -1);
    }
}

void ParseDefinitions(const std::vector<uint8_t>& b, XJp2Channels* ch)
{
    if (b.size() < 2)
        return;
    const size_t n = Big16(b.data());
    if (b.size() < 2 + 6 * n)
        return;
    for (size_t i = 0; i < n; i++) {
        const uint8_t* d = b.data() + 2 + 6 * i;
        const int channel = Big16(d), type = Big16(d + 2), association = Big16(d + 4);
        if (channel >= kMaxComponents)
            continue;
        if (type == 0 && association >= 1 && association <= 3)
            ch->colour[association - 1] = channel;
        else if ((type == 1 || type == 2) && ch->opacity < 0)
            ch->opacity = channel;
    }
    ch->defined = ch->colour[0] >= 0;
}

// The channels as shown: grey or red, green, blue and the opacity, each an index into
// the mapped channels (see MapChannels); -1 for none.
struct ChannelPlan
{
    int colours; // 1 grey, 3 colour
    int order[3];
    int opacity;
};

ChannelPlan PlanChannels(const XJp2Channels& ch, int count)
{
    ChannelPlan p = {3, {0, 1, 2}, -1};
    if (count < 3)
        p = {1, {0, 0, 0}, -1};
    if (count == 2 || count == 4)
        p.opacity = count - 1;
    if (!ch.defined)
        return p;
    auto inside = [count](int i) { return i >= 0 && i < count; };
    if (!inside(ch.colour[0]) || (ch.opacity >= 0 && !inside(ch.opacity)))
        return p;
    const bool colour = inside(ch.colour[1]) && inside(ch.colour[2]);
    p.colours = colour ? 3 : 1;
    p.order[0] = ch.colour[0];
    p.order[1] = colour ? ch.colour[1] : ch.colour[0];
    p.order[2] = colour ? ch.colour[2] : ch.colour[0];
    p.opacity = ch.opacity;
    return p;
}

// Whether the header's mapping fits the image: every mapped component exists, every
// palette column is there; the channels number at most four.
bool MappingFits(const XJp2Channels& ch, uint32_t components)
{
    if (ch.component.empty())
        return true;
    for (size_t i = 0; i < ch.component.size(); i++) {
        if (ch.component[i] < 0 || static_cast<uint32_t>(ch.component[i]) >= components)
            return false;
        if (ch.column[i] >= 0 && (ch.entries == 0 || ch.column[i] >= ch.columns))
            return false;
    }
    return true;
}

// Whether the bytes are an ICC profile (its signature "acsp" at byte 36).
bool IsIccProfile(const uint8_t* data, uint32_t size)
{
    return data && size >= 132 && size <= static_cast<uint32_t>(INT32_MAX) &&
           memcmp(data + 36, "acsp", 4) == 0;
}

int32_t CeilDiv(int64_t a, int64_t b)
{
    return static_cast<int32_t>((a + b - 1) / b);
}

// Bytes per sample in the library's tile data: 1, 2 or 4 by precision.
int SampleBytes(uint32_t precision)
{
    return precision <= 8 ? 1 : precision <= 16 ? 2 : 4;
}

// One component's samples of a tile.
struct TilePlane
{
    const uint8_t* data;
    int width;
    int height;
    int bytes;   // per sample
    int prec;    // bits
    bool sgnd;   // signed samples
    int32_t x0;  // the tile's first sample in component coordinates
    int32_t y0;
    int dx;      // sampling step on the reference grid
    int dy;
};

// The sample at (x, y) of the plane (clamped into it), offset to unsigned when signed,
// clamped to its precision's range.
inline int64_t SampleAt(const TilePlane& p, int x, int y)
{
    x = x < 0 ? 0 : x >= p.width ? p.width - 1 : x;
    y = y < 0 ? 0 : y >= p.height ? p.height - 1 : y;
    const size_t i = static_cast<size_t>(y) * p.width + x;
    int64_t v;
    if (p.bytes == 1)
        v = p.sgnd ? static_cast<int8_t>(p.data[i]) : p.data[i];
    else if (p.bytes == 2) {
        uint16_t u;
        memcpy(&u, p.data + 2 * i, 2);
        v = p.sgnd ? static_cast<int16_t>(u) : u;
    } else {
        int32_t s;
        memcpy(&s, p.data + 4 * i, 4);
        v = p.sgnd ? s : static_cast<uint32_t>(s);
    }
    if (p.sgnd)
        v += int64_t(1) << (p.prec - 1);
    const int64_t top = (int64_t(1) << p.prec) - 1;
    return v < 0 ? 0 : v > top ? top : v;
}

// A sample of the precision scaled to 8 bits: the top 8 bits of wider samples (the
// high byte of 16-bit ones), narrower ones spread over 0..255.
inline uint8_t ToByte(int64_t v, int prec)
{
    if (prec == 8)
        return static_cast<uint8_t>(v);
    if (prec > 8)
        return static_cast<uint8_t>(v >> (prec - 8));
    return static_cast<uint8_t>(v * 255 / ((int64_t(1) << prec) - 1));
}

// sYCC to RGB as OpenJPEG's own tools do it, at the samples' precision.
inline void YccToRgb(int64_t y, int64_t cb, int64_t cr, int prec, int64_t rgb[3])
{
    const int64_t offset = int64_t(1) << (prec - 1);
    const int64_t top = (int64_t(1) << prec) - 1;
    cb -= offset;
    cr -= offset;
    const int64_t r = y + static_cast<int64_t>(1.402 * static_cast<float>(cr));
    const int64_t g =
        y - static_cast<int64_t>(0.344 * static_cast<float>(cb) + 0.714 * static_cast<float>(cr));
    const int64_t b = y + static_cast<int64_t>(1.772 * static_cast<float>(cb));
    rgb[0] = r < 0 ? 0 : r > top ? top : r;
    rgb[1] = g < 0 ? 0 : g > top ? top : g;
    rgb[2] = b < 0 ? 0 : b > top ? top : b;
}

const XBitmapCodecEntry kJp2Entry = {CreateOpenJpegDecoder, nullptr, XBFT_JP2};
const XBitmapCodecEntry kJ2kEntry = {CreateOpenJpegDecoder, nullptr, XBFT_J2K};

} // namespace

void ReadJp2Channels(XBitmapStream* s, XJp2Channels* ch)
{
    *ch = XJp2Channels();
    if (!s)
        return;
    const int start = s->Tell();
    const int64_t end = s->GetSize();
    // A box at `at` of the range up to `limit`: its type, content start and end.
    auto box = [&](int64_t at, int64_t limit, char type[4], int64_t* content, int64_t* next) {
        uint8_t b[16];
        if (at + 8 > limit || s->Seek(static_cast<int>(at), XBITMAP_SEEK_BEGIN) != at ||
            !s->Read(b, 8))
            return false;
        uint64_t length = Big32(b);
        int64_t header = 8;
        if (length == 1) {
            if (at + 16 > limit || !s->Read(b + 8, 8))
                return false;
            length = uint64_t(Big32(b + 8)) << 32 | Big32(b + 12);
            header = 16;
        } else if (length == 0) {
            length = static_cast<uint64_t>(limit - at);
        }
        if (length < static_cast<uint64_t>(header) || length > static_cast<uint64_t>(limit - at))
            return false;
        memcpy(type, b + 4, 4);
        *content = at + header;
        *next = at + static_cast<int64_t>(length);
        return true;
    };
    char type[4];
    int64_t content = 0, next = start, headerEnd = -1, headerStart = 0;
    while (box(next, end, type, &content, &next)) {
        if (memcmp(type, "jp2h", 4) == 0) {
            headerStart = content;
            headerEnd = next;
            break;
        }
        if (memcmp(type, "jp2c", 4) == 0)
            break;
    }
    for (int64_t at = headerStart; headerEnd > 0 && box(at, headerEnd, type, &content, &at);) {
        const bool palette = memcmp(type, "pclr", 4) == 0;
        const bool mapping = memcmp(type, "cmap", 4) == 0;
        const bool definitions = memcmp(type, "cdef", 4) == 0;
        const bool colour = memcmp(type, "colr", 4) == 0 && !ch->colourSeen;
        if (!palette && !mapping && !definitions && !colour)
            continue;
        const int64_t size = at - content;
        if (size > kLargestHeaderBox)
            continue;
        std::vector<uint8_t> b(static_cast<size_t>(size));
        if (s->Seek(static_cast<int>(content), XBITMAP_SEEK_BEGIN) != content ||
            (size > 0 && !s->Read(b.data(), static_cast<int>(size))))
            break;
        if (colour) {
            // Only the first "colr" box counts; methods 2 and 3 carry a
            // profile after the method, precedence and approximation bytes.
            ch->colourSeen = true;
            if (b.size() > 3 && (b[0] == 2 || b[0] == 3))
                ch->icc.assign(b.begin() + 3, b.end());
        } else if (palette)
            ParsePalette(b, ch);
        else if (mapping)
            ParseMapping(b, ch);
        else
            ParseDefinitions(b, ch);
    }
    s->Seek(start, XBITMAP_SEEK_BEGIN);
}

XBitmapDecoder* CreateOpenJpegDecoder()
{
    return new XLibOpenJpeg();
}

void RegisterOpenJpegCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kJp2Entry);
    registry.Add(kJ2kEntry);
}

XLibOpenJpeg::XLibOpenJpeg() : error(0), progress(nullptr), codec(nullptr), image(nullptr), stream(nullptr)
{
}

XLibOpenJpeg::~XLibOpenJpeg()
{
    Close();
}

void XLibOpenJpeg::Close()
{
    if (stream)
        opj_stream_destroy(static_cast<opj_stream_t*>(stream));
    if (codec)
        opj_destroy_codec(static_cast<opj_codec_t*>(codec));
    if (image)
        opj_image_destroy(image);
    stream = nullptr;
    codec = nullptr;
    image = nullptr;
}

int XLibOpenJpeg::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    XBitmapStream* s = ctx ? ctx->stream : nullptr;
    if (!s) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    opj_stream_t* st = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!st) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    stream = st;
    opj_stream_set_read_function(st, StreamRead);
    opj_stream_set_skip_function(st, StreamSkip);
    opj_stream_set_seek_function(st, StreamSeek);
    opj_stream_set_user_data(st, s, nullptr);
    opj_stream_set_user_data_length(st, static_cast<OPJ_UINT64>(static_cast<int64_t>(s->GetSize())));

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);

    const int start = s->Tell();
    uint8_t sig[12];
    if (!s->Read(sig, sizeof(sig))) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    s->Seek(start, XBITMAP_SEEK_BEGIN);
    OPJ_CODEC_FORMAT format;
    if (memcmp(sig, kJp2Box, sizeof(kJp2Box)) == 0 || memcmp(sig, kJp2Short, 4) == 0)
        format = OPJ_CODEC_JP2;
    else if (memcmp(sig, kJ2k, 4) == 0)
        format = OPJ_CODEC_J2K;
    else {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    parameters.decod_format = format == OPJ_CODEC_JP2 ? 1 : 0;
    if (format == OPJ_CODEC_JP2)
        ReadJp2Channels(s, &channels);
    else
        channels = XJp2Channels();
    uint64_t tiles = 0;
    int64_t codestreamBytes = 0;
    if (DeclaredTiles(s, format == OPJ_CODEC_JP2, &tiles, &codestreamBytes) &&
        !DataCanHold(codestreamBytes, tiles > UINT64_MAX / kLeastTileBytes
                                          ? UINT64_MAX
                                          : tiles * kLeastTileBytes)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }

    opj_codec_t* c = opj_create_decompress(format);
    if (!c) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    codec = c;
    opj_set_info_handler(c, Quiet, nullptr);
    opj_set_warning_handler(c, Quiet, nullptr);
    opj_set_error_handler(c, Quiet, nullptr);
    if (!opj_setup_decoder(c, &parameters)) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (!opj_read_header(st, c, &image) || !image || image->numcomps == 0 || !image->comps) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // The library walks every packet the coding style declares, reading a header (and
    // allocating for it) even past the end of the data: a damaged COD segment claiming
    // 65535 layers of a 203 x 141 picture cost a million of them over 30 KB.
    if (codestreamBytes > 0 && !DataCanHold(codestreamBytes, LeastPackets(c))) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    const opj_image_comp_t& first = image->comps[0];
    if (first.w == 0 || first.h == 0 || first.w > INT32_MAX || first.h > INT32_MAX ||
        first.dx == 0 || first.dy == 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // What Decode writes: up to four components, none finer than the first, each of at
    // most 31 bits.
    if (image->numcomps > kMaxComponents) {
        error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    for (OPJ_UINT32 i = 0; i < image->numcomps; i++) {
        const opj_image_comp_t& c = image->comps[i];
        if (c.prec == 0 || c.prec > 31 || c.dx < first.dx || c.dy < first.dy) {
            error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
            return 0;
        }
    }
    // A mapping the image does not fit is ignored, as if the boxes were absent.
    if (!MappingFits(channels, image->numcomps)) {
        channels.component.clear();
        channels.column.clear();
    }
    // The library hands the profile over only at the end of its own full decode: it is
    // taken from the header box read here.
    const uint32_t iccSize = static_cast<uint32_t>(channels.icc.size());
    if (ctx->readIcc && IsIccProfile(channels.icc.data(), iccSize)) {
        ctx->icc.Free();
        ctx->icc.Assign(static_cast<int>(channels.icc.size()), channels.icc.data());
    }
    ctx->width = static_cast<int>(first.w);
    ctx->height = static_cast<int>(first.h);
    ctx->nativeBpp = 24;
    ctx->anyDepth = 1;
    return 1;
}

int XLibOpenJpeg::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                         int bytesPerPixel)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    if (!ctx || !codec || !image || !stream || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    progress = ctx->progress;
    opj_codec_t* c = static_cast<opj_codec_t*>(codec);
    opj_stream_t* st = static_cast<opj_stream_t*>(stream);
    if (!opj_set_decode_area(c, image, static_cast<OPJ_INT32>(image->x0),
                             static_cast<OPJ_INT32>(image->y0), static_cast<OPJ_INT32>(image->x1),
                             static_cast<OPJ_INT32>(image->y1))) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    uint32_t capacity = kFirstTileBuffer;
    uint8_t* buffer = static_cast<uint8_t*>(malloc(capacity));
    if (!buffer) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    for (;;) {
        OPJ_UINT32 index = 0;
        OPJ_UINT32 size = 0;
        OPJ_INT32 tile[4] = {};
        OPJ_UINT32 components = 0;
        OPJ_BOOL goOn = OPJ_FALSE;
        if (!opj_read_tile_header(c, st, &index, &size, &tile[0], &tile[1], &tile[2], &tile[3],
                                  &components, &goOn)) {
            error = XBITMAP_ERR_READ;
            break;
        }
        if (!goOn) {
            if (!opj_end_decompress(c, st))
                error = XBITMAP_ERR_READ;
            break;
        }
        // The library keeps each component of the tile as 32-bit samples while it
        // decodes it, and hands over `size` bytes: both beside the target within the
        // load's memory limit (a 4 KB codestream claimed a 65535 x 8192 tile).
        uint64_t tileBytes = size;
        for (OPJ_UINT32 i = 0; i < image->numcomps; i++) {
            const opj_image_comp_t& comp = image->comps[i];
            const int64_t w = CeilDiv(tile[2], comp.dx) - int64_t(CeilDiv(tile[0], comp.dx));
            const int64_t h = CeilDiv(tile[3], comp.dy) - int64_t(CeilDiv(tile[1], comp.dy));
            if (w > 0 && h > 0)
                tileBytes += 4 * uint64_t(w) * uint64_t(h);
        }
        if (tileBytes + uint64_t(stride) * uint64_t(ctx->height) >
            DecodeMemoryLimit(ctx->frameBudget)) {
            error = XBITMAP_ERR_NO_MEMORY;
            break;
        }
        if (size > capacity) {
            uint8_t* grown = static_cast<uint8_t*>(realloc(buffer, size));
            if (!grown) {
                error = XBITMAP_ERR_NO_MEMORY;
                break;
            }
            buffer = grown;
            capacity = size;
        }
        if (!opj_decode_tile_data(c, index, buffer, size, st)) {
            error = XBITMAP_ERR_READ;
            break;
        }
        error = CopyTile(buffer, size, tile, bits, stride, bytesPerPixel);
        if (error)
            break;
    }
    free(buffer);
    if (error)
        return 0;
    // The embedded profile, read by ReadHeader, converts the pixels when asked.
    if (ctx->applyIcc && ctx->icc.data && ctx->icc.size > 0) {
        XBitmapBuffer target = {};
        if (ctx->useTargetProfile && ctx->targetProfile.data && ctx->targetProfile.size > 0)
            target = ctx->targetProfile;
        XColorTransform transform;
        const int made = bytesPerPixel == 4
                             ? CreateProfileTransformBgra(ctx->icc, target, &transform)
                             : CreateProfileTransformBgr(ctx->icc, target, &transform);
        if (made) {
            transform.ApplyToRows(ctx->height, bits, ctx->width, stride);
            ctx->colorConverted = 1;
        }
    }
    return 1;
}

// Writes the part of a tile (tile = x0, y0, x1, y1 on the reference grid) that falls
// inside the target, whose pixels are the first component's samples. 0, or
// XBITMAP_ERR_READ when the data is too short for the tile's planes.
int XLibOpenJpeg::CopyTile(const uint8_t* data, uint32_t dataSize, const int32_t tile[4],
                           uint8_t* bits, int stride, int bpp)
{
    const int n = static_cast<int>(image->numcomps);
    TilePlane planes[kMaxComponents];
    uint64_t offset = 0;
    for (int i = 0; i < n; i++) {
        const opj_image_comp_t& comp = image->comps[i];
        TilePlane& p = planes[i];
        p.dx = static_cast<int>(comp.dx);
        p.dy = static_cast<int>(comp.dy);
        p.x0 = CeilDiv(tile[0], p.dx);
        p.y0 = CeilDiv(tile[1], p.dy);
        p.width = CeilDiv(tile[2], p.dx) - p.x0;
        p.height = CeilDiv(tile[3], p.dy) - p.y0;
        p.prec = static_cast<int>(comp.prec);
        p.sgnd = comp.sgnd != 0;
        p.bytes = SampleBytes(comp.prec);
        const uint64_t bytes = static_cast<uint64_t>(p.width) * p.height * p.bytes;
        if (p.width <= 0 || p.height <= 0 || bytes > dataSize - offset)
            return XBITMAP_ERR_READ;
        p.data = data + offset;
        offset += bytes;
    }

    // The target rectangle of the tile, clipped to the target.
    const opj_image_comp_t& first = image->comps[0];
    const int64_t targetW = first.w;
    const int64_t targetH = first.h;
    int64_t left = static_cast<int64_t>(planes[0].x0) - first.x0;
    int64_t top = static_cast<int64_t>(planes[0].y0) - first.y0;
    int64_t right = left + planes[0].width;
    int64_t bottom = top + planes[0].height;
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    right = right > targetW ? targetW : right;
    bottom = bottom > targetH ? targetH : bottom;
    if (left >= right || top >= bottom)
        return 0;

    // A palette gives colours of its own; sYCC is a matter of the components.
    const bool mapped = !channels.component.empty();
    const bool ycc = !mapped && n >= 3 &&
                     (image->color_space == OPJ_CLRSPC_SYCC ||
                      (n == 3 && (image->comps[1].dx != first.dx ||
                                  image->comps[1].dy != first.dy)));
    const int count = mapped ? static_cast<int>(channels.component.size()) : n;
    const ChannelPlan plan = PlanChannels(channels, count);
    // Where a target column or row finds its sample in each plane.
    auto column = [&](const TilePlane& p, int64_t x) {
        const int64_t grid = (x + first.x0) * first.dx;
        return static_cast<int>(grid / p.dx - p.x0);
    };
    auto row = [&](const TilePlane& p, int64_t y) {
        const int64_t grid = (y + first.y0) * first.dy;
        return static_cast<int>(grid / p.dy - p.y0);
    };

    std::vector<int> columns[kMaxComponents];
    for (int i = 0; i < n; i++) {
        columns[i].resize(static_cast<size_t>(right - left));
        for (int64_t x = left; x < right; x++)
            columns[i][static_cast<size_t>(x - left)] = column(planes[i], x);
    }
    for (int64_t y = top; y < bottom; y++) {
        uint8_t* d = bits + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * bpp;
        int rows[kMaxComponents];
        for (int i = 0; i < n; i++)
            rows[i] = row(planes[i], y);
        for (int64_t x = left; x < right; x++, d += bpp) {
            int64_t v[kMaxComponents] = {};
            for (int i = 0; i < n; i++)
                v[i] = SampleAt(planes[i], columns[i][static_cast<size_t>(x - left)], rows[i]);
            // The channels: the components, or what the mapping makes of them.
            int64_t c[kMaxComponents];
            int prec[kMaxComponents];
            for (int k = 0; k < count; k++) {
                const int from = mapped ? channels.component[static_cast<size_t>(k)] : k;
                const int column = mapped ? channels.column[static_cast<size_t>(k)] : -1;
                if (column < 0) {
                    c[k] = v[from];
                    prec[k] = planes[from].prec;
                } else {
                    const int64_t entry = v[from] < channels.entries ? v[from] : channels.entries - 1;
                    c[k] = channels.values[static_cast<size_t>(entry) * channels.columns + column];
                    prec[k] = channels.columnBits[static_cast<size_t>(column)];
                }
            }
            if (ycc) {
                int64_t rgb[3];
                YccToRgb(c[0], c[1], c[2], prec[0], rgb);
                c[0] = rgb[0];
                c[1] = rgb[1];
                c[2] = rgb[2];
                prec[1] = prec[2] = prec[0];
            }
            d[2] = ToByte(c[plan.order[0]], prec[plan.order[0]]);
            d[1] = ToByte(c[plan.order[1]], prec[plan.order[1]]);
            d[0] = ToByte(c[plan.order[2]], prec[plan.order[2]]);
            if (bpp == 4)
                d[3] = plan.opacity >= 0 ? ToByte(c[plan.opacity], prec[plan.opacity]) : 255;
        }
    }
    return 0;
}
