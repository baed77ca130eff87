#include "image/codecs/XBpgPicture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/XBitmap.h"

namespace {

// BT.601 coefficients for R, G, B times 2^23, rounded.
struct Coefficients
{
    int64_t y[3], cb[3], cr[3];
};

int64_t Fixed23(double v)
{
    return static_cast<int64_t>(std::llround(v * double(1 << 23)));
}

const Coefficients& Bt601()
{
    static const Coefficients c = [] {
        const double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
        Coefficients k;
        k.y[0] = Fixed23(kr);
        k.y[1] = Fixed23(kg);
        k.y[2] = Fixed23(kb);
        k.cb[0] = Fixed23(-0.5 * kr / (1 - kb));
        k.cb[1] = Fixed23(-0.5 * kg / (1 - kb));
        k.cb[2] = Fixed23(0.5);
        k.cr[0] = Fixed23(0.5);
        k.cr[1] = Fixed23(-0.5 * kg / (1 - kr));
        k.cr[2] = Fixed23(-0.5 * kb / (1 - kr));
        return k;
    }();
    return c;
}

int Clamp(int64_t v, int lo, int hi)
{
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

int RoundUp16(int v)
{
    return (v + 15) & ~15;
}

// The rows allocated for a plane of h rows.
int RowsAllocated(int h)
{
    return RoundUp16(h);
}

// Plane i's size in samples for the picture's format (chroma halved for 4:2:0 and
// 4:2:2; the alpha plane, index 3, is luma-sized).
void PlaneSize(const BpgPicture& p, int i, int* w, int* h)
{
    const bool chroma = i == 1 || i == 2;
    *w = chroma && (p.format == 1 || p.format == 2) ? (p.width + 1) / 2 : p.width;
    *h = chroma && p.format == 1 ? (p.height + 1) / 2 : p.height;
}

uint8_t* AllocPlane(int samplesPerRow, int rows, int sampleShift, int32_t* step)
{
    *step = RoundUp16(samplesPerRow) << sampleShift;
    return static_cast<uint8_t*>(malloc(static_cast<size_t>(*step) * RowsAllocated(rows)));
}

inline uint16_t* Row16(const BpgPicture& p, int plane, int y)
{
    return reinterpret_cast<uint16_t*>(p.planes[plane] + static_cast<ptrdiff_t>(y) * p.rowSteps[plane]);
}

// Horizontal filter of one 16-bit row of w samples into cw = (w + 1) / 2 values.
void FilterRow(const uint16_t* x, int w, int16_t* out, std::vector<int32_t>& padded)
{
    // 5 copies of the first sample on the left, of the last on the right
    padded.resize(static_cast<size_t>(w) + 10);
    for (int i = 0; i < 5; i++) {
        padded[i] = x[0];
        padded[static_cast<size_t>(w) + 5 + i] = x[w - 1];
    }
    for (int i = 0; i < w; i++)
        padded[static_cast<size_t>(i) + 5] = x[i];
    const int32_t* p = padded.data() + 5;
    const int cw = (w + 1) / 2;
    for (int i = 0; i < cw; i++) {
        const int a = 2 * i;
        const int32_t v = 57 * (p[a] + p[a + 1]) + 17 * (p[a - 1] + p[a + 2]) -
                          8 * (p[a - 2] + p[a + 3]) - 4 * (p[a - 3] + p[a + 4]) +
                          2 * (p[a - 4] + p[a + 5]) + 1;
        out[i] = static_cast<int16_t>(v >> 1);
    }
}

} // namespace

void BpgPixelToYCbCr(int r, int g, int b, int* y, int* cb, int* cr)
{
    const Coefficients& k = Bt601();
    const int64_t half = int64_t(1) << 22;
    *y = Clamp((half + k.y[0] * r + k.y[1] * g + k.y[2] * b) >> 23, 0, 255);
    *cb = Clamp(128 + ((half + k.cb[0] * r + k.cb[1] * g + k.cb[2] * b) >> 23), 0, 255);
    *cr = Clamp(128 + ((half + k.cr[0] * r + k.cr[1] * g + k.cr[2] * b) >> 23), 0, 255);
}

BpgPicture* CreateBpgPicture(int width, int height, int format, int sampleShift, int planes)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    BpgPicture* p = static_cast<BpgPicture*>(calloc(1, sizeof(BpgPicture)));
    if (!p)
        return nullptr;
    p->width = width;
    p->height = height;
    p->format = format;
    p->chromaPhase = 1;
    p->bitDepth = 8;
    p->sampleShift = static_cast<uint8_t>(sampleShift);
    for (int i = 0; i < planes; i++) {
        int w, h;
        PlaneSize(*p, i, &w, &h);
        p->planes[i] = AllocPlane(w, h, sampleShift, &p->rowSteps[i]);
        if (!p->planes[i]) {
            FreeBpgPicture(p);
            return nullptr;
        }
    }
    return p;
}

void FreeBpgPicture(BpgPicture* picture)
{
    if (!picture)
        return;
    for (uint8_t* plane : picture->planes)
        free(plane);
    free(picture);
}

BpgPicture* BpgPictureFromBitmap(const XBitmap& bitmap)
{
    if (!bitmap.bits || (bitmap.bytesPerPixel != 3 && bitmap.bytesPerPixel != 4))
        return nullptr;
    const bool alpha = bitmap.bytesPerPixel == 4;
    BpgPicture* p = CreateBpgPicture(bitmap.width, bitmap.height, 3, 1, alpha ? 4 : 3);
    if (!p)
        return nullptr;
    p->hasAlpha = alpha;
    const int bpp = bitmap.bytesPerPixel;
    for (int y = 0; y < bitmap.height; y++) {
        const uint8_t* s = bitmap.bits + static_cast<ptrdiff_t>(y) * bitmap.stride;
        uint16_t* py = Row16(*p, 0, y);
        uint16_t* pcb = Row16(*p, 1, y);
        uint16_t* pcr = Row16(*p, 2, y);
        uint16_t* pa = alpha ? Row16(*p, 3, y) : nullptr;
        for (int x = 0; x < bitmap.width; x++, s += bpp) {
            int yy, cb, cr;
            BpgPixelToYCbCr(s[2], s[1], s[0], &yy, &cb, &cr);
            py[x] = static_cast<uint16_t>(yy);
            pcb[x] = static_cast<uint16_t>(cb);
            pcr[x] = static_cast<uint16_t>(cr);
            if (pa)
                pa[x] = s[3]; // (2^22 + 2^23 A) >> 23
        }
    }
    return p;
}

bool DownsampleChroma420(BpgPicture* p)
{
    if (!p || p->format != 3 || p->sampleShift != 1)
        return false;
    const int w = p->width, h = p->height;
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    uint8_t* reduced[2] = {nullptr, nullptr};
    int32_t steps[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
        reduced[c] = AllocPlane(cw, ch, 1, &steps[c]);
        if (!reduced[c]) {
            free(reduced[0]);
            return false;
        }
    }
    // A ring of the 10 horizontally filtered rows the vertical taps reach.
    std::vector<int16_t> ring(static_cast<size_t>(10) * cw);
    int ringRow[10];
    std::vector<int32_t> padded;
    for (int c = 0; c < 2; c++) {
        for (int& r : ringRow)
            r = -1;
        auto filtered = [&](int row) -> const int16_t* {
            row = row < 0 ? 0 : row >= h ? h - 1 : row;
            const int slot = row % 10;
            int16_t* dst = ring.data() + static_cast<size_t>(slot) * cw;
            if (ringRow[slot] != row) {
                FilterRow(Row16(*p, c + 1, row), w, dst, padded);
                ringRow[slot] = row;
            }
            return dst;
        };
        for (int j = 0; j < ch; j++) {
            const int b = 2 * j;
            const int16_t* r[10];
            for (int k = 0; k < 10; k++)
                r[k] = filtered(b - 4 + k); // rows 2j-4 ... 2j+5
            uint16_t* out = reinterpret_cast<uint16_t*>(reduced[c] + static_cast<ptrdiff_t>(j) * steps[c]);
            for (int i = 0; i < cw; i++) {
                const int32_t v = 57 * (r[4][i] + r[5][i]) + 17 * (r[3][i] + r[6][i]) -
                                  8 * (r[2][i] + r[7][i]) - 4 * (r[1][i] + r[8][i]) +
                                  2 * (r[0][i] + r[9][i]) + 4096;
                out[i] = static_cast<uint16_t>(Clamp(v >> 13, 0, 255));
            }
        }
    }
    for (int c = 0; c < 2; c++) {
        free(p->planes[c + 1]);
        p->planes[c + 1] = reduced[c];
        p->rowSteps[c + 1] = steps[c];
    }
    p->format = 1;
    p->chromaPhase = 1;
    return true;
}

void PadBpgPicture(BpgPicture* p)
{
    if (!p)
        return;
    const int pw = (p->width + 7) & ~7, ph = (p->height + 7) & ~7;
    const int bytes = 1 << p->sampleShift;
    for (int i = 0; i < 4; i++) {
        if (!p->planes[i])
            continue;
        int w, h;
        PlaneSize(*p, i, &w, &h);
        const bool chroma = i == 1 || i == 2;
        const int tw = chroma && (p->format == 1 || p->format == 2) ? pw / 2 : pw;
        const int th = chroma && p->format == 1 ? ph / 2 : ph;
        for (int y = 0; y < h; y++) {
            uint8_t* row = p->planes[i] + static_cast<ptrdiff_t>(y) * p->rowSteps[i];
            for (int x = w; x < tw; x++)
                memcpy(row + x * bytes, row + (w - 1) * bytes, static_cast<size_t>(bytes));
        }
        const uint8_t* last = p->planes[i] + static_cast<ptrdiff_t>(h - 1) * p->rowSteps[i];
        for (int y = h; y < th; y++)
            memcpy(p->planes[i] + static_cast<ptrdiff_t>(y) * p->rowSteps[i], last,
                   static_cast<size_t>(tw) * bytes);
    }
    p->width = pw;
    p->height = ph;
}

bool NarrowBpgPicture(BpgPicture* p)
{
    if (!p || p->bitDepth > 8 || p->sampleShift != 1)
        return false;
    uint8_t* narrow[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; i++) {
        if (!p->planes[i])
            continue;
        int w, h;
        PlaneSize(*p, i, &w, &h);
        narrow[i] = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * RowsAllocated(h)));
        if (!narrow[i]) {
            for (uint8_t* n : narrow)
                free(n);
            return false;
        }
        for (int y = 0; y < h; y++) {
            const uint16_t* s = Row16(*p, i, y);
            uint8_t* d = narrow[i] + static_cast<ptrdiff_t>(y) * w;
            for (int x = 0; x < w; x++)
                d[x] = static_cast<uint8_t>(s[x]);
        }
    }
    for (int i = 0; i < 4; i++) {
        if (!p->planes[i])
            continue;
        int w, h;
        PlaneSize(*p, i, &w, &h);
        free(p->planes[i]);
        p->planes[i] = narrow[i];
        p->rowSteps[i] = w;
    }
    p->sampleShift = 0;
    return true;
}
