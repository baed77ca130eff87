// XCmykConverter: converts CMYK pixel data that carries no profile of its own through a
// CMYK profile file (the program's "data\cmyk.icc") to sRGB, with two row buffers that
// only grow.
//
// CMYK samples are taken inverted (255 = no ink), as Adobe applications store them.
// The image cache and the batch conversion each own one and lend it to decoders
// through the load context; without a profile (CreateFromFile failed) every converter
// returns 0 and the decoders use the plain formula. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

class XColorTransform;

class XCmykConverter
{
public:
    XCmykConverter();
    ~XCmykConverter();
    XCmykConverter(const XCmykConverter&) = delete;
    XCmykConverter& operator=(const XCmykConverter&) = delete;

    // Makes the transform CMYK profile file -> built-in sRGB (inverted CMYK in, B, G, R
    // out). 0, and no transform, when the file cannot be read or used.
    int CreateFromFile(const wchar_t* path);
    // Remembers the profile file; CreateFromFile runs on the first conversion (making the
    // transform takes long, and most images are not CMYK). Without a usable file the
    // conversions then return 0, as without a profile.
    void CreateOnFirstUse(const wchar_t* path);
    // Deletes the transform (and forgets a remembered file) and frees both buffers.
    void Free();
    // Frees both buffers (capacity 0) and keeps the transform.
    void FreeRows();
    // Makes both buffers hold at least pixels * 4 bytes; 0 (buffers freed, capacity 0)
    // when memory runs out.
    int Reserve(int pixels);

    // pixels CMYK pixels straight to a B, G, R row. 0 without a transform.
    int ConvertRow(int pixels, uint8_t* bgrOut, const uint8_t* cmykIn);
    // pixels CMYK pixels to a B, G, R, A row with alpha 255.
    int ConvertRowToBgra(uint8_t* bgraOut, const uint8_t* cmykIn, int pixels);

    // Separate C, M, Y and K planes (one row each) to one output row. The 8-bit forms
    // take one byte per sample; the 16-bit forms two big-endian bytes, of which the
    // high one is used. The alpha plane (same sample size) gives the alpha of the
    // BGRA forms; the Opaque forms write 255; the ToBgr forms write B, G, R.
    int ConvertPlanar8(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                       const uint8_t* k, const uint8_t* alpha, int pixels);
    int ConvertPlanar8Opaque(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                             const uint8_t* k, int pixels);
    int ConvertPlanar8ToBgr(uint8_t* bgrOut, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                            const uint8_t* k, int pixels);
    int ConvertPlanar16(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                        const uint8_t* k, const uint8_t* alpha, int pixels);
    int ConvertPlanar16Opaque(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m,
                              const uint8_t* y, const uint8_t* k, int pixels);
    int ConvertPlanar16ToBgr(uint8_t* bgrOut, const uint8_t* c, const uint8_t* m, const uint8_t* y,
                             const uint8_t* k, int pixels);

    XColorTransform* transform; // owned; null when no profile could be loaded
    uint8_t* inRow;             // capacity * 4 bytes
    uint8_t* outRow;            // capacity * 4 bytes
    int capacity;               // pixels both buffers hold
    std::wstring pendingPath;   // of CreateOnFirstUse until the first conversion

private:
    // Makes the remembered transform, once; whether a transform is there.
    bool HasTransform();
    // Interleaves the planes into inRow (step 1 or 2 bytes per sample) and transforms
    // it into outRow; false without a transform or buffers.
    bool TransformPlanes(const uint8_t* c, const uint8_t* m, const uint8_t* y, const uint8_t* k,
                         int step, int pixels);
    void WriteBgra(uint8_t* bgraOut, const uint8_t* alpha, int step, int pixels) const;
};
