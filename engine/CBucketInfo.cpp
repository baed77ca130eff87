#include "engine/CBucketInfo.h"

#include <cstdlib>
#include <cstring>

CBucketInfo::CBucketInfo() : trailerData(nullptr)
{
    Reset();
}

CBucketInfo::~CBucketInfo()
{
    free(trailerData);
}

void CBucketInfo::Reset()
{
    free(trailerData);
    trailerData = nullptr;
    trailerSize = 0;
    fileSize = 0;
    creationTime = FILETIME();
    lastWriteTime = FILETIME();
    exif.Clear();
    width = height = 0;
    fullWidth = fullHeight = 0;
    imageWidth = imageHeight = 0;
    pixelFormat = XBPF_UNKNOWN;
    hasIccProfile = 0;
    iccProfileKind = 0;
    fileType = XBFT_UNKNOWN;
}

bool CBucketInfo::SetTrailer(const void* data, int size)
{
    free(trailerData);
    trailerData = nullptr;
    trailerSize = 0;
    if (!data || size <= 0)
        return true;
    trailerData = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!trailerData)
        return false;
    memcpy(trailerData, data, static_cast<size_t>(size));
    trailerSize = size;
    return true;
}

void CBucketInfo::CopyFrom(const CBucketInfo& src)
{
    if (&src == this)
        return;
    fileSize = src.fileSize;
    creationTime = src.creationTime;
    lastWriteTime = src.lastWriteTime;
    exif.CopyFrom(src.exif);
    width = src.width;
    height = src.height;
    fullWidth = src.fullWidth;
    fullHeight = src.fullHeight;
    imageWidth = src.imageWidth;
    imageHeight = src.imageHeight;
    pixelFormat = src.pixelFormat;
    hasIccProfile = src.hasIccProfile;
    iccProfileKind = src.iccProfileKind;
    SetTrailer(src.trailerData, src.trailerSize);
    fileType = src.fileType;
}
