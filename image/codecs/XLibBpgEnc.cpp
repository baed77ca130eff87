#include "image/codecs/XLibBpgEnc.h"

#include <climits>
#include <memory>
#include <new>

#include "dlls/bpg/XBpgBitstream.h"
#include "image/XBitmap.h"
#include "image/XBitmapCodecRegistry.h"
#include "image/XBitmapGlobals.h"
#include "image/XBitmapStream.h"
#include "image/codecs/XBpgPicture.h"
#include "image/codecs/XBpgPictureData.h"
#include "image/codecs/XLibBpg.h"

namespace {

const XBitmapCodecEntry kBpgSaveEntry = {nullptr, CreateBpgEncoder, XBFT_BPG};
const uint8_t kMagic[4] = {0x42, 0x50, 0x47, 0xFB};

struct PictureFree
{
    void operator()(BpgPicture* p) const { FreeBpgPicture(p); }
};
typedef std::unique_ptr<BpgPicture, PictureFree> PicturePtr;

// A stream block of the library's encoder, released with VirtualFree.
struct EncodedStream
{
    ~EncodedStream()
    {
        if (data)
            VirtualFree(data, 0, MEM_RELEASE);
    }
    uint8_t* data = nullptr;
    int length = -1;
};

// Closes the context (always) and takes its stream.
void CloseContext(IBpgHevcEncoder* encoder, void** context, EncodedStream* out)
{
    out->length = encoder->Close(*context, &out->data);
    *context = nullptr;
}

[[noreturn]] void Fail(const char* text)
{
    WriteBpgDiagnostic("%s", text);
    throw XBITMAP_ERR_FAILED;
}

void WriteBpgPictureData(BpgWriterState* state, XBitmapStream* stream)
{
    EncodedStream colour, alpha;
    const bool withAlpha = state->alphaContext != nullptr;
    CloseContext(state->hevcEncoder, &state->colourContext, &colour);
    if (colour.length < 0)
        Fail("Error while encoding picture");
    if (withAlpha) {
        CloseContext(state->hevcEncoder, &state->alphaContext, &alpha);
        if (alpha.length < 0)
            Fail("Error while encoding picture (alpha plane)");
    }
    std::vector<uint8_t> data;
    if (BuildBpgPictureData(colour.data, colour.length, withAlpha ? alpha.data : nullptr,
                            alpha.length, &data) < 0)
        Fail("Error while creating HEVC data");
    BpgStreamWrite(stream, data.data(), static_cast<int>(data.size()));
}

} // namespace

// ---- settings and state ----

BpgWriterSettings* CreateBpgWriterSettings()
{
    return new (std::nothrow) BpgWriterSettings;
}

BpgWriterState* CreateBpgWriterState(const BpgWriterSettings& settings, IBpgLib* library)
{
    IBpgHevcEncoder* encoder = library ? library->GetHevcEncoder() : nullptr;
    if (!encoder)
        return nullptr;
    BpgWriterState* state = new (std::nothrow) BpgWriterState;
    if (!state)
        return nullptr;
    state->settings = settings;
    state->hevcEncoder = encoder;
    return state;
}

BpgWriterState::~BpgWriterState()
{
    // A save that failed after opening a context leaves it here.
    EncodedStream dropped;
    if (colourContext)
        CloseContext(hevcEncoder, &colourContext, &dropped);
    EncodedStream droppedAlpha;
    if (alphaContext)
        CloseContext(hevcEncoder, &alphaContext, &droppedAlpha);
}

// ---- the writer ----

XBitmapEncoder* CreateBpgEncoder()
{
    return new (std::nothrow) XLibBpgEnc();
}

void RegisterBpgEncoder(XBitmapCodecRegistry& registry)
{
    registry.Add(kBpgSaveEntry);
}

XLibBpgEnc::XLibBpgEnc() : XLibBpgEnc(GetBpgLibrary(XBitmapGlobals::Instance().GetBpgDll())) {}

XLibBpgEnc::XLibBpgEnc(IBpgLib* library)
    : error(0), reserved(nullptr), bpgLib(library), state(nullptr), settings(nullptr)
{
}

XLibBpgEnc::~XLibBpgEnc()
{
    delete state;
    delete settings;
}

int BpgQuantiserOfQuality(int quality)
{
    quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    return 51 - quality * 51 / 100;
}

int BpgStreamWrite(XBitmapStream* stream, const uint8_t* data, int length)
{
    if (length > 0 && !stream->Write(data, length))
        throw XBITMAP_ERR_WRITE;
    return length;
}

void WriteBpgFileHeader(const BpgPicture& p, bool alphaPicture, int width, int height,
                        std::vector<uint8_t>* out)
{
    int format = p.format;
    if (p.chromaPhase == 0 && format == 1)
        format = 4;
    else if (p.chromaPhase == 0 && format == 2)
        format = 5;
    const int alpha1 = alphaPicture && !p.hasWPlane ? 1 : 0;
    const int alpha2 = alpha1 ? p.premultipliedAlpha : (alphaPicture && p.hasWPlane ? 1 : 0);
    out->assign(kMagic, kMagic + 4);
    out->push_back(static_cast<uint8_t>((format << 5) | (alpha1 << 4) | (p.bitDepth - 8)));
    out->push_back(static_cast<uint8_t>((p.colourSpace << 4) | (alpha2 << 2) |
                                        ((p.limitedRange ? 1 : 0) << 1)));
    WriteUe7(*out, static_cast<uint32_t>(width));
    WriteUe7(*out, static_cast<uint32_t>(height));
    WriteUe7(*out, 0); // the picture data goes up to the end of the file
}

void EncodeBpgPicture(BpgPicture* picture, BpgWriterState* state, XBitmapStream* stream)
{
    IBpgHevcEncoder* encoder = state->hevcEncoder;
    // The alpha plane becomes a grey picture of its own.
    PicturePtr alpha;
    if (picture->planes[3]) {
        alpha.reset(static_cast<BpgPicture*>(calloc(1, sizeof(BpgPicture))));
        if (!alpha)
            throw XBITMAP_ERR_NO_MEMORY;
        alpha->width = picture->width;
        alpha->height = picture->height;
        alpha->format = 0;
        alpha->colourSpace = 0;
        alpha->bitDepth = picture->bitDepth;
        alpha->sampleShift = picture->sampleShift;
        alpha->planes[0] = picture->planes[3];
        alpha->rowSteps[0] = picture->rowSteps[3];
        picture->planes[3] = nullptr;
        picture->rowSteps[3] = 0;
    }
    if (!DownsampleChroma420(picture))
        Fail("Cannot convert image");
    const int width = picture->width, height = picture->height;
    PadBpgPicture(picture);
    if (alpha)
        PadBpgPicture(alpha.get());
    if (!NarrowBpgPicture(picture) || (alpha && !NarrowBpgPicture(alpha.get())))
        throw XBITMAP_ERR_NO_MEMORY;

    const BpgWriterSettings& s = state->settings;
    if (state->frameCount == 0) {
        BpgHevcSettings hevc = {picture->width, picture->height, picture->format, 8, 1,
                                s.quantiser,    s.lossless,      s.pictureHash,   s.compressionLevel,
                                s.verbose};
        state->colourContext = encoder->Open(&hevc);
        if (!state->colourContext)
            Fail("Error while opening encoder");
        if (alpha) {
            hevc.chromaFormat = 0;
            hevc.quantiser = s.alphaQuantiser >= 0 ? s.alphaQuantiser : s.quantiser;
            state->alphaContext = encoder->Open(&hevc);
            if (!state->alphaContext)
                Fail("Error while opening alpha encoder");
        }
        std::vector<uint8_t> header;
        WriteBpgFileHeader(*picture, alpha != nullptr, width, height, &header);
        BpgStreamWrite(stream, header.data(), static_cast<int>(header.size()));
    }
    if (encoder->Encode(state->colourContext, picture) < 0)
        Fail("Error while encoding picture");
    if (alpha && encoder->Encode(state->alphaContext, alpha.get()) < 0)
        Fail("Error while encoding picture (alpha plane)");
    alpha.reset();
    state->frameCount++;
    WriteBpgPictureData(state, stream);
}

int XLibBpgEnc::OpenEncoder(int quantiser)
{
    if (!bpgLib || state || settings)
        return 0;
    settings = CreateBpgWriterSettings();
    if (!settings)
        return 0;
    settings->quantiser = quantiser;
    settings->compressionLevel = 8;
    state = CreateBpgWriterState(*settings, bpgLib);
    if (!state) {
        delete settings;
        settings = nullptr;
        return 0;
    }
    return 1;
}

bool XLibBpgEnc::EncodeImage(const XBitmap* bitmap, XBitmapStream* stream)
{
    PicturePtr picture(BpgPictureFromBitmap(*bitmap));
    if (!picture) {
        error = XBITMAP_ERR_NO_MEMORY;
        return false;
    }
    try {
        EncodeBpgPicture(picture.get(), state, stream);
    } catch (XBITMAP_ERR e) {
        error = e;
        return false;
    } catch (const std::bad_alloc&) {
        error = XBITMAP_ERR_NO_MEMORY;
        return false;
    }
    return true;
}

int XLibBpgEnc::Save(const XBitmap* bitmap, XBitmapStream* stream,
                     const XBitmapSaveOptions* options)
{
    error = 0;
    if (!bitmap || !bitmap->bits || !stream || !options) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    if (!OpenEncoder(BpgQuantiserOfQuality(options->quality))) {
        error = XBITMAP_ERR_FAILED;
        return 0;
    }
    const bool ok = EncodeImage(bitmap, stream);
    // closes what a failure left open
    delete state;
    state = nullptr;
    delete settings;
    settings = nullptr;
    return ok ? 1 : 0;
}
