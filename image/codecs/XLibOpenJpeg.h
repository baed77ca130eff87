// XLibOpenJpeg: the JPEG 2000 decoder over OpenJPEG, for the JP2 file format and the
// bare J2K codestream alike (the first bytes of the stream decide, whatever type
// detection said). Decodes tile by tile into the caller's B, G, R (, A) rows.
//
// One component is grey, two grey and alpha, three colour, four colour and alpha;
// more are refused. Components at coarser sampling than the first are spread over
// the pixels they cover, sYCC colour (as the file says, or chroma sampled coarser than
// luma) becomes RGB, and samples of any precision are scaled to 8 bits (signed ones
// offset first). Every tile is clipped to the target. A component finer than the first,
// or of more than 31 bits, is refused. A JP2 file's palette (its pclr and cmap boxes)
// and channel definitions (cdef) are applied to the samples after the tiles, as the
// library's own full decode applies them, and its ICC profile is read into the context
// (and applied when asked). Runs on the caller's thread; each object owns its library
// objects.
#pragma once

#include <cstdint>
#include <vector>

#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;
class XBitmapStream;
struct opj_image;

// What a JP2 header says about the channels: a palette and the components it maps, and
// which channel is which colour or the opacity.
struct XJp2Channels
{
    // Palette: entries x columns values, column c of entry e at [e * columns + c].
    int entries = 0;
    int columns = 0;
    std::vector<uint32_t> values;
    std::vector<int> columnBits; // precision of each column
    // Component mapping: channel i is component component[i], through palette column
    // column[i] when that is not -1. Empty: channel i is component i.
    std::vector<int> component;
    std::vector<int> column;
    // Channel definitions: the channel of each colour (red or grey, green, blue) and of
    // the opacity; -1 where the file defines none.
    int colour[3] = {-1, -1, -1};
    int opacity = -1;
    bool defined = false; // a cdef box was read
    // The ICC profile of the first "colr" (colour) box, when it gives one.
    std::vector<uint8_t> icc;
    bool colourSeen = false;
};

// Reads the "colr" (colour), palette, component mapping and channel definition
// boxes of a JP2 file's
// header box from the stream's position (the file's start), leaving the stream where it
// was. A box that makes no sense is ignored as if it were absent.
void ReadJp2Channels(XBitmapStream* stream, XJp2Channels* channels);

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
    XJp2Channels channels;     // of a JP2 file; empty for a codestream

private:
    int CopyTile(const uint8_t* data, uint32_t dataSize, const int32_t tile[4], uint8_t* bits,
                 int stride, int bytesPerPixel);
};

XBitmapDecoder* CreateOpenJpegDecoder();
// Registers {CreateOpenJpegDecoder, null, XBFT_JP2} and {CreateOpenJpegDecoder, null,
// XBFT_J2K}.
void RegisterOpenJpegCodec(XBitmapCodecRegistry& registry);
