#include "dlls/bpg/XBpgEncoder.h"

#include <windows.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <x265.h>

namespace {

const char* const kPresets[9] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                 "medium",    "slow",      "slower",   "veryslow"};

// The block size used for pictures smaller than x265's coding tree block.
const int kSmallBlock = 16;

struct EncoderContext
{
    ~EncoderContext()
    {
        if (encoder)
            x265_encoder_close(encoder);
        if (param)
            x265_param_free(param);
    }

    x265_param* param = nullptr;
    x265_encoder* encoder = nullptr;
    int width = 0;       // the pictures' size
    int height = 0;
    int codedWidth = 0;  // the size x265 codes (padded for small pictures)
    int codedHeight = 0;
    int chromaFormat = 0;
    int pictures = 0;
    bool failed = false;
    std::vector<uint8_t> stream; // the parameter sets, then every picture's units
    std::vector<uint8_t> padded; // a small picture's planes, padded
};

void AppendNals(EncoderContext* c, const x265_nal* nals, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        c->stream.insert(c->stream.end(), nals[i].payload, nals[i].payload + nals[i].sizeBytes);
}

int RoundUp(int v, int step)
{
    return (v + step - 1) / step * step;
}

void* OpenContext(const BpgHevcSettings* s)
{
    if (!s || s->width <= 0 || s->height <= 0 || s->width > (1 << 16) || s->height > (1 << 16) ||
        s->chromaFormat < 0 || s->chromaFormat > 3 || s->bitDepth != 8 || s->quantiser < 0 ||
        s->quantiser > 51)
        return nullptr;
    std::unique_ptr<EncoderContext> c(new (std::nothrow) EncoderContext);
    if (!c)
        return nullptr;
    c->width = s->width;
    c->height = s->height;
    c->chromaFormat = s->chromaFormat;
    int level = s->compressionLevel;
    level = level < 1 ? 1 : level > 9 ? 9 : level;
    x265_param* p = c->param = x265_param_alloc();
    if (!p || x265_param_default_preset(p, kPresets[level - 1], nullptr) != 0)
        return nullptr;
    p->logLevel = s->verbose ? X265_LOG_INFO : X265_LOG_NONE;
    p->internalCsp = s->chromaFormat; // X265_CSP_I400 ... I444 have the same numbers
    p->internalBitDepth = 8;
    p->sourceBitDepth = 8;
    p->fpsNum = 25;
    p->fpsDenom = 1;
    p->bRepeatHeaders = 0;
    p->bAnnexB = 1;
    p->bEmitInfoSEI = 0;
    p->bEmitHRDSEI = 0;
    p->bEnableAccessUnitDelimiters = 0;
    p->decodedPictureHashSEI = s->pictureHash ? 1 : 0; // 1: MD5
    p->maxSlices = 1;
    // One picture at a time: frame threads have nothing to share, and left at 0 x265
    // counts processors by NUMA node, which can give 0 (a division by zero in encode
    // when wavefront coding is off, as for a picture of one block row).
    p->frameNumThreads = 1;
    p->bEnableRectInter = 1;
    p->bEnableAMP = 1;
    p->bEnableTemporalMvp = 1;
    p->scalingLists = "off";
    p->bframes = 0;
    p->maxNumReferences = 1;
    p->bOpenGOP = 0;
    p->keyframeMax = s->intraOnly ? 1 : 250;
    p->rc.rateControlMode = X265_RC_CQP;
    p->rc.qp = s->quantiser;
    p->rc.ipFactor = 1.0;
    p->rc.pbFactor = 1.0;
    p->bLossless = s->lossless ? 1 : 0;
    if (s->width < static_cast<int>(p->maxCUSize) || s->height < static_cast<int>(p->maxCUSize)) {
        p->maxCUSize = kSmallBlock;
        p->minCUSize = kSmallBlock;
        if (p->maxTUSize > static_cast<uint32_t>(kSmallBlock))
            p->maxTUSize = kSmallBlock;
        c->codedWidth = RoundUp(s->width, kSmallBlock);
        c->codedHeight = RoundUp(s->height, kSmallBlock);
    } else {
        // x265 needs whole chroma samples; the minimum coding block does the rest.
        c->codedWidth = RoundUp(s->width, 2);
        c->codedHeight = RoundUp(s->height, 2);
    }
    // The depth limits of both kinds are checked against the tree block.
    while (p->tuQTMaxIntraDepth > 1 && (1u << (1 + p->tuQTMaxIntraDepth)) > p->maxCUSize)
        p->tuQTMaxIntraDepth--;
    p->tuQTMaxInterDepth = p->tuQTMaxIntraDepth;
    p->sourceWidth = c->codedWidth;
    p->sourceHeight = c->codedHeight;
    c->encoder = x265_encoder_open(p);
    x265_nal* nals = nullptr;
    uint32_t count = 0;
    if (!c->encoder || x265_encoder_headers(c->encoder, &nals, &count) < 0)
        return nullptr;
    AppendNals(c.get(), nals, count);
    return c.release();
}

// Copies plane rows of w samples (h rows) into a block of cw x ch samples, repeating
// the last column and row.
void PadPlane(const uint8_t* src, int step, int w, int h, uint8_t* dst, int cw, int ch)
{
    for (int y = 0; y < ch; y++) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(y < h ? y : h - 1) * step;
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * cw;
        memcpy(d, s, static_cast<size_t>(w));
        memset(d + w, s[w - 1], static_cast<size_t>(cw - w));
    }
}

int EncodePicture(void* context, const BpgPicture* pic)
{
    EncoderContext* c = static_cast<EncoderContext*>(context);
    if (!c || !pic || c->failed)
        return -1;
    if (pic->width != c->width || pic->height != c->height || pic->format != c->chromaFormat ||
        pic->bitDepth != 8 || pic->sampleShift != 0) {
        c->failed = true;
        return -1;
    }
    x265_picture in;
    x265_picture_init(c->param, &in);
    in.bitDepth = 8;
    in.colorSpace = c->chromaFormat;
    in.pts = c->pictures;
    const int planes = c->chromaFormat == 0 ? 1 : 3;
    const int xs = c->chromaFormat == 1 || c->chromaFormat == 2 ? 1 : 0;
    const int ys = c->chromaFormat == 1 ? 1 : 0;
    if (c->codedWidth != c->width || c->codedHeight != c->height) {
        size_t offsets[3] = {0, 0, 0};
        size_t total = 0;
        for (int i = 0; i < planes; i++) {
            offsets[i] = total;
            const int sx = i ? xs : 0, sy = i ? ys : 0;
            total += static_cast<size_t>(c->codedWidth >> sx) * (c->codedHeight >> sy);
        }
        c->padded.resize(total);
        for (int i = 0; i < planes; i++) {
            const int sx = i ? xs : 0, sy = i ? ys : 0;
            const int cw = c->codedWidth >> sx, ch = c->codedHeight >> sy;
            PadPlane(pic->planes[i], pic->rowSteps[i], (c->width + sx) >> sx,
                     (c->height + sy) >> sy, c->padded.data() + offsets[i], cw, ch);
            in.planes[i] = c->padded.data() + offsets[i];
            in.stride[i] = cw;
        }
    } else {
        for (int i = 0; i < planes; i++) {
            in.planes[i] = pic->planes[i];
            in.stride[i] = pic->rowSteps[i];
        }
    }
    x265_nal* nals = nullptr;
    uint32_t count = 0;
    if (x265_encoder_encode(c->encoder, &nals, &count, &in, nullptr) < 0) {
        c->failed = true;
        return -1;
    }
    AppendNals(c, nals, count);
    c->pictures++;
    return 0;
}

int Finish(EncoderContext* c, uint8_t** data)
{
    int result = -1;
    if (!c->failed && c->pictures > 0 && data) {
        // Pictures still in the encoder come out now.
        for (;;) {
            x265_nal* nals = nullptr;
            uint32_t count = 0;
            const int r = x265_encoder_encode(c->encoder, &nals, &count, nullptr, nullptr);
            if (r < 0) {
                c->failed = true;
                break;
            }
            AppendNals(c, nals, count);
            if (r == 0)
                break;
        }
        const size_t size = c->stream.size();
        if (!c->failed && size <= static_cast<size_t>(INT_MAX)) {
            void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            if (block) {
                memcpy(block, c->stream.data(), size);
                *data = static_cast<uint8_t*>(block);
                result = static_cast<int>(size);
            }
        }
    }
    return result;
}

// The table's functions: nothing is thrown across them (the program is not this
// library's C++ run time).
void* Open(const BpgHevcSettings* s)
{
    try {
        return OpenContext(s);
    } catch (...) {
        return nullptr;
    }
}

int Encode(void* context, const BpgPicture* pic)
{
    try {
        return EncodePicture(context, pic);
    } catch (...) {
        if (context)
            static_cast<EncoderContext*>(context)->failed = true;
        return -1;
    }
}

int Close(void* context, uint8_t** data)
{
    if (data)
        *data = nullptr;
    EncoderContext* c = static_cast<EncoderContext*>(context);
    if (!c)
        return -1;
    int result = -1;
    try {
        result = Finish(c, data);
    } catch (...) {
        if (data && *data) {
            VirtualFree(*data, 0, MEM_RELEASE);
            *data = nullptr;
        }
        result = -1;
    }
    delete c;
    return result;
}

IBpgHevcEncoder g_encoder = {Open, Encode, Close};

} // namespace

IBpgHevcEncoder* GetBpgHevcEncoder()
{
    return &g_encoder;
}
