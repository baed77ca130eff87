#include "image/XExifReader.h"

#include <cstring>

#include "image/XBitmap.h"
#include "image/XBitmapRotate.h"

namespace {

enum ExifType
{
    EXIF_BYTE = 1,
    EXIF_ASCII = 2,
    EXIF_SHORT = 3,
    EXIF_LONG = 4,
    EXIF_RATIONAL = 5,
    EXIF_UNDEFINED = 7,
    EXIF_SRATIONAL = 10,
};

// Bytes per unit of the types 0 to 11.
const int kUnitSize[12] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4};

// The blank date some cameras write when their clock was never set.
const char kBlankDate[] = "    :  :     :  :  ";

enum
{
    KIND_IFD0 = 0,
    KIND_IFD1 = 1,
    KIND_EXIF = 2,
    KIND_GPS = 3,
    KIND_INTEROP = 4,
};

void ReplaceText(char*& field, char* text)
{
    free(field);
    field = text;
}

// A text tag: ASCII whose first byte is not 0 is stored; anything else clears the field.
void StoreText(char*& field, uint16_t type, const uint8_t* value, int64_t size)
{
    char* text = nullptr;
    if (type == EXIF_ASCII)
        text = DupExifString(value, static_cast<int>(size));
    ReplaceText(field, text);
}

void StoreDate(char*& field, uint16_t type, const uint8_t* value, int64_t size)
{
    StoreText(field, type, value, size);
    if (field && strcmp(field, kBlankDate) == 0)
        ReplaceText(field, nullptr);
}

} // namespace

void CopyExifBytes(int n, void* dst, const uint8_t* value, int64_t valueSize)
{
    if (value && n >= 0 && valueSize >= n)
        memcpy(dst, value, static_cast<size_t>(n));
}

XExifReader::XExifReader()
    : data(nullptr), cursor(nullptr), remaining(0), bigEndian(0), tiffBase(nullptr), tiffSize(0),
      exifIfdOffset(0), gpsIfdOffset(0), interopIfdOffset(0), filePosition(0)
{
}

XExifReader::~XExifReader() {}

void XExifReader::Reset()
{
    data = nullptr;
    cursor = nullptr;
    remaining = 0;
    bigEndian = 0;
    tiffBase = nullptr;
    tiffSize = 0;
    exifIfdOffset = 0;
    gpsIfdOffset = 0;
    interopIfdOffset = 0;
    info.Clear();
}

void XExifReader::CopyFrom(const XExifReader& src)
{
    if (&src == this)
        return;
    data = nullptr;
    cursor = nullptr;
    remaining = 0;
    tiffBase = nullptr;
    info.CopyFrom(src.info);
    bigEndian = src.bigEndian;
    tiffSize = src.tiffSize;
    exifIfdOffset = src.exifIfdOffset;
    gpsIfdOffset = src.gpsIfdOffset;
    interopIfdOffset = src.interopIfdOffset;
    filePosition = src.filePosition;
}

void XExifReader::FreeInfo()
{
    info.Free();
}

int XExifReader::Parse(const uint8_t* payload, int size, int position)
{
    if (!payload || size < 4 || memcmp(payload, "Exif", 4) != 0)
        return 0;
    Reset();
    data = cursor = payload;
    remaining = size;
    filePosition = position;
    int result = ParseTiff();
    // The payload belongs to the caller.
    data = nullptr;
    cursor = nullptr;
    remaining = 0;
    tiffBase = nullptr;
    tiffSize = 0;
    return result;
}

uint16_t XExifReader::GetUInt16(const uint8_t* p) const
{
    return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                     : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t XExifReader::GetUInt32(const uint8_t* p) const
{
    if (bigEndian)
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

float XExifReader::GetRational(const uint8_t* p) const
{
    uint32_t den = GetUInt32(p + 4);
    if (den == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(GetUInt32(p)) / den);
}

float XExifReader::GetSRational(const uint8_t* p) const
{
    int32_t den = static_cast<int32_t>(GetUInt32(p + 4));
    if (den == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(static_cast<int32_t>(GetUInt32(p))) / den);
}

uint32_t XExifReader::ReadUInt32()
{
    if (remaining < 4)
        return 0;
    uint32_t v = GetUInt32(cursor);
    cursor += 4;
    remaining -= 4;
    return v;
}

uint16_t XExifReader::ReadUInt16(bool* ok)
{
    if (remaining < 2) {
        *ok = false;
        return 0;
    }
    uint16_t v = GetUInt16(cursor);
    cursor += 2;
    remaining -= 2;
    *ok = true;
    return v;
}

bool XExifReader::MoveTo(uint32_t offset)
{
    if (offset > tiffSize) {
        cursor = tiffBase + tiffSize;
        remaining = 0;
        return false;
    }
    cursor = tiffBase + offset;
    remaining = tiffSize - offset;
    return true;
}

int XExifReader::ParseTiff()
{
    // "Exif" and the two bytes after it, then the 8-byte TIFF header.
    if (remaining < 6 + 8)
        return 0;
    cursor += 6;
    remaining -= 6;
    tiffBase = cursor;
    tiffSize = remaining;

    if (cursor[0] == 'I' && cursor[1] == 'I')
        bigEndian = 0;
    else if (cursor[0] == 'M' && cursor[1] == 'M')
        bigEndian = 1;
    else
        return 0;
    if (GetUInt16(cursor + 2) != 42)
        return 0;
    cursor += 4;
    remaining -= 4;

    uint32_t ifd0 = ReadUInt32();
    if (ifd0 > 8)
        MoveTo(ifd0);

    info.valid = 1;
    ParseIfd(KIND_IFD0);

    if (remaining >= 4) {
        uint32_t ifd1 = ReadUInt32();
        if (ifd1 != 0 && ifd1 < tiffSize && MoveTo(ifd1))
            ParseIfd(KIND_IFD1);
    }
    if (exifIfdOffset != 0 && exifIfdOffset < tiffSize && MoveTo(exifIfdOffset))
        ParseIfd(KIND_EXIF);
    if (gpsIfdOffset != 0 && gpsIfdOffset < tiffSize && MoveTo(gpsIfdOffset))
        ParseIfd(KIND_GPS);
    if (interopIfdOffset != 0 && interopIfdOffset < tiffSize && MoveTo(interopIfdOffset))
        ParseIfd(KIND_INTEROP);
    return 1;
}

int XExifReader::ParseIfd(int kind)
{
    bool ok = false;
    uint16_t entries = ReadUInt16(&ok);
    if (!ok)
        return 0;

    uint32_t thumbOffset = 0;
    uint32_t thumbLength = 0;
    for (int i = 0; i < entries; i++) {
        if (remaining < 12)
            return 0;
        uint16_t tag = GetUInt16(cursor);
        uint16_t type = GetUInt16(cursor + 2);
        uint32_t count = GetUInt32(cursor + 4);
        const uint8_t* field = cursor + 8;
        cursor += 12;
        remaining -= 12;
        if (type > 11)
            return 0;

        // In 64 bits: a count that overflows 32 bits must not look like a small value.
        int64_t size = static_cast<int64_t>(count) * kUnitSize[type];
        const uint8_t* value = field;
        if (size > 4) {
            uint32_t offset = GetUInt32(field);
            if (static_cast<int64_t>(offset) + size > tiffSize)
                return 0;
            value = tiffBase + offset;
        }
        if (kind == KIND_GPS)
            StoreGpsTag(tag, type, value, size);
        else
            StoreTag(kind, tag, type, value, size, &thumbOffset, &thumbLength);
    }

    if (thumbOffset != 0 && thumbLength != 0 &&
        static_cast<int64_t>(thumbOffset) + thumbLength <= tiffSize) {
        uint8_t* copy = static_cast<uint8_t*>(malloc(thumbLength));
        if (copy) {
            memcpy(copy, tiffBase + thumbOffset, thumbLength);
            free(info.thumbnail);
            info.thumbnail = copy;
            info.thumbnailSize = static_cast<int>(thumbLength);
        }
    }
    return 1;
}

void XExifReader::StoreTag(int kind, uint16_t tag, uint16_t type, const uint8_t* value,
                           int64_t size, uint32_t* thumbOffset, uint32_t* thumbLength)
{
    const bool isShort = type == EXIF_SHORT && size >= 2;
    const bool isLong = type == EXIF_LONG && size >= 4;
    const bool isRational = type == EXIF_RATIONAL && size >= 8;
    switch (tag) {
    case 1: // InteroperabilityIndex
        if (type == EXIF_ASCII && size == 4 && info.colorSpace == 65535) {
            if (memcmp(value, "R03", 4) == 0)
                info.colorSpace = 2;
            else if (memcmp(value, "R98", 4) == 0)
                info.colorSpace = 1;
        }
        break;
    case 270:
        StoreText(info.imageDescription, type, value, size);
        break;
    case 271:
        StoreText(info.make, type, value, size);
        break;
    case 272:
        StoreText(info.model, type, value, size);
        break;
    case 274:
        if (kind == KIND_IFD0 && isShort) {
            int v = GetUInt16(value);
            info.orientation = v > 8 ? 0 : v;
        }
        break;
    case 282:
        if (isRational)
            info.xResolution = GetRational(value);
        break;
    case 283:
        if (isRational)
            info.yResolution = GetRational(value);
        break;
    case 296:
        if (isShort)
            info.resolutionUnit = GetUInt16(value);
        break;
    case 305:
        StoreText(info.software, type, value, size);
        break;
    case 306:
        StoreDate(info.dateTime, type, value, size);
        break;
    case 315:
        StoreText(info.artist, type, value, size);
        break;
    case 513:
        if (isLong)
            *thumbOffset = GetUInt32(value);
        break;
    case 514:
        if (isLong)
            *thumbLength = GetUInt32(value);
        break;
    case 33432: { // Copyright: photographer, zero, editor
        ReplaceText(info.copyrightPhotographer, nullptr);
        ReplaceText(info.copyrightEditor, nullptr);
        char* text = type == EXIF_ASCII ? DupExifString(value, static_cast<int>(size)) : nullptr;
        if (!text)
            break;
        if (strcmp(text, " ") != 0) {
            size_t zero = strlen(text);
            info.copyrightPhotographer = text;
            if (static_cast<int64_t>(zero) < size - 1)
                info.copyrightEditor =
                    DupExifString(value + zero + 1, static_cast<int>(size - zero - 1));
        } else {
            free(text);
            if (size > 2)
                info.copyrightEditor = DupExifString(value + 2, static_cast<int>(size - 2));
        }
        break;
    }
    case 33434:
        if (isRational)
            info.exposureTime = GetRational(value);
        break;
    case 33437:
        if (isRational)
            info.fNumber = GetRational(value);
        break;
    case 34665:
        if (isLong)
            exifIfdOffset = GetUInt32(value);
        break;
    case 34850:
        if (isShort)
            info.exposureProgram = GetUInt16(value);
        break;
    case 34853:
        if (isLong)
            gpsIfdOffset = GetUInt32(value);
        break;
    case 34855:
        if (isShort)
            info.isoSpeed = GetUInt16(value);
        break;
    case 36864:
        if (type == EXIF_UNDEFINED)
            CopyExifBytes(4, info.exifVersion, value, size);
        break;
    case 36867:
        StoreDate(info.dateTimeOriginal, type, value, size);
        break;
    case 37380:
        if (type == EXIF_SRATIONAL && size >= 8)
            info.exposureBias = GetSRational(value);
        break;
    case 37383:
        if (isShort)
            info.meteringMode = GetUInt16(value);
        break;
    case 37385:
        info.flash = isShort && (GetUInt16(value) & 7) ? 1 : 0;
        break;
    case 37386:
        if (isRational)
            info.focalLength = GetRational(value);
        break;
    case 40961:
        info.colorSpace = isShort ? GetUInt16(value) : 1;
        break;
    case 40965:
        if (isLong)
            interopIfdOffset = GetUInt32(value);
        break;
    case 41985:
        if (isShort)
            info.customRendered = GetUInt16(value);
        break;
    case 41989:
        if (isShort)
            info.focalLength35mm = GetUInt16(value);
        break;
    default:
        break;
    }
}

void XExifReader::StoreGpsTag(uint16_t tag, uint16_t type, const uint8_t* value, int64_t size)
{
    if (tag > 6 || !info.AllocGps())
        return;
    XExifGpsInfo& gps = *info.gps;
    switch (tag) {
    case 0:
        if (type == EXIF_BYTE)
            CopyExifBytes(4, gps.version, value, size);
        break;
    case 1:
        if (type == EXIF_ASCII)
            CopyExifBytes(2, gps.latitudeRef, value, size);
        break;
    case 3:
        if (type == EXIF_ASCII)
            CopyExifBytes(2, gps.longitudeRef, value, size);
        break;
    case 2:
    case 4: {
        if ((type != EXIF_RATIONAL && type != EXIF_SRATIONAL) || size != 24)
            break;
        float* dms = tag == 2 ? gps.latitude : gps.longitude;
        for (int i = 0; i < 3; i++)
            dms[i] =
                type == EXIF_RATIONAL ? GetRational(value + 8 * i) : GetSRational(value + 8 * i);
        break;
    }
    case 5:
        if (type == EXIF_BYTE && size >= 1)
            gps.altitudeRef = value[0];
        break;
    case 6:
        if (type == EXIF_RATIONAL && size >= 8)
            gps.altitude = GetRational(value);
        gps.hasAltitude = 1;
        break;
    default:
        break;
    }
}

int ApplyExifOrientation(const XExifReader* reader, XBitmap* bitmap)
{
    if (!reader || !reader->info.valid || !bitmap)
        return 1;
    switch (reader->info.orientation) {
    case 0:
    case 1:
        return 1;
    case 2:
        return bitmap->MirrorHorizontal();
    case 3:
        return bitmap->Rotate(2);
    case 4:
        return bitmap->FlipVertical();
    case 5: // mirrored, then turned counter-clockwise: one pass
        return TransposeBitmap(bitmap, false);
    case 6:
        return bitmap->Rotate(0);
    case 7: // mirrored, then turned clockwise: one pass
        return TransposeBitmap(bitmap, true);
    case 8:
        return bitmap->Rotate(1);
    default:
        bitmap->error = XBITMAP_ERR_BAD_ORIENTATION;
        return 0;
    }
}
