#include "image/XColorManagement.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// ---- ICC pieces in JPEG APP2 segments ----

const char kIccIdentifier[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
const int kIccPieceHeader = 14; // identifier, sequence number, piece count

// ---- fingerprints ----

const uint64_t kPrime = 2147483647u; // 2^31 - 1

uint64_t PowMod(uint64_t b, uint64_t e)
{
    uint64_t r = 1;
    b %= kPrime;
    while (e) {
        if (e & 1)
            r = r * b % kPrime;
        b = b * b % kPrime;
        e >>= 1;
    }
    return r;
}

uint64_t SubMod(uint64_t a, uint64_t b)
{
    return (a + kPrime - b % kPrime) % kPrime;
}

// The published sRGB IEC61966-2.1 profile (3144 bytes, 1998) and Adobe RGB (1998)
// profile (560 bytes), fingerprinted from the published files.
const XIccFingerprint kSrgbPrint = {3144, 259021u, 519784909u, 1911568934u};
const XIccFingerprint kAdobeRgbPrint = {560, 20590u, 5452933u, 1968262165u};
const int kProPhotoSize = 940;

uint32_t GetBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The published ProPhoto RGB profile: 940 bytes, RGB data, and a 'desc' tag whose text
// names ProPhoto RGB.
bool IsProPhotoProfile(const uint8_t* p, int size)
{
    if (size != kProPhotoSize || memcmp(p + 16, "RGB ", 4) != 0 || memcmp(p + 36, "acsp", 4) != 0)
        return false;
    const uint32_t tags = GetBigEndian32(p + 128);
    if (tags > static_cast<uint32_t>((size - 132) / 12))
        return false;
    for (uint32_t i = 0; i < tags; i++) {
        const uint8_t* entry = p + 132 + i * 12;
        if (memcmp(entry, "desc", 4) != 0)
            continue;
        const uint32_t offset = GetBigEndian32(entry + 4);
        const uint32_t length = GetBigEndian32(entry + 8);
        if (offset > static_cast<uint32_t>(size) || length > static_cast<uint32_t>(size) - offset)
            return false;
        static const char kName[] = "ProPhoto RGB";
        const size_t nameLength = sizeof(kName) - 1;
        for (uint32_t k = 0; k + nameLength <= length; k++) {
            if (memcmp(p + offset + k, kName, nameLength) == 0)
                return true;
        }
        return false;
    }
    return false;
}

// ---- built-in profiles ----

struct BuiltInProfile
{
    void* data;
    int size;
};

// Saves a Little CMS profile to a heap block that lives for the process.
BuiltInProfile SaveProfile(cmsHPROFILE profile)
{
    BuiltInProfile out = {nullptr, 0};
    if (!profile)
        return out;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0 && size < 0x7FFFFFFF) {
        void* data = malloc(size);
        if (data && cmsSaveProfileToMem(profile, data, &size)) {
            out.data = data;
            out.size = static_cast<int>(size);
        } else {
            free(data);
        }
    }
    cmsCloseProfile(profile);
    return out;
}

void SetDescription(cmsHPROFILE profile, const char* text)
{
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    if (!mlu)
        return;
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

cmsHPROFILE MakeRgbProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries,
                           cmsToneCurve* curve, const char* description)
{
    if (!curve)
        return nullptr;
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return nullptr;
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    SetDescription(profile, description);
    return profile;
}

BuiltInProfile MakeSrgb()
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    // IEC 61966-2-1: Y = ((X + 0.055) / 1.055)^2.4 above 0.04045, X / 12.92 below.
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    return SaveProfile(MakeRgbProfile(d65, primaries, curve, "sRGB IEC61966-2.1"));
}

BuiltInProfile MakeAdobeRgb()
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.6400, 0.3300, 1.0}, {0.2100, 0.7100, 1.0}, {0.1500, 0.0600, 1.0}};
    // The published profile's gamma: 563 / 256.
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
    return SaveProfile(MakeRgbProfile(d65, primaries, curve, "Adobe RGB (1998)"));
}

XBitmapBuffer AsBuffer(const BuiltInProfile& p)
{
    XBitmapBuffer b;
    b.data = p.data;
    b.size = p.size;
    return b;
}

} // namespace

// ---- pieces ----

bool JoinJpegIccPieces(const uint8_t* const* payloads, const int* lengths, int count,
                       uint8_t** data, int* size)
{
    *data = nullptr;
    *size = 0;
    int pieces = 0;                 // N, from the first counted marker
    const uint8_t* piece[256] = {}; // by sequence number
    int pieceLength[256] = {};
    for (int i = 0; i < count; i++) {
        const uint8_t* p = payloads[i];
        if (!p || lengths[i] < kIccPieceHeader || memcmp(p, kIccIdentifier, 12) != 0)
            continue;
        const int sequence = p[12];
        const int total = p[13];
        if (pieces == 0)
            pieces = total;
        // Another count, a number out of range or a repeated number: no profile.
        if (total != pieces || sequence == 0 || sequence > pieces || piece[sequence])
            return false;
        piece[sequence] = p + kIccPieceHeader;
        pieceLength[sequence] = lengths[i] - kIccPieceHeader;
    }
    if (pieces == 0)
        return false;
    int64_t total = 0;
    for (int k = 1; k <= pieces; k++) {
        if (!piece[k])
            return false;
        total += pieceLength[k];
    }
    if (total == 0)
        return false;
    uint8_t* block = static_cast<uint8_t*>(malloc(static_cast<size_t>(total)));
    if (!block)
        return false;
    size_t at = 0;
    for (int k = 1; k <= pieces; k++) {
        memcpy(block + at, piece[k], static_cast<size_t>(pieceLength[k]));
        at += static_cast<size_t>(pieceLength[k]);
    }
    *data = block;
    *size = static_cast<int>(total);
    return true;
}

bool ReadJpegIccProfile(jpeg_decompress_struct* cinfo, uint8_t** data, int* size)
{
    *data = nullptr;
    *size = 0;
    if (!cinfo)
        return false;
    // Only profile pieces are collected; sequence numbers are one byte, so more than
    // 255 pieces must repeat a number, which gives no profile.
    const uint8_t* payloads[255];
    int lengths[255];
    int count = 0;
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < static_cast<unsigned>(kIccPieceHeader) ||
            memcmp(m->data, kIccIdentifier, 12) != 0)
            continue;
        if (count == 255)
            return false;
        payloads[count] = m->data;
        lengths[count] = static_cast<int>(m->data_length);
        count++;
    }
    return JoinJpegIccPieces(payloads, lengths, count, data, size);
}

// ---- built-in profiles and identification ----

XBitmapBuffer GetBuiltInSrgbProfile()
{
    static const BuiltInProfile profile = MakeSrgb();
    return AsBuffer(profile);
}

XBitmapBuffer GetBuiltInAdobeRgbProfile()
{
    static const BuiltInProfile profile = MakeAdobeRgb();
    return AsBuffer(profile);
}

XIccFingerprint MakeIccFingerprint(const void* data, int size)
{
    XIccFingerprint print = {size, 0, 0, 0};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t s0 = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < size; i++) {
        const uint64_t b = p[i];
        const uint64_t idx = static_cast<uint64_t>(i);
        s0 = (s0 + b) % kPrime;
        s1 = (s1 + idx * b) % kPrime;
        s2 = (s2 + idx * idx % kPrime * b) % kPrime;
    }
    print.sum = static_cast<uint32_t>(s0);
    print.indexSum = static_cast<uint32_t>(s1);
    print.squareSum = static_cast<uint32_t>(s2);
    return print;
}

bool MatchesIccFingerprint(const void* data, int size, const XIccFingerprint& print)
{
    if (!data || size != print.size)
        return false;
    const XIccFingerprint got = MakeIccFingerprint(data, size);
    // With one byte at index i changed by delta: the sums differ by delta, i * delta and
    // i^2 * delta. With two changed bytes the last relation cannot hold, since
    // d1 * d2 * (i1 - i2)^2 is never a multiple of the prime.
    const uint64_t d = SubMod(got.sum, print.sum);
    const uint64_t e = SubMod(got.indexSum, print.indexSum);
    const uint64_t f = SubMod(got.squareSum, print.squareSum);
    if (d == 0)
        return e == 0 && f == 0;
    int delta;
    if (d <= 255)
        delta = static_cast<int>(d);
    else if (d >= kPrime - 255)
        delta = -static_cast<int>(kPrime - d);
    else
        return false;
    const uint64_t index = e * PowMod(d, kPrime - 2) % kPrime;
    if (index >= static_cast<uint64_t>(size))
        return false;
    if (f != index * e % kPrime)
        return false;
    // The byte the original held there must be a byte.
    const int original = static_cast<const uint8_t*>(data)[index] - delta;
    return original >= 0 && original <= 255;
}

int IdentifyIccProfile(int size, const void* data)
{
    if (!data)
        return XICC_OTHER;
    if (size == kSrgbPrint.size)
        return MatchesIccFingerprint(data, size, kSrgbPrint) ? XICC_SRGB : XICC_OTHER;
    if (size == kAdobeRgbPrint.size)
        return MatchesIccFingerprint(data, size, kAdobeRgbPrint) ? XICC_ADOBE_RGB : XICC_OTHER;
    if (size == kProPhotoSize)
        return IsProPhotoProfile(static_cast<const uint8_t*>(data), size) ? XICC_PROPHOTO_RGB
                                                                          : XICC_OTHER;
    return XICC_OTHER;
}

// ---- transforms ----

int CreateProfileTransform(const XBitmapBuffer& source, const XBitmapBuffer& target,
                           cmsUInt32Number outFormat, cmsUInt32Number inFormat, XColorTransform* t)
{
    if (!t)
        return 0;
    XBitmapBuffer to = target;
    if (!to.data || to.size <= 0)
        to = GetBuiltInSrgbProfile();
    return t->Create(source.data, source.size, inFormat, to.data, to.size, outFormat);
}

int CreateProfileTransformBgr(const XBitmapBuffer& source, const XBitmapBuffer& target,
                              XColorTransform* t)
{
    return CreateProfileTransform(source, target, TYPE_BGR_8, TYPE_BGR_8, t);
}

int CreateProfileTransformBgra(const XBitmapBuffer& source, const XBitmapBuffer& target,
                               XColorTransform* t)
{
    return CreateProfileTransform(source, target, TYPE_BGRA_8, TYPE_BGRA_8, t);
}
