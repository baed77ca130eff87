#include "image/codecs/XLibOpenJpeg.h"

#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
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
    return error ? 0 : 1;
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

    const bool ycc = n >= 3 && (image->color_space == OPJ_CLRSPC_SYCC ||
                                (n == 3 && (image->comps[1].dx != first.dx ||
                                            image->comps[1].dy != first.dy)));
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
            uint8_t alpha = 255;
            if (n <= 2) {
                d[0] = d[1] = d[2] = ToByte(v[0], planes[0].prec);
                if (n == 2)
                    alpha = ToByte(v[1], planes[1].prec);
            } else {
                if (ycc) {
                    int64_t rgb[3];
                    YccToRgb(v[0], v[1], v[2], planes[0].prec, rgb);
                    v[0] = rgb[0];
                    v[1] = rgb[1];
                    v[2] = rgb[2];
                }
                d[0] = ToByte(v[2], ycc ? planes[0].prec : planes[2].prec);
                d[1] = ToByte(v[1], ycc ? planes[0].prec : planes[1].prec);
                d[2] = ToByte(v[0], planes[0].prec);
                if (n == 4)
                    alpha = ToByte(v[3], planes[3].prec);
            }
            if (bpp == 4)
                d[3] = alpha;
        }
    }
    return 0;
}
