// A stand-in for "libraw32.dll" that the raw decoder's tests load by path. What it
// reports is dictated by the file it opens, so that each test states its case in bytes:
//
//   0  "II*\0"     (a TIFF-structured header, so a ".NEF" name makes it a raw file)
//   4  "FAKERAW!"
//   12 width, 16 height   the developed size (int32, little-endian)
//   20 aspect in 1/1000   (1000 square, 500 rows half as tall as wide)
//   24 width change       added to the width once Unpack has run
//   28 flags              1: Unpack fails, 2: DecodeRgb fails
//   32 thumbnail size, 36 the thumbnail's bytes
//
// DecodeRgb writes GetHeight rows of GetWidth pixels, pixel (x, r) = B x, G r,
// R 3 * (x + r) (each modulo 256). The thumbnail block is overwritten and freed when the
// object is released, so a caller that kept the pointer instead of a copy sees it go.
// Built as fake_libraw32.dll and, with FAKE_LIBRAW_NO_EXPORT, without the export.
#include "dlls/libraw/ILibRaw.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int32_t Le32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

class FakeLibRaw final : public ILibRaw
{
public:
    ~FakeLibRaw() { DropThumbnail(); }

    void Release() override { delete this; }

    int Open(IMyLibRawStream* stream) override
    {
        DropThumbnail();
        m_open = false;
        m_unpacked = false;
        uint8_t h[36];
        if (!stream || stream->Seek(0, 0) != 0 || !stream->Read(h, 36) ||
            memcmp(h + 4, "FAKERAW!", 8) != 0)
            return 0;
        m_width = Le32(h + 12);
        m_height = Le32(h + 16);
        m_aspect = Le32(h + 20) / 1000.0;
        m_widthChange = Le32(h + 24);
        m_flags = Le32(h + 28);
        const int32_t thumbSize = Le32(h + 32);
        if (thumbSize > 0) {
            m_thumb = static_cast<uint8_t*>(malloc(thumbSize));
            if (!m_thumb || !stream->Read(m_thumb, thumbSize)) {
                DropThumbnail();
                return 0;
            }
            m_thumbSize = thumbSize;
        }
        m_open = true;
        return 1;
    }

    int GetWidth() override { return m_open ? m_width + (m_unpacked ? m_widthChange : 0) : 0; }
    int GetHeight() override { return m_open ? m_height : 0; }
    double GetPixelAspect() override { return m_aspect; }

    int Unpack() override
    {
        if (!m_open || (m_flags & 1))
            return 0;
        m_unpacked = true;
        return 1;
    }

    int DecodeRgb(void* bits, int rowStep) override
    {
        if (!m_open || !m_unpacked || (m_flags & 2))
            return 0;
        for (int r = 0; r < GetHeight(); r++) {
            uint8_t* p = static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(r) * rowStep;
            for (int x = 0; x < GetWidth(); x++, p += 3) {
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(r);
                p[2] = static_cast<uint8_t>(3 * (x + r));
            }
        }
        return 1;
    }

    int HasThumbnail() override { return m_thumb != nullptr; }

    int GetThumbnail(LibRawThumbnail* thumbnail) override
    {
        if (!m_thumb || !thumbnail)
            return 0;
        thumbnail->size = m_thumbSize;
        thumbnail->data = m_thumb;
        return 1;
    }

    void Recycle() override
    {
        m_open = false;
        m_unpacked = false;
    }

private:
    void DropThumbnail()
    {
        if (m_thumb) {
            memset(m_thumb, 0xDD, m_thumbSize);
            free(m_thumb);
        }
        m_thumb = nullptr;
        m_thumbSize = 0;
    }

    bool m_open = false;
    bool m_unpacked = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_aspect = 1.0;
    int32_t m_widthChange = 0;
    int32_t m_flags = 0;
    uint8_t* m_thumb = nullptr;
    int32_t m_thumbSize = 0;
};

} // namespace

#ifdef FAKE_LIBRAW_NO_EXPORT
extern "C" __declspec(dllexport) ILibRaw* __stdcall CreateSomethingElse()
#else
extern "C" __declspec(dllexport) ILibRaw* __stdcall CreateLibRaw()
#endif
{
    return new (std::nothrow) FakeLibRaw;
}
