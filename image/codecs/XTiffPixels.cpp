#include "image/codecs/XTiffPixels.h"

#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapRowConverter.h"
#include "image/XCmykConverter.h"
#include "image/codecs/XLibTiff.h"

namespace {

// Asks the progress sink (may be null) at every kTiffProgressRows-th row; true when it wants
// the decode to end, with the error set.
bool CancelledAt(XBitmapProgress* progress, int y, int height, int* error)
{
    if (y % kTiffProgressRows != 0 || !ProgressAsksCancel(progress, y, height))
        return false;
    *error = XBITMAP_ERR_CANCELLED;
    return true;
}

// The flips that turn stored rows into top-left rows, as the library's RGBA reader
// applies them: 2 and 6 mirror, 4 and 8 flip, 3 and 7 both.
struct Flips
{
    bool vertical;
    bool horizontal;
};

Flips FlipsOf(uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
    case ORIENTATION_RIGHTTOP:
        return {false, true};
    case ORIENTATION_BOTRIGHT:
    case ORIENTATION_RIGHTBOT:
        return {true, true};
    case ORIENTATION_BOTLEFT:
    case ORIENTATION_LEFTBOT:
        return {true, false};
    default:
        return {false, false};
    }
}

void MirrorRow(uint8_t* row, int width, int bytesPerPixel)
{
    for (int l = 0, r = width - 1; l < r; l++, r--) {
        uint8_t* a = row + static_cast<ptrdiff_t>(l) * bytesPerPixel;
        uint8_t* b = row + static_cast<ptrdiff_t>(r) * bytesPerPixel;
        for (int c = 0; c < bytesPerPixel; c++) {
            const uint8_t t = a[c];
            a[c] = b[c];
            b[c] = t;
        }
    }
}

// ---- rows of the current directory, strip by strip or tile band by tile band ----

// Hands out the stored scanlines of one plane (or of each plane of planar-separate
// data) for rows in increasing order, reading each strip or band of tiles once.
class TiffRowSource
{
public:
    TiffRowSource(TIFF* tif, const TiffTags& tags, int planes)
        : m_tif(tif), m_height(tags.height), m_width(tags.width), m_planes(planes),
          m_tiled(TIFFIsTiled(tif) != 0)
    {
        m_scanline = TIFFScanlineSize64(tif);
        if (m_tiled) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
            m_blockRows = m_tileLength;
            m_tileRowSize = TIFFTileRowSize64(tif);
        } else {
            m_blockRows = tags.rowsPerStrip;
        }
        // The step of the walk: a RowsPerStrip that is absent (2^32 - 1) or 0 still
        // steps through the image.
        if (m_blockRows < 1 || m_blockRows > m_height)
            m_blockRows = m_height;
    }

    // False when the buffers cannot be had (or the layout makes no sense).
    bool Init()
    {
        if (m_scanline == 0 || m_blockRows == 0 || m_planes < 1 || m_planes > 4)
            return false;
        if (m_tiled && (m_tileWidth == 0 || m_tileRowSize == 0))
            return false;
        const uint64_t block = m_scanline * m_blockRows;
        if (block / m_blockRows != m_scanline || block > static_cast<uint64_t>(INT_MAX))
            return false;
        m_blockBytes = static_cast<tmsize_t>(block);
        for (int p = 0; p < m_planes; p++) {
            if (!m_rows[p].Alloc(static_cast<int>(block)))
                return false;
        }
        if (m_tiled) {
            const uint64_t tile = TIFFTileSize64(m_tif);
            if (tile == 0 || tile > static_cast<uint64_t>(INT_MAX) ||
                !m_tile.Alloc(static_cast<int>(tile)))
                return false;
        }
        return true;
    }

    bool Tiled() const { return m_tiled; }

    // The scanline of row y of plane p. *ok is false when its strip or a tile of its band
    // could not be read; the bytes that were not read are then zero.
    const uint8_t* Row(uint32_t y, int p, bool* ok)
    {
        const uint32_t block = y / m_blockRows;
        if (block != m_block[p]) {
            m_block[p] = block;
            m_ok[p] = m_tiled ? ReadBand(block * m_blockRows, p) : ReadStrip(y, p);
        }
        *ok = m_ok[p];
        return m_rows[p].data + static_cast<size_t>(y % m_blockRows) * m_scanline;
    }

private:
    bool ReadStrip(uint32_t y, int p)
    {
        const uint32_t strip = TIFFComputeStrip(m_tif, y, static_cast<uint16_t>(p));
        uint8_t* buffer = m_rows[p].data;
        const tmsize_t got = TIFFReadEncodedStrip(m_tif, strip, buffer, m_blockBytes);
        if (got < 0) {
            memset(buffer, 0, static_cast<size_t>(m_blockBytes));
            return false;
        }
        if (got < m_blockBytes) // a short last strip, or data that ended early
            memset(buffer + got, 0, static_cast<size_t>(m_blockBytes - got));
        return true;
    }

    bool ReadBand(uint32_t y0, int p)
    {
        uint8_t* rows = m_rows[p].data;
        memset(rows, 0, static_cast<size_t>(m_blockBytes));
        const uint32_t count = m_height - y0 < m_blockRows ? m_height - y0 : m_blockRows;
        uint64_t offset = 0;
        for (uint32_t x = 0; x < m_width; x += m_tileWidth, offset += m_tileRowSize) {
            if (TIFFReadTile(m_tif, m_tile.data, x, y0, 0, static_cast<uint16_t>(p)) < 0)
                return false;
            if (offset >= m_scanline)
                break;
            const uint64_t left = m_scanline - offset;
            TiffCopyTileRows(rows + offset, m_tile.data, static_cast<int>(count),
                             static_cast<int64_t>(left < m_tileRowSize ? left : m_tileRowSize),
                             static_cast<int64_t>(m_scanline),
                             static_cast<int64_t>(m_tileRowSize));
            if (x > UINT32_MAX - m_tileWidth)
                break;
        }
        return true;
    }

    TIFF* m_tif;
    uint32_t m_height, m_width;
    int m_planes;
    bool m_tiled;
    uint64_t m_scanline = 0;
    uint32_t m_blockRows = 0;
    uint32_t m_tileWidth = 0, m_tileLength = 0;
    uint64_t m_tileRowSize = 0;
    tmsize_t m_blockBytes = 0;
    XBitmapAutoByte m_rows[4];
    XBitmapAutoByte m_tile;
    uint32_t m_block[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    bool m_ok[4] = {};
};

// ---- separated images as inverted CMYK ----

} // namespace

bool IsInvertedCmykImage(const TiffTags& t)
{
    return t.photometric == PHOTOMETRIC_SEPARATED && t.inkSet == INKSET_CMYK &&
           t.samples >= 4 && (t.bits == 8 || t.bits == 16);
}

namespace {

// Fills the raster (top-left rows) with 255 - C, 255 - M, 255 - Y, 255 - K in the places
// of R, G, B, A. False when a strip or tile could not be read; the rows before it stay.
bool ReadInvertedCmyk(TIFF* tif, const TiffTags& t, uint32_t* raster)
{
    const bool separate = t.planar == PLANARCONFIG_SEPARATE;
    TiffRowSource source(tif, t, separate ? 4 : 1);
    if (!source.Init())
        return false;
    const Flips flips = FlipsOf(t.orientation);
    const int sampleBytes = t.bits / 8;
    const int high = sampleBytes - 1; // samples come in the machine's (little-endian) order
    const int step = separate ? sampleBytes : sampleBytes * t.samples;
    for (uint32_t y = 0; y < t.height; y++) {
        const uint8_t* plane[4];
        for (int c = 0; c < 4; c++) {
            bool ok = true;
            if (separate || c == 0)
                plane[c] = source.Row(y, separate ? c : 0, &ok) + high;
            else
                plane[c] = plane[0] + c * sampleBytes;
            if (!ok)
                return false;
        }
        const uint32_t row = flips.vertical ? t.height - 1 - y : y;
        uint8_t* out = reinterpret_cast<uint8_t*>(raster + static_cast<size_t>(row) * t.width);
        for (uint32_t x = 0; x < t.width; x++) {
            const size_t s = static_cast<size_t>(x) * step;
            uint8_t* px = out + 4 * static_cast<size_t>(flips.horizontal ? t.width - 1 - x : x);
            px[0] = static_cast<uint8_t>(255 - plane[0][s]);
            px[1] = static_cast<uint8_t>(255 - plane[1][s]);
            px[2] = static_cast<uint8_t>(255 - plane[2][s]);
            px[3] = static_cast<uint8_t>(255 - plane[3][s]);
        }
    }
    return true;
}

// One row of inverted CMYK into B, G, R (, A): the converter when it gives a result,
// else the plain formula.
void CmykToRow(XCmykConverter* converter, const uint8_t* cmyk, uint8_t* out, int pixels,
               int bytesPerPixel)
{
    int done = 0;
    if (converter)
        done = bytesPerPixel == 4 ? converter->ConvertRowToBgra(out, cmyk, pixels)
                                  : converter->ConvertRow(pixels, out, cmyk);
    if (done)
        return;
    if (bytesPerPixel == 4)
        CmykRowToBgra32(pixels, cmyk, out);
    else
        CmykRowToBgr24(pixels, cmyk, out);
}

// The library's raster holds colours multiplied by alpha; a bitmap holds them straight.
void StraightenAlpha(uint32_t* raster, uint64_t pixels)
{
    uint8_t* p = reinterpret_cast<uint8_t*>(raster);
    for (uint64_t i = 0; i < pixels; i++, p += 4) {
        const unsigned a = p[3];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; c++) {
            const unsigned v = (p[c] * 255u + a / 2) / a;
            p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

} // namespace

// The RGBA path: the raster of the library's reader (or of ReadInvertedCmyk) into rows.
int DecodeTiffRaster(TIFF* tif, const TiffTags& t, bool cmyk, int width, int height,
                     uint8_t* bits, int stride, int bytesPerPixel, int* error,
                     XBitmapLoadContext* ctx)
{
    const uint64_t pixels = static_cast<uint64_t>(t.width) * t.height;
    // Rows of 32 bits of the raster's own size and step are the raster: the library
    // writes into them and the channels are then put in order in place, so that a large
    // page is not held twice. The caller's rows come cleared (this decoder does not
    // promise to write every pixel), as the raster below does.
    const bool inPlace = !cmyk && bytesPerPixel == 4 && width == static_cast<int>(t.width) &&
                         height == static_cast<int>(t.height) &&
                         static_cast<int64_t>(stride) == static_cast<int64_t>(width) * 4;
    // Another raster comes on top of the caller's rows: both within the load's memory
    // limit.
    if (pixels > SIZE_MAX / 4 || (inPlace ? 0 : pixels * 4) + uint64_t(stride) * uint64_t(height) >
                                     DecodeMemoryLimit(ctx ? ctx->frameBudget : 0)) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    // Zeroed, so that rows a broken read never reached show as transparent black.
    std::unique_ptr<uint32_t, void (*)(void*)> ownRaster(
        inPlace ? nullptr : static_cast<uint32_t*>(calloc(static_cast<size_t>(pixels), 4)), free);
    uint32_t* const raster = inPlace ? reinterpret_cast<uint32_t*>(bits) : ownRaster.get();
    if (!raster) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    bool read;
    if (cmyk) {
        read = ReadInvertedCmyk(tif, t, raster);
    } else if (TIFFIsTiled(tif) && t.compression == COMPRESSION_NONE) {
        // The library's reader refuses uncompressed tiles unless its raw buffer is
        // exactly one tile (its own is rounded up to 1 KiB): it is lent one of that size
        // for the read and given its own back afterwards.
        const tmsize_t tileSize = TIFFTileSize(tif);
        XBitmapAutoByte tile(tileSize > 0 && tileSize <= INT_MAX ? static_cast<int>(tileSize) : 0);
        read =
            tile.data && TIFFReadBufferSetup(tif, tile.data, tileSize) &&
            TIFFReadRGBAImageOriented(tif, t.width, t.height, raster, ORIENTATION_TOPLEFT, 1) != 0;
        TIFFReadBufferSetup(tif, nullptr, tileSize > 0 ? tileSize : 1);
    } else {
        read =
            TIFFReadRGBAImageOriented(tif, t.width, t.height, raster, ORIENTATION_TOPLEFT, 1) != 0;
    }
    const int rasterWidth = static_cast<int>(t.width);
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    // The library premultiplies colour with unassociated alpha, but leaves grey with
    // unassociated alpha as it is: only premultiplied pixels are straightened.
    if (!cmyk && bytesPerPixel == 4 &&
        TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
        !(t.samples == 2 && extra[0] == EXTRASAMPLE_UNASSALPHA))
        StraightenAlpha(raster, pixels);
    XCmykConverter* converter = ctx ? ctx->cmykConverter : nullptr;
    if (cmyk && width != rasterWidth) {
        // Convert first, then stretch: each row becomes R, G, B, 255 in the raster.
        XBitmapAutoByte scratch(rasterWidth * 4);
        if (!scratch.data) {
            *error = XBITMAP_ERR_NO_MEMORY;
            return 0;
        }
        for (int y = 0; y < height; y++) {
            uint8_t* row =
                reinterpret_cast<uint8_t*>(raster + static_cast<size_t>(y) * rasterWidth);
            CmykToRow(converter, row, scratch.data, rasterWidth, 4);
            for (int x = 0; x < rasterWidth; x++) {
                row[4 * x] = scratch.data[4 * x + 2];
                row[4 * x + 1] = scratch.data[4 * x + 1];
                row[4 * x + 2] = scratch.data[4 * x];
                row[4 * x + 3] = 255;
            }
        }
    }
    if (width != rasterWidth) {
        TiffStretchRgbaRows(raster, rasterWidth, height, rasterWidth, bits, width, stride,
                            bytesPerPixel);
    } else if (cmyk) {
        for (int y = 0; y < height; y++)
            CmykToRow(
                converter,
                reinterpret_cast<const uint8_t*>(raster + static_cast<size_t>(y) * rasterWidth),
                bits + static_cast<ptrdiff_t>(y) * stride, width, bytesPerPixel);
    } else if (inPlace) {
        uint8_t* p = bits;
        for (uint64_t i = 0; i < pixels; i++, p += 4)
            std::swap(p[0], p[2]);
    } else {
        for (int y = 0; y < height; y++) {
            const uint8_t* src =
                reinterpret_cast<const uint8_t*>(raster + static_cast<size_t>(y) * rasterWidth);
            uint8_t* dst = bits + static_cast<ptrdiff_t>(y) * stride;
            if (bytesPerPixel == 4) {
                for (int x = 0; x < width; x++, src += 4, dst += 4) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = src[3];
                }
            } else {
                for (int x = 0; x < width; x++, src += 4, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            }
        }
    }
    if (!read) {
        *error = XBITMAP_ERR_READ;
        return 0;
    }
    return 1;
}

// 8-bit RGB, the most common layout: the rows go from the strips or tiles straight into
// the bitmap (the same pixels as the library's reader gives, without its raster).
int DecodeTiffRgb8(TIFF* tif, const TiffTags& t, int height, uint8_t* bits, int stride,
                   int bytesPerPixel, int* error, XBitmapProgress* progress)
{
    TiffRowSource source(tif, t, 1);
    if (!source.Init()) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    const Flips flips = FlipsOf(t.orientation);
    const int width = static_cast<int>(t.width);
    for (int y = 0; y < height; y++) {
        if (CancelledAt(progress, y, height, error))
            return 0;
        bool ok = true;
        const uint8_t* src = source.Row(static_cast<uint32_t>(y), 0, &ok);
        if (!ok) {
            *error = XBITMAP_ERR_READ;
            return 0;
        }
        uint8_t* dst = bits + static_cast<ptrdiff_t>(flips.vertical ? height - 1 - y : y) * stride;
        if (bytesPerPixel == 4) {
            for (int x = 0; x < width; x++, src += 3, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
            dst -= static_cast<ptrdiff_t>(width) * 4;
        } else {
            for (int x = 0; x < width; x++, src += 3, dst += 3) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            }
            dst -= static_cast<ptrdiff_t>(width) * 3;
        }
        if (flips.horizontal)
            MirrorRow(dst, width, bytesPerPixel);
    }
    return 1;
}

namespace {

// ---- the strip path ----

enum RowKind
{
    ROW_PALETTE, // indices (or low-depth grey) through the palette
    ROW_GREY,    // grey samples of 9 bits and more
    ROW_FLOAT,   // 32-bit floating-point R, G, B
    ROW_LAB,     // 8-bit CIE L*a*b*
    ROW_FLOAT_GREY,    // 32-bit floating-point grey
    ROW_PALETTE_ALPHA, // 8-bit indices, each followed by an 8-bit alpha sample
};

uint8_t Clamp255(double v)
{
    if (!(v > 0.0)) // negative and NaN
        return 0;
    return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

void PutBgr(uint8_t* px, double r, double g, double b, int bytesPerPixel)
{
    px[0] = Clamp255(b);
    px[1] = Clamp255(g);
    px[2] = Clamp255(r);
    if (bytesPerPixel == 4)
        px[3] = 255;
}

double LabChannel(double c)
{
    return c <= 0.00304 ? 12.92 * c : 1.055 * std::pow(c, 0.41667) - 0.055;
}

void LabRow(const uint8_t* src, int samples, uint8_t* dst, int count, int bytesPerPixel)
{
    for (int i = 0; i < count; i++, src += samples, dst += bytesPerPixel) {
        const double l = src[0] / 2.55;
        const double a = static_cast<int8_t>(src[1]);
        const double b = static_cast<int8_t>(src[2]);
        const double fy = (l + 16.0) / 116.0;
        const double fx = fy + 0.002 * a;
        const double fz = fy - 0.005 * b;
        const double x = 0.95047 * fx * fx * fx;
        const double y = fy * fy * fy;
        const double z = 1.0883 * fz * fz * fz;
        const double r = LabChannel(3.240479 * x - 1.53715 * y - 0.498535 * z);
        const double g = LabChannel(-0.969256 * x + 1.875992 * y + 0.041556 * z);
        const double bl = LabChannel(0.055648 * x - 0.204043 * y + 1.057311 * z);
        PutBgr(dst, r * 255.0, g * 255.0, bl * 255.0, bytesPerPixel);
    }
}

void FloatRow(const uint8_t* src, uint8_t* dst, int count, int bytesPerPixel)
{
    for (int i = 0; i < count; i++, src += 12, dst += bytesPerPixel) {
        float v[3];
        memcpy(v, src, sizeof(v));
        PutBgr(dst, v[0] * 255.0, v[1] * 255.0, v[2] * 255.0, bytesPerPixel);
    }
}

// Grey samples of 0.0 (black) to 1.0 (white), as the RGB ones.
void FloatGreyRow(const uint8_t* src, uint8_t* dst, int count, int bytesPerPixel, bool whiteIsZero)
{
    for (int i = 0; i < count; i++, src += 4, dst += bytesPerPixel) {
        float v;
        memcpy(&v, src, sizeof(v));
        const double level = whiteIsZero ? (1.0 - v) * 255.0 : v * 255.0;
        PutBgr(dst, level, level, level, bytesPerPixel);
    }
}

// Index and alpha pairs: the palette's colour with the pair's alpha.
void PaletteAlphaRow(const uint8_t* src, uint8_t* dst, int count, int bytesPerPixel,
                     const RGBQUAD* palette)
{
    for (int i = 0; i < count; i++, src += 2, dst += bytesPerPixel) {
        const RGBQUAD& c = palette[src[0]];
        dst[0] = c.rgbBlue;
        dst[1] = c.rgbGreen;
        dst[2] = c.rgbRed;
        if (bytesPerPixel == 4)
            dst[3] = src[1];
    }
}

// The palette of the strip path: RGBQUAD entries, n by the depth.
bool MakePalette(TIFF* tif, const TiffTags& t, XBitmapAutoPtr<RGBQUAD>& palette)
{
    int n;
    switch (t.bits) {
    case 1:
        n = 2;
        break;
    case 2:
        n = 4;
        break;
    case 4:
        n = 16;
        break;
    case 6:
        n = 64;
        break;
    case 16:
        n = 65536;
        break;
    default:
        n = 256;
        break;
    }
    if (!palette.Alloc(n))
        return false;
    memset(palette.data, 0, sizeof(RGBQUAD) * static_cast<size_t>(n));
    auto set = [&](int i, int r, int g, int b) {
        palette[i].rgbRed = static_cast<BYTE>(r);
        palette[i].rgbGreen = static_cast<BYTE>(g);
        palette[i].rgbBlue = static_cast<BYTE>(b);
    };
    const bool grey =
        t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_MINISBLACK;
    if (grey && t.bits == 1) {
        set(t.photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0, 255, 255, 255);
    } else if (grey) {
        const int step = 255 / (n - 1);
        for (int i = 0; i < n; i++) {
            const int v = (i * step) & 255;
            const int g = t.photometric == PHOTOMETRIC_MINISBLACK ? v : 255 - v;
            set(i, g, g, g);
        }
    } else if (t.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
            // The maps hold 2^BitsPerSample entries.
            const int entries = t.bits < 16 ? 1 << t.bits : 65536;
            const int copy = entries < n ? entries : n;
            bool eightBit = true;
            for (int i = 0; i < copy && eightBit; i++)
                eightBit = r[i] < 256 && g[i] < 256 && b[i] < 256;
            for (int i = 0; i < copy; i++) {
                if (eightBit)
                    set(i, r[i], g[i], b[i]);
                else
                    set(i, r[i] * 255 / 65535, g[i] * 255 / 65535, b[i] * 255 / 65535);
            }
        }
    }
    return true;
}

bool IsPaletteDepth(int bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 6 || bits == 8 || bits == 16;
}

} // namespace

int DecodeTiffStrips(TIFF* tif, const TiffTags& t, int width, int height, uint8_t* bits,
                     int stride, int bytesPerPixel, int* error, XBitmapProgress* progress)
{
    // Planar-separate data holds one sample per strip: the converters below want them
    // side by side.
    if (t.planar == PLANARCONFIG_SEPARATE && t.samples > 1) {
        *error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    const bool grey =
        t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_MINISBLACK;
    RowKind kind;
    if (t.samples == 1 && grey && t.bits == 32 && t.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        kind = ROW_FLOAT_GREY;
    } else if (t.samples == 2 && t.photometric == PHOTOMETRIC_PALETTE && t.bits == 8) {
        kind = ROW_PALETTE_ALPHA;
    } else if (t.samples == 1 && grey && t.bits > 8 && t.bits <= 32) {
        kind = ROW_GREY;
    } else if (t.samples == 1 && IsPaletteDepth(t.bits)) {
        kind = ROW_PALETTE;
    } else if (t.samples == 3 && t.photometric == PHOTOMETRIC_RGB && t.bits == 32 &&
               t.sampleFormat == SAMPLEFORMAT_IEEEFP) {
        kind = ROW_FLOAT;
    } else if (t.samples >= 3 && t.photometric == PHOTOMETRIC_CIELAB && t.bits == 8) {
        kind = ROW_LAB;
    } else {
        *error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    XBitmapAutoPtr<RGBQUAD> palette;
    if ((kind == ROW_PALETTE || kind == ROW_PALETTE_ALPHA) && !MakePalette(tif, t, palette)) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    TiffRowSource source(tif, t, 1);
    // Deep samples come in the machine's (little-endian) order; the converters read
    // most significant bit first, so 16-, 24- and 32-bit samples are turned around.
    const bool floats = kind == ROW_FLOAT || kind == ROW_FLOAT_GREY;
    const int swapBytes =
        !floats && (t.bits == 16 || t.bits == 24 || t.bits == 32) ? t.bits / 8 : 0;
    XBitmapAutoByte swapped(swapBytes ? width * swapBytes : 0);
    if (!source.Init() || (swapBytes && !swapped.data)) {
        *error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    const Flips flips = FlipsOf(t.orientation);
    for (int y = 0; y < height; y++) {
        if (CancelledAt(progress, y, height, error))
            return 0;
        bool ok = true;
        const uint8_t* src = source.Row(static_cast<uint32_t>(y), 0, &ok);
        if (!ok && source.Tiled()) {
            *error = XBITMAP_ERR_READ;
            return 0;
        }
        uint8_t* dst = bits + static_cast<ptrdiff_t>(flips.vertical ? height - 1 - y : y) * stride;
        if (swapBytes) {
            for (int i = 0; i < width; i++)
                for (int b = 0; b < swapBytes; b++)
                    swapped.data[i * swapBytes + b] = src[i * swapBytes + swapBytes - 1 - b];
            src = swapped.data;
        }
        switch (kind) {
        case ROW_GREY:
            if (bytesPerPixel == 4)
                ExpandGrayRow32(width, src, dst, t.bits, t.photometric == PHOTOMETRIC_MINISWHITE);
            else
                ExpandGrayRow24(width, src, dst, t.bits, t.photometric == PHOTOMETRIC_MINISWHITE);
            break;
        case ROW_PALETTE:
            if (bytesPerPixel == 4)
                ExpandPaletteRow32(width, src, dst, palette.data, t.bits);
            else
                ExpandPaletteRow24(width, src, dst, palette.data, t.bits);
            break;
        case ROW_FLOAT:
            FloatRow(src, dst, width, bytesPerPixel);
            break;
        case ROW_LAB:
            LabRow(src, t.samples, dst, width, bytesPerPixel);
            break;
        case ROW_FLOAT_GREY:
            FloatGreyRow(src, dst, width, bytesPerPixel, t.photometric == PHOTOMETRIC_MINISWHITE);
            break;
        case ROW_PALETTE_ALPHA:
            PaletteAlphaRow(src, dst, width, bytesPerPixel, palette.data);
            break;
        }
        if (flips.horizontal)
            MirrorRow(dst, width, bytesPerPixel);
    }
    return 1;
}


void TiffStretchRgbaRows(const uint32_t* raster, int rasterWidth, int rows, int rasterStride,
                         uint8_t* bits, int width, int stride, int bytesPerPixel)
{
    for (int y = 0; y < rows; y++) {
        const uint8_t* src =
            reinterpret_cast<const uint8_t*>(raster + static_cast<size_t>(y) * rasterStride);
        uint8_t* dst = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int i = 0; i < width; i++, dst += bytesPerPixel) {
            const double p =
                width == 1 ? 0.0 : static_cast<double>(i) * (rasterWidth - 1) / (width - 1);
            int left = static_cast<int>(p);
            if (left > rasterWidth - 1)
                left = rasterWidth - 1;
            const int right = left + 1 < rasterWidth ? left + 1 : rasterWidth - 1;
            const double f = p - left;
            const uint8_t* a = src + 4 * left;
            const uint8_t* b = src + 4 * right;
            auto mix = [f](uint8_t l, uint8_t r) {
                const double v = (1.0 - f) * l + f * r;
                return v >= 255.0 ? uint8_t(255) : static_cast<uint8_t>(v);
            };
            dst[0] = mix(a[2], b[2]);
            dst[1] = mix(a[1], b[1]);
            dst[2] = mix(a[0], b[0]);
            if (bytesPerPixel == 4)
                dst[3] = mix(a[3], b[3]);
        }
    }
}

void TiffCopyTileRows(uint8_t* destination, const uint8_t* source, int rows, int64_t count,
                      int64_t destinationStep, int64_t sourceStep)
{
    for (int i = 0; i < rows; i++)
        memcpy(destination + i * destinationStep, source + i * sourceStep,
               static_cast<size_t>(count));
}
