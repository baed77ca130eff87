#include "dlls/libraw/XRawLibrary.h"

#include <cstring>
#include <new>

namespace {

// How many times fewer bytes than the densest coding needs a file may hold and still be
// read (the program's own rule for files cut short).
const uint64_t kCutShortShare = 8;

void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

} // namespace

XRawLibrary::XRawLibrary() : m_open(false) {}

XRawLibrary::~XRawLibrary()
{
    // LibRaw forgets the datastream before the datastream goes.
    m_raw.reset();
    m_stream.reset();
}

bool XRawLibrary::Init()
{
    m_raw.reset(CreateDevelopingLibRaw());
    return m_raw != nullptr;
}

void XRawLibrary::Release()
{
    delete this;
}

int XRawLibrary::Open(IMyLibRawStream* stream)
{
    Recycle();
    if (!stream)
        return 0;
    try {
        m_stream.reset(new XLibRawDatastream(stream));
        if (m_raw->open_datastream(m_stream.get()) != LIBRAW_SUCCESS)
            return 0;
        SetWhiteBalanceForColours(*m_raw);
        if (RawDensestBytes(*m_raw) > static_cast<uint64_t>(m_stream->size()) * kCutShortShare)
            return 0;
        m_open = true;
        if (GetWidth() <= 0 || GetHeight() <= 0) {
            m_open = false;
            return 0;
        }
        return 1;
    } catch (...) {
        m_open = false;
        return 0;
    }
}

int XRawLibrary::GetWidth()
{
    if (!m_open)
        return 0;
    int w = 0, h = 0;
    DevelopedSize(*m_raw, &w, &h);
    return w;
}

int XRawLibrary::GetHeight()
{
    if (!m_open)
        return 0;
    int w = 0, h = 0;
    DevelopedSize(*m_raw, &w, &h);
    return h;
}

double XRawLibrary::GetPixelAspect()
{
    // LibRaw stretches non-square pixels itself while it develops.
    return 1.0;
}

int XRawLibrary::Unpack()
{
    if (!m_open)
        return 0;
    try {
        return m_raw->unpack() == LIBRAW_SUCCESS;
    } catch (...) {
        return 0;
    }
}

int XRawLibrary::DecodeRgb(void* bits, int rowStep)
{
    if (!m_open || !bits)
        return 0;
    try {
        // The size the caller was told; the developed image must have it.
        int width = 0, height = 0;
        DevelopedSize(*m_raw, &width, &height);
        if (m_raw->dcraw_process() != LIBRAW_SUCCESS)
            return 0;
        return CopyDevelopedRows(*m_raw, width, height, static_cast<uint8_t*>(bits), rowStep, 3);
    } catch (...) {
        return 0;
    }
}

int XRawLibrary::HasThumbnail()
{
    if (!m_open)
        return 0;
    return m_raw->get_internal_data_pointer()->internal_data.toffset > 0 ||
           m_raw->imgdata.thumbnail.tlength > 0;
}

bool XRawLibrary::MakeThumbnail()
{
    const libraw_thumbnail_t& t = m_raw->imgdata.thumbnail;
    if (!t.thumb || t.tlength == 0 || t.tlength > 0x7FFFFFFF)
        return false;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG)
        return true;
    if (t.tformat != LIBRAW_THUMBNAIL_BITMAP || t.twidth == 0 || t.theight == 0 ||
        (t.tcolors != 1 && t.tcolors != 3) ||
        static_cast<uint64_t>(t.twidth) * t.theight * t.tcolors > t.tlength)
        return false;
    // A bottom-up 24-bit BMP of the top-down R, G, B (or grey) rows.
    const uint64_t row = (static_cast<uint64_t>(t.twidth) * 3 + 3) & ~3ull;
    const uint64_t size = 54 + row * t.theight;
    if (size > 0x7FFFFFFF)
        return false;
    m_bmp.assign(static_cast<size_t>(size), 0);
    uint8_t* h = m_bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    PutLe32(h + 2, static_cast<uint32_t>(size));
    PutLe32(h + 10, 54);
    PutLe32(h + 14, 40);
    PutLe32(h + 18, t.twidth);
    PutLe32(h + 22, t.theight);
    PutLe16(h + 26, 1);
    PutLe16(h + 28, 24);
    PutLe32(h + 34, static_cast<uint32_t>(row * t.theight));
    const uint8_t* src = reinterpret_cast<const uint8_t*>(t.thumb);
    for (unsigned y = 0; y < t.theight; y++) {
        uint8_t* out = h + 54 + (t.theight - 1 - y) * row;
        const uint8_t* in = src + static_cast<size_t>(y) * t.twidth * t.tcolors;
        for (unsigned x = 0; x < t.twidth; x++, in += t.tcolors, out += 3) {
            out[0] = in[t.tcolors == 3 ? 2 : 0];
            out[1] = in[t.tcolors == 3 ? 1 : 0];
            out[2] = in[0];
        }
    }
    return true;
}

int XRawLibrary::GetThumbnail(LibRawThumbnail* thumbnail)
{
    if (!m_open || !thumbnail)
        return 0;
    try {
        m_bmp.clear();
        // LibRaw unpacks a thumbnail once per file.
        const bool unpacked = (m_raw->imgdata.progress_flags & LIBRAW_PROGRESS_THUMB_LOAD) != 0;
        if ((!unpacked && m_raw->unpack_thumb() != LIBRAW_SUCCESS) || !MakeThumbnail())
            return 0;
        if (m_bmp.empty()) {
            thumbnail->size = static_cast<int32_t>(m_raw->imgdata.thumbnail.tlength);
            thumbnail->data = m_raw->imgdata.thumbnail.thumb;
        } else {
            thumbnail->size = static_cast<int32_t>(m_bmp.size());
            thumbnail->data = m_bmp.data();
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

void XRawLibrary::Recycle()
{
    m_open = false;
    if (m_raw)
        m_raw->recycle();
    m_stream.reset();
    std::vector<uint8_t>().swap(m_bmp);
}

// The one export, undecorated in both builds (the i686 link kills the stdcall decoration;
// see dlls/libraw/CMakeLists.txt).
extern "C" __declspec(dllexport) ILibRaw* __stdcall CreateLibRaw()
{
    XRawLibrary* raw = new (std::nothrow) XRawLibrary;
    if (raw && !raw->Init()) {
        delete raw;
        raw = nullptr;
    }
    return raw;
}
