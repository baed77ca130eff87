#include "image/codecs/XLibBpg.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "image/XAnimBitmap.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"

namespace {

const XBitmapCodecEntry kBpgEntry = {CreateBpgDecoder, nullptr, XBFT_BPG};

// The most pixels one byte of HEVC data codes: a flat picture costs its coder well under
// a bit per 64 x 64 block (measured: x265 at quantiser 51 codes an 8192 x 8192 grey
// picture in 1.6 KB, one byte per 42,000 pixels). A header that claims more pixels than
// the data could code this way at kCutShortShare times that density is refused.
const uint64_t kDensestPixelsPerByte = 65536;

XBitmapPixelFormat FormatOf(int colourSpace, bool alpha)
{
    switch (colourSpace) {
    case 0:
        return XBPF_YUV;
    case 1:
        return alpha ? XBPF_RGB32 : XBPF_RGB24;
    case 2:
        return XBPF_YCGCO;
    case 3:
        return XBPF_YCBCR_BT709;
    case 4:
        return XBPF_YCGCO_BT2020;
    default:
        return XBPF_UNKNOWN;
    }
}

// What decoding the picture keeps in memory: the library's decoded pictures (two per
// stream: the current one and the one it may refer to), with about two bytes per pixel
// of the decoder's own block data each, and the 4-byte target.
uint64_t DecodeBytes(const BpgImageInfo& info)
{
    const uint64_t pixels = uint64_t(info.width) * info.height;
    const uint64_t sample = info.bitDepth > 8 ? 2 : 1;
    static const uint64_t kQuartersOfFormat[6] = {4, 6, 8, 12, 6, 8}; // luma + chroma
    const uint64_t quarters = info.format < 6 ? kQuartersOfFormat[info.format] : 12;
    uint64_t perPicture = pixels * sample * quarters / 4 + 2 * pixels;
    if (info.hasAlpha || info.hasWPlane)
        perPicture += pixels * sample + 2 * pixels;
    return 2 * perPicture + 4 * pixels;
}

// Closes an open library decoder on every way out (the frame budget throws).
struct DecoderScope
{
    DecoderScope(IBpgLib* l, BpgDecoderHandle h) : lib(l), handle(h) {}
    ~DecoderScope()
    {
        if (handle)
            lib->CloseDecoder(handle);
    }
    DecoderScope(const DecoderScope&) = delete;
    DecoderScope& operator=(const DecoderScope&) = delete;

    IBpgLib* lib;
    BpgDecoderHandle handle;
};

} // namespace

IBpgLib* GetBpgLibrary(HMODULE library)
{
    if (!library)
        return nullptr;
    const CreateBpgLibFn create =
        reinterpret_cast<CreateBpgLibFn>(GetProcAddress(library, "CreateBpgLib"));
    return create ? create(kBpgLibInterfaceVersion) : nullptr;
}

XBitmapDecoder* CreateBpgDecoder()
{
    return new (std::nothrow) XLibBpg();
}

void RegisterBpgCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kBpgEntry);
}

XLibBpg::XLibBpg() : XLibBpg(GetBpgLibrary(XBitmapGlobals::Instance().GetBpgDll())) {}

XLibBpg::XLibBpg(IBpgLib* library)
    : error(0), reserved(0), fileData(nullptr), fileSize(0), bpgLib(library)
{
}

XLibBpg::~XLibBpg()
{
    Close();
}

void XLibBpg::Close()
{
    free(fileData);
    fileData = nullptr;
    fileSize = 0;
}

int XLibBpg::ReadHeader(XBitmapLoadContext* ctx)
{
    if (!bpgLib) {
        // Without the library no BPG file can be decoded: a failure with its code.
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    Close();
    error = 0;
    reserved = 0;
    XBitmapStream* stream = ctx ? ctx->stream : nullptr;
    if (!stream) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    error = ReadWholeStream(stream, &fileData, &fileSize);
    if (error)
        return 0;
    BpgImageInfo info = {};
    const int read = bpgLib->GetInfoFromBuf(&info, nullptr, fileData, fileSize);
    if (read < 0 || info.width == 0 || info.height == 0 || info.width > INT_MAX ||
        info.height > INT_MAX) {
        error = read == kBpgLibTooLittleData ? XBITMAP_ERR_TRUNCATED : XBITMAP_ERR_READ;
        return 0;
    }
    const uint64_t pixels = uint64_t(info.width) * info.height;
    if (!DataCanHold(fileSize, pixels / kDensestPixelsPerByte)) {
        error = XBITMAP_ERR_TRUNCATED;
        return 0;
    }
    if (DecodeBytes(info) > DecodeMemoryLimit(ctx->frameBudget)) {
        error = XBITMAP_ERR_NO_MEMORY;
        return 0;
    }
    ctx->width = static_cast<int>(info.width);
    ctx->height = static_cast<int>(info.height);
    ctx->anyDepth = 1;
    ctx->nativeBpp = info.hasAlpha ? 32 : 24;
    ctx->pixelFormat = FormatOf(info.colourSpace, info.hasAlpha != 0);
    ctx->fillsTarget = 1;
    return 1;
}

int XLibBpg::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    if (!bpgLib || !fileData || !ctx || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    int result = 0;
    {
        DecoderScope decoder(bpgLib, bpgLib->OpenDecoder());
        if (!decoder.handle) {
            error = XBITMAP_ERR_DECODE;
        } else if (bpgLib->Decode(decoder.handle, fileData, fileSize) < 0) {
            error = XBITMAP_ERR_DECODE;
        } else {
            double duration = 0;
            result = DecodeFrame(decoder.handle, ctx, bits, stride, &duration, bytesPerPixel);
        }
    }
    if (!result && ctx->height > 0 && stride > 0) {
        // Nothing was written: the target may come uncleared from the pool.
        memset(bits, 0, static_cast<size_t>(stride) * static_cast<size_t>(ctx->height));
    }
    return result;
}

int XLibBpg::DecodeFrame(BpgDecoderHandle handle, XBitmapLoadContext* ctx, uint8_t* bits,
                         int stride, double* duration, int bytesPerPixel)
{
    if (duration)
        *duration = 0;
    if (!ctx || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    return StartFrame(handle, bytesPerPixel) && ReadStartedFrame(handle, ctx, bits, stride, duration);
}

int XLibBpg::StartFrame(BpgDecoderHandle handle, int bytesPerPixel)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    if (!bpgLib || !handle) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    if (bpgLib->Start(handle, bytesPerPixel == 4 ? 1 : 0) < 0) {
        error = XBITMAP_ERR_DECODE;
        return 0;
    }
    return 1;
}

int XLibBpg::ReadStartedFrame(BpgDecoderHandle handle, XBitmapLoadContext* ctx, uint8_t* bits,
                              int stride, double* duration)
{
    if (duration)
        *duration = 0;
    if (!bpgLib || !handle || !ctx || !bits) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    for (int r = 0; r < ctx->height; r++)
        bpgLib->GetLine(handle, bits + static_cast<ptrdiff_t>(r) * stride);
    int num = 0, den = 0;
    bpgLib->GetFrameDuration(handle, &num, &den);
    if (duration)
        *duration = den != 0 ? double(num) / double(den) : 0.0;
    return 1;
}

int XAnimBitmap::LoadBpg(XBitmapLoadContext* ctx)
{
    Clear();
    XLibBpg decoder; // frees the file on every way out
    if (!ctx || !decoder.ReadHeader(ctx)) {
        error = decoder.error ? decoder.error : XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    IBpgLib* lib = decoder.bpgLib;
    DecoderScope handle(lib, lib->OpenDecoder());
    if (!handle.handle || lib->Decode(handle.handle, decoder.fileData, decoder.fileSize) < 0) {
        error = XBITMAP_ERR_DECODE;
        return 0;
    }
    int result = 0;
    const uint64_t frameBytes = BitmapBytes(ctx->width, ctx->height, ctx->nativeBpp);
    for (;;) {
        // A frame that fails to start (also the normal end) ends the list; a started
        // one that would pass the budget ends it before its bitmap is made.
        if (!decoder.StartFrame(handle.handle, ctx->nativeBpp / 8)) {
            if (!result)
                error = decoder.error; // no frame at all: why
            break;
        }
        CheckBudget(frameBytes);
        std::unique_ptr<XBitmap> frame(new XBitmap());
        // every row is written, or the frame is dropped
        if (!frame->CreateUncleared(ctx->width, ctx->height, ctx->nativeBpp)) {
            error = frame->error ? frame->error : XBITMAP_ERR_CREATE;
            break;
        }
        double seconds = 0;
        if (!decoder.ReadStartedFrame(handle.handle, ctx, frame->bits, frame->stride, &seconds)) {
            if (!result)
                error = decoder.error;
            break;
        }
        if (seconds <= 0)
            seconds = 0.1;
        const double ms = seconds * 1000;
        const int delay = ms >= double(INT_MAX) ? INT_MAX : static_cast<int>(ms);
        frame->fileType = XBFT_BPG;
        frame->imageWidth = ctx->width;
        frame->imageHeight = ctx->height;
        frame->pixelFormat = ctx->pixelFormat;
        AddFrameChecked(frame.release(), delay, true);
        result = 1;
    }
    return result;
}
