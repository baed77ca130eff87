// Loading and saving of XBitmap through the codec registry.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapFileStream.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapMemoryStream.h"
#include "image/XExifReader.h"

namespace {

// Embedded previews below this size are not worth decoding instead of the image.
const int kMinEmbeddedPreview = 65536;

int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

} // namespace

int XBitmap::OpenDecoder(XBitmapLoadContext* ctx)
{
    // A failed load always leaves the bitmap empty.
    Destroy();
    if (!ctx)
        return 0;
    if (ctx->decoder) {
        error = XBITMAP_ERR_ALREADY_OPEN;
        return 0;
    }
    ctx->fileType = SniffFileType(ctx->stream, ctx->path);
    if (ctx->fileType == XBFT_UNKNOWN) {
        error = XBITMAP_ERR_UNKNOWN_TYPE;
        return 0;
    }
    ctx->pixelFormat = XBPF_UNKNOWN;
    // A promise of an earlier decoder in the same context must not reach this one.
    ctx->fillsTarget = 0;
    ctx->decoder = XBitmapCodecRegistry::Instance().CreateDecoder(ctx->fileType);
    if (!ctx->decoder) {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }
    if (!ctx->decoder->ReadHeader(ctx)) {
        // The decoder stays in the context; the context's owner frees it.
        error = ctx->decoder->GetError();
        return 0;
    }
    fileType = ctx->fileType;
    pixelFormat = ctx->pixelFormat;
    return 1;
}

int XBitmap::Decode(XBitmapLoadContext* ctx)
{
    if (!ctx || !ctx->decoder) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    const int nativeBpp = ctx->nativeBpp;
    const int wantBpp = ctx->wantBpp;
    // Bitmaps have 24 or 32 bits per pixel and nothing else.
    if ((nativeBpp != 24 && nativeBpp != 32) || (wantBpp != 0 && wantBpp != 24 && wantBpp != 32)) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }

    int64_t w = ctx->width;
    int64_t h = ctx->height;
    int d = ctx->denom;
    if (ctx->canScale && d == 0 && (ctx->wantWidth != 0 || ctx->wantHeight != 0)) {
        // The largest of 1, 2, 4, 8 at which the reduced image still reaches the wanted
        // width or the wanted height.
        d = 1;
        for (int i = 0; i < 4; i++) {
            const bool wide = ctx->wantWidth != 0 && w / (2 * d) >= ctx->wantWidth;
            const bool tall = ctx->wantHeight != 0 && h / (2 * d) >= ctx->wantHeight;
            if (!wide && !tall)
                break;
            d *= 2;
        }
        if (d > 8)
            d = 8;
        ctx->denom = d;
    }
    // Only a scaling decoder writes a reduced image.
    if (!ctx->canScale)
        d = 1;
    if (d > 1) {
        w = CeilDiv(w, d);
        h = CeilDiv(h, d);
    }
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) {
        error = XBITMAP_ERR_CREATE;
        return 0;
    }
    const int tw = static_cast<int>(w);
    const int th = static_cast<int>(h);

    const int targetBpp = wantBpp ? wantBpp : nativeBpp;
    bool convert = wantBpp != 0 && wantBpp != nativeBpp && !ctx->anyDepth;
    // A caller's frame budget (or, without one, the library's default budget) is a
    // limit on the bitmap too: a larger one is not made, nor one whose conversion copy
    // passes it.
    const uint64_t targetBytes =
        BitmapBytes(w, h, targetBpp) + (convert ? BitmapBytes(w, h, nativeBpp) : 0);
    if (targetBytes > DecodeMemoryLimit(ctx->frameBudget)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    // A decoder that writes every pixel gets a pooled block as it is; any other target
    // is cleared, as the conversion below and partial decodes rely on zero pixels.
    const bool uncleared = !convert && ctx->fillsTarget;
    if (!(uncleared ? CreateUncleared(tw, th, targetBpp) : Create(tw, th, targetBpp))) {
        error = XBITMAP_ERR_CREATE;
        return 0;
    }
    if (!convert) {
        if (!ctx->decoder->Decode(ctx, bits, stride, padding, bytesPerPixel)) {
            const int decodeError = ctx->decoder->GetError();
            if (targetBpp == nativeBpp || decodeError != XBITMAP_ERR_PIXEL_SIZE) {
                error = decodeError;
                return 0;
            }
            // The decoder refused the asked bytes per pixel: decode at its own depth.
            // The copy composites onto zero pixels.
            if (uncleared)
                memset(bits, 0, size_t(stride) * size_t(height));
            convert = true;
        }
    }
    if (convert) {
        XBitmap native;
        if (!(ctx->fillsTarget ? native.CreateUncleared(tw, th, nativeBpp)
                               : native.Create(tw, th, nativeBpp))) {
            error = XBITMAP_ERR_CREATE;
            return 0;
        }
        if (!ctx->decoder->Decode(ctx, native.bits, native.stride, native.padding,
                                  native.bytesPerPixel)) {
            error = ctx->decoder->GetError();
            return 0;
        }
        // 24 to 32 bits sets alpha 255; 32 to 24 composites onto this bitmap's zero
        // pixels, so transparent pixels become black.
        if (!Blit(native, 0, 0, 0, 0, -1, -1, false)) {
            error = XBITMAP_ERR_PIXEL_SIZE;
            return 0;
        }
    }

    ctx->decoder->Close();
    if (d > 1) {
        reduced = 1;
        originalWidth = imageWidth = ctx->width;
        originalHeight = imageHeight = ctx->height;
    } else {
        imageWidth = ctx->width;
        imageHeight = ctx->height;
    }
    return 1;
}

int XBitmap::LoadPreview(XBitmapLoadContext* ctx, const void* data, int size)
{
    if (!ctx)
        return 0;
    ctx->CloseDecoder();
    return LoadFromMemory(ctx, data, size);
}

int XBitmap::Load(XBitmapLoadContext* ctx)
{
    if (!ctx || !ctx->stream) {
        Destroy();
        return 0;
    }
    XBitmapStream* stream = ctx->stream;
    const int start = stream->Tell();
    if (!OpenDecoder(ctx))
        return 0;
    const int fullWidth = ctx->width;
    const int fullHeight = ctx->height;

    bool retry = false;
    XExifReader* exif = ctx->exifReader;
    if (ctx->useExifThumbnail && exif && exif->info.valid && exif->info.thumbnail &&
        exif->info.thumbnailSize > 0) {
        ctx->useExifThumbnail = 0;
        // The nested decoder may parse the thumbnail's own EXIF data into the same
        // reader, which frees the info's thumbnail: the block being read is held aside
        // until the nested load is done and then given back.
        uint8_t* thumbnail = exif->info.thumbnail;
        const int thumbnailSize = exif->info.thumbnailSize;
        exif->info.thumbnail = nullptr;
        exif->info.thumbnailSize = 0;
        const int ok = LoadPreview(ctx, thumbnail, thumbnailSize);
        free(exif->info.thumbnail);
        exif->info.thumbnail = thumbnail;
        exif->info.thumbnailSize = thumbnailSize;
        ctx->stream = stream;
        if (ok) {
            reduced = 1;
            originalWidth = imageWidth = fullWidth;
            originalHeight = imageHeight = fullHeight;
            return 1;
        }
        retry = true;
    } else if (ctx->useEmbeddedPreview && ctx->preview.data &&
               ctx->preview.size >= kMinEmbeddedPreview) {
        ctx->useEmbeddedPreview = 0;
        ctx->wantPreview = 0;
        // The nested load reads the block while the context could be given another
        // preview by its decoder: hold the block aside until it is done.
        XBitmapBuffer preview = ctx->preview;
        ctx->preview = XBitmapBuffer();
        const int ok = LoadPreview(ctx, preview.data, preview.size);
        ctx->preview.Free();
        ctx->preview = preview;
        ctx->stream = stream;
        if (ok)
            return 1;
        retry = true;
    }
    if (retry) {
        stream->Seek(start, XBITMAP_SEEK_BEGIN);
        ctx->CloseDecoder();
        if (!OpenDecoder(ctx))
            return 0;
    }
    return Decode(ctx);
}

int XBitmap::LoadFromHandle(XBitmapLoadContext* ctx, HANDLE file)
{
    XBitmapLoadContext local;
    XBitmapLoadContext* c = ctx ? ctx : &local;
    XBitmapFileStream stream;
    stream.handle = file;
    stream.ownsHandle = false;
    c->stream = &stream;
    const int result = Load(c);
    // The stream ends here; the context must not point at it afterwards.
    c->stream = nullptr;
    return result;
}

int XBitmap::LoadFromFile(XBitmapLoadContext* ctx, const wchar_t* path)
{
    XAutoFileHandle file(OpenFileForRead(path, FILE_ATTRIBUTE_NORMAL));
    if (!file.IsValid())
        return 0;
    // Without a context of the caller's, a local one still carries the path: some types
    // are recognised by their extension.
    XBitmapLoadContext local;
    XBitmapLoadContext* c = ctx ? ctx : &local;
    c->path = path;
    return LoadFromHandle(c, file.Get());
}

int XBitmap::LoadFromMemory(XBitmapLoadContext* ctx, const void* data, int size)
{
    XBitmapLoadContext local;
    XBitmapLoadContext* c = ctx ? ctx : &local;
    XBitmapMemoryStream stream(const_cast<void*>(data), data ? size : 0, false, false);
    c->stream = &stream;
    const int result = Load(c);
    c->stream = nullptr;
    return result;
}

int XBitmap::Save(XBitmapStream* stream, const XBitmapSaveOptions* options)
{
    if (!options)
        return 0;
    XBitmapEncoder* encoder = XBitmapCodecRegistry::Instance().CreateEncoder(options->fileType);
    if (!encoder) {
        error = XBITMAP_ERR_NOT_SUPPORTED;
        return 0;
    }
    error = 0;
    const int result = encoder->Save(this, stream, options);
    if (!result)
        error = encoder->GetError();
    delete encoder;
    return result;
}

int XBitmap::SaveToHandle(HANDLE file, const XBitmapSaveOptions* options)
{
    XBitmapFileStream stream;
    stream.handle = file;
    stream.ownsHandle = false;
    return Save(&stream, options);
}

namespace {

// Saves into a file that CreateFileW opens with the disposition; no partial file stays
// behind. A file that could not be opened is left alone.
int SaveWithDisposition(XBitmap& bitmap, const wchar_t* path, DWORD disposition,
                        const XBitmapSaveOptions* options)
{
    int result;
    {
        XAutoFileHandle file(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            return 0;
        result = bitmap.SaveToHandle(file.Get(), options);
    }
    if (!result)
        DeleteFileW(path);
    return result;
}

} // namespace

int XBitmap::SaveToFile(const wchar_t* path, const XBitmapSaveOptions* options)
{
    return SaveWithDisposition(*this, path, CREATE_ALWAYS, options);
}

int XBitmap::SaveToNewFile(const wchar_t* path, const XBitmapSaveOptions* options)
{
    return SaveWithDisposition(*this, path, CREATE_NEW, options);
}

int XBitmap::SaveAsBmp(const wchar_t* path)
{
    const XBitmapSaveOptions options = {0, 0, 4, XBFT_BMP};
    return SaveToFile(path, &options);
}
