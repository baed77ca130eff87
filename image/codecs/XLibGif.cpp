#include "image/codecs/XLibGif.h"

#include <cstring>
#include <memory>
#include <new>

#include <gif_lib.h>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/XExifReader.h"

namespace {

const XBitmapCodecEntry kGifEntry = {CreateGifDecoder, nullptr, XBFT_GIF};

// The most pixels one byte of image data can yield: a 12-bit code stands for at most
// 4,096 pixels, the longest string the code table holds.
const uint64_t kDensestPixelsPerByte = 4096 * 8 / 12;

// Whether the data after the header could paint the logical screen: a screen that
// needs more than the file could ever carry is refused before its canvas is made.
bool ScreenFitsData(const GifFileType* gif, XBitmapStream* stream)
{
    const uint64_t pixels = uint64_t(gif->SWidth > 0 ? gif->SWidth : 0) *
                            uint64_t(gif->SHeight > 0 ? gif->SHeight : 0);
    return DataCanHold(stream, pixels / kDensestPixelsPerByte);
}

// The library's read call-back: all asked bytes or 0.
int GifStreamRead(GifFileType* gif, GifByteType* buffer, int count)
{
    XBitmapStream* stream = static_cast<XBitmapStream*>(gif->UserData);
    return count > 0 && stream->Read(buffer, count) ? count : 0;
}

// Graphic control extension: a block of 4 bytes (packed fields, delay low and high,
// transparent index); ext[0] is the block's length.
bool IsControlBlock(const GifByteType* ext)
{
    return ext && ext[0] == 4;
}

int TransparentIndexOf(const GifByteType* ext)
{
    return (ext[1] & 1) ? ext[4] : -1;
}

// Reads the remaining blocks of an extension; false when one cannot be read.
bool SkipExtensionBlocks(GifFileType* gif, GifByteType* ext)
{
    while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
            return false;
    }
    return true;
}

// The image descriptor's rectangle clipped to the screen; empty when nothing is left.
RECT ImageRect(const GifImageDesc& d, int width, int height)
{
    RECT r = {d.Left < 0 ? 0 : d.Left, d.Top < 0 ? 0 : d.Top, 0, 0};
    r.right = d.Width > width - r.left ? width : r.left + d.Width;
    r.bottom = d.Height > height - r.top ? height : r.top + d.Height;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

} // namespace

GifFileType* OpenGif(XBitmapStream* stream)
{
    if (!stream)
        return nullptr;
    int err = 0;
    return DGifOpen(stream, GifStreamRead, &err);
}

void CloseGif(GifFileType* gif)
{
    if (gif) {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
}

XBitmapPixelFormat GifPixelFormat(const GifFileType* gif, XBitmapPixelFormat old)
{
    const int r = gif ? gif->SColorResolution : 0;
    return r >= 1 && r <= 8 ? static_cast<XBitmapPixelFormat>(XBPF_PAL1 + r - 1) : old;
}

void GifIndexRowToBgra(uint8_t* dst, const ColorMapObject* map, const uint8_t* indices,
                       int count, int transparentIndex)
{
    if (!map || !map->Colors)
        return;
    const int entries = map->ColorCount;
    for (int i = 0; i < count; i++, dst += 4) {
        const int index = indices[i];
        if (index == transparentIndex || index >= entries)
            continue;
        const GifColorType& c = map->Colors[index];
        dst[0] = c.Blue;
        dst[1] = c.Green;
        dst[2] = c.Red;
        dst[3] = 255;
    }
}

int DecodeGifFrame(GifFileType* gif, int canvasWidth, int canvasHeight, int transparentIndex,
                   uint8_t* bits, int stride, XBitmap* colourKeyTarget)
{
    if (!gif || DGifGetImageDesc(gif) == GIF_ERROR)
        return 0;
    const GifImageDesc& d = gif->Image;
    const int left = d.Left, top = d.Top, w = d.Width, h = d.Height;
    if (w <= 0 || h <= 0 || left < 0 || top < 0 || left >= canvasWidth || top >= canvasHeight)
        return 0;
    XBitmapAutoByte line(w);
    if (!line.data)
        return 0;
    const int drawnWidth = w < canvasWidth - left ? w : canvasWidth - left;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;

    // The colour key is an entry of the map; an index the map does not hold gives none.
    if (colourKeyTarget && transparentIndex >= 0 && map && map->Colors &&
        transparentIndex < map->ColorCount) {
        const GifColorType& c = map->Colors[transparentIndex];
        colourKeyTarget->transparentColor = RGB(c.Red, c.Green, c.Blue);
    }

    auto draw = [&](int y) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(left) * 4;
        GifIndexRowToBgra(row, map, line.data, drawnWidth, transparentIndex);
    };

    if (d.Interlace) {
        // The four passes: rows 0, 8, 16, ..., then 4, 12, ..., then 2, 6, ..., then the
        // odd rows.
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; pass++) {
            for (int y = kStart[pass]; y < h; y += kStep[pass]) {
                if (DGifGetLine(gif, line.data, w) == GIF_ERROR)
                    return 0;
                if (top + y < canvasHeight)
                    draw(top + y);
            }
        }
        return 1;
    }
    const int drawnRows = h < canvasHeight - top ? h : canvasHeight - top;
    for (int y = 0; y < h; y++) {
        // Data that breaks off ends the image: the lines so far stay, the rest show
        // what lies beneath.
        if (DGifGetLine(gif, line.data, w) == GIF_ERROR)
            break;
        if (y < drawnRows)
            draw(top + y);
    }
    return 1;
}

XBitmapDecoder* CreateGifDecoder()
{
    return new (std::nothrow) XLibGif();
}

void RegisterGifCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kGifEntry);
}

XLibGif::XLibGif() : error(0), progress(nullptr), gifFile(nullptr) {}

XLibGif::~XLibGif()
{
    Close();
}

void XLibGif::Close()
{
    CloseGif(gifFile);
    gifFile = nullptr;
}

int XLibGif::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    if (!ctx || !ctx->stream || !(gifFile = OpenGif(ctx->stream))) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (!ScreenFitsData(gifFile, ctx->stream)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    ctx->width = gifFile->SWidth;
    ctx->height = gifFile->SHeight;
    ctx->nativeBpp = 32;
    ctx->pixelFormat = GifPixelFormat(gifFile, ctx->pixelFormat);
    return 1;
}

int XLibGif::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (!gifFile || !ctx) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    progress = ctx->progress;
    int transparentIndex = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gifFile, &type) == GIF_ERROR) {
            error = XBITMAP_ERR_FAILED;
            return 0;
        }
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            if (!DecodeGifFrame(gifFile, gifFile->SWidth, gifFile->SHeight, transparentIndex,
                                bits, stride, nullptr)) {
                error = XBITMAP_ERR_READ;
                return 0;
            }
            return 1;
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gifFile, &code, &ext) == GIF_ERROR) {
                error = XBITMAP_ERR_FAILED;
                return 0;
            }
            while (ext) {
                if (code == GRAPHICS_EXT_FUNC_CODE) {
                    if (!IsControlBlock(ext)) {
                        error = XBITMAP_ERR_FAILED;
                        return 0;
                    }
                    transparentIndex = TransparentIndexOf(ext);
                }
                if (DGifGetExtensionNext(gifFile, &ext) == GIF_ERROR) {
                    error = XBITMAP_ERR_FAILED;
                    return 0;
                }
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
            return 1;
        default:
            break;
        }
    }
}

int XAnimBitmap::LoadGif(XBitmapStream* stream, XBitmapLoadContext* ctx)
{
    Clear();
    // The library file is closed on every way out, also when the budget throws.
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(OpenGif(stream), CloseGif);
    if (!gif) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    const XBitmapPixelFormat format =
        GifPixelFormat(gif.get(), ctx ? ctx->pixelFormat : XBPF_UNKNOWN);
    if (!ScreenFitsData(gif.get(), stream)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    // The canvas and each frame are bitmaps of the screen: every frame needs room in the
    // budget beside the frames so far and the canvas, the first one too (no canvas is
    // made for an animation without room for a frame).
    const uint64_t screenBytes = BitmapBytes(width, height, 32);
    CheckBudget(2 * screenBytes);
    XBitmap canvas; // starts transparent black
    if (!canvas.Create(width, height, 32)) {
        error = canvas.error ? canvas.error : XBITMAP_ERR_CREATE;
        return 0;
    }
    XExifReader* exif = ctx ? ctx->exifReader : nullptr;
    bool commentSeen = false;
    int delay = 100, transparentIndex = -1, disposal = 0;
    // A new frame that starts as the canvas is now; null with error set.
    auto canvasFrame = [&]() -> std::unique_ptr<XBitmap> {
        CheckBudget(2 * screenBytes);
        std::unique_ptr<XBitmap> frame(new XBitmap());
        if (!frame->CopyFrom(canvas)) {
            error = frame->error ? frame->error : XBITMAP_ERR_CREATE;
            return nullptr;
        }
        frame->imageWidth = width;
        frame->imageHeight = height;
        frame->fileType = XBFT_GIF;
        frame->pixelFormat = format;
        return frame;
    };
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            error = XBITMAP_ERR_FAILED;
            return 0;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            // A file of extensions only shows what the still decoder shows for it: the
            // empty (transparent) screen as its one frame, never a success without frames.
            if (GetFrameCount() == 0) {
                std::unique_ptr<XBitmap> frame = canvasFrame();
                if (!frame)
                    return 0;
                AddFrameChecked(frame.release(), delay, true);
            }
            return 1;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            std::unique_ptr<XBitmap> frame = canvasFrame();
            if (!frame)
                return 0;
            const int drawn = DecodeGifFrame(gif.get(), width, height, transparentIndex,
                                             frame->bits, frame->stride, frame.get());
            // Only the image's rectangle differs between the frame and the canvas.
            const RECT r = ImageRect(gif->Image, width, height);
            if (r.right <= r.left || r.bottom <= r.top) {
                // nothing of the image lies on the screen
            } else if (disposal == 2) {
                canvas.FillRect(&r, 0);
            } else if (disposal != 3) {
                for (LONG y = r.top; y < r.bottom; y++)
                    memcpy(canvas.bits + static_cast<ptrdiff_t>(y) * canvas.stride + r.left * 4,
                           frame->bits + static_cast<ptrdiff_t>(y) * frame->stride + r.left * 4,
                           static_cast<size_t>(r.right - r.left) * 4);
            }
            AddFrameChecked(frame.release(), delay, true);
            if (!drawn) {
                error = XBITMAP_ERR_TRUNCATED;
                return 0;
            }
            continue;
        }
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
            error = XBITMAP_ERR_FAILED;
            return 0;
        }
        if (code == GRAPHICS_EXT_FUNC_CODE && ext) {
            if (!IsControlBlock(ext)) {
                error = XBITMAP_ERR_FAILED;
                return 0;
            }
            transparentIndex = TransparentIndexOf(ext);
            disposal = (ext[1] >> 2) & 7;
            const int hundredths = ext[2] | ext[3] << 8;
            delay = hundredths > 1 ? hundredths * 10 : 100;
        } else if (code == COMMENT_EXT_FUNC_CODE && exif && GetFrameCount() == 0) {
            for (GifByteType* block = ext; block;) {
                const char* text = reinterpret_cast<const char*>(block + 1);
                if (commentSeen) {
                    exif->info.AppendComment(text, block[0]);
                } else {
                    exif->info.SetComment(text, block[0]);
                    commentSeen = true;
                }
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    error = XBITMAP_ERR_FAILED;
                    return 0;
                }
            }
            continue;
        }
        if (!SkipExtensionBlocks(gif.get(), ext)) {
            error = XBITMAP_ERR_FAILED;
            return 0;
        }
    }
}
