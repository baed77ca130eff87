// XExifInfo: the EXIF facts of one image as the viewer shows and uses them, and the
// comment of a JPEG or GIF file; XExifGpsInfo: its GPS position.
//
// Texts are zero-terminated 8-bit strings from the general heap, owned by the record;
// a missing text is null. The record owns its thumbnail block and its GPS record.
// Copies are deep (CopyFrom, also behind the copy constructor and assignment). Not
// thread-safe: filled on the loading thread, then handed over under the owner's lock.
#pragma once

#include <cstdint>

struct XExifGpsInfo
{
    uint8_t version[4];   // GPS tag 0
    char latitudeRef[2];  // "N" or "S"
    float latitude[3];    // degrees, minutes, seconds
    char longitudeRef[2]; // "E" or "W"
    float longitude[3];
    uint8_t altitudeRef;
    float altitude;
    int hasAltitude; // 1 once the altitude tag was met

    // Signed decimal degrees: negative for a reference starting with 'S' (latitude) or
    // 'W' (longitude); any other reference counts as north or east.
    double GetLatitude() const;
    double GetLongitude() const;
};

struct XExifInfo
{
    XExifInfo();
    ~XExifInfo();
    XExifInfo(const XExifInfo& src);
    XExifInfo& operator=(const XExifInfo& src);

    // Frees the ten texts, the thumbnail and the GPS record and sets those pointers to
    // null (and thumbnailSize to 0); the other fields keep their values.
    void Free();
    // Frees everything and makes the record empty (flash and customRendered -1).
    void Clear();
    // Makes the zeroed GPS record when there is none; false when memory runs out.
    bool AllocGps();
    // Replaces comment by a copy of length bytes of text (the copy ends at the text's
    // first zero; an empty or null text gives no comment) and sets valid.
    void SetComment(const char* text, int length);
    // When a comment exists and valid is set, appends length bytes of text.
    void AppendComment(const char* text, int length);
    // Deep copy of src; customRendered is not copied (the copy holds -1).
    void CopyFrom(const XExifInfo& src);

    int valid; // a TIFF header was accepted, a comment set, or a valid record copied
    char* imageDescription;
    char* make;
    char* model;
    char* dateTime;
    char* dateTimeOriginal;
    char* software;
    char* artist;
    char* copyrightPhotographer;
    char* copyrightEditor;
    char* comment;
    int orientation; // 0 = not given, else 1..8
    float xResolution;
    float yResolution;
    int resolutionUnit;
    int flash; // 1 fired, 0 not fired, -1 unknown
    float focalLength;
    int focalLength35mm;
    int exposureProgram;
    int isoSpeed;
    float exposureTime;
    float exposureBias;
    float fNumber;
    char exifVersion[5];
    int meteringMode;
    int colorSpace;     // 1 sRGB, 2 Adobe RGB, 65535 uncalibrated
    uint8_t* thumbnail; // the embedded JPEG thumbnail
    int thumbnailSize;
    int customRendered; // -1 unknown
    XExifGpsInfo* gps;  // null when the file has no GPS data
};

// A zeroed block of size + 1 bytes holding the size bytes of value as stored, so that
// the text ends at its first zero; null when value is null, its first byte is 0, size is
// not positive, or memory runs out.
char* DupExifString(const uint8_t* value, int size);
