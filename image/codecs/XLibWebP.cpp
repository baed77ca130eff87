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
    return DecodeFrame(ctx, stride, this, bits, bytesPerPixel, frame.iter.fragment.bytes,
                       frame.iter.fragment.size, ctx->height);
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
    int count = 0;
    {
        IteratorScope first;
        if (demux && WebPDemuxGetFrame(demux, 1, &first.iter))
            count = first.iter.num_frames;
    }
    if (count <= 0) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    const int bpp = ctx->nativeBpp;
    const int bytes = bpp / 8;
    const COLORREF background = BackgroundColour(WebPDemuxGetI(demux, WEBP_FF_BACKGROUND_COLOR));
    XBitmap canvas;
    if (!canvas.Create(ctx->width, ctx->height, bpp)) {
        error = canvas.error ? canvas.error : XBITMAP_ERR_CREATE;
        return 0;
    }
    canvas.FillWithAlpha(background, 0);
    const size_t canvasBytes = static_cast<size_t>(canvas.stride) * canvas.height;
    // Every frame is decoded into one block of the canvas's size (a frame lies inside
    // the canvas), so that only the kept frames are new bitmaps.
    XBitmapAutoByte decoded(canvas.stride * canvas.height);
    if (!decoded.data) {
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
        if (it.width > canvas.width || it.height > canvas.height ||
            !XLibWebP::DecodeFrame(ctx, rowBytes, &decoder, decoded.data, bytes,
                                   it.fragment.bytes, it.fragment.size, it.height)) {
            error = XBITMAP_ERR_TRUNCATED;
            break;
        }
        std::unique_ptr<XBitmap> full(new XBitmap());
        if (!full->Create(canvas.width, canvas.height, bpp)) {
            error = full->error ? full->error : XBITMAP_ERR_CREATE;
            break;
        }
        full->fileType = XBFT_WEBP;
        full->imageWidth = canvas.width;
        full->imageHeight = canvas.height;
        full->pixelFormat = ctx->pixelFormat;
        memcpy(full->bits, canvas.bits, canvasBytes);
        uint8_t* at = full->bits + static_cast<ptrdiff_t>(it.y_offset) * full->stride +
                      static_cast<ptrdiff_t>(it.x_offset) * bytes;
        if (bpp == 32 && it.blend_method == WEBP_MUX_BLEND)
            BlendOver(*full, decoded.data, rowBytes, it.width, it.height, it.x_offset,
                      it.y_offset);
        else
            CopyRows(at, full->stride, decoded.data, rowBytes, it.height, rowBytes);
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
