#include "image/codecs/XLibDng.h"

#include "dlls/libraw/XLibRawDatastream.h"
#include "dlls/libraw/XLibRawDevelop.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapStream.h"
#include "image/codecs/XDngPreview.h"

namespace {

const XBitmapCodecEntry kDngEntry = {CreateDngDecoder, nullptr, XBFT_DNG};

// The code of a failed LibRaw call.
int CodeOf(int librawResult)
{
    switch (librawResult) {
    case LIBRAW_UNSUFFICIENT_MEMORY:
    case LIBRAW_MEMPOOL_OVERFLOW:
    case LIBRAW_TOO_BIG:
        return XBITMAP_ERR_NO_MEMORY;
    default:
        return XBITMAP_ERR_FAILED;
    }
}

} // namespace

XLibDng::XLibDng() : error(0), progress(nullptr), raw(nullptr), datastream(nullptr) {}

XLibDng::~XLibDng()
{
    Close();
}

void XLibDng::Close()
{
    // LibRaw lets go of the datastream first.
    delete raw;
    raw = nullptr;
    delete datastream;
    datastream = nullptr;
    streamAdapter.stream = nullptr;
}

int XLibDng::Fail(int code)
{
    Close();
    error = code;
    return 0;
}

int XLibDng::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    progress = nullptr;
    if (!ctx->stream)
        return Fail(XBITMAP_ERR_FAILED);
    streamAdapter.stream = ctx->stream;
    datastream = new XLibRawDatastream(&streamAdapter);
    raw = CreateDevelopingLibRaw();
    if (!raw)
        return Fail(XBITMAP_ERR_NO_MEMORY);
    libraw_output_params_t& params = raw->imgdata.params;
    params.raw_processing_options = DngRawProcessingOptions();
    if (!ctx->applyOrientation)
        params.user_flip = 0;

    const int opened = raw->open_datastream(datastream);
    if (opened != LIBRAW_SUCCESS)
        return Fail(opened == LIBRAW_FILE_UNSUPPORTED ? XBITMAP_ERR_BAD_HEADER : CodeOf(opened));
    if (raw->imgdata.idata.dng_version == 0)
        return Fail(XBITMAP_ERR_BAD_HEADER);
    SetWhiteBalanceForColours(*raw);
    if (!DataCanHold(static_cast<int64_t>(datastream->size()), RawDensestBytes(*raw)))
        return Fail(XBITMAP_ERR_TRUNCATED);
    if (RawWorkingBytes(*raw) > DecodeMemoryLimit(ctx->frameBudget))
        return Fail(XBITMAP_ERR_NO_MEMORY);

    if (ctx->wantPreview)
        ReadDngPreview(ctx->stream, &ctx->preview);

    const int unpacked = raw->unpack();
    if (unpacked != LIBRAW_SUCCESS)
        return Fail(CodeOf(unpacked));
    // LibRaw takes user_flip over at development; the size is asked before.
    if (!ctx->applyOrientation)
        raw->imgdata.sizes.flip = 0;
    int width = 0, height = 0;
    DevelopedSize(*raw, &width, &height);
    if (width <= 0 || height <= 0)
        return Fail(XBITMAP_ERR_FAILED);
    ctx->width = width;
    ctx->height = height;
    ctx->nativeBpp = 24;
    ctx->anyDepth = 1;
    return 1;
}

int XLibDng::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                    int bytesPerPixel)
{
    progress = ctx->progress;
    if (!raw)
        return Fail(XBITMAP_ERR_NOT_OPEN);
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return Fail(XBITMAP_ERR_PIXEL_SIZE);
    const int processed = raw->dcraw_process();
    if (processed != LIBRAW_SUCCESS)
        return Fail(CodeOf(processed));
    // The rows are read out at the size ReadHeader reported, or not at all.
    if (!CopyDevelopedRows(*raw, ctx->width, ctx->height, bits, stride, bytesPerPixel))
        return Fail(XBITMAP_ERR_FAILED);
    Close();
    return 1;
}

unsigned DngRawProcessingOptions()
{
    // LibRaw's defaults, as a new object has them.
    static const unsigned defaults = [] {
        LibRaw* raw = CreateDevelopingLibRaw();
        const unsigned options = raw ? raw->imgdata.params.raw_processing_options : 0;
        delete raw;
        return options;
    }();
    return defaults | LIBRAW_PROCESSING_USE_DNG_DEFAULT_CROP;
}

XBitmapDecoder* CreateDngDecoder()
{
    return new XLibDng;
}

void RegisterDngCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kDngEntry);
}
