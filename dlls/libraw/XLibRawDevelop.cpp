#include "dlls/libraw/XLibRawDevelop.h"

#include <new>

LibRaw* CreateDevelopingLibRaw()
{
    LibRaw* raw = nullptr;
    try {
        raw = new LibRaw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK);
    } catch (...) {
        return nullptr;
    }
    libraw_output_params_t& p = raw->imgdata.params;
    p.use_camera_wb = 1;
    p.output_color = 1; // sRGB
    p.output_bps = 8;
    return raw;
}

void SetWhiteBalanceForColours(LibRaw& raw)
{
    // Set both ways: an object that is used again keeps its parameters from file to file.
    raw.imgdata.params.use_camera_wb = raw.imgdata.idata.colors == 1 ? 0 : 1;
}

namespace {

uint64_t RawSamples(const LibRaw& raw)
{
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    uint64_t w = s.raw_width, h = s.raw_height;
    if (w < s.width)
        w = s.width;
    if (h < s.height)
        h = s.height;
    const int colors = raw.imgdata.idata.filters || raw.imgdata.idata.colors < 1
                           ? 1
                           : raw.imgdata.idata.colors;
    return w * h * static_cast<uint64_t>(colors);
}

} // namespace

uint64_t RawDensestBytes(const LibRaw& raw)
{
    return RawSamples(raw) / 8;
}

uint64_t RawWorkingBytes(const LibRaw& raw)
{
    const libraw_image_sizes_t& s = raw.imgdata.sizes;
    return RawSamples(raw) * 2 + static_cast<uint64_t>(s.width) * s.height * 8;
}

void DevelopedSize(LibRaw& raw, int* width, int* height)
{
    int colors = 0, bps = 0;
    raw.get_mem_image_format(width, height, &colors, &bps);
}

bool CopyDevelopedRows(LibRaw& raw, int width, int height, uint8_t* bits, int stride,
                       int bytesPerPixel)
{
    int w = 0, h = 0, colors = 0, bps = 0;
    raw.get_mem_image_format(&w, &h, &colors, &bps);
    if (!bits || w != width || h != height || w <= 0 || h <= 0 || bps != 8 ||
        (colors != 1 && colors != 3) || (bytesPerPixel != 3 && bytesPerPixel != 4) ||
        stride < width * bytesPerPixel)
        return false;
    // LibRaw writes packed rows of `colors` bytes per pixel (B, G, R when asked); rows of
    // another pixel size are then widened in place, from the right end of each row.
    if (raw.copy_mem_image(bits, stride, 1) != LIBRAW_SUCCESS)
        return false;
    if (colors == 3 && bytesPerPixel == 3)
        return true;
    for (int y = 0; y < height; y++) {
        uint8_t* row = bits + static_cast<size_t>(y) * stride;
        for (int x = width - 1; x >= 0; x--) {
            uint8_t* to = row + static_cast<size_t>(x) * bytesPerPixel;
            const uint8_t* from = row + static_cast<size_t>(x) * colors;
            const uint8_t b = from[0];
            const uint8_t g = colors == 3 ? from[1] : b;
            const uint8_t r = colors == 3 ? from[2] : b;
            to[0] = b;
            to[1] = g;
            to[2] = r;
            if (bytesPerPixel == 4)
                to[3] = 255;
        }
    }
    return true;
}
