#include "image/XBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/XBitmapPool.h"
#include "image/XBitmapRowConverter.h"
#include "ipp/XIpp.h"
#include "ipp/XIppParallel.h"

// ---- construction, destruction and state ----

XBitmap::XBitmap()
{
    Init();
}

XBitmap::XBitmap(const XBitmap& src)
{
    Init();
    if (!CopyFrom(src))
        throw 1;
}

XBitmap::~XBitmap()
{
    Destroy();
}

void XBitmap::Init()
{
    handle = nullptr;
    stride = 0;
    padding = 0;
    width = 0;
    height = 0;
    bitsPerPixel = 0;
    bytesPerPixel = 0;
    bits = nullptr;
    error = 0;
    memDC = nullptr;
    oldObject = nullptr;
    dcUseCount = 0;
    reduced = 0;
    originalWidth = 0;
    originalHeight = 0;
    imageWidth = 0;
    imageHeight = 0;
    pixelFormat = XBPF_UNKNOWN;
    fileType = XBFT_UNKNOWN;
    transparentColor = 0;
    hasClipRect = 0;
    SetRectEmpty(&clipRect);
    name.Empty();
}

void XBitmap::FreeSection()
{
    if (memDC) {
        FreeDC();
        // Drawing this thread queued on the section is done before another bitmap
        // gets its memory.
        GdiFlush();
    }
    if (handle)
        XBitmapPool::Instance().Give(handle, bits, width, height, bitsPerPixel,
                                     int64_t(stride) * height);
    handle = nullptr;
    bits = nullptr;
}

void XBitmap::Destroy()
{
    FreeSection();
    Init();
}

int XBitmap::Create(int w, int h, int bpp)
{
    return MakeSection(w, h, bpp, true);
}

namespace {

// A new section's memory is mapped page by page at its first write, one fault each. Where
// faults are dear (about 10 microseconds a page on some machines, natively as under wine:
// 15 ms for a 6 MB page, a second for an animation's 384 MB) a decoder writing the rows one
// after another pays them all on its own thread; the worker threads take them side by side
// instead, each writing a zero into every page of its share (the section is all zeros
// already). Where faults are cheap this costs about one pool call. Not past 128 MiB: a
// decode that ends part way (a damaged or hostile file declaring a huge picture) must not
// have made the memory it never wrote resident.
const int64_t kTouchedAheadBytes = 1 << 20;
const int64_t kTouchedAheadMaxBytes = int64_t(128) << 20;
const size_t kPageBytes = 4096;

void MapPagesAhead(uint8_t* bits, size_t bytes)
{
    // Only on workers already running: starting them here (a thread costs milliseconds
    // under wine) would cost more than the faults it spreads, and the program's first page
    // is decoded before they run.
    const int shares = std::min(xipp::GetMaxThreads(), xipp::GetRunningWorkers() + 1);
    if (shares < 2)
        return;
    const size_t pages = (bytes + kPageBytes - 1) / kPageBytes;
    xipp::RunTasks(shares, [&](int share) {
        const size_t first = pages * size_t(share) / size_t(shares);
        const size_t end = pages * size_t(share + 1) / size_t(shares);
        for (size_t page = first; page < end; page++)
            static_cast<volatile uint8_t*>(bits)[page * kPageBytes] = 0;
    });
}

} // namespace

int XBitmap::CreateUncleared(int w, int h, int bpp)
{
    return MakeSection(w, h, bpp, false);
}

int XBitmap::MakeSection(int w, int h, int bpp, bool clear)
{
    // Bitmaps only ever have 24 or 32 bits per pixel: any other depth is refused
    // like an empty size, before anything changes.
    if (w <= 0 || h <= 0 || (bpp != 24 && bpp != 32))
        return 0;
    // A bitmap that already holds pixels gives them up first, so a second Create
    // never leaks the old section; the properties stay.
    if (handle || memDC)
        FreeSection();

    const int64_t rowBytes = ((int64_t(w) * bpp + 31) / 8) & ~int64_t(3);
    if (rowBytes * h > MAX_BYTES) {
        Init();
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    stride = static_cast<int>(rowBytes);
    padding = static_cast<int>(rowBytes - int64_t(w) * (bpp / 8));
    width = w;
    height = h;
    bitsPerPixel = bpp;
    bytesPerPixel = bpp / 8;

    // The pool keeps no block below its least size: small bitmaps skip its lock and list.
    uint8_t* pooled = nullptr;
    if (rowBytes * h >= XBitmapPool::MIN_BLOCK_BYTES &&
        XBitmapPool::Instance().Take(w, h, bpp, &handle, &pooled)) {
        bits = pooled;
        // A pooled block holds its former bitmap's pixels: the same bytes as a new
        // section unless the caller overwrites every pixel, and zero padding always.
        if (clear)
            memset(bits, 0, size_t(rowBytes) * size_t(h));
        else if (padding > 0)
            for (int y = 0; y < h; y++)
                memset(bits + size_t(y) * size_t(rowBytes) + size_t(rowBytes - padding), 0,
                       size_t(padding));
        return 1;
    }

    BITMAPINFO info;
    memset(&info, 0, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(rowBytes * h);
    void* pixels = nullptr;
    for (int attempt = 0; attempt < 2; attempt++) {
        handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (handle && pixels)
            break;
        if (handle)
            DeleteObject(handle);
        handle = nullptr;
        pixels = nullptr;
        // The memory the pool keeps must never make a creation fail.
        if (XBitmapPool::Instance().GetPooledCount() == 0)
            break;
        XBitmapPool::Instance().Empty();
    }
    if (!handle) {
        Init();
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    bits = static_cast<uint8_t*>(pixels);
    if (rowBytes * h >= kTouchedAheadBytes && rowBytes * h <= kTouchedAheadMaxBytes)
        MapPagesAhead(bits, size_t(rowBytes) * size_t(h));
    return 1;
}

int XBitmap::Recreate(int w, int h, int bpp)
{
    Destroy();
    return Create(w, h, bpp);
}

HDC XBitmap::GetDC()
{
    if (!handle)
        return nullptr;
    if (!memDC) {
        memDC = CreateCompatibleDC(nullptr);
        if (!memDC)
            return nullptr;
        oldObject = SelectObject(memDC, handle);
    }
    dcUseCount++;
    return memDC;
}

void XBitmap::ReleaseDC()
{
    if (dcUseCount > 0)
        dcUseCount--;
    if (dcUseCount == 0)
        FreeDC();
}

void XBitmap::FreeDC()
{
    dcUseCount = 0;
    if (memDC) {
        SelectObject(memDC, oldObject);
        DeleteDC(memDC);
    }
    memDC = nullptr;
    oldObject = nullptr;
}

void DeleteBitmap(XBitmap* bitmap)
{
    if (!bitmap)
        return;
    bitmap->Destroy();
    bitmap->name.Empty();
    delete bitmap;
}

// ---- copying and conversion ----

int XBitmap::CopyFrom(const XBitmap& src)
{
    if (&src == this)
        return 1;
    if (width != src.width || height != src.height || bitsPerPixel != src.bitsPerPixel) {
        Destroy();
        // Every byte is copied below.
        if (!CreateUncleared(src.width, src.height, src.bitsPerPixel))
            return 0;
    }
    if (bits && src.bits)
        memcpy(bits, src.bits, size_t(stride) * size_t(height));
    CopyProperties(src);
    return 1;
}

void XBitmap::CopyProperties(const XBitmap& src)
{
    reduced = src.reduced;
    originalWidth = src.originalWidth;
    originalHeight = src.originalHeight;
    imageWidth = src.imageWidth;
    imageHeight = src.imageHeight;
    pixelFormat = src.pixelFormat;
    fileType = src.fileType;
    transparentColor = src.transparentColor;
    hasClipRect = src.hasClipRect;
    clipRect = src.clipRect;
    name = src.name;
}

void SwapStrings(CStringW& a, CStringW& b)
{
    CStringW t = a;
    a = b;
    b = t;
}

void XBitmap::Swap(XBitmap& other, bool withClipRect)
{
    std::swap(handle, other.handle);
    std::swap(stride, other.stride);
    std::swap(padding, other.padding);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(bitsPerPixel, other.bitsPerPixel);
    std::swap(bytesPerPixel, other.bytesPerPixel);
    std::swap(bits, other.bits);
    std::swap(error, other.error);
    std::swap(memDC, other.memDC);
    std::swap(oldObject, other.oldObject);
    std::swap(dcUseCount, other.dcUseCount);
    std::swap(reduced, other.reduced);
    std::swap(originalWidth, other.originalWidth);
    std::swap(originalHeight, other.originalHeight);
    std::swap(imageWidth, other.imageWidth);
    std::swap(imageHeight, other.imageHeight);
    std::swap(pixelFormat, other.pixelFormat);
    std::swap(fileType, other.fileType);
    std::swap(transparentColor, other.transparentColor);
    if (withClipRect) {
        std::swap(hasClipRect, other.hasClipRect);
        std::swap(clipRect, other.clipRect);
    }
    SwapStrings(name, other.name);
}

int XBitmap::ConvertBpp(int newBitsPerPixel)
{
    if (!bits)
        return 0;
    if (newBitsPerPixel == bitsPerPixel)
        return 1;
    if ((newBitsPerPixel != 24 && newBitsPerPixel != 32) ||
        (bitsPerPixel != 24 && bitsPerPixel != 32))
        return 0;

    // The new section is made beside the old one, so a failure leaves this bitmap
    // as it was.
    XBitmap converted;
    // Every pixel is written below.
    if (!converted.CreateUncleared(width, height, newBitsPerPixel)) {
        error = converted.error;
        return 0;
    }
    for (int y = 0; y < height; y++) {
        const uint8_t* s = bits + size_t(y) * stride;
        uint8_t* d = converted.bits + size_t(y) * converted.stride;
        if (newBitsPerPixel == 32)
            CopyRow24To32(width, s, d);
        else
            CopyRow32To24(width, s, d);
    }
    converted.CopyProperties(*this);
    converted.error = error;
    Swap(converted, true);
    return 1;
}

// ---- fills and pixels ----

namespace {

void StorePixel(uint8_t* p, int bytesPerPixel, COLORREF colour)
{
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
    if (bytesPerPixel == 4)
        p[3] = static_cast<uint8_t>(colour >> 24);
}

} // namespace

int XBitmap::Fill(COLORREF colour)
{
    if (!bits || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return 0;
    uint8_t* row = bits;
    for (int x = 0; x < width; x++)
        StorePixel(row + x * bytesPerPixel, bytesPerPixel, colour);
    for (int y = 1; y < height; y++)
        memcpy(bits + size_t(y) * stride, row, size_t(width) * bytesPerPixel);
    return 1;
}

void XBitmap::FillWithAlpha(COLORREF colour, uint8_t alpha)
{
    Fill((COLORREF(alpha) << 24) | (colour & 0xFFFFFF));
}

int XBitmap::FillRect(const RECT* rect, COLORREF colour)
{
    if (!rect || !bits || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return 0;
    const LONG left = std::max<LONG>(rect->left, 0);
    const LONG top = std::max<LONG>(rect->top, 0);
    const LONG right = std::min<LONG>(rect->right, width);
    const LONG bottom = std::min<LONG>(rect->bottom, height);
    if (left >= right || top >= bottom)
        return 0;
    uint8_t* first = bits + size_t(top) * stride + size_t(left) * bytesPerPixel;
    for (LONG x = 0; x < right - left; x++)
        StorePixel(first + x * bytesPerPixel, bytesPerPixel, colour);
    const size_t rowBytes = size_t(right - left) * bytesPerPixel;
    for (LONG y = top + 1; y < bottom; y++)
        memcpy(first + size_t(y - top) * stride, first, rowBytes);
    return 1;
}

void XBitmap::FillRectWithAlpha(const RECT* rect, COLORREF colour, uint8_t alpha)
{
    FillRect(rect, (COLORREF(alpha) << 24) | (colour & 0xFFFFFF));
}

void XBitmap::FillChecker()
{
    if (!bits || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return;
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    uint8_t* rows = static_cast<uint8_t*>(malloc(rowBytes * 2));
    if (!rows)
        return;
    // Row kind 0 starts with a grey square, kind 1 with a white one; alpha 0.
    const COLORREF grey = RGB(230, 230, 230);
    const COLORREF white = RGB(255, 255, 255);
    for (int kind = 0; kind < 2; kind++) {
        uint8_t* row = rows + kind * rowBytes;
        for (int x = 0; x < width; x++) {
            const bool greySquare = (((x / 8) + kind) & 1) == 0;
            StorePixel(row + size_t(x) * bytesPerPixel, bytesPerPixel, greySquare ? grey : white);
        }
    }
    for (int y = 0; y < height; y++)
        memcpy(bits + size_t(y) * stride, rows + ((y / 8) & 1) * rowBytes, rowBytes);
    free(rows);
}

int XBitmap::SetPixel(int x, int y, COLORREF colour)
{
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return 0;
    StorePixel(bits + size_t(y) * stride + size_t(x) * bytesPerPixel, bytesPerPixel, colour);
    return 1;
}

COLORREF XBitmap::GetPixel(int x, int y) const
{
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFF;
    const uint8_t* p = bits + size_t(y) * stride + size_t(x) * bytesPerPixel;
    return RGB(p[2], p[1], p[0]);
}

uint32_t XBitmap::GetPixelWithAlpha(int x, int y) const
{
    if (bitsPerPixel != 32)
        return 0;
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFF;
    const uint8_t* p = bits + size_t(y) * stride + size_t(x) * 4;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

int XBitmap::GetClipRect(RECT* out) const
{
    if (!hasClipRect)
        return 0;
    if (out)
        *out = clipRect;
    return 1;
}

// ---- rectangle clipping ----
//
// The arithmetic runs in 64 bits: offsets may come from file headers (frame
// positions of animations) and must not overflow on their way to a rejection.

namespace {

int ClampToInt(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

} // namespace

int XBitmap::ClipCopyRects(int& srcX, int& srcY, int& dstX, int& dstY, int& w, int& h,
                           const XBitmap& src, int dstWidth, int dstHeight)
{
    int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
    if (cw == -1)
        cw = src.width;
    if (ch == -1)
        ch = src.height;
    if (dx < 0) {
        sx -= dx;
        cw += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        ch += dy;
        dy = 0;
    }
    if (sx < 0) {
        dx -= sx;
        cw += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        ch += sy;
        sy = 0;
    }
    cw = std::min(cw, int64_t(src.width) - sx);
    ch = std::min(ch, int64_t(src.height) - sy);
    cw = std::min(cw, int64_t(dstWidth) - dx);
    ch = std::min(ch, int64_t(dstHeight) - dy);
    srcX = ClampToInt(sx);
    srcY = ClampToInt(sy);
    dstX = ClampToInt(dx);
    dstY = ClampToInt(dy);
    w = ClampToInt(cw);
    h = ClampToInt(ch);
    return cw > 0 && ch > 0;
}

int XBitmap::ClipToDestination(const XBitmap& dst, const XBitmap& src, int& dstX, int& dstY,
                               int& srcX, int& srcY, int& w, int& h)
{
    if (!ClipCopyRects(srcX, srcY, dstX, dstY, w, h, src, dst.width, dst.height))
        return 0;
    if (!dst.hasClipRect)
        return 1;
    const RECT target = {dstX, dstY, dstX + w, dstY + h};
    RECT inside;
    if (!IntersectRect(&inside, &target, &dst.clipRect))
        return 0;
    if (EqualRect(&inside, &target))
        return 1;
    srcX += inside.left - dstX;
    dstX = inside.left;
    srcY += inside.top - dstY;
    dstY = inside.top;
    w = inside.right - inside.left;
    h = inside.bottom - inside.top;
    return 1;
}

int XBitmap::ClipStretchRects(const XBitmap& src, int dstWidth, int dstHeight, int& dstX, int& dstY,
                              int& dstW, int& dstH, int& srcX, int& srcY, int& srcW, int& srcH)
{
    if (srcW == -1)
        srcW = src.width;
    if (srcH == -1)
        srcH = src.height;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
        return 0;
    const double fx = double(srcW) / dstW;
    const double fy = double(srcH) / dstH;
    if (fx == 0 || fy == 0)
        return 0;

    int64_t dl = dstX, dt = dstY, dr = int64_t(dstX) + dstW, db = int64_t(dstY) + dstH;
    int64_t sl = srcX, st = srcY, sr = int64_t(srcX) + srcW, sb = int64_t(srcY) + srcH;

    // Destination edges clamped to the destination; source edges follow by the
    // clamped amount times the factor.
    if (dl < 0) {
        sl += int64_t(-dl * fx);
        dl = 0;
    }
    if (dt < 0) {
        st += int64_t(-dt * fy);
        dt = 0;
    }
    if (dr > dstWidth) {
        sr -= int64_t((dr - dstWidth) * fx);
        dr = dstWidth;
    }
    if (db > dstHeight) {
        sb -= int64_t((db - dstHeight) * fy);
        db = dstHeight;
    }
    // Source edges clamped to the source; destination edges move back by the clamped
    // amount divided by the factor.
    if (sl < 0) {
        dl += int64_t(-sl / fx);
        sl = 0;
    }
    if (st < 0) {
        dt += int64_t(-st / fy);
        st = 0;
    }
    if (sr > src.width) {
        dr -= int64_t((sr - src.width) / fx);
        sr = src.width;
    }
    if (sb > src.height) {
        db -= int64_t((sb - src.height) / fy);
        sb = src.height;
    }
    sl = std::min<int64_t>(sl, src.width);
    st = std::min<int64_t>(st, src.height);
    sr = std::max<int64_t>(sr, 0);
    sb = std::max<int64_t>(sb, 0);
    dl = std::max<int64_t>(0, std::min<int64_t>(dl, dstWidth));
    dt = std::max<int64_t>(0, std::min<int64_t>(dt, dstHeight));
    dr = std::max<int64_t>(0, std::min<int64_t>(dr, dstWidth));
    db = std::max<int64_t>(0, std::min<int64_t>(db, dstHeight));

    dstX = ClampToInt(dl);
    dstY = ClampToInt(dt);
    dstW = ClampToInt(dr - dl);
    dstH = ClampToInt(db - dt);
    srcX = ClampToInt(sl);
    srcY = ClampToInt(st);
    srcW = ClampToInt(sr - sl);
    srcH = ClampToInt(sb - st);
    if (dr - dl <= 0 || db - dt <= 0 || sr - sl <= 0 || sb - st <= 0)
        return 0;
    return dl >= 0 && dt >= 0 && dr <= dstWidth && db <= dstHeight;
}

// ---- clipboard ----

int XBitmap::CopyToClipboard() const
{
    if (!bits)
        return 0;
    const size_t imageBytes = size_t(stride) * size_t(height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 44 + imageBytes);
    if (!block)
        return 0;
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    if (!p) {
        GlobalFree(block);
        return 0;
    }
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof(header));
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    memcpy(p, &header, sizeof(header));
    uint8_t* rows = p + sizeof(header);
    for (int y = 0; y < height; y++)
        memcpy(rows + size_t(height - 1 - y) * stride, bits + size_t(y) * stride, stride);
    GlobalUnlock(block);

    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return 0;
    }
    EmptyClipboard();
    const bool handedOver = SetClipboardData(CF_DIB, block) != nullptr;
    CloseClipboard();
    if (!handedOver) {
        GlobalFree(block);
        return 0;
    }
    return 1;
}

// ---- free helpers ----

int EnsureBitmapSize(int w, int h, XBitmap& bmp)
{
    w = std::max(w, bmp.width);
    h = std::max(h, bmp.height);
    if (bmp.width >= w && bmp.height >= h)
        return 1;
    const int bpp = bmp.bitsPerPixel ? bmp.bitsPerPixel : 32;
    bmp.Destroy();
    if (bmp.Create(w, h, bpp))
        return 1;
    for (;;) {
        bmp.Destroy();
        w /= 2;
        h /= 2;
        if (bmp.Create(w, h, 32))
            return 1;
        if (int64_t(w) * h < 1000)
            return 0;
    }
}

bool IsPortraitBitmap(const XBitmap& bmp)
{
    if (bmp.height == 0)
        return false;
    return double(bmp.width) / double(bmp.height) <= 1.0;
}
