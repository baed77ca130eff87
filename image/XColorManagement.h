// The colour-management helpers of the image library: joining the ICC profile of a
// JPEG file from its APP2 segments, the built-in RGB profiles, recognising the
// published standard profiles, and making the transforms the decoders apply.
//
// The built-in sRGB and Adobe RGB (1998) profiles are made once with Little CMS from
// the colour spaces' primaries, white points and tone curves (ICC version 2.1, display
// class, RGB data, XYZ connection space) and live for the process; they are not the
// published files byte for byte. The published sRGB IEC61966-2.1 (3144 bytes) and Adobe
// RGB (1998) (560 bytes) profiles are recognised by their size and a fingerprint of
// their bytes that also accepts a copy with one byte changed; ProPhoto RGB (940 bytes)
// by its size and its description.
//
// Every function runs on the caller's thread and takes no lock; the built-in profiles
// are made thread-safely on first use.
#pragma once

#include <cstdint>

#include "image/XBitmapBuffer.h"
#include "image/XColorTransform.h"

struct jpeg_decompress_struct;

// Identity codes of IdentifyIccProfile.
enum
{
    XICC_OTHER = 0,
    XICC_SRGB = 1,
    XICC_ADOBE_RGB = 2,
    XICC_PROPHOTO_RGB = 3,
};

// Joins the profile from the APP2 markers that the decompressor saved (in any order of
// their sequence numbers). The block comes from malloc and belongs to the caller.
// False, with *data null and *size 0, when there is no complete, consistent set of
// pieces.
bool ReadJpegIccProfile(jpeg_decompress_struct* cinfo, uint8_t** data, int* size);

// The pieces of a JPEG profile, as ReadJpegIccProfile takes them from the saved
// markers: each payload with its length (only APP2 payloads are passed).
bool JoinJpegIccPieces(const uint8_t* const* payloads, const int* lengths, int count,
                       uint8_t** data, int* size);

// The built-in profiles as {data, size}; the blocks stay valid for the process and must
// not be freed. size 0 when Little CMS could not make the profile.
XBitmapBuffer GetBuiltInSrgbProfile();
XBitmapBuffer GetBuiltInAdobeRgbProfile();

// XICC_SRGB, XICC_ADOBE_RGB or XICC_PROPHOTO_RGB when the block is that published
// profile (at most one byte may differ for the first two), else XICC_OTHER.
int IdentifyIccProfile(int size, const void* data);

// A fingerprint of a byte block that tells an exact copy and a copy with one changed
// byte from everything else: three weighted sums of the bytes modulo a prime. Two
// differing bytes are never taken for one.
struct XIccFingerprint
{
    int size;
    uint32_t sum;       // sum of the bytes
    uint32_t indexSum;  // sum of index * byte
    uint32_t squareSum; // sum of index^2 * byte
};
XIccFingerprint MakeIccFingerprint(const void* data, int size);
// True when data (of the fingerprint's size) equals the fingerprinted block or differs
// from it in exactly one byte.
bool MatchesIccFingerprint(const void* data, int size, const XIccFingerprint& print);

// Makes t a transform source -> target with the given formats; a target without data
// (null or size 0) means the built-in sRGB profile. 1 when a transform was made.
int CreateProfileTransform(const XBitmapBuffer& source, const XBitmapBuffer& target,
                           cmsUInt32Number outFormat, cmsUInt32Number inFormat, XColorTransform* t);
// The same with B, G, R (resp. B, G, R, A) in and out.
int CreateProfileTransformBgr(const XBitmapBuffer& source, const XBitmapBuffer& target,
                              XColorTransform* t);
int CreateProfileTransformBgra(const XBitmapBuffer& source, const XBitmapBuffer& target,
                               XColorTransform* t);
