#include "image/codecs/XLibApng.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>

#include <png.h>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/codecs/XLibPng.h"

namespace {

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Clears the region to transparent black, clipped to the bitmap.
void ClearRegion(XBitmap& bmp, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (x >= static_cast<uint32_t>(bmp.width) || y >= static_cast<uint32_t>(bmp.height))
        return;
    const uint32_t right = w > static_cast<uint32_t>(bmp.width) - x ? bmp.width : x + w;
    const uint32_t bottom = h > static_cast<uint32_t>(bmp.height) - y ? bmp.height : y + h;
    for (uint32_t r = y; r < bottom; r++)
        memset(bmp.bits + static_cast<ptrdiff_t>(r) * bmp.stride + x * bmp.bytesPerPixel, 0,
               static_cast<size_t>(right - x) * bmp.bytesPerPixel);
}

void ClearAll(XBitmap& bmp)
{
    memset(bmp.bits, 0, static_cast<size_t>(bmp.stride) * bmp.height);
}

// Draws the frame region onto the output at (x, y), clipped, with the "over" operation
// of straight (not premultiplied) alpha: alpha = a + b (1 - a), colour = (c a + d b (1 -
// a)) / alpha for a source of alpha a over a destination of alpha b. Without alpha
// channels the region is copied.
void BlendOver(XBitmap& output, const XBitmap& region, int x, int y)
{
    if (output.bitsPerPixel != 32 || region.bitsPerPixel != 32) {
        output.Blit(region, x, y, 0, 0, -1, -1, false);
        return;
    }
    int srcX = 0, srcY = 0, w = -1, h = -1;
    if (!XBitmap::ClipCopyRects(srcX, srcY, x, y, w, h, region, output.width, output.height))
        return;
    for (int r = 0; r < h; r++) {
        const uint8_t* s =
            region.bits + static_cast<ptrdiff_t>(srcY + r) * region.stride + srcX * 4;
        uint8_t* d = output.bits + static_cast<ptrdiff_t>(y + r) * output.stride + x * 4;
        for (int i = 0; i < w; i++, s += 4, d += 4) {
            const uint32_t a = s[3];
            if (a == 255) {
                memcpy(d, s, 4);
                continue;
            }
            if (a == 0)
                continue;
            const uint32_t b = d[3];
            // Both alphas scaled by 255: the denominator is the new alpha times 255.
            const uint32_t weightS = a * 255;
            const uint32_t weightD = b * (255 - a);
            const uint32_t total = weightS + weightD;
            for (int c = 0; c < 3; c++)
                d[c] = static_cast<uint8_t>((s[c] * weightS + d[c] * weightD + total / 2) / total);
            d[3] = static_cast<uint8_t>((total + 127) / 255);
        }
    }
}

void SetFrameProperties(XBitmap& bmp, int width, int height, const XBitmapLoadContext* ctx)
{
    bmp.fileType = XBFT_PNG;
    bmp.imageWidth = width;
    bmp.imageHeight = height;
    bmp.pixelFormat = ctx->pixelFormat;
}

} // namespace

void ApngSwapFrameControl(const uint8_t* raw, XApngFrameControl* record)
{
    record->sequence = Get32(raw);
    record->width = Get32(raw + 4);
    record->height = Get32(raw + 8);
    record->x = Get32(raw + 12);
    record->y = Get32(raw + 16);
    record->delayNumerator = static_cast<uint16_t>(raw[20] << 8 | raw[21]);
    record->delayDenominator = static_cast<uint16_t>(raw[22] << 8 | raw[23]);
    if (record->delayDenominator == 0)
        record->delayDenominator = 100;
    record->dispose = raw[24];
    record->blend = raw[25];
}

int ApngFrameDelay(const XApngFrameControl& record)
{
    const uint32_t den = record.delayDenominator ? record.delayDenominator : 100;
    return static_cast<int>(uint32_t(record.delayNumerator) * 1000u / den);
}

bool ApngFindAnimationControl(void* png, void* info, uint32_t* frames, uint32_t* plays)
{
    if (!png || !info)
        return false;
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(static_cast<png_structp>(png),
                                             static_cast<png_infop>(info), &chunks);
    for (int i = 0; i < count; i++) {
        if (memcmp(chunks[i].name, "acTL", 4) == 0 && chunks[i].size == 8) {
            *frames = Get32(chunks[i].data);
            *plays = Get32(chunks[i].data + 4);
            return true;
        }
    }
    return false;
}

bool ApngNextFrameControl(XApngFrameControl* record, void* png, void* info, int* index)
{
    if (!png || !info)
        return false;
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(static_cast<png_structp>(png),
                                             static_cast<png_infop>(info), &chunks);
    for (int i = *index; i < count; i++) {
        if (memcmp(chunks[i].name, "fcTL", 4) == 0 && chunks[i].size == 26 &&
            Get32(chunks[i].data) == 0) {
            ApngSwapFrameControl(chunks[i].data, record);
            *index = i + 1;
            return true;
        }
    }
    return false;
}

int XAnimBitmap::LoadPng(XBitmapLoadContext* ctx)
{
    Clear();
    if (!ctx || !ctx->stream)
        return 0;
    XLibPng decoder; // closed by its destructor on every way out
    if (!decoder.ReadHeader(ctx)) {
        error = decoder.GetError();
        return 0;
    }
    uint32_t frameTotal = 0, plays = 0;
    const bool animated =
        ApngFindAnimationControl(decoder.readStruct, decoder.info, &frameTotal, &plays);

    // The default image (the IDAT data). A first frame beyond the budget is not made.
    const uint64_t frameBytes = BitmapBytes(ctx->width, ctx->height, ctx->nativeBpp);
    if (frameBytes > budget) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    std::unique_ptr<XBitmap> image(new XBitmap());
    if (!image->Create(ctx->width, ctx->height, ctx->nativeBpp)) {
        error = image->error ? image->error : XBITMAP_ERR_CREATE;
        return 0;
    }
    if (!decoder.DecodeRows(ctx, ctx->width, ctx->height, image->bits, image->stride,
                            image->padding, image->bytesPerPixel)) {
        error = decoder.GetError();
        return 0;
    }
    if (ctx->applyIcc)
        decoder.ApplyColorManagement(image->bytesPerPixel, ctx, image->bits, image->stride);
    SetFrameProperties(*image, ctx->width, ctx->height, ctx);

    if (!animated) {
        AddFrameChecked(image.release(), 0, true);
        return 1;
    }
    loopCount = static_cast<int>(plays > INT_MAX ? INT_MAX : plays);

    // libpng has finished the default image's data: the stream stands after the CRC of
    // the image-data chunk that ended it.
    XApngFrameControl current = {};
    int index = 0;
    int expected = 0;
    XBitmap* defaultImage = image.get();
    const bool defaultIsFrame =
        ApngNextFrameControl(&current, decoder.readStruct, decoder.info, &index);

    // The canvas is a copy of the default image: both must fit the budget, and then
    // each frame's region and output beside them and the frames so far.
    XBitmap canvas;
    if (2 * frameBytes > budget || !canvas.CopyFrom(*defaultImage)) {
        error = XBITMAP_ERR_NO_MEMORY;
        if (defaultIsFrame)
            AddFrameChecked(image.release(), ApngFrameDelay(current), true);
        return frames.GetCount() > 0 ? 1 : 0;
    }
    if (defaultIsFrame) {
        AddFrameChecked(image.release(), ApngFrameDelay(current), true);
        expected = 1;
        if (current.dispose == 1 || current.dispose == 2)
            ClearAll(canvas);
    } else {
        // The animation starts on a transparent black canvas: a default image that is not
        // one of its frames shows under none of them.
        ClearAll(canvas);
    }

    XBitmapStream* stream = ctx->stream;
    try {
        while (frames.GetCount() < frameTotal) {
            uint8_t head[8];
            if (!stream->Read(head, 8)) {
                error = XBITMAP_ERR_TRUNCATED;
                break;
            }
            const uint32_t length = Get32(head);
            const uint8_t* type = head + 4;
            if (memcmp(type, "fcTL", 4) == 0) {
                uint8_t raw[26];
                uint8_t crc[4];
                XApngFrameControl record;
                if (length != 26 || !stream->Read(raw, 26)) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
                ApngSwapFrameControl(raw, &record);
                if (record.sequence < static_cast<uint32_t>(expected) || !stream->Read(crc, 4)) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
                expected =
                    static_cast<int>(record.sequence + 1 > INT_MAX ? INT_MAX : record.sequence + 1);
                current = record;
            } else if (memcmp(type, "fdAT", 4) == 0) {
                uint8_t seq[4];
                if (length < 4 || length > PNG_UINT_31_MAX || !stream->Read(seq, 4) ||
                    Get32(seq) != static_cast<uint32_t>(expected)) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
                expected++;
                // The frame region, decoded with the default image's transformations.
                if (current.width > INT_MAX || current.height > INT_MAX) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
                const int w = static_cast<int>(current.width);
                const int h = static_cast<int>(current.height);
                // A region larger than the canvas shows nothing more than the canvas
                // holds, and its data (at most kDeflateRatio to one) must be in the file:
                // otherwise the region is not made.
                const uint64_t regionRaw =
                    (uint64_t(w) * decoder.fileBitsPerPixel() + 7) / 8 * uint64_t(h) + h;
                if (w > canvas.width || h > canvas.height ||
                    !DataCanHold(stream, regionRaw / XLibPng::kDeflateRatio)) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
                CheckBudget(frameBytes + (image ? frameBytes : 0) +
                            BitmapBytes(w, h, ctx->nativeBpp) + frameBytes);
                std::unique_ptr<XBitmap> region(new XBitmap());
                if (!region->Create(w, h, ctx->nativeBpp)) {
                    error = region->error ? region->error : XBITMAP_ERR_TRUNCATED;
                    break;
                }
                if (!decoder.OpenFrame(ctx, w, h, length - 4, seq) ||
                    !decoder.DecodeRows(ctx, w, h, region->bits, region->stride, region->padding,
                                        region->bytesPerPixel)) {
                    // A cancel stays one: the caller drops what was decoded.
                    error = decoder.GetError() == XBITMAP_ERR_CANCELLED ? XBITMAP_ERR_CANCELLED
                                                                        : XBITMAP_ERR_TRUNCATED;
                    break;
                }
                // Every frame is colour-managed as the default image is.
                if (ctx->applyIcc)
                    decoder.ApplyColorManagementRows(region->bytesPerPixel, ctx, region->bits,
                                                     region->stride, w, h);

                // The output starts as the canvas, every pixel copied: a reused block
                // is not cleared first.
                std::unique_ptr<XBitmap> output(new XBitmap());
                if (!output->CreateUncleared(canvas.width, canvas.height, canvas.bitsPerPixel)) {
                    error = output->error ? output->error : XBITMAP_ERR_NO_MEMORY;
                    break;
                }
                output->Blit(canvas, 0, 0, 0, 0, -1, -1, false);
                const int x = current.x > INT_MAX ? INT_MAX : static_cast<int>(current.x);
                const int y = current.y > INT_MAX ? INT_MAX : static_cast<int>(current.y);
                if (current.blend == 1)
                    BlendOver(*output, *region, x, y);
                else if (current.blend == 0)
                    output->Blit(*region, x, y, 0, 0, -1, -1, false);
                region.reset();

                // Prepare the canvas for the next frame. "Previous" keeps the canvas as it
                // was before this frame was drawn, which the output copy left untouched.
                if (current.dispose == 0) {
                    if (!canvas.CopyFrom(*output)) {
                        error = XBITMAP_ERR_NO_MEMORY;
                        break;
                    }
                } else if (current.dispose == 1) {
                    ClearRegion(canvas, current.x, current.y, current.width, current.height);
                }
                SetFrameProperties(*output, w, h, ctx);
                AddFrameChecked(output.release(), ApngFrameDelay(current), true);
            } else if (memcmp(type, "IEND", 4) == 0) {
                break;
            } else {
                // Any other chunk: its data and CRC are skipped.
                if (length > static_cast<uint32_t>(INT_MAX) - 4 ||
                    !stream->Skip(static_cast<int>(length) + 4)) {
                    error = XBITMAP_ERR_TRUNCATED;
                    break;
                }
            }
        }
    } catch (XBITMAP_ERR e) {
        // The budget: the frames so far stay.
        error = e;
    } catch (...) {
        // A library error: the frames so far stay.
        error = XBITMAP_ERR_TRUNCATED;
    }
    // An animation that yields no frame (none announced, or none that could be read)
    // shows its default image, as a viewer without animations would; it failed with no
    // frame and no error code.
    if (frames.GetCount() == 0 && image)
        AddFrameChecked(image.release(), 0, true);
    return frames.GetCount() > 0 ? 1 : 0;
}
