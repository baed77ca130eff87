// XLibOpenJpeg: the JPEG 2000 decoder over OpenJPEG, for the JP2 file format and the
// bare J2K codestream alike (the first bytes of the stream decide, whatever type
// detection said). Decodes tile by tile into the caller's B, G, R (, A) rows.
//
// One component is grey, two grey and alpha, three colour, four colour and alpha;
// more are refused. Components at coarser sampling than the first are spread over
// the pixels they cover, sYCC colour (as the file says, or chroma sampled coarser than
// luma) becomes RGB, and samples of any precision are scaled to 8 bits (signed ones
// offset first). Every tile is clipped to the target. A component finer than the first,
// or of more than 31 bits, is refused. Runs on the caller's thread; each object owns its
// library objects.
#pragma once

#include <cstdint>

#include "image/XBitmapCodec.h"

struct opj_image;
class XBitmapCodecRegistry;

class XLibOpenJpeg : public XBitmapDecoder
{
public:
    XLibOpenJpeg();
    ~XLibOpenJpeg() override;
    XLibOpenJpeg(const XLibOpenJpeg&) = delete;
    XLibOpenJpeg& operator=(const XLibOpenJpeg&) = delete;

    int ReadHeader(XBitmapLoadContext* ctx) override;
    // bytesPerPixel 3 or 4 (else XBITMAP_ERR_PIXEL_SIZE).
    int Decode(XBitmapLoadContext* ctx, uint8_t* bits, int stride, int padding,
               int bytesPerPixel) override;
    // Destroys stream, codec and image, in that order.
    void Close() override;
    int GetError() override { return error; }

    int error;
    XBitmapProgress* progress; // the context's; not otherwise used
    void* codec;               // opj_codec_t (owned)
    opj_image* image;          // the header's image description (owned)
    void* stream;              // opj_stream_t over the context's stream (owned)

private:
    int CopyTile(const uint8_t* data, uint32_t dataSize, const int32_t tile[4], uint8_t* bits,
                 int stride, int bytesPerPixel);
};

XBitmapDecoder* CreateOpenJpegDecoder();
// Registers {CreateOpenJpegDecoder, null, XBFT_JP2} and {CreateOpenJpegDecoder, null,
// XBFT_J2K}.
void RegisterOpenJpegCodec(XBitmapCodecRegistry& registry);
