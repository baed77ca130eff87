#include "image/codecs/XLibWebP.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <webp/decode.h>
#include <webp/demux.h>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

const XBitmapCodecEntry kWebPEntry = {CreateWebPDecoder, nullptr, XBFT_WEBP};

// The old "fragments" bit of the VP8X flags. The demuxer of this library version refuses
// such a file outright, so the bit is read from the chunk itself.
bool HasFragmentsFlag(const uint8_t* data, size_t size)
{
    return size >= 21 && memcmp(data + 12, "VP8X", 4) == 0 && (data[20] & 0x01) != 0;
}

// The most pixels one byte of a lossy bitstream can yield: every 16 x 16 macroblock
// codes at least its two prediction modes, more than a bit together. A lossless
// bitstream has no such floor (a picture of one colour codes in a few bytes whatever
// its size): only the budget limits it.
const uint64_t kDensestLossyPixelsPerByte = 16 * 16 * 8;

// Whether a frame's bitstream could carry the frame's width x height.
bool FrameFitsData(const uint8_t* data, size_t size, int width, int height)
{
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(data, size, &f) != VP8_STATUS_OK || f.format != 1)
        return true; // the decode itself refuses a broken bitstream
    const uint64_t pixels = uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0);
    return DataCanHold(static_cast<int64_t>(size), pixels / kDensestLossyPixelsPerByte);
}

XBitmapPixelFormat FormatOf(const WebPBitstreamFeatures& f)
{
    switch (f.format) {
    case 1:
        return f.has_alpha ? XBPF_RGBA32_LOSSY : XBPF_RGB24_LOSSY;
    case 2:
        return f.has_alpha ? XBPF_RGBA32_LOSSLESS : XBPF_RGB24_LOSSLESS;
    default:
        return f.has_alpha ? XBPF_RGBA32 : XBPF_RGB24;
    }
}

// The demuxer's background is the bytes B, G, R, A read as a little-endian word.
COLORREF BackgroundColour(uint32_t value)
{
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

// Draws frame rows (w x h pixels of B, G, R, A, srcStride apart) onto a 32-bit bitmap at
// (x, y) with the format's alpha blending: straight source over straight destination, so
// that a frame over the transparent canvas keeps its own colours. The rectangle lies
// inside the bitmap (the demuxer checks the frame against the canvas).
void BlendOver(XBitmap& canvas, const uint8_t* src, int srcStride, int w, int h, int x, int y)
{
    for (int r = 0; r < h; r++) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(r) * srcStride;
        uint8_t* d = canvas.bits + static_cast<ptrdiff_t>(y + r) * canvas.stride +
                     static_cast<ptrdiff_t>(x) * 4;
        for (int i = 0; i < w; i++, s += 4, d += 4) {
            const uint32_t sa = s[3];
            if (sa == 0)
                continue;
            if (sa == 255) {
                memcpy(d, s, 4);
                continue;
            }
            const uint32_t own = sa * 255;          // the source's weight, scaled by 255
            const uint32_t under = d[3] * (255 - sa); // what shows of the destination
            const uint32_t total = own + under;
            for (int c = 0; c < 3; c++)
                d[c] = static_cast<uint8_t>((s[c] * own + d[c] * under + total / 2) / total);
            d[3] = static_cast<uint8_t>((total + 127) / 255);
        }
    }
}

// Copies rows of rowBytes bytes between two row layouts.
void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
              size_t rowBytes)
{
    for (int r = 0; r < rows; r++)
        memcpy(dst + static_cast<ptrdiff_t>(r) * dstStride,
               src + static_cast<ptrdiff_t>(r) * srcStride, rowBytes);
}

struct IteratorScope
{
    WebPIterator iter = {};
    ~IteratorScope() { WebPDemuxReleaseIterator(&iter); }
};

// XAnimBitmap::LoadWebP of a file of one frame, its header read by decoder: the frame is
// decoded straight into its bitmap, with no canvas and no working block (XLibWebP::Decode
// places a frame that does not cover the canvas on its background).
int LoadWebPStill(XAnimBitmap& anim, XBitmapLoadContext* ctx, XLibWebP* decoder, int delay)
{
    // The caller's depth when it asks for one (the library writes either), so that no
    // conversion copy follows.
    const int bpp = ctx->wantBpp == 24 || ctx->wantBpp == 32 ? ctx->wantBpp : ctx->nativeBpp;
    anim.CheckBudget(BitmapBytes(ctx->width, ctx->height, bpp));
    std::unique_ptr<XBitmap> still(new XBitmap());
    if (!still->CreateUncleared(ctx->width, ctx->height, bpp)) {
        anim.error = still->error ? still->error : XBITMAP_ERR_CREATE;
        return 0;
    }
    if (!decoder->Decode(ctx, still->bits, still->stride, still->padding,
                         still->bytesPerPixel)) {
        anim.error = decoder->error ? decoder->error : XBITMAP_ERR_READ;
        return 0;
    }
    still->fileType = XBFT_WEBP;
    still->imageWidth = ctx->width;
    still->imageHeight = ctx->height;
    still->pixelFormat = ctx->pixelFormat;
    anim.AddFrameChecked(still.release(), delay, true);
    return 1;
}

} // namespace

XBitmapDecoder* CreateWebPDecoder()
{
    return new (std::nothrow) XLibWebP();
}

void RegisterWebPCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kWebPEntry);
}

XLibWebP::XLibWebP()
    : error(0), progress(nullptr), fileData(nullptr), fileSize(0), config(nullptr),
      demuxer(nullptr)
{
}

XLibWebP::~XLibWebP()
{
    Close();
}

void XLibWebP::Close()
{
    WebPDemuxDelete(demuxer);
    demuxer = nullptr;
    delete config;
    config = nullptr;
    free(fileData);
    fileData = nullptr;
    fileSize = 0;
}

int XLibWebP::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    int size = 0;
    error = ReadWholeStream(stream, &fileData, &size);
    if (error)
        return 0;
    fileSize = static_cast<size_t>(size);
    config = new (std::nothrow) WebPDecoderConfig;
    if (!config || !WebPInitDecoderConfig(config)) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    config->options.use_threads = 1;
    if (WebPGetFeatures(fileData, fileSize, &config->input) != VP8_STATUS_OK) {
        error = XBITMAP_ERR_READ;
        return 0;
    }
    const WebPData data = {fileData, fileSize};
    demuxer = WebPDemux(&data);
    const uint32_t flags = demuxer ? WebPDemuxGetI(demuxer, WEBP_FF_FORMAT_FLAGS) : 0;
    if ((flags & 0x01) || HasFragmentsFlag(fileData, fileSize)) {
        error = XBITMAP_ERR_UNSUPPORTED_VARIANT;
        return 0;
    }
    if (demuxer) {
        IteratorScope first;
        if (WebPDemuxGetFrame(demuxer, 1, &first.iter) &&
            !FrameFitsData(first.iter.fragment.bytes, first.iter.fragment.size,
                           first.iter.width, first.iter.height)) {
            error = XBITMAP_ERR_TRUNCATED;
            return 0;
        }
    }
    const WebPBitstreamFeatures& f = config->input;
    ctx->width = f.width;
    ctx->height = f.height;
    ctx->anyDepth = 1;
    ctx->nativeBpp = f.has_alpha ? 32 : 24;
    ctx->pixelFormat = FormatOf(f);
    return 1;
}

int XLibWebP::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                     int bytesPerPixel)
{
    if (!config) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    IteratorScope frame;
    if (!demuxer || !WebPDemuxGetFrame(demuxer, 1, &frame.iter)) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const WebPIterator& it = frame.iter;
    if (it.x_offset == 0 && it.y_offset == 0 && it.width == ctx->width &&
        it.height == ctx->height)
        return DecodeFrame(ctx, stride, this, bits, bytesPerPixel, it.fragment.bytes,
                           it.fragment.size, ctx->height);
    // A first frame that does not cover the canvas lies at its offset on the canvas's
    // background (its colour, alpha 0), as the animation load composes it.
    if (it.width <= 0 || it.height <= 0 || it.x_offset < 0 || it.y_offset < 0 ||
        it.width > ctx->width - it.x_offset || it.height > ctx->height - it.y_offset) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const int rowBytes = it.width * bytesPerPixel;
    XBitmapAutoByte decoded(rowBytes * it.height);
    if (!decoded.data) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    if (!DecodeFrame(ctx, rowBytes, this, decoded.data, bytesPerPixel, it.fragment.bytes,
                     it.fragment.size, it.height))
        return 0;
    const uint32_t background = WebPDemuxGetI(demuxer, WEBP_FF_BACKGROUND_COLOR);
    // Transparent where the image has alpha; an opaque image asked for at 32 bits stays
    // opaque, as it is at 24 bits.
    const uint8_t fill[4] = {static_cast<uint8_t>(background & 0xFF),
                             static_cast<uint8_t>((background >> 8) & 0xFF),
                             static_cast<uint8_t>((background >> 16) & 0xFF),
                             static_cast<uint8_t>(ctx->nativeBpp == 32 ? 0 : 255)};
    for (int y = 0; y < ctx->height; y++) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < ctx->width; x++)
            memcpy(row + static_cast<ptrdiff_t>(x) * bytesPerPixel, fill, bytesPerPixel);
    }
    // Blending over a transparent canvas leaves the colours of the frame's pixels except
    // the fully transparent ones, where the background stays.
    const bool blend = bytesPerPixel == 4 && it.blend_method == WEBP_MUX_BLEND;
    for (int y = 0; y < it.height; y++) {
        const uint8_t* src = decoded.data + static_cast<ptrdiff_t>(y) * rowBytes;
        uint8_t* dst = bits + static_cast<ptrdiff_t>(it.y_offset + y) * stride +
                       static_cast<ptrdiff_t>(it.x_offset) * bytesPerPixel;
        if (!blend) {
            memcpy(dst, src, static_cast<size_t>(rowBytes));
            continue;
        }
        for (int x = 0; x < it.width; x++, src += 4, dst += 4)
            if (src[3] != 0)
                memcpy(dst, src, 4);
    }
    return 1;
}

int XLibWebP::DecodeFrame(XBitmapLoadContext* ctx, int stride, XLibWebP* decoder,
                          uint8_t* bits, int bytesPerPixel, const uint8_t* frameData,
                          size_t frameSize, int height)
{
    if (!decoder || !decoder->config || !bits || stride <= 0 || height <= 0) {
        if (decoder)
            decoder->error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    decoder->progress = ctx ? ctx->progress : nullptr;
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        decoder->error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    // The library checks that the bitstream's rows fit the memory described here.
    WebPDecBuffer& out = decoder->config->output;
    out.colorspace = bytesPerPixel == 4 ? MODE_BGRA : MODE_BGR;
    out.is_external_memory = 1;
    out.u.RGBA.rgba = bits;
    out.u.RGBA.stride = stride;
    out.u.RGBA.size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (WebPDecode(frameData, frameSize, decoder->config) != VP8_STATUS_OK) {
        decoder->error = XBITMAP_ERR_READ;
        return 0;
    }
    return 1;
}

int XAnimBitmap::LoadWebP(XBitmapLoadContext* ctx)
{
    Clear();
    XLibWebP decoder; // frees the file and the demuxer on every way out
    if (!ctx || !decoder.ReadHeader(ctx)) {
        error = decoder.error ? decoder.error : XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    WebPDemuxer* demux = decoder.demuxer;
    int count = 0, firstDelay = 0;
    {
        IteratorScope first;
        if (demux && WebPDemuxGetFrame(demux, 1, &first.iter)) {
            count = first.iter.num_frames;
            firstDelay = first.iter.duration;
        }
    }
    if (count <= 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const int bpp = ctx->nativeBpp;
    const int bytes = bpp / 8;
    if (count == 1)
        return LoadWebPStill(*this, ctx, &decoder, firstDelay > 0 ? firstDelay : 100);
    // The library's worker thread would be started and joined inside every frame's
    // decode, dear where thread creation is (under wine it costs more than a small
    // frame's filtering gains): frames decode on this thread.
    decoder.config->options.use_threads = 0;
    const COLORREF background = BackgroundColour(WebPDemuxGetI(demux, WEBP_FF_BACKGROUND_COLOR));
    // The canvas, the block frames are decoded into and each new frame are bitmaps of
    // the canvas's size: they need room in the budget beside the frames so far, the
    // first frame too (nothing is made for an animation without room for a frame).
    const uint64_t canvasBudgetBytes = BitmapBytes(ctx->width, ctx->height, bpp);
    CheckBudget(3 * canvasBudgetBytes);
    XBitmap canvas;
    if (!canvas.Create(ctx->width, ctx->height, bpp)) {
        error = canvas.error ? canvas.error : XBITMAP_ERR_CREATE;
        return 0;
    }
    canvas.FillWithAlpha(background, 0);
    // Every frame is decoded into one block of the canvas's size (a frame lies inside
    // the canvas), so that only the kept frames are new bitmaps. A bitmap, so that the
    // block comes from the pool and goes back to it; only the rows a frame's decode
    // writes are read.
    XBitmap decoded;
    if (!decoded.CreateUncleared(canvas.width, canvas.height, bpp)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    int result = 0;
    for (int n = 1; n <= count; n++) {
        IteratorScope frame;
        if (!WebPDemuxGetFrame(demux, n, &frame.iter)) {
            error = XBITMAP_ERR_TRUNCATED;
            break;
        }
        const WebPIterator& it = frame.iter;
        const int rowBytes = it.width * bytes;
        CheckBudget(3 * canvasBudgetBytes);
        if (it.width > canvas.width || it.height > canvas.height ||
            !FrameFitsData(it.fragment.bytes, it.fragment.size, it.width, it.height) ||
            !XLibWebP::DecodeFrame(ctx, rowBytes, &decoder, decoded.bits, bytes,
                                   it.fragment.bytes, it.fragment.size, it.height)) {
            error = XBITMAP_ERR_TRUNCATED;
            break;
        }
        // The frame starts as the canvas (every byte copied, none cleared first).
        std::unique_ptr<XBitmap> full(new XBitmap());
        if (!full->CopyFrom(canvas)) {
            error = full->error ? full->error : XBITMAP_ERR_CREATE;
            break;
        }
        full->fileType = XBFT_WEBP;
        full->imageWidth = canvas.width;
        full->imageHeight = canvas.height;
        full->pixelFormat = ctx->pixelFormat;
        uint8_t* at = full->bits + static_cast<ptrdiff_t>(it.y_offset) * full->stride +
                      static_cast<ptrdiff_t>(it.x_offset) * bytes;
        if (bpp == 32 && it.blend_method == WEBP_MUX_BLEND)
            BlendOver(*full, decoded.bits, rowBytes, it.width, it.height, it.x_offset,
                      it.y_offset);
        else
            CopyRows(at, full->stride, decoded.bits, rowBytes, it.height, rowBytes);
        // Only the frame's rectangle changed: it goes back into the canvas.
        uint8_t* canvasAt = canvas.bits + (at - full->bits);
        CopyRows(canvasAt, canvas.stride, at, full->stride, it.height, rowBytes);
        if (it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND) {
            const RECT r = {it.x_offset, it.y_offset, it.x_offset + it.width,
                            it.y_offset + it.height};
            canvas.FillRectWithAlpha(&r, background, 0);
        }
        AddFrameChecked(full.release(), it.duration > 0 ? it.duration : 100, true);
        result = 1;
    }
    return result;
}
