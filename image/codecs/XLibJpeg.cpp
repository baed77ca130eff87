#include "image/codecs/XLibJpeg.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// jpeglib.h first: it sets the library version that decides jerror.h's message numbers.
#include <jpeglib.h>

#include <jerror.h>

#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapLimits.h"
#include "image/XBitmapLoadContext.h"
#include "image/XBitmapRowConverter.h"
#include "image/XBitmapStream.h"
#include "image/XCmykConverter.h"
#include "image/XColorManagement.h"
#include "image/XColorTransform.h"
#include "image/XExifReader.h"

// The source record of one open decoder: the library's call-backs, the stream it reads
// in blocks of 64 KiB, and whether a made-up end marker was handed over.
struct XJpegSource
{
    jpeg_source_mgr pub;
    XBitmapStream* stream;
    XLibJpeg* owner;
    int fakeEnd;
    JOCTET buffer[65536];
};

namespace {

const int kSourceBlock = 65536;
const int kDestBlock = 4096;

const XBitmapCodecEntry kJpegEntry = {CreateJpegDecoder, CreateJpegEncoder, XBFT_JPEG};

// A progressive file's every scan may cost a pass over all the image's blocks, however
// few bytes it holds: files with more scans than this are refused. Real encoders write
// ten to a few dozen.
const int kMaxScans = 500;
// Thrown by the progress monitor when a file passes kMaxScans.
const int kTooManyScans = -1;

// The error manager's exit: throws the library's message code. The library is built
// with unwind tables, so the throw passes its frames; the operation that called the
// library catches it.
void JpegErrorExit(j_common_ptr cinfo)
{
    throw static_cast<int>(cinfo->err->msg_code);
}

// Called by the library as it reads the data; ends a file with too many scans.
void JpegProgressMonitor(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        throw kTooManyScans;
}

// The error code of a library failure (its message code, or kTooManyScans) while the
// image data is decoded.
int DecodeErrorOf(int code)
{
    switch (code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE: // the whole-image arrays would pass the memory limit
        return XBITMAP_ERR_NO_MEMORY;
    case kTooManyScans:
        return XBITMAP_ERR_UNSUPPORTED_VARIANT;
    default:
        return XBITMAP_ERR_LIBRARY;
    }
}

XLibJpeg* OwnerOf(j_decompress_ptr cinfo)
{
    return static_cast<XLibJpeg*>(cinfo->client_data);
}

// ---- source manager ----

void JpegInitSource(j_decompress_ptr cinfo)
{
    // A JPEG always starts at the start of its stream.
    XJpegSource* src = reinterpret_cast<XJpegSource*>(cinfo->src);
    src->stream->Seek(0, XBITMAP_SEEK_BEGIN);
}

boolean JpegFillInputBuffer(j_decompress_ptr cinfo)
{
    XJpegSource* src = reinterpret_cast<XJpegSource*>(cinfo->src);
    XBitmapStream* stream = src->stream;
    int n = stream->GetSize() - stream->Tell();
    if (n > kSourceBlock)
        n = kSourceBlock;
    if (n > 0) {
        src->fakeEnd = 0;
        if (!stream->Read(src->buffer, n))
            return FALSE;
        src->pub.next_input_byte = src->buffer;
        src->pub.bytes_in_buffer = static_cast<size_t>(n);
        return TRUE;
    }
    // Data cut inside the header fails; cut inside the image data, the library gets an
    // end marker once and fills in the rest.
    if (src->fakeEnd || !src->owner->headerRead)
        return FALSE;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = 2;
    src->fakeEnd = 1;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    XJpegSource* src = reinterpret_cast<XJpegSource*>(cinfo->src);
    if (static_cast<size_t>(n) < src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= static_cast<size_t>(n);
        return;
    }
    const long rest = n - static_cast<long>(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = src->buffer;
    src->stream->Seek(static_cast<int>(rest), XBITMAP_SEEK_CURRENT);
}

void JpegTermSource(j_decompress_ptr cinfo)
{
    XJpegSource* src = reinterpret_cast<XJpegSource*>(cinfo->src);
    if (!src)
        return;
    XLibJpeg* owner = src->owner;
    owner->unreadAtEnd = static_cast<int>(src->pub.bytes_in_buffer);
    cinfo->src = nullptr;
    owner->source = nullptr;
    delete src;
}

// ---- marker handlers ----

// One byte through the source, refilling it when empty.
bool NextByte(j_decompress_ptr cinfo, uint8_t* out)
{
    jpeg_source_mgr* s = cinfo->src;
    if (s->bytes_in_buffer == 0 && !s->fill_input_buffer(cinfo))
        return false;
    *out = *s->next_input_byte++;
    s->bytes_in_buffer--;
    return true;
}

// Reads a marker segment's length and its payload into a zeroed block of payload + 1
// bytes (null when the payload is empty). *position receives the payload's position
// in the file. False when the data cannot be read or memory runs out.
bool ReadSegment(j_decompress_ptr cinfo, uint8_t** payload, int* length, int* position)
{
    *payload = nullptr;
    *length = 0;
    uint8_t hi, lo;
    if (!NextByte(cinfo, &hi) || !NextByte(cinfo, &lo))
        return false;
    const int segment = hi << 8 | lo;
    if (segment <= 2)
        return true;
    const int n = segment - 2;
    uint8_t* block = static_cast<uint8_t*>(calloc(static_cast<size_t>(n) + 1, 1));
    if (!block)
        return false;
    XJpegSource* src = reinterpret_cast<XJpegSource*>(cinfo->src);
    *position = src->stream->Tell() - static_cast<int>(cinfo->src->bytes_in_buffer);
    int at = 0;
    while (at < n) {
        jpeg_source_mgr* s = cinfo->src;
        if (s->bytes_in_buffer == 0 && !s->fill_input_buffer(cinfo)) {
            free(block);
            return false;
        }
        size_t k = s->bytes_in_buffer;
        if (k > static_cast<size_t>(n - at))
            k = static_cast<size_t>(n - at);
        memcpy(block + at, s->next_input_byte, k);
        s->next_input_byte += k;
        s->bytes_in_buffer -= k;
        at += static_cast<int>(k);
    }
    *payload = block;
    *length = n;
    return true;
}

// APP1: the first EXIF block that the reader accepts is parsed, wherever a comment
// stands; a comment read before it is kept.
boolean ProcessApp1(j_decompress_ptr cinfo)
{
    XLibJpeg* owner = OwnerOf(cinfo);
    uint8_t* payload;
    int length, position = 0;
    if (!ReadSegment(cinfo, &payload, &length, &position))
        return FALSE;
    XExifReader* reader = owner->context ? owner->context->exifReader : nullptr;
    if (payload && reader && !owner->exifAccepted && length >= 4 &&
        memcmp(payload, "Exif", 4) == 0) {
        // Parse starts the info afresh; the comment belongs to the file, not the block.
        char* comment = reader->info.comment ? _strdup(reader->info.comment) : nullptr;
        if (reader->Parse(payload, length, position))
            owner->exifAccepted = 1;
        if (comment) {
            if (!reader->info.comment)
                reader->info.SetComment(comment, static_cast<int>(strlen(comment)));
            free(comment);
        }
    }
    free(payload);
    return TRUE;
}

// COM: the text replaces the comment of the EXIF info.
boolean ProcessCom(j_decompress_ptr cinfo)
{
    XLibJpeg* owner = OwnerOf(cinfo);
    uint8_t* payload;
    int length, position = 0;
    if (!ReadSegment(cinfo, &payload, &length, &position))
        return FALSE;
    XExifReader* reader = owner->context ? owner->context->exifReader : nullptr;
    if (reader)
        reader->info.SetComment(reinterpret_cast<const char*>(payload), length);
    free(payload);
    return TRUE;
}

// ---- destination manager ----

struct XJpegDest
{
    jpeg_destination_mgr pub;
    XBitmapStream* stream;
    JOCTET* buffer;
};

void JpegInitDestination(j_compress_ptr cinfo)
{
    XJpegDest* dest = reinterpret_cast<XJpegDest*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kDestBlock));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestBlock;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo)
{
    XJpegDest* dest = reinterpret_cast<XJpegDest*>(cinfo->dest);
    if (!dest->stream->Write(dest->buffer, kDestBlock))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kDestBlock;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo)
{
    XJpegDest* dest = reinterpret_cast<XJpegDest*>(cinfo->dest);
    const int n = kDestBlock - static_cast<int>(dest->pub.free_in_buffer);
    if (n > 0 && !dest->stream->Write(dest->buffer, n))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void JpegStreamDest(j_compress_ptr cinfo, XBitmapStream* stream)
{
    XJpegDest* dest = static_cast<XJpegDest*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(XJpegDest)));
    dest->pub.init_destination = JpegInitDestination;
    dest->pub.empty_output_buffer = JpegEmptyOutputBuffer;
    dest->pub.term_destination = JpegTermDestination;
    dest->stream = stream;
    dest->buffer = nullptr;
    cinfo->dest = &dest->pub;
}

XBitmapPixelFormat FormatOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_CMYK:
        return XBPF_CMYK;
    case JCS_GRAYSCALE:
        return XBPF_GRAY8BPP;
    case JCS_YCbCr:
        return XBPF_YUV;
    case JCS_YCCK:
        return XBPF_YCCK;
    case JCS_RGB:
        return XBPF_RGB24;
    default:
        return XBPF_UNKNOWN;
    }
}

} // namespace

XBitmapDecoder* CreateJpegDecoder()
{
    return new (std::nothrow) XLibJpeg();
}

XBitmapEncoder* CreateJpegEncoder()
{
    return new (std::nothrow) XLibJpeg();
}

void RegisterJpegCodec(XBitmapCodecRegistry& registry)
{
    registry.Add(kJpegEntry);
}

XLibJpeg::XLibJpeg()
    : error(0), context(nullptr), decompressor(new jpeg_decompress_struct()), unreadAtEnd(0),
      progress(nullptr), errorManager(new jpeg_error_mgr()), source(nullptr), active(0),
      headerRead(0), exifAccepted(0)
{
}

XLibJpeg::~XLibJpeg()
{
    Close();
    delete decompressor;
    delete errorManager;
}

void XLibJpeg::CloseSource()
{
    if (source)
        JpegTermSource(decompressor);
}

void XLibJpeg::Close()
{
    if (!active)
        return;
    CloseSource();
    jpeg_destroy_decompress(decompressor);
    active = 0;
    headerRead = 0;
}

int XLibJpeg::ReadHeader(XBitmapLoadContext* ctx)
{
    Close();
    error = 0;
    memset(decompressor, 0, sizeof(*decompressor));
    unreadAtEnd = 0;
    progress = nullptr;
    context = ctx;
    exifAccepted = 0;
    if (!ctx || !ctx->stream) {
        error = XBITMAP_ERR_BAD_HEADER;
        return 0;
    }
    try {
        decompressor->err = jpeg_std_error(errorManager);
        errorManager->error_exit = JpegErrorExit;
        jpeg_create_decompress(decompressor);
        active = 1;
        decompressor->client_data = this;
        // The whole-image coefficient arrays of progressive and multi-scan files stay
        // within the load's memory limit; past it the library fails with
        // JERR_NO_BACKING_STORE.
        const uint64_t limit = DecodeMemoryLimit(ctx->frameBudget);
        decompressor->mem->max_memory_to_use =
            limit > static_cast<uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(limit);
        jpeg_progress_mgr* monitor = static_cast<jpeg_progress_mgr*>(
            (*decompressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompressor),
                                              JPOOL_PERMANENT, sizeof(jpeg_progress_mgr)));
        memset(monitor, 0, sizeof(*monitor));
        monitor->progress_monitor = JpegProgressMonitor;
        decompressor->progress = monitor;

        source = new (std::nothrow) XJpegSource;
        if (!source) {
            error = XBITMAP_ERR_NO_MEMORY;
            Close();
            return 0;
        }
        source->pub.init_source = JpegInitSource;
        source->pub.fill_input_buffer = JpegFillInputBuffer;
        source->pub.skip_input_data = JpegSkipInputData;
        source->pub.resync_to_restart = jpeg_resync_to_restart;
        source->pub.term_source = JpegTermSource;
        source->pub.next_input_byte = nullptr;
        source->pub.bytes_in_buffer = 0;
        source->stream = ctx->stream;
        source->owner = this;
        source->fakeEnd = 0;
        decompressor->src = &source->pub;

        jpeg_set_marker_processor(decompressor, JPEG_APP0 + 1, ProcessApp1);
        jpeg_set_marker_processor(decompressor, JPEG_COM, ProcessCom);
        if (ctx->readIcc)
            jpeg_save_markers(decompressor, JPEG_APP0 + 2, 0xFFFF);

        if (jpeg_read_header(decompressor, TRUE) != JPEG_HEADER_OK) {
            error = XBITMAP_ERR_BAD_HEADER;
            Close();
            return 0;
        }
        headerRead = 1;

        // Every block of a component takes at least one bit of data in a scan that
        // carries it (its DC code), and the first scan, whose header has been read,
        // carries every block of its components: a header that claims more blocks than
        // the file could ever hold is refused before the image is made (a 2 KB file
        // claimed 26000 x 26000, a 71 KB one 46340 x 11585).
        uint64_t fewestBlocks = 0;
        for (int i = 0; i < decompressor->comps_in_scan && i < MAX_COMPS_IN_SCAN; i++) {
            const jpeg_component_info* c = decompressor->cur_comp_info[i];
            if (c)
                fewestBlocks += uint64_t(c->width_in_blocks) * c->height_in_blocks;
        }
        if (fewestBlocks > 0 && !DataCanHold(ctx->stream->GetSize(), fewestBlocks / 8)) {
            error = XBITMAP_ERR_TRUNCATED;
            Close();
            return 0;
        }

        if (ctx->readIcc) {
            ctx->icc.Free();
            uint8_t* data;
            int size;
            if (ReadJpegIccProfile(decompressor, &data, &size)) {
                ctx->icc.data = data;
                ctx->icc.size = size;
            }
        }
        ctx->width = static_cast<int>(decompressor->image_width);
        ctx->height = static_cast<int>(decompressor->image_height);
        ctx->nativeBpp = 24;
        ctx->canScale = 1;
        ctx->anyDepth = 1;
        ctx->fillsTarget = 1;
        ctx->pixelFormat = FormatOf(decompressor->jpeg_color_space);
        return 1;
    } catch (int code) {
        error =
            code == JERR_SOF_UNSUPPORTED ? XBITMAP_ERR_UNSUPPORTED_VARIANT : XBITMAP_ERR_LIBRARY;
    } catch (...) {
        error = XBITMAP_ERR_LIBRARY;
    }
    Close();
    return 0;
}

int XLibJpeg::Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
                     int bytesPerPixel)
{
    progress = ctx ? ctx->progress : nullptr;
    if (!ctx) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    // The target may come uncleared from the bitmap pool (ctx->fillsTarget): on every
    // way out but success, the rows not written by this call are cleared, so a decode
    // that breaks off shows black below its last row and never an earlier image.
    struct ClearRowsNotWritten
    {
        uint8_t* bits;
        int stride;
        int64_t rows;    // the caller's: ceil(height / denom)
        int64_t written; // rows complete so far
        bool done;
        ~ClearRowsNotWritten()
        {
            if (done || !bits)
                return;
            for (int64_t y = written; y < rows; y++)
                memset(bits + y * stride, 0, static_cast<size_t>(stride));
        }
    };
    const int64_t denomRows = ctx->denom > 0 ? ctx->denom : 1;
    ClearRowsNotWritten clearRest = {
        bits, stride, (int64_t(ctx->height) + denomRows - 1) / denomRows, 0, false};
    if (!active || !headerRead || !source) {
        error = XBITMAP_ERR_NOT_OPEN;
        return 0;
    }
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = XBITMAP_ERR_PIXEL_SIZE;
        return 0;
    }
    XColorTransform transform; // deleted on every way out
    try {
        decompressor->scale_num = 1;
        decompressor->scale_denom = ctx->denom > 0 ? static_cast<unsigned>(ctx->denom) : 1u;
        // CMYK and YCCK files come out as CMYK and are converted here.
        const bool cmyk = decompressor->out_color_space == JCS_CMYK;
        if (!cmyk)
            decompressor->out_color_space = bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_EXT_BGRA;
        decompressor->quantize_colors = FALSE;
        // The caller sized its rows for ceil(size / denom). The library rounds other
        // factors (3, 16, ...) to a scale of its own whose output can be larger, which
        // would run past the caller's last row: such a factor fails before any row.
        jpeg_calc_output_dimensions(decompressor);
        const unsigned denom = decompressor->scale_denom;
        if (decompressor->output_width != (decompressor->image_width + denom - 1) / denom ||
            decompressor->output_height != (decompressor->image_height + denom - 1) / denom) {
            error = XBITMAP_ERR_FAILED;
            CloseSource();
            return 0;
        }
        if (!jpeg_start_decompress(decompressor)) {
            error = XBITMAP_ERR_READ; // the data could not be read
            CloseSource();
            return 0;
        }
        const int width = static_cast<int>(decompressor->output_width);
        const int height = static_cast<int>(decompressor->output_height);
        if (stride / bytesPerPixel < width) {
            error = XBITMAP_ERR_FAILED;
            CloseSource();
            return 0;
        }
        JSAMPARRAY scratch =
            (*decompressor->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(decompressor),
                                               JPOOL_IMAGE, static_cast<JDIMENSION>(width) * 4, 1);

        if (ctx->applyIcc) {
            XBitmapBuffer target = {};
            if (ctx->useTargetProfile && ctx->targetProfile.data && ctx->targetProfile.size > 0)
                target = ctx->targetProfile;
            const cmsUInt32Number format = bytesPerPixel == 3 ? TYPE_BGR_8 : TYPE_BGRA_8;
            if (ctx->icc.data && ctx->icc.size > 0) {
                CreateProfileTransform(ctx->icc, target, format, cmyk ? TYPE_CMYK_8_REV : format,
                                       &transform);
            } else if (!cmyk && ctx->exifReader && ctx->exifReader->info.valid &&
                       ctx->exifReader->info.colorSpace == 2) {
                CreateProfileTransform(GetBuiltInAdobeRgbProfile(), target, format, format,
                                       &transform);
            }
        }

        int nextProgress = 0;
        while (decompressor->output_scanline < decompressor->output_height) {
            const int r = static_cast<int>(decompressor->output_scanline);
            uint8_t* row = bits + static_cast<ptrdiff_t>(r) * stride;
            if (cmyk) {
                JSAMPROW in = scratch[0];
                if (jpeg_read_scanlines(decompressor, &in, 1) != 1) {
                    error = XBITMAP_ERR_READ;
                    CloseSource();
                    return 0;
                }
                if (transform.transform) {
                    if (bytesPerPixel == 4)
                        memset(row, 255, static_cast<size_t>(stride));
                    transform.ApplyToRow(in, row, width);
                    ctx->colorConverted = 1;
                } else {
                    XCmykConverter* conv = ctx->cmykConverter;
                    const int done =
                        conv ? (bytesPerPixel == 4 ? conv->ConvertRowToBgra(row, in, width)
                                                   : conv->ConvertRow(width, row, in))
                             : 0;
                    if (!done) {
                        if (bytesPerPixel == 4)
                            CmykRowToBgra32(width, in, row);
                        else
                            CmykRowToBgr24(width, in, row);
                    }
                }
                clearRest.written = r + 1;
            } else {
                // Straight into the caller's rows, as many as the library gives per call
                // (a row group of its upsampler).
                JSAMPROW out[16];
                const int n = std::min(16, height - r);
                for (int i = 0; i < n; i++)
                    out[i] = row + static_cast<ptrdiff_t>(i) * stride;
                const int got = static_cast<int>(
                    jpeg_read_scanlines(decompressor, out, static_cast<JDIMENSION>(n)));
                if (got <= 0) {
                    error = XBITMAP_ERR_READ;
                    CloseSource();
                    return 0;
                }
                if (transform.transform) {
                    for (int i = 0; i < got; i++)
                        transform.ApplyToRow(out[i], out[i], width);
                    ctx->colorConverted = 1;
                }
                clearRest.written = r + got;
            }
            // Every 16 rows, counted from the first row of each call.
            if (progress && r >= nextProgress) {
                nextProgress = (r / 16 + 1) * 16;
                if (ProgressAsksCancel(progress, r, height)) {
                    error = XBITMAP_ERR_CANCELLED;
                    CloseSource();
                    return 0;
                }
            }
        }
        jpeg_finish_decompress(decompressor); // closes the source
        clearRest.done = true;
        headerRead = 0;
    } catch (int code) {
        error = DecodeErrorOf(code);
        CloseSource();
        return 0;
    } catch (...) {
        error = XBITMAP_ERR_LIBRARY;
        CloseSource();
        return 0;
    }
    if (ctx->keepTrailer)
        CaptureTrailer(ctx);
    return 1;
}

int XLibJpeg::CaptureTrailer(XBitmapLoadContext* ctx)
{
    XBitmapStream* s = ctx ? ctx->stream : nullptr;
    if (!s)
        return 0;
    const int end = s->Tell() - unreadAtEnd;
    s->Seek(end, XBITMAP_SEEK_BEGIN);
    const int rest = s->GetSize() - end;
    if (rest < 64)
        return 0;
    uint8_t head[64];
    if (!s->Read(head, 64) || memcmp(head, "RIFF", 4) != 0)
        return 0;
    s->Seek(end, XBITMAP_SEEK_BEGIN);
    if (!ctx->trailer.Alloc(rest))
        return 0;
    if (!s->Read(ctx->trailer.data, rest)) {
        ctx->FreeTrailer();
        return 0;
    }
    return 1;
}

int XLibJpeg::Save(const XBitmap* bitmap, XBitmapStream* stream, const XBitmapSaveOptions* options)
{
    if (!bitmap || !bitmap->bits || !stream || !options)
        return 0;
    if (bitmap->bitsPerPixel != 24 && bitmap->bitsPerPixel != 32) {
        error = XBITMAP_ERR_BAD_DEPTH;
        return 0;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = JpegErrorExit;
    bool created = false;
    try {
        jpeg_create_compress(&cinfo);
        created = true;
        JpegStreamDest(&cinfo, stream);
        cinfo.image_width = static_cast<JDIMENSION>(bitmap->width);
        cinfo.image_height = static_cast<JDIMENSION>(bitmap->height);
        cinfo.input_components = bitmap->bytesPerPixel;
        // The fourth byte of a 32-bit pixel is not stored.
        cinfo.in_color_space = bitmap->bitsPerPixel == 24 ? JCS_EXT_BGR : JCS_EXT_BGRA;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, options->quality, TRUE);
        if (options->quality >= 75) {
            // No chroma subsampling (4:4:4) from quality 75 on.
            cinfo.comp_info[0].h_samp_factor = 1;
            cinfo.comp_info[0].v_samp_factor = 1;
        }
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row =
                bitmap->bits + static_cast<ptrdiff_t>(cinfo.next_scanline) * bitmap->stride;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        return 1;
    } catch (int code) {
        if (code == JERR_FILE_WRITE)
            error = XBITMAP_ERR_WRITE;
    } catch (...) {
    }
    if (created)
        jpeg_destroy_compress(&cinfo);
    return 0;
}
