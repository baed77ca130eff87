/*
 * Decodes the merged image of "8BPS" files into rows of B, G, R or B, G, R, A bytes. ReadHeader
 * parses the fixed header, walks over the sections behind it and notes where the colour table and
 * the image data start; Decode relies on those offsets, so it has to follow a ReadHeader on the
 * same stream. Decode loads the colour table, fills one zeroed buffer with whole planes, one
 * channel after another, and hands it to Convert, which interleaves the planes row by row
 * according to the colour mode. Failures travel as XBITMAP_ERR codes, with 0 for success, and end
 * up in error.
 */
#include "image/codecs/XLibPsd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/XCmykConverter.h"
#include "image/codecs/XFloatSample.h"

namespace {

// Signature 4, version 2, reserved 6, channels 2, rows 4, columns 4, depth 2 and mode 2 bytes: 26
// in all.
const int kHeaderSize = 26;
// Only the first seven channels are ever read: colour, alpha and a spare.
const int kMaxPlanes = 7;
// PackBits at its best turns 2 bytes into 128.
const int64_t kPackBitsRatio = 64;

// These are the mode numbers as stored in the file and are compared directly with header.mode, so
// they cannot be renumbered.
enum
{
    PSD_BITMAP = 0,
    PSD_GRAY = 1,
    PSD_INDEXED = 2,
    PSD_RGB = 3,
    PSD_CMYK = 4,
    PSD_LAB = 9,
};

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Each byte is widened before the shift, because a byte of 128 or more shifted left by 24 would
// not fit a signed int.
uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Bytes of one plane at the depth; 0 for a depth the format does not have.
int64_t PlaneBytes(const XPsdHeader& h)
{
    // Widened before multiplying: 40,000 x 60,000 one-byte samples are 2.4 billion bytes, more
    // than an int holds.
    const int64_t rows = h.rows;
    const int64_t columns = h.columns;
    switch (h.depth) {
    case 1:
        // Rows of 1-bit samples are padded to whole bytes: 10 columns take 2 bytes.
        return (columns + 7) / 8 * rows;
    case 8:
        return columns * rows;
    case 16:
        return columns * rows * 2;
    case 32:
        return columns * rows * 4;
    default:
        return 0;
    }
}

// The pixel format and native depth a header reports (Decode decides about the rest).
void ReportFormat(const XPsdHeader& h, XBitmapLoadContext* ctx)
{
    // With 32-bit samples both flags are false, so grey, RGB, CMYK and Lab files report
    // XBPF_UNKNOWN at that depth.
    const bool d8 = h.depth == 8;
    const bool d16 = h.depth == 16;
    XBitmapPixelFormat f = XBPF_UNKNOWN;
    int bpp = 24;
    switch (h.mode) {
    case PSD_BITMAP:
        f = XBPF_BW;
        break;
    case PSD_GRAY:
        // Channel counts that match neither branch keep XBPF_UNKNOWN and 24 bits; the same holds
        // for the other modes below.
        if (h.channels == 1)
            f = d8 ? XBPF_GRAY8BPP : d16 ? XBPF_GRAY16BPP : XBPF_UNKNOWN;
        else if (h.channels == 2) {
            bpp = 32;
            f = d8 ? XBPF_GRAY8ALPHA8 : d16 ? XBPF_GRAY16ALPHA16 : XBPF_UNKNOWN;
        }
        break;
    case PSD_INDEXED:
        f = XBPF_PAL8;
        break;
    case PSD_RGB:
        if (h.channels == 3)
            f = d8 ? XBPF_RGB24 : d16 ? XBPF_RGB16BPP : XBPF_UNKNOWN;
        else if (h.channels >= 4) {
            bpp = 32;
            f = d8 ? XBPF_RGBA32 : d16 ? XBPF_RGBA16BPP : XBPF_UNKNOWN;
        }
        break;
    case PSD_CMYK:
        if (h.channels == 4)
            f = d8 ? XBPF_CMYK : d16 ? XBPF_CMYK16BPP : XBPF_UNKNOWN;
        else if (h.channels == 5) {
            bpp = 32;
            f = d8 ? XBPF_CMYKA : d16 ? XBPF_CMYKA16BPP : XBPF_UNKNOWN;
        }
        break;
    case PSD_LAB:
        if (h.channels == 3)
            f = d8 ? XBPF_LAB8 : d16 ? XBPF_LAB16 : XBPF_UNKNOWN;
        else if (h.channels == 4) {
            bpp = 32;
            f = d8 ? XBPF_LAB8A8 : d16 ? XBPF_LAB16A16 : XBPF_UNKNOWN;
        }
        break;
    default:
        break;
    }
    ctx->pixelFormat = f;
    ctx->nativeBpp = bpp;
}

// Whether the mode, depth and channel count name a layout Decode writes; else the code.
int CheckLayout(const XPsdHeader& h)
{
    // The channel minimums protect Convert, which reads a fixed set of planes for each mode: three
    // for RGB and Lab, four for CMYK. With fewer channels it would read beyond the plane buffer.
    const int d = h.depth;
    const int c = h.channels;
    switch (h.mode) {
    case PSD_BITMAP:
        return d == 1 ? 0 : XBITMAP_ERR_FAILED;
    case PSD_GRAY:
        return d == 8 || d == 16 || d == 32 ? 0 : XBITMAP_ERR_UNSUPPORTED_VARIANT;
    case PSD_INDEXED:
        return d == 8 ? 0 : XBITMAP_ERR_FAILED;
    case PSD_RGB:
        if (c < 3 || d == 1 || (c >= 5 && d == 32))
            return XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    case PSD_CMYK:
        return c >= 4 && (d == 8 || d == 16) ? 0 : XBITMAP_ERR_UNSUPPORTED_VARIANT;
    case PSD_LAB:
        return c >= 3 && (d == 8 || d == 16) ? 0 : XBITMAP_ERR_UNSUPPORTED_VARIANT;
    default:
        return XBITMAP_ERR_NOT_SUPPORTED;
    }
}

// Unpacks PackBits data into the planes, one after another: a header byte n of 0..127
// copies n + 1 bytes, -127..-1 repeats the next byte 1 - n times, -128 does nothing.
// A run that would pass the end of its plane, or data that ends, stops the unpacking;
// what was filled stays.
void UnpackBits(const uint8_t* src, size_t n, uint8_t* planes, size_t planeSize, size_t total)
{
    // The loop keeps out below planeEnd at its start, so planeEnd - out is at least 1 and cannot
    // wrap around. A run may cross from one row to the next, but not from one plane to the next.
    size_t in = 0;
    size_t out = 0;
    size_t planeEnd = planeSize;
    while (out < total && in < n) {
        // The header byte is signed: 0x02 copies the 3 bytes that follow, 0xFE is -2 and repeats
        // the next byte 3 times.
        const int h = static_cast<int8_t>(src[in++]);
        if (h >= 0) {
            const size_t len = static_cast<size_t>(h) + 1;
            // Both limits are written as subtractions from known bounds, so no sum can overflow. A
            // run that does not fit is dropped whole, not cut short.
            if (len > planeEnd - out || len > n - in)
                return;
            memcpy(planes + out, src + in, len);
            in += len;
            out += len;
        } else if (h != -128) {
            const size_t len = static_cast<size_t>(1 - h);
            // A repeat needs just one more source byte, whatever its length.
            if (len > planeEnd - out || in >= n)
                return;
            memset(planes + out, src[in++], len);
            out += len;
        }
        // A full plane moves the limit on by one plane. After the last plane the limit lies beyond
        // total, but the loop has ended by then.
        if (out == planeEnd)
            planeEnd += planeSize;
    }
}

// 16-bit samples to their high bytes; 32-bit float samples to 0..255.
void NarrowRow(const uint8_t* src, int depth, int count, uint8_t* dst)
{
    // Samples are big-endian, so the first byte of each pair is the high one: 0x12 0x34 becomes
    // 0x12.
    if (depth == 16) {
        for (int x = 0; x < count; x++)
            dst[x] = src[2 * x];
        return;
    }
    for (int x = 0; x < count; x++)
        dst[x] = FloatSampleToByte(BigEndianFloat(src + 4 * x));
}

// sRGB of a CIE Lab colour (D65), B, G, R into out.
void LabToBgr(int L, int a, int b, uint8_t* out)
{
    // The inverse Lab formula: f holds the terms for X, Y and Z. L 100 with a and b 0 makes all
    // three 1, which is the white point.
    const double fy = (L + 16) / 116.0;
    const double f[3] = {fy + a / 500.0, fy, fy - b / 200.0};
    double v[3];
    for (int i = 0; i < 3; i++) {
        const double t3 = f[i] * f[i] * f[i];
        // Cubes at or below 0.008856 belong to the linear part of the Lab curve near black; f =
        // 16/116 (L 0) gives exactly 0 there.
        v[i] = t3 > 0.008856 ? t3 : (f[i] - 16.0 / 116.0) / 7.787;
    }
    const double X = 95.047 * v[0] / 100.0;
    const double Y = 100.0 * v[1] / 100.0;
    const double Z = 108.883 * v[2] / 100.0;
    // XYZ to linear sRGB. Colours outside the sRGB range come out below 0 or above 1 and are
    // clamped after the gamma step.
    const double rgb[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z,
                           -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                           0.0557 * X - 0.2040 * Y + 1.0570 * Z};
    for (int i = 0; i < 3; i++) {
        double c = rgb[i];
        // The sRGB transfer curve. Its linear branch also takes negative values, which therefore
        // never reach pow with a fractional exponent.
        c = c > 0.0031308 ? 1.055 * std::pow(c, 1 / 2.4) - 0.055 : 12.92 * c;
        // Scaling by 256 and cutting off gives each byte value an equal share of 0..1: 0.5 becomes
        // 128, and 1.0 becomes 256, which the clamp turns into 255.
        const double s = std::trunc(c * 256);
        out[2 - i] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    }
}

// The null stands in the encoder's place: this format is only read.
const XBitmapCodecEntry kPsdEntry = {CreatePsdDecoder, nullptr, XBFT_PSD};

} // namespace

XBitmapDecoder* CreatePsdDecoder()
{
    return new XLibPsd();
}

void RegisterPsdCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kPsdEntry);
}

// dataOffset 0 means that no image data have been located; Decode tests for it. The null
// paletteData lets the destructor run on an object that never loaded anything.
XLibPsd::XLibPsd()
    : error(0), progress(nullptr), header(), bits(nullptr), stride(0), cmykConverter(nullptr),
      isPsb(0), paletteCount(0), paletteData(nullptr), reds(nullptr), greens(nullptr),
      blues(nullptr), paletteOffset(0), paletteLength(0), dataOffset(0), compression(0)
{
}

XLibPsd::~XLibPsd()
{
    FreePalette();
}

// Nothing to release here: Decode frees its planes itself, and the palette goes with FreePalette,
// called by ReadHeader, ReadPalette, Decode and the destructor.
void XLibPsd::Close() {}

// reds, greens and blues point into paletteData, so they are cleared together with it. A
// paletteCount of 0 then makes every index unknown to Convert. Calling this repeatedly does no
// harm.
void XLibPsd::FreePalette()
{
    free(paletteData);
    paletteData = nullptr;
    reds = greens = blues = nullptr;
    paletteCount = 0;
}

int XLibPsd::ReadHeader(XBitmapLoadContext* ctx)
{
    // Everything left from an earlier load is reset first, so one object can open several images
    // in turn.
    Close();
    FreePalette();
    error = 0;
    progress = nullptr;
    header = XPsdHeader();
    bits = nullptr;
    stride = 0;
    cmykConverter = nullptr;
    isPsb = 0;
    paletteOffset = paletteLength = dataOffset = 0;
    compression = 0;

    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    uint8_t h[kHeaderSize];
    if (!stream || !stream->Read(h, kHeaderSize) || memcmp(h, "8BPS", 4) != 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    memcpy(header.signature, h, 4);
    header.version = Be16(h + 4);
    memcpy(header.reserved, h + 6, 6);
    header.channels = Be16(h + 12);
    header.rows = Be32(h + 14);
    header.columns = Be32(h + 18);
    header.depth = Be16(h + 22);
    header.mode = Be16(h + 24);
    if (header.version != 1 && header.version != 2) {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }
    // Version 2 files have an 8-byte length for the layer section and 4-byte row counts in the
    // PackBits table, where version 1 has 4 and 2.
    isPsb = header.version == 2;
    // Every mode reads plane 0; sizes beyond an int cannot become a bitmap.
    if (header.channels == 0 || header.rows == 0 || header.columns == 0 ||
        header.rows > INT32_MAX || header.columns > INT32_MAX) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    // Convert uses each whole byte as a palette index, so no other depth can be used with a
    // palette.
    if (header.mode == PSD_INDEXED && header.depth != 8) {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }

    // The sections before the image data: colour mode data, image resources (skipped,
    // never read in) and layer and mask information. Each must lie inside the stream.
    const int64_t size = stream->GetSize();
    // Reads a big-endian length, reports where the section's body starts and how long it is, if
    // asked, and leaves the stream right behind it. The next call thus finds the next section's
    // length.
    auto skipSection = [&](int lengthBytes, int64_t* start, int64_t* length) {
        uint8_t n[8];
        if (!stream->Read(n, lengthBytes))
            return false;
        const int64_t len = lengthBytes == 8
                                ? static_cast<int64_t>(static_cast<uint64_t>(Be32(n)) << 32 |
                                                       Be32(n + 4))
                                : static_cast<int64_t>(Be32(n));
        const int64_t at = stream->Tell();
        // An 8-byte length with its top bit set turns negative and is refused. Comparing with size
        // - at avoids the sum at + len, which a huge length could overflow.
        if (len < 0 || len > size - at)
            return false;
        if (start)
            *start = at;
        if (length)
            *length = len;
        // The position reached is compared with the full 64-bit target, so a seek that ends
        // elsewhere counts as a failure.
        return stream->Seek(static_cast<int>(at + len), XBITMAP_SEEK_BEGIN) == at + len;
    };
    uint8_t c[2];
    // The calls must keep this order, since each starts where the one before ended. Only the
    // colour mode data's place is kept, for ReadPalette.
    if (!skipSection(4, &paletteOffset, &paletteLength) || !skipSection(4, nullptr, nullptr) ||
        !skipSection(isPsb ? 8 : 4, nullptr, nullptr) || !stream->Read(c, 2)) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    compression = Be16(c);
    // The data start right behind the 2-byte compression code, so a dataOffset found here is never
    // 0.
    dataOffset = stream->Tell();

    const int64_t planeSize = PlaneBytes(header);
    if (planeSize == 0) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    // Planes are stored one after another, so leaving out the channels past the seventh simply
    // means stopping early.
    const int count = header.channels < kMaxPlanes ? header.channels : kMaxPlanes;
    const int64_t planes = planeSize * count;
    const int64_t left = size - dataOffset;
    if (compression == 0) {
        if (planes > left) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
    } else if (compression == 1) {
        // The table has one count per row of every stored channel, also of those that are not
        // decoded, hence header.channels and not count. 3 channels of 100 rows take 600 bytes, or
        // 1,200 in a version 2 file.
        const int64_t table = static_cast<int64_t>(header.channels) * header.rows * (isPsb ? 4 : 2);
        // An upper bound only: 1,000 bytes behind the table can unpack to at most 64,000, so a
        // header that claims more is refused before memory is taken.
        if (table > left || planes > (left - table) * kPackBitsRatio) {
            error = XBITMAP_ERR_READ;
            return 0;
        }
    } else {
        // ZIP data is not read.
        error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    // Decode keeps every plane at its stored depth: up to seven times four bytes a pixel.
    if (static_cast<uint64_t>(planes) > DecodeMemoryLimit(ctx->frameBudget)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }

    // The casts lose nothing, as both sizes were checked against INT32_MAX above.
    ctx->width = static_cast<int>(header.columns);
    ctx->height = static_cast<int>(header.rows);
    ctx->anyDepth = 1;
    ReportFormat(header, ctx);
    return 1;
}

// Returns an error code, 0 for success. Having no colour mode data is also a success and leaves
// paletteCount 0. Decode calls this for every mode, though only indexed images look colours up.
int XLibPsd::ReadPalette(XBitmapStream* stream)
{
    FreePalette();
    if (paletteLength == 0)
        return 0;
    if (stream->Seek(static_cast<int>(paletteOffset), XBITMAP_SEEK_BEGIN) != paletteOffset)
        return XBITMAP_ERR_READ;
    paletteData = static_cast<uint8_t*>(calloc(static_cast<size_t>(paletteLength), 1));
    if (!paletteData)
        return XBITMAP_ERR_NO_MEMORY;
    if (!stream->Read(paletteData, static_cast<int>(paletteLength)))
        return XBITMAP_ERR_READ;
    // The table is planar, all reds, then all greens, then all blues: 768 bytes give 256 entries,
    // with greens at 256 and blues at 512.
    paletteCount = static_cast<int>(paletteLength / 3);
    reds = paletteData;
    greens = paletteData + paletteCount;
    blues = paletteData + 2 * paletteCount;
    return 0;
}

// Fills the planes (zeroed by the caller) from the image data. Data that ends early
// leaves the rest as it is.
int XLibPsd::ReadPlanes(XBitmapStream* stream, uint8_t* planes, int64_t planeSize, int count)
{
    if (stream->Seek(static_cast<int>(dataOffset), XBITMAP_SEEK_BEGIN) != dataOffset)
        return XBITMAP_ERR_READ;
    if (compression == 0) {
        // ReadHeader made sure that every plane is there.
        for (int p = 0; p < count; p++) {
            if (!stream->Read(planes + p * planeSize, static_cast<int>(planeSize)))
                break;
        }
        return 0;
    }
    // The byte counts of the rows are not needed: the rows are unpacked in order.
    const int64_t table = static_cast<int64_t>(header.channels) * header.rows * (isPsb ? 4 : 2);
    // Runs are limited by plane and not by row, so the table is only stepped over; landing
    // anywhere but behind it is an error.
    if (stream->Seek(static_cast<int>(table), XBITMAP_SEEK_CURRENT) != dataOffset + table)
        return XBITMAP_ERR_READ;
    const int left = static_cast<int>(BytesLeft(stream));
    // No packed bytes at all still counts as success: the picture is then converted from the
    // zeroed planes.
    if (left == 0)
        return 0;
    const uint8_t* packed = static_cast<const uint8_t*>(stream->ReadBlock(left));
    if (!packed)
        return XBITMAP_ERR_READ;
    // The total covers only the planes kept, so unpacking stops before an eighth channel.
    UnpackBits(packed, static_cast<size_t>(left), planes, static_cast<size_t>(planeSize),
               static_cast<size_t>(planeSize) * count);
    return 0;
}

int XLibPsd::Decode(XBitmapLoadContext* ctx, uint8_t* targetBits, int targetStride,
                    int padding, int bytesPerPixel)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream || !targetBits || dataOffset == 0) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    // Convert takes the target, its stride and the converter from these members. They are borrowed
    // from the caller and not freed here.
    progress = ctx->progress;
    bits = targetBits;
    stride = targetStride;
    cmykConverter = ctx->cmykConverter;

    // The layout is checked before anything is read or allocated, because Convert trusts the plane
    // count from here on.
    error = CheckLayout(header);
    if (!error)
        error = ReadPalette(stream);
    if (error)
        return 0;

    const int64_t planeSize = PlaneBytes(header);
    const int count = header.channels < kMaxPlanes ? header.channels : kMaxPlanes;
    // Matters where size_t has 32 bits: the product would be cut and the buffer come out too
    // small.
    if (static_cast<uint64_t>(planeSize) * count > SIZE_MAX) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    // Planes start zeroed: bytes the data does not reach stay 0.
    uint8_t* planes =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(planeSize) * count, 1));
    if (!planes) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    error = ReadPlanes(stream, planes, planeSize, count);
    if (!error)
        error = Convert(planes, planeSize, bytesPerPixel);
    // Reached after a failed read or conversion too, so both the planes and the palette are
    // released either way.
    free(planes);
    FreePalette();
    return error ? 0 : 1;
}

// Writes the target rows from the planes by colour mode (CheckLayout passed).
int XLibPsd::Convert(const uint8_t* planes, int64_t planeSize, int bpp)
{
    const int width = static_cast<int>(header.columns);
    const int height = static_cast<int>(header.rows);
    const int channels = header.channels;
    const int depth = header.depth;
    const int mode = header.mode;
    // This is 0 for 1-bit images; the bitmap case therefore works out its own row offset and does
    // not use the row helper.
    const int sampleBytes = depth / 8;

    // Up to five 8-bit rows of the planes a mode reads (16- and 32-bit samples narrowed).
    const int used = mode == PSD_CMYK ? 5 : mode == PSD_BITMAP || mode == PSD_INDEXED ? 1 : 4;
    XBitmapAutoByte scratch;
    if (depth > 8 && (static_cast<int64_t>(width) * used > INT32_MAX || !scratch.Alloc(width * used)))
        return XBITMAP_ERR_NO_MEMORY;
    // Gives row y of plane p as 8-bit samples. 8-bit data are used in place; deeper samples are
    // narrowed into the scratch slot of plane p, so rows of different planes can be held together,
    // but the next call for the same plane overwrites its slot. p must stay below used.
    auto row = [&](int p, int y) -> const uint8_t* {
        const uint8_t* src = planes + p * planeSize + static_cast<int64_t>(y) * width * sampleBytes;
        if (depth == 8)
            return src;
        uint8_t* dst = scratch.data + static_cast<size_t>(p) * width;
        NarrowRow(src, depth, width, dst);
        return dst;
    };

    XCmykConverter* cms = mode == PSD_CMYK ? cmykConverter : nullptr;
    for (int y = 0; y < height; y++) {
        uint8_t* d = bits + static_cast<size_t>(y) * stride;
        switch (mode) {
        case PSD_BITMAP: {
            // Rows start on byte boundaries, matching PlaneBytes.
            const uint8_t* s = planes + static_cast<int64_t>(y) * ((width + 7) / 8);
            for (int x = 0; x < width; x++, d += bpp) {
                // A set bit is black, and the highest bit is the leftmost pixel: x = 10 looks at
                // byte 1, bit 5.
                const uint8_t v = (s[x >> 3] >> (7 - (x & 7)) & 1) ? 0 : 255;
                d[0] = d[1] = d[2] = v;
                if (bpp == 4)
                    d[3] = 255;
            }
            break;
        }
        case PSD_GRAY: {
            const uint8_t* g = row(0, y);
            // The second plane is alpha only when there are exactly two channels; otherwise the
            // pixels are opaque.
            const uint8_t* a = channels == 2 ? row(1, y) : nullptr;
            for (int x = 0; x < width; x++, d += bpp) {
                d[0] = d[1] = d[2] = g[x];
                if (bpp == 4)
                    d[3] = a ? a[x] : 255;
            }
            break;
        }
        case PSD_INDEXED: {
            const uint8_t* s = row(0, y);
            for (int x = 0; x < width; x++, d += bpp) {
                const int i = s[x];
                // An index beyond the table becomes black, and fully transparent in a 4-byte
                // target. The test also keeps the null colour pointers from being read when there
                // is no palette.
                const bool known = i < paletteCount;
                d[0] = known ? blues[i] : 0;
                d[1] = known ? greens[i] : 0;
                d[2] = known ? reds[i] : 0;
                if (bpp == 4)
                    d[3] = known ? 255 : 0;
            }
            break;
        }
        case PSD_RGB: {
            const uint8_t* r = row(0, y);
            const uint8_t* g = row(1, y);
            const uint8_t* b = row(2, y);
            // Only a fourth channel that is also the last counts as alpha; with five or more
            // channels the image is written opaque.
            const uint8_t* a = channels == 4 && bpp == 4 ? row(3, y) : nullptr;
            for (int x = 0; x < width; x++, d += bpp) {
                d[0] = b[x];
                d[1] = g[x];
                d[2] = r[x];
                if (bpp == 4)
                    d[3] = a ? a[x] : 255;
            }
            break;
        }
        case PSD_CMYK: {
            const uint8_t* c = row(0, y);
            const uint8_t* m = row(1, y);
            const uint8_t* ye = row(2, y);
            const uint8_t* k = row(3, y);
            const uint8_t* a = channels == 5 && bpp == 4 ? row(4, y) : nullptr;
            int done = 0;
            // The converter gets the first try at each row. When there is none, or it returns 0,
            // the plain formula below writes the whole row, which works because d has not moved
            // yet.
            if (cms) {
                if (bpp == 3)
                    done = cms->ConvertPlanar8ToBgr(d, c, m, ye, k, width);
                else if (a)
                    done = cms->ConvertPlanar8(d, c, m, ye, k, a, width);
                else
                    done = cms->ConvertPlanar8Opaque(d, c, m, ye, k, width);
            }
            if (done)
                break;
            // Stored inverted: 255 is no ink.
            for (int x = 0; x < width; x++, d += bpp) {
                // Each colour is the product of black and its opposite ink, scaled back to a byte:
                // k 200 and ye 100 give a blue of 20,000 >> 8 = 78.
                d[0] = static_cast<uint8_t>(k[x] * ye[x] >> 8);
                d[1] = static_cast<uint8_t>(k[x] * m[x] >> 8);
                d[2] = static_cast<uint8_t>(k[x] * c[x] >> 8);
                if (bpp == 4)
                    d[3] = a ? a[x] : 255;
            }
            break;
        }
        case PSD_LAB: {
            const uint8_t* l = row(0, y);
            const uint8_t* la = row(1, y);
            const uint8_t* lb = row(2, y);
            const uint8_t* a = channels == 4 && bpp == 4 ? row(3, y) : nullptr;
            for (int x = 0; x < width; x++, d += bpp) {
                // Lightness bytes are scaled to 0..99 and the colour axes are centred on 128: the
                // bytes 128, 128, 128 become L 50, a 0, b 0, a neutral grey.
                LabToBgr(l[x] * 100 >> 8, la[x] - 128, lb[x] - 128, d);
                if (bpp == 4)
                    d[3] = a ? a[x] : 255;
            }
            break;
        }
        default:
            // CheckLayout has already refused every other mode, so this only guards against a mode
            // being added there and not here.
            return XBITMAP_ERR_NOT_SUPPORTED;
        }
    }
    // Called once, after the last row, since the converter is used for every row of the image.
    if (cms)
        cms->FreeRows();
    return 0;
}
