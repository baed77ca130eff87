#include "image/XColorTransform.h"

#include <windows.h>

#include <climits>
#include <cstdlib>

#include "foundation/XAutoHandle.h"
#include "image/XBitmap.h"

int XColorTransform::Create(const void* srcData, int srcSize, cmsUInt32Number inFormat,
                            const void* dstData, int dstSize, cmsUInt32Number outFormat)
{
    Destroy();
    cmsHPROFILE src = nullptr;
    cmsHPROFILE dst = nullptr;
    if (srcData && srcSize > 0)
        src = cmsOpenProfileFromMem(srcData, static_cast<cmsUInt32Number>(srcSize));
    if (dstData && dstSize > 0)
        dst = cmsOpenProfileFromMem(dstData, static_cast<cmsUInt32Number>(dstSize));
    if (src && dst)
        transform = cmsCreateTransform(src, inFormat, dst, outFormat, INTENT_PERCEPTUAL, 0);
    // The transform keeps what it needs of the profiles.
    if (src)
        cmsCloseProfile(src);
    if (dst)
        cmsCloseProfile(dst);
    return transform ? 1 : 0;
}

int XColorTransform::CreateFromFile(const wchar_t* path, const void* dstData, int dstSize)
{
    Destroy();
    if (!path)
        return 0;
    // Shared for reading: the image cache and the batch conversion may load the profile
    // at the same time.
    XAutoFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return 0;
    LARGE_INTEGER size;
    void* bytes = nullptr;
    DWORD got = 0;
    // A profile is far below 2 GiB; anything larger is not one.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < INT_MAX) {
        bytes = malloc(static_cast<size_t>(size.QuadPart));
        if (bytes && !ReadFile(file.Get(), bytes, static_cast<DWORD>(size.QuadPart), &got, nullptr))
            got = 0;
    }
    file.Close();
    int result = 0;
    if (bytes && got == static_cast<DWORD>(size.QuadPart))
        result =
            Create(bytes, static_cast<int>(got), TYPE_CMYK_8_REV, dstData, dstSize, TYPE_BGR_8);
    free(bytes);
    return result;
}

void XColorTransform::Destroy()
{
    if (transform) {
        cmsDeleteTransform(transform);
        transform = nullptr;
    }
}

int XColorTransform::ApplyToBitmap(XBitmap* bitmap) const
{
    if (!transform || !bitmap || !bitmap->bits)
        return 0;
    ApplyToRows(bitmap->height, bitmap->bits, bitmap->width, bitmap->stride);
    return 1;
}

void XColorTransform::ApplyToRows(int rowCount, uint8_t* bits, int width, int stride) const
{
    if (!transform || !bits || width <= 0)
        return;
    for (int r = 0; r < rowCount; r++) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(r) * stride;
        cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    }
}

void XColorTransform::ApplyToRow(const void* src, void* dst, int pixels) const
{
    if (transform && pixels > 0)
        cmsDoTransform(transform, src, dst, static_cast<cmsUInt32Number>(pixels));
}
