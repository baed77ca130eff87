// XRawLibrary: the ILibRaw object of "libraw32.dll", over LibRaw 0.20.
//
// Open reads the file's metadata through an XLibRawDatastream over the program's stream;
// the developed size is LibRaw's output size (its rotation by the file's orientation and
// its stretching of non-square pixels applied), so the pixel aspect is always 1.0.
// DecodeRgb develops (XLibRawDevelop) and writes B, G, R rows straight into the caller's
// memory. GetThumbnail hands out a JPEG thumbnail as the file holds it and a bitmap
// thumbnail wrapped in a BMP file.
//
// Raw data that the file's bytes could not hold at one bit per sample (with the same
// allowance for files cut short that the program gives every decoder: an eighth) is
// refused at Open, before anything is allocated for it. No C++ exception leaves an
// operation. One thread at a time per object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dlls/libraw/ILibRaw.h"
#include "dlls/libraw/XLibRawDatastream.h"
#include "dlls/libraw/XLibRawDevelop.h"

class XRawLibrary final : public ILibRaw
{
public:
    XRawLibrary();
    ~XRawLibrary();
    XRawLibrary(const XRawLibrary&) = delete;
    XRawLibrary& operator=(const XRawLibrary&) = delete;

    // Makes the LibRaw object; false when memory runs out.
    bool Init();

    void Release() override;
    int Open(IMyLibRawStream* stream) override;
    int GetWidth() override;
    int GetHeight() override;
    double GetPixelAspect() override;
    int Unpack() override;
    int DecodeRgb(void* bits, int rowStep) override;
    int HasThumbnail() override;
    int GetThumbnail(LibRawThumbnail* thumbnail) override;
    void Recycle() override;

private:
    // The thumbnail LibRaw unpacked, as the bytes of an encoded image; false when it has
    // none this library hands out.
    bool MakeThumbnail();

    std::unique_ptr<LibRaw> m_raw;
    std::unique_ptr<XLibRawDatastream> m_stream; // over the stream of the open file
    bool m_open;
    std::vector<uint8_t> m_bmp; // a bitmap thumbnail as a BMP file
};
