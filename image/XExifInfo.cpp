#include "image/XExifInfo.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

char* DupText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(malloc(n + 1));
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

void FreeText(char*& text)
{
    free(text);
    text = nullptr;
}

} // namespace

char* DupExifString(const uint8_t* value, int size)
{
    if (!value || size <= 0 || value[0] == 0)
        return nullptr;
    char* text = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
    if (text)
        memcpy(text, value, static_cast<size_t>(size));
    return text;
}

double XExifGpsInfo::GetLatitude() const
{
    double v = latitude[0] + latitude[1] / 60.0 + latitude[2] / 60.0 / 60.0;
    return latitudeRef[0] == 'S' ? -v : v;
}

double XExifGpsInfo::GetLongitude() const
{
    double v = longitude[0] + longitude[1] / 60.0 + longitude[2] / 60.0 / 60.0;
    return longitudeRef[0] == 'W' ? -v : v;
}

XExifInfo::XExifInfo()
{
    // Every field zero or null: the texts, thumbnail and GPS pointers are set before
    // Clear frees them.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    Clear();
}

XExifInfo::~XExifInfo()
{
    Free();
}

XExifInfo::XExifInfo(const XExifInfo& src) : XExifInfo()
{
    CopyFrom(src);
}

XExifInfo& XExifInfo::operator=(const XExifInfo& src)
{
    if (this != &src)
        CopyFrom(src);
    return *this;
}

void XExifInfo::Free()
{
    FreeText(imageDescription);
    FreeText(make);
    FreeText(model);
    FreeText(dateTime);
    FreeText(dateTimeOriginal);
    FreeText(software);
    FreeText(artist);
    FreeText(copyrightPhotographer);
    FreeText(copyrightEditor);
    FreeText(comment);
    free(thumbnail);
    thumbnail = nullptr;
    thumbnailSize = 0;
    free(gps);
    gps = nullptr;
}

void XExifInfo::Clear()
{
    Free();
    memset(static_cast<void*>(this), 0, sizeof(*this));
    flash = -1;
    customRendered = -1;
}

bool XExifInfo::AllocGps()
{
    if (!gps)
        gps = static_cast<XExifGpsInfo*>(calloc(1, sizeof(XExifGpsInfo)));
    return gps != nullptr;
}

void XExifInfo::SetComment(const char* text, int length)
{
    FreeText(comment);
    comment = DupExifString(reinterpret_cast<const uint8_t*>(text), length);
    valid = 1;
}

void XExifInfo::AppendComment(const char* text, int length)
{
    if (!comment || !valid || !text || length <= 0)
        return;
    size_t old = strlen(comment);
    if (static_cast<size_t>(length) > static_cast<size_t>(INT_MAX) - old - 1)
        return;
    char* grown = static_cast<char*>(realloc(comment, old + static_cast<size_t>(length) + 1));
    if (!grown)
        return;
    memcpy(grown + old, text, static_cast<size_t>(length));
    grown[old + static_cast<size_t>(length)] = 0;
    comment = grown;
}

void XExifInfo::CopyFrom(const XExifInfo& src)
{
    if (this == &src)
        return;
    Clear();
    valid = src.valid;
    imageDescription = DupText(src.imageDescription);
    make = DupText(src.make);
    model = DupText(src.model);
    dateTime = DupText(src.dateTime);
    dateTimeOriginal = DupText(src.dateTimeOriginal);
    software = DupText(src.software);
    artist = DupText(src.artist);
    copyrightPhotographer = DupText(src.copyrightPhotographer);
    copyrightEditor = DupText(src.copyrightEditor);
    comment = DupText(src.comment);
    orientation = src.orientation;
    xResolution = src.xResolution;
    yResolution = src.yResolution;
    resolutionUnit = src.resolutionUnit;
    flash = src.flash;
    focalLength = src.focalLength;
    focalLength35mm = src.focalLength35mm;
    exposureProgram = src.exposureProgram;
    isoSpeed = src.isoSpeed;
    exposureTime = src.exposureTime;
    exposureBias = src.exposureBias;
    fNumber = src.fNumber;
    memcpy(exifVersion, src.exifVersion, sizeof(exifVersion));
    meteringMode = src.meteringMode;
    colorSpace = src.colorSpace;
    if (src.thumbnail && src.thumbnailSize > 0) {
        thumbnail = static_cast<uint8_t*>(malloc(static_cast<size_t>(src.thumbnailSize)));
        if (thumbnail) {
            memcpy(thumbnail, src.thumbnail, static_cast<size_t>(src.thumbnailSize));
            thumbnailSize = src.thumbnailSize;
        }
    }
    if (src.gps && AllocGps())
        *gps = *src.gps;
}
