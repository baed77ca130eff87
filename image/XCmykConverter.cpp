#include "image/XCmykConverter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "image/XColorManagement.h"
#include "image/XColorTransform.h"

XCmykConverter::XCmykConverter() : transform(nullptr), inRow(nullptr), outRow(nullptr), capacity(0)
{
}

XCmykConverter::~XCmykConverter()
{
    Free();
}

int XCmykConverter::CreateFromFile(const wchar_t* path)
{
    pendingPath.clear();
    delete transform;
    transform = new (std::nothrow) XColorTransform();
    if (!transform)
        return 0;
    const XBitmapBuffer srgb = GetBuiltInSrgbProfile();
    if (!transform->CreateFromFile(path, srgb.data, srgb.size)) {
        delete transform;
        transform = nullptr;
        return 0;
    }
    return 1;
}

void XCmykConverter::CreateOnFirstUse(const wchar_t* path)
{
    Free();
    pendingPath = path ? path : L"";
}

bool XCmykConverter::HasTransform()
{
    if (!transform && !pendingPath.empty()) {
        const std::wstring path = pendingPath;
        CreateFromFile(path.c_str()); // clears pendingPath: one attempt
    }
    return transform && transform->transform;
}

void XCmykConverter::Free()
{
    pendingPath.clear();
    delete transform;
    transform = nullptr;
    FreeRows();
}

void XCmykConverter::FreeRows()
{
    free(inRow);
    free(outRow);
    inRow = nullptr;
    outRow = nullptr;
    capacity = 0;
}

int XCmykConverter::Reserve(int pixels)
{
    if (capacity >= pixels)
        return 1;
    FreeRows();
    if (pixels < 0 || static_cast<uint64_t>(pixels) * 4 > SIZE_MAX)
        return 0;
    const size_t bytes = static_cast<size_t>(pixels) * 4;
    inRow = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
    outRow = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
    if (!inRow || !outRow) {
        FreeRows();
        return 0;
    }
    capacity = pixels;
    return 1;
}

int XCmykConverter::ConvertRow(int pixels, uint8_t* bgrOut, const uint8_t* cmykIn)
{
    if (!HasTransform())
        return 0;
    transform->ApplyToRow(cmykIn, bgrOut, pixels);
    return 1;
}

int XCmykConverter::ConvertRowToBgra(uint8_t* bgraOut, const uint8_t* cmykIn, int pixels)
{
    if (!HasTransform() || !Reserve(pixels))
        return 0;
    transform->ApplyToRow(cmykIn, outRow, pixels);
    WriteBgra(bgraOut, nullptr, 1, pixels);
    return 1;
}

bool XCmykConverter::TransformPlanes(const uint8_t* c, const uint8_t* m, const uint8_t* y,
                                     const uint8_t* k, int step, int pixels)
{
    if (!HasTransform() || !Reserve(pixels))
        return false;
    uint8_t* in = inRow;
    for (int i = 0, s = 0; i < pixels; i++, s += step) {
        in[0] = c[s];
        in[1] = m[s];
        in[2] = y[s];
        in[3] = k[s];
        in += 4;
    }
    transform->ApplyToRow(inRow, outRow, pixels);
    return true;
}

void XCmykConverter::WriteBgra(uint8_t* bgraOut, const uint8_t* alpha, int step, int pixels) const
{
    const uint8_t* src = outRow;
    for (int i = 0, s = 0; i < pixels; i++, s += step) {
        bgraOut[0] = src[0];
        bgraOut[1] = src[1];
        bgraOut[2] = src[2];
        bgraOut[3] = alpha ? alpha[s] : 255;
        bgraOut += 4;
        src += 3;
    }
}

int XCmykConverter::ConvertPlanar8(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m,
                                   const uint8_t* y, const uint8_t* k, const uint8_t* alpha,
                                   int pixels)
{
    if (!TransformPlanes(c, m, y, k, 1, pixels))
        return 0;
    WriteBgra(bgraOut, alpha, 1, pixels);
    return 1;
}

int XCmykConverter::ConvertPlanar8Opaque(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m,
                                         const uint8_t* y, const uint8_t* k, int pixels)
{
    return ConvertPlanar8(bgraOut, c, m, y, k, nullptr, pixels);
}

int XCmykConverter::ConvertPlanar8ToBgr(uint8_t* bgrOut, const uint8_t* c, const uint8_t* m,
                                        const uint8_t* y, const uint8_t* k, int pixels)
{
    if (!TransformPlanes(c, m, y, k, 1, pixels))
        return 0;
    memcpy(bgrOut, outRow, static_cast<size_t>(pixels) * 3);
    return 1;
}

int XCmykConverter::ConvertPlanar16(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m,
                                    const uint8_t* y, const uint8_t* k, const uint8_t* alpha,
                                    int pixels)
{
    if (!TransformPlanes(c, m, y, k, 2, pixels))
        return 0;
    WriteBgra(bgraOut, alpha, 2, pixels);
    return 1;
}

int XCmykConverter::ConvertPlanar16Opaque(uint8_t* bgraOut, const uint8_t* c, const uint8_t* m,
                                          const uint8_t* y, const uint8_t* k, int pixels)
{
    return ConvertPlanar16(bgraOut, c, m, y, k, nullptr, pixels);
}

int XCmykConverter::ConvertPlanar16ToBgr(uint8_t* bgrOut, const uint8_t* c, const uint8_t* m,
                                         const uint8_t* y, const uint8_t* k, int pixels)
{
    if (!TransformPlanes(c, m, y, k, 2, pixels))
        return 0;
    memcpy(bgrOut, outRow, static_cast<size_t>(pixels) * 3);
    return 1;
}
