// CBucketInfo: the facts an image cache keeps with a cached image: the source's size and
// times, the sizes of the image after the cache's steps, at full size and as the file
// states them, its pixel format and file type, the EXIF facts, which known ICC profile came
// with it and the "RIFF" sound block that follows a JPEG.
//
// The engine copies it out of a cache (CImageMan::FindBucket, GetBucketInfo) and the view
// state keeps the one of the shown page. Copies are deep (CopyFrom); the record owns its
// EXIF texts and its trailer block. Not thread-safe: the cache fills and copies it under
// its lock, every other copy belongs to one thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "image/XBitmapFileType.h"
#include "image/XExifInfo.h"

class CBucketInfo
{
public:
    // Zeros, an empty trailer and an empty EXIF record (flash and customRendered -1).
    CBucketInfo();
    ~CBucketInfo();
    CBucketInfo(const CBucketInfo&) = delete;
    CBucketInfo& operator=(const CBucketInfo&) = delete;

    // Back to the constructed state; frees the trailer and the EXIF texts.
    void Reset();
    // Copies every field, the EXIF facts through XExifInfo::CopyFrom and the trailer into a
    // block of its own (left empty when it cannot be allocated). Copying itself does nothing.
    void CopyFrom(const CBucketInfo& src);
    // Replaces the trailer by a copy of size bytes; false, and no trailer, when the block
    // cannot be allocated.
    bool SetTrailer(const void* data, int size);

    int32_t fileSize;         // XBitmapStream::GetSize of the source
    FILETIME creationTime;    // from the file handle; 0 for a source in memory
    FILETIME lastWriteTime;   // from the file handle; 0 for a source in memory
    XExifInfo exif;           // copied when the file's EXIF data was valid
    int width;                // the cached first frame, after every step of the cache
    int height;
    int fullWidth;            // the first frame's size before a reduced decode
    int fullHeight;
    int imageWidth;           // the size the file states
    int imageHeight;
    XBitmapPixelFormat pixelFormat; // of the first frame
    int hasIccProfile;        // the decoder delivered an embedded ICC profile
    int iccProfileKind;       // IdentifyIccProfile of it (XICC_*); only with hasIccProfile
    int trailerSize;          // bytes of trailerData
    uint8_t* trailerData;     // general heap, owned; null when there is no trailer
    XBitmapFileType fileType; // of the first frame
};
