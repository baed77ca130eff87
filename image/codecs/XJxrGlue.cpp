// jxrlib's side of the JPEG XR decoder. This file sees jxrlib's headers and never
// <windows.h> (jxrlib brings its own guiddef.h); the build gives it jxrlib's include
// paths and portable-path definitions.
#include "image/codecs/XJxrGlue.h"

#include <cstdlib>
#include <cstring>

#include "image/XBitmapLimits.h"
#include "image/XBitmapStream.h"

extern "C" {
#include <JXRGlue.h>
}

namespace {

// Rows per band: a multiple of 16, so that every band ends on a macroblock row at
// every thumbnail scale.
const int kBandRows = 64;
// The decoder may fill whole macroblocks when the buffer looks padded: the band buffer
// has room for one more macroblock row and for the width rounded up to 16 pixels.
const int kMacroblock = 16;

XBitmapStream* StreamOf(struct WMPStream* ws)
{
    return static_cast<XBitmapStream*>(ws->state.pvObj);
}

// ---- the stream record over the program's XBitmapStream ----

Bool JxrStreamEos(struct WMPStream* ws)
{
    XBitmapStream* s = StreamOf(ws);
    return s->Tell() >= s->GetSize();
}

ERR JxrStreamRead(struct WMPStream* ws, void* pv, size_t cb)
{
    XBitmapStream* s = StreamOf(ws);
    const int64_t left = BytesLeft(s);
    const int64_t n = static_cast<int64_t>(cb) < left ? static_cast<int64_t>(cb) : left;
    if (n <= 0 || !s->Read(pv, static_cast<int>(n)))
        return WMP_errFileIO;
    return WMP_errSuccess;
}

ERR JxrStreamWrite(struct WMPStream* ws, const void* pv, size_t cb)
{
    if (cb > INT32_MAX || !StreamOf(ws)->Write(pv, static_cast<int>(cb)))
        return WMP_errFileIO;
    return WMP_errSuccess;
}

ERR JxrStreamSetPos(struct WMPStream* ws, size_t pos)
{
    if (pos > INT32_MAX)
        return WMP_errFileIO;
    const int p = static_cast<int>(pos);
    return StreamOf(ws)->Seek(p, XBITMAP_SEEK_BEGIN) == p ? WMP_errSuccess : WMP_errFileIO;
}

ERR JxrStreamGetPos(struct WMPStream* ws, size_t* pos)
{
    const int p = StreamOf(ws)->Tell();
    if (p < 0)
        return WMP_errFileIO;
    *pos = static_cast<size_t>(p);
    return WMP_errSuccess;
}

ERR JxrStreamClose(struct WMPStream** ws)
{
    free(*ws);
    *ws = nullptr;
    return WMP_errSuccess;
}

// A stream record over the XBitmapStream (freed by its Close).
ERR CreateJxrStream(struct WMPStream** ws, XBitmapStream* stream)
{
    *ws = static_cast<struct WMPStream*>(calloc(1, sizeof(struct WMPStream)));
    if (!*ws)
        return WMP_errOutOfMemory;
    (*ws)->state.pvObj = stream;
    (*ws)->fMem = FALSE;
    (*ws)->Close = JxrStreamClose;
    (*ws)->EOS = JxrStreamEos;
    (*ws)->Read = JxrStreamRead;
    (*ws)->Write = JxrStreamWrite;
    (*ws)->SetPos = JxrStreamSetPos;
    (*ws)->GetPos = JxrStreamGetPos;
    return WMP_errSuccess;
}

const PKPixelFormatGUID* GuidOf(XJxrFormat f)
{
    switch (f) {
    case XJXR_FORMAT_BGR24:
        return &GUID_PKPixelFormat24bppBGR;
    case XJXR_FORMAT_RGB24:
        return &GUID_PKPixelFormat24bppRGB;
    case XJXR_FORMAT_BGRA32:
        return &GUID_PKPixelFormat32bppBGRA;
    case XJXR_FORMAT_RGBA32:
        return &GUID_PKPixelFormat32bppRGBA;
    case XJXR_FORMAT_GRAY8:
        return &GUID_PKPixelFormat8bppGray;
    case XJXR_FORMAT_RGB48FIXED:
        return &GUID_PKPixelFormat48bppRGBFixedPoint;
    default:
        return nullptr;
    }
}

// Bytes of one row of w pixels of a library pixel format; 0 when it is unknown.
uint64_t RowBytes(const PKPixelFormatGUID* guid, uint64_t w)
{
    PKPixelInfo pi;
    memset(&pi, 0, sizeof(pi));
    pi.pGUIDPixFmt = guid;
    if (Failed(PixelFormatLookup(&pi, LOOKUP_FORWARD)))
        return 0;
    if (pi.bdBitDepth == BD_1)
        return (pi.cbitUnit * w + 7) / 8;
    return (pi.cbitUnit + 7) / 8 * w;
}

// Ends the decoder's macroblock decoding (image and planar alpha) where a decode stopped
// part way: the library ends each after its last macroblock row, and the decoder's
// release does not. A context counts as ended once its row counter has passed the
// last row, as the library's own test has it.
void EndOpenDecoding(PKImageDecode* d)
{
    const CWMImageInfo& ii = d->WMP.wmiI;
    size_t scale = 1;
    while (ii.cThumbnailWidth > 0 && scale * ii.cThumbnailWidth < d->uWidth)
        scale <<= 1;
    const size_t lines = scale < 16 ? 16 / scale : 1;
    auto ended = [&](size_t row) {
        return row > 0 && lines * (row - 1) >= d->WMP.cLinesCropped + ii.cROIHeight;
    };
    if (d->WMP.ctxSC && !ended(d->WMP.DecoderCurrMBRow))
        ImageStrDecTerm(d->WMP.ctxSC);
    if (d->WMP.ctxSC_Alpha && !ended(d->WMP.DecoderCurrAlphaMBRow))
        ImageStrDecTerm(d->WMP.ctxSC_Alpha);
    d->WMP.ctxSC = nullptr;
    d->WMP.ctxSC_Alpha = nullptr;
}

// The container's pixel format must be one the library knows, the codestream's colour
// format, bit depth and orientation must agree with it, and a planar alpha codestream
// must be of the image's size and bit depth: a damaged file that mixes them makes the library index
// its tables out of range or write more bytes per pixel or more rows than it allocated.
bool LayoutIsConsistent(PKImageDecode* d)
{
    PKPixelInfo pi;
    memset(&pi, 0, sizeof(pi));
    pi.pGUIDPixFmt = &d->guidPixFormat;
    if (Failed(PixelFormatLookup(&pi, LOOKUP_FORWARD)))
        return false;
    const CWMImageInfo& ii = d->WMP.wmiI;
    if (!(ii.cWidth > 0 && ii.cHeight > 0 && ii.cWidth <= INT32_MAX && ii.cHeight <= INT32_MAX &&
          pi.bdBitDepth == ii.bdBitDepth && pi.cfColorFormat == ii.cfColorFormat &&
          pi.cbitUnit == ii.cBitsPerUnit && ii.oOrientation < O_MAX &&
          d->WMP.wmiSCP.cfColorFormat < CFT_MAX && d->WMP.wmiSCP.bdBitDepth < BDB_MAX))
        return false;
    if (!d->WMP.bHasAlpha)
        return true;
    struct WMPStream* ws = d->pStream;
    size_t at = 0;
    if (Failed(ws->GetPos(ws, &at)) || Failed(ws->SetPos(ws, d->WMP.wmiDEMisc.uAlphaOffset)))
        return false;
    CWMImageInfo alpha;
    memset(&alpha, 0, sizeof(alpha));
    CWMIStrCodecParam param = d->WMP.wmiSCP;
    param.pWStream = ws;
    const bool same = ImageStrDecGetInfo(&alpha, &param) == ICERR_OK &&
                      alpha.cWidth == ii.cWidth && alpha.cHeight == ii.cHeight &&
                      alpha.bdBitDepth == ii.bdBitDepth;
    return !Failed(ws->SetPos(ws, at)) && same;
}

} // namespace

int JxrFormatBytes(XJxrFormat format)
{
    switch (format) {
    case XJXR_FORMAT_BGR24:
    case XJXR_FORMAT_RGB24:
        return 3;
    case XJXR_FORMAT_BGRA32:
    case XJXR_FORMAT_RGBA32:
        return 4;
    case XJXR_FORMAT_GRAY8:
        return 1;
    case XJXR_FORMAT_RGB48FIXED:
        return 6;
    default:
        return 0;
    }
}

int JxrOpen(XBitmapStream* stream, XJxrObjects* o)
{
    o->codecFactory = nullptr;
    o->factory = nullptr;
    o->imageDecoder = nullptr;
    o->orientation = 0;
    ERR err = PKCreateCodecFactory(&o->codecFactory, WMP_SDK_VERSION);
    if (!Failed(err))
        err = PKCreateFactory(&o->factory, PK_SDK_VERSION);
    struct WMPStream* ws = nullptr;
    if (!Failed(err))
        err = CreateJxrStream(&ws, stream);
    if (!Failed(err)) {
        err = PKImageDecode_Create_WMP(&o->imageDecoder);
        if (Failed(err))
            ws->Close(&ws);
    }
    if (!Failed(err)) {
        // From here the decoder owns the stream record.
        o->imageDecoder->pStream = ws;
        o->imageDecoder->fStreamOwner = !0;
        err = o->imageDecoder->Initialize(o->imageDecoder, ws);
    }
    if (!Failed(err) && !LayoutIsConsistent(o->imageDecoder))
        err = WMP_errUnsupportedFormat;
    if (Failed(err)) {
        JxrClose(o);
        return err ? err : WMP_errFail;
    }
    // Decoded as stored: the band decoding cannot rotate. The caller turns the rows.
    o->orientation = static_cast<int>(o->imageDecoder->WMP.wmiI.oOrientation);
    o->imageDecoder->WMP.wmiI.oOrientation = O_NONE;
    return 0;
}

void JxrGetInfo(const XJxrObjects* o, int* width, int* height, XJxrFormat* format)
{
    const PKImageDecode* d = o->imageDecoder;
    *width = static_cast<int>(d->uWidth);
    *height = static_cast<int>(d->uHeight);
    *format = XJXR_FORMAT_OTHER;
    static const XJxrFormat named[] = {XJXR_FORMAT_BGR24,  XJXR_FORMAT_RGB24,
                                       XJXR_FORMAT_BGRA32, XJXR_FORMAT_RGBA32,
                                       XJXR_FORMAT_GRAY8,  XJXR_FORMAT_RGB48FIXED};
    for (XJxrFormat f : named) {
        if (IsEqualGUID(d->guidPixFormat, *GuidOf(f)))
            *format = f;
    }
}

void JxrClose(XJxrObjects* o)
{
    if (o->imageDecoder)
        o->imageDecoder->Release(&o->imageDecoder);
    if (o->factory)
        o->factory->Release(&o->factory);
    if (o->codecFactory)
        o->codecFactory->Release(&o->codecFactory);
    o->imageDecoder = nullptr;
    o->factory = nullptr;
    o->codecFactory = nullptr;
}

int JxrDecode(XJxrObjects* o, XJxrFormat wanted, int scale, XJxrRowSink sink, void* user,
              XJxrFormat* delivered)
{
    PKImageDecode* d = o->imageDecoder;
    if (!d || scale < 1)
        return WMP_errFail;

    // A conversion from the file's layout: the wanted one, else a fallback.
    PKFormatConverter* converter = nullptr;
    ERR err = o->codecFactory->CreateFormatConverter(&converter);
    if (Failed(err))
        return err;
    const XJxrFormat tries[] = {wanted, XJXR_FORMAT_RGB24, XJXR_FORMAT_RGBA32, XJXR_FORMAT_GRAY8};
    err = WMP_errUnsupportedFormat;
    for (XJxrFormat f : tries) {
        err = converter->Initialize(converter, d, nullptr, *GuidOf(f));
        if (!Failed(err)) {
            *delivered = f;
            break;
        }
    }
    if (Failed(err)) {
        converter->Release(&converter);
        return err;
    }

    // Alpha is decoded when the delivered layout keeps it.
    const bool alpha = *delivered == XJXR_FORMAT_BGRA32;
    d->WMP.wmiSCP.uAlphaMode = alpha ? 2 : 0;
    CWMImageInfo& ii = d->WMP.wmiI;
    ii.cThumbnailWidth = (ii.cWidth + scale - 1) / scale;
    ii.cThumbnailHeight = (ii.cHeight + scale - 1) / scale;
    ii.bSkipFlexbits = FALSE;
    if (scale > 1 && (ii.cfColorFormat == YUV_420 || ii.cfColorFormat == YUV_422))
        ii.cfColorFormat = YUV_444; // thumbnails are not made of subsampled output
    ii.cROILeftX = 0;
    ii.cROITopY = 0;
    ii.cROIWidth = ii.cThumbnailWidth;
    ii.cROIHeight = ii.cThumbnailHeight;
    const uint64_t width = ii.cROIWidth;
    const uint64_t height = ii.cROIHeight;

    // One band buffer wide enough for the file's layout and the converted one.
    const uint64_t padded = (width + kMacroblock - 1) / kMacroblock * kMacroblock;
    const uint64_t from = RowBytes(&d->guidPixFormat, padded);
    const uint64_t to = static_cast<uint64_t>(JxrFormatBytes(*delivered)) * padded;
    const uint64_t stride = ((from > to ? from : to) + 127) / 128 * 128;
    const uint64_t bufferRows = kBandRows + kMacroblock;
    U8* band = nullptr;
    if (from == 0 || stride > INT32_MAX / bufferRows ||
        Failed(PKAllocAligned(reinterpret_cast<void**>(&band), stride * bufferRows, 128))) {
        converter->Release(&converter);
        return WMP_errOutOfMemory;
    }

    for (uint64_t y = 0; y < height; y += kBandRows) {
        const uint64_t rows = height - y < kBandRows ? height - y : kBandRows;
        PKRect rect = {0, static_cast<I32>(y), static_cast<I32>(width), static_cast<I32>(rows)};
        err = converter->Copy(converter, &rect, band, static_cast<U32>(stride));
        if (Failed(err))
            break;
        err = sink(user, static_cast<int>(y), static_cast<int>(rows), band, static_cast<int>(stride));
        if (err)
            break;
    }
    EndOpenDecoding(d);
    PKFreeAligned(reinterpret_cast<void**>(&band));
    converter->Release(&converter);
    return err;
}
