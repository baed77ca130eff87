// XLibBpgEnc: the BPG writer. The program does everything but the HEVC coding: it
// converts the bitmap to full-range BT.601 YCbCr 4:2:0 with a separate alpha picture
// (XBpgPicture.h), hands the pictures to the HEVC encoder of "libbpg32.dll"
// (IBpgHevcEncoder), writes the file header and turns the encoder's streams into the
// file's picture data (XBpgPictureData.h).
//
// Quality 0-100 becomes the quantiser 51 - quality * 51 / 100 (a value outside 0-100 is
// taken as the nearest end); lossless and method are not used. Every failure inside one
// save is thrown as an XBITMAP_ERR value and caught by EncodeImage; every encoder
// context opened is closed on every way out. One object serves one save on the caller's
// thread (the batch conversion's worker).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "dlls/bpg/IBpgLib.h"
#include "image/XBitmapCodec.h"

class XBitmapCodecRegistry;

// The writer's settings (CreateBpgWriterSettings: the defaults in brackets).
struct BpgWriterSettings
{
    int quantiser = 28;       // 0-51
    int alphaQuantiser = -1;  // -1: the quantiser
    int lossless = 0;
    int chromaFormat = 1;     // 4:2:0
    int pictureHash = 0;
    int compressionLevel = 8; // 1-9
    int verbose = 0;
    int animated = 0;         // still images only
};

// One save's state: the settings, the library's encoder and its open contexts. Deleting
// it closes a context still open (and frees what it returns).
struct BpgWriterState
{
    ~BpgWriterState();

    BpgWriterSettings settings;
    IBpgHevcEncoder* hevcEncoder = nullptr;
    int frameCount = 0;
    void* colourContext = nullptr;
    void* alphaContext = nullptr;
};

BpgWriterSettings* CreateBpgWriterSettings();
BpgWriterState* CreateBpgWriterState(const BpgWriterSettings& settings, IBpgLib* library);

class XLibBpgEnc : public XBitmapEncoder
{
public:
    // A writer over the process's library (loaded on the first use).
    XLibBpgEnc();
    // A writer over this library object (null: none, every save fails).
    explicit XLibBpgEnc(IBpgLib* library);
    ~XLibBpgEnc() override;
    XLibBpgEnc(const XLibBpgEnc&) = delete;
    XLibBpgEnc& operator=(const XLibBpgEnc&) = delete;

    // Writes a 24- or 32-bit bitmap (32 bits: always with an alpha picture). 0 with
    // XBITMAP_ERR_FAILED without the library or when it fails, XBITMAP_ERR_WRITE when the
    // stream fails, XBITMAP_ERR_NO_MEMORY when the pictures cannot be made.
    int Save(const XBitmap* bitmap, XBitmapStream* stream,
             const XBitmapSaveOptions* options) override;
    int GetError() override { return error; }

    // Creates the settings (the quantiser and compression level 8) and the state; 0
    // without the library or when an encoder is open already.
    int OpenEncoder(int quantiser);
    // Builds the picture and encodes it into the stream; false with the error kept.
    bool EncodeImage(const XBitmap* bitmap, XBitmapStream* stream);

    int error;
    void* reserved;          // always null
    IBpgLib* bpgLib;         // the library's object; not released
    BpgWriterState* state;   // owned, during a save
    BpgWriterSettings* settings; // owned, during a save
};

// XBitmapStream::Write of the bytes; a failed write throws XBITMAP_ERR_WRITE.
int BpgStreamWrite(XBitmapStream* stream, const uint8_t* data, int length);
// The quantiser of a save quality.
int BpgQuantiserOfQuality(int quality);
// The file header of a picture (the unpadded size): magic, the two bytes of flags, and
// width, height and a picture data length of 0 as ue7 numbers.
void WriteBpgFileHeader(const BpgPicture& picture, bool alphaPicture, int width, int height,
                        std::vector<uint8_t>* out);
// Encodes one 4:4:4 picture of 16-bit samples (BpgPictureFromBitmap's) through the
// state's contexts (opened for the first picture, after which the file header is
// written) and writes its picture data; throws XBITMAP_ERR values. The picture stays
// the caller's; its alpha plane moves to a picture of its own, freed here.
void EncodeBpgPicture(BpgPicture* picture, BpgWriterState* state, XBitmapStream* stream);

XBitmapEncoder* CreateBpgEncoder();
// Registers {null, CreateBpgEncoder, XBFT_BPG}.
void RegisterBpgEncoder(XBitmapCodecRegistry& registry);
