// XBpgDecoder: one open BPG decoder of the library (IBpgLib's decoder handle): the
// parsed header, one libde265 decoder for the colour stream and, with an alpha (or W)
// plane, a second one for the layer-1 units, each fed the parameter sets built from the
// header. Start decodes the next frame of both streams (each stream's units up to the
// first unit of its next picture), GetLine converts one row of it.
//
// The file's bytes are the caller's and are read in place: they must stay until the
// decoder is deleted. One thread at a time; the libde265 decoders run worker threads
// of their own for large pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dlls/bpg/XBpgColour.h"
#include "dlls/bpg/XBpgFile.h"

struct de265_image;

// Why Decode or Start failed.
enum BpgDecodeError
{
    kBpgDecodeOk = 0,
    kBpgDecodeBadFile = -1,     // the header cannot be read (ParseBpgFile's refusal)
    kBpgDecodeNoDecoder = -2,   // the HEVC decoder cannot be made
    kBpgDecodeNotReady = -3,    // Start before a successful Decode
    kBpgDecodeNoFrame = -4,     // no further picture in the data (also the normal end,
                                // and the end after a picture whose slices did not fit it)
    kBpgDecodeWrongPicture = -5, // the picture is smaller than the header says, or of
                                 // another format or depth; or the data declares a
                                 // picture of another size (the frames end there)
    kBpgDecodeBadFormat = -6,   // an output format other than 0 and 1
};

class XBpgDecoder
{
public:
    XBpgDecoder();
    ~XBpgDecoder();
    XBpgDecoder(const XBpgDecoder&) = delete;
    XBpgDecoder& operator=(const XBpgDecoder&) = delete;

    // Reads the header of data[0, size) and makes the HEVC decoders. kBpgDecodeOk or a
    // BpgDecodeError; may be called once.
    int Decode(const uint8_t* data, size_t size);
    // Decodes the next frame for output as 3 (format 0) or 4 (format 1) bytes per pixel.
    int Start(int format);
    // Writes the next row of the started frame; nothing after the last row.
    void GetLine(uint8_t* row);
    // The started frame's display time: its duration count (1 unless the frame says)
    // times the file's frame period.
    void GetFrameDuration(int* num, int* den) const;

    // The planes of the started frame, for checks: plane 0-2 of the colour picture,
    // 3 the alpha (W) picture's luma; null when absent.
    BpgPlane GetPlane(int index) const;
    const BpgFileHeader& Header() const { return m_header; }

private:
    struct Stream;

    bool DecodeNextPicture(Stream& stream, bool colour);
    void ReleasePictures();

    const uint8_t* m_data = nullptr;
    BpgFileHeader m_header;
    Stream* m_colour = nullptr;
    Stream* m_alpha = nullptr;
    XBpgRowConverter m_converter;
    bool m_started = false;
    int m_bytesPerPixel = 3;
    int m_row = 0;
    uint32_t m_frameDuration = 1;
};
