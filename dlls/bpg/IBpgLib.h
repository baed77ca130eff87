// The contract of the BPG codec library "libbpg32.dll": its export "CreateBpgLib", the
// library object IBpgLib (decoding), the HEVC encoder table IBpgHevcEncoder and the
// records that pass through them. The library (dlls/bpg) and the program
// (image/codecs/XLibBpg, XLibBpgEnc) both compile this header, so the slot order of
// IBpgLib and the record layouts are fixed: a slot is never moved or removed, and the
// 32-bit offsets the program relies on are checked below.
//
// Calling convention: IBpgLib's members are called as the compiler calls C++ virtual
// functions (thiscall on i686); the encoder's three functions are plain cdecl
// functions; "CreateBpgLib" is __stdcall with an undecorated name. A decoder handle and
// an encoder context are used by one thread at a time; several may work on several
// threads at once. The library object itself holds no state.
#pragma once

#include <cstddef>
#include <cstdint>

// The value that "CreateBpgLib" is called with; any other value gives null.
const int kBpgLibInterfaceVersion = 3;

// What IBpgLib::GetInfoFromBuf reports about a file: 20 bytes.
struct BpgImageInfo
{
    uint32_t width;             // 0: the picture's size in pixels
    uint32_t height;            // 4
    uint8_t format;             // 8: the file's pixel format code (0 grey, 1 4:2:0, 2 4:2:2,
                                //    3 4:4:4, 4 4:2:0 and 5 4:2:2 with co-sited chroma)
    uint8_t hasAlpha;           // 9: an alpha plane (a W plane is not alpha)
    uint8_t colourSpace;        // 10: 0 YCbCr BT.601, 1 RGB, 2 YCgCo, 3 YCbCr BT.709,
                                //     4 YCbCr BT.2020
    uint8_t bitDepth;           // 11: 8 to 14
    uint8_t premultipliedAlpha; // 12
    uint8_t hasWPlane;          // 13: a fourth (W) plane: CMYK stored as R, G, B and W
    uint8_t limitedRange;       // 14
    uint8_t hasAnimation;       // 15
    uint16_t loopCount;         // 16: plays of an animation, 0 = without end
    uint8_t reserved[2];        // 18
};
static_assert(sizeof(BpgImageInfo) == 20, "BpgImageInfo is the 20 bytes the caller reserves");
static_assert(offsetof(BpgImageInfo, hasAlpha) == 9 && offsetof(BpgImageInfo, colourSpace) == 10,
              "BpgImageInfo: the caller reads bytes 9 and 10");

// A picture as the program hands it to the encoder (and builds it for itself): up to
// four planes of samples of 1 << sampleShift bytes each. The 32-bit layout is fixed (60
// bytes, the planes at byte 28); the 64-bit build keeps the same fields in their
// natural places.
struct BpgPicture
{
    int32_t width;              // 0
    int32_t height;             // 4
    int32_t format;             // 8: 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4
    uint8_t chromaPhase;        // 12: 1 = chroma centred between luma samples, 0 = co-sited
    uint8_t hasAlpha;           // 13
    uint8_t hasWPlane;          // 14
    uint8_t limitedRange;       // 15
    uint8_t premultipliedAlpha; // 16
    int32_t colourSpace;        // 20: as BpgImageInfo::colourSpace
    uint8_t bitDepth;           // 24
    uint8_t sampleShift;        // 25: bytes per sample is 1 << sampleShift
    uint8_t* planes[4];         // 28: Y, Cb, Cr, alpha (grey pictures: plane 0 only)
    int32_t rowSteps[4];        // 44: bytes from one row to the next, per plane
};
static_assert(offsetof(BpgPicture, colourSpace) == 20 && offsetof(BpgPicture, bitDepth) == 24 &&
                  offsetof(BpgPicture, sampleShift) == 25,
              "BpgPicture layout");
static_assert(sizeof(void*) != 4 || offsetof(BpgPicture, planes) == 28,
              "BpgPicture: the i686 planes are at byte 28");
static_assert(sizeof(void*) != 4 || offsetof(BpgPicture, rowSteps) == 44,
              "BpgPicture: the i686 row steps are at byte 44");
static_assert(sizeof(void*) != 4 || sizeof(BpgPicture) == 60,
              "BpgPicture: the i686 record is 60 bytes");

// The block handed to IBpgHevcEncoder::Open: ten int32 values, 40 bytes.
struct BpgHevcSettings
{
    int32_t width;            // the picture's size (the encoder pads it as it needs)
    int32_t height;
    int32_t chromaFormat;     // 0 grey, 1 4:2:0, 2 4:2:2, 3 4:4:4
    int32_t bitDepth;         // 8 (the encoder of this library codes 8-bit samples)
    int32_t intraOnly;        // every picture a key picture
    int32_t quantiser;        // 0-51, a constant quantiser
    int32_t lossless;
    int32_t pictureHash;      // decoded-picture hash messages
    int32_t compressionLevel; // 1 (fastest) - 9 (smallest)
    int32_t verbose;          // the encoder's own messages on the standard error stream
};
static_assert(sizeof(BpgHevcSettings) == 40, "BpgHevcSettings is ten int32 values");

// The HEVC encoder: a table of three plain functions.
struct IBpgHevcEncoder
{
    // A new encoder context for pictures of the settings' size and format, or null when
    // a setting is out of range or the encoder cannot be made.
    void* (*Open)(const BpgHevcSettings* settings);
    // Encodes one picture: its size, format and bit depth must be the context's, with
    // samples of one byte (sampleShift 0). 0 on success, negative on failure (the
    // context must still be closed).
    int (*Encode)(void* context, const BpgPicture* picture);
    // Finishes the stream and ends the context (in every case). The result is the
    // length of the HEVC stream with start codes, beginning with its parameter sets,
    // and *data its bytes, which the caller frees with VirtualFree (MEM_RELEASE);
    // negative on failure (then *data is null).
    int (*Close)(void* context, uint8_t** data);
};

// IBpgLib::GetInfoFromBuf's answer for a header whose picture the file's data could
// never code (a damaged size or a file cut far short).
const int kBpgLibTooLittleData = -5;

// An open library decoder; opaque to the program.
typedef void* BpgDecoderHandle;

// The library object. Slot 0 is kept free and never called.
class IBpgLib
{
public:
    // 0. Not called.
    virtual void Reserved() = 0;
    // 1. Reads the file's header (the whole file, len bytes, may be given) into info;
    // reserved must be null. 0, or negative when the header is not a BPG header the
    // library decodes (kBpgLibTooLittleData: the data is far too short for the picture).
    virtual int GetInfoFromBuf(BpgImageInfo* info, void* reserved, const uint8_t* buf,
                               int len) = 0;
    // 2. A new decoder handle, or null.
    virtual BpgDecoderHandle OpenDecoder() = 0;
    // 3. Frees the handle and everything it holds (null is ignored).
    virtual void CloseDecoder(BpgDecoderHandle handle) = 0;
    // 4. Takes the whole file for decoding: reads its headers and prepares the frames.
    // The handle reads buf in place: the bytes must stay until CloseDecoder. 0, or
    // negative on failure.
    virtual int Decode(BpgDecoderHandle handle, const uint8_t* buf, int len) = 0;
    // 5. Decodes the next frame and prepares its rows: format 0 for B, G, R, 1 for B, G,
    // R, A. 0, or negative when the frame cannot be decoded or no frame is left.
    virtual int Start(BpgDecoderHandle handle, int format) = 0;
    // 6. Writes the next row of the current frame, top row first: the picture's width
    // times 3 or 4 bytes. After the last row (or without a started frame) nothing is
    // written.
    virtual void GetLine(BpgDecoderHandle handle, uint8_t* row) = 0;
    // 7. The current frame lasts *num / *den seconds.
    virtual void GetFrameDuration(BpgDecoderHandle handle, int* num, int* den) = 0;
    // 8. The HEVC encoder table (static: never freed).
    virtual IBpgHevcEncoder* GetHevcEncoder() = 0;
};

// The export "CreateBpgLib": the process's one library object for
// kBpgLibInterfaceVersion (never released), else null.
typedef IBpgLib*(__stdcall* CreateBpgLibFn)(int version);
