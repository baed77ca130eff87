#include "image/XBitmapLimits.h"

#include <windows.h>

#include "image/XBitmapStream.h"

namespace {

const uint64_t kMiB = 1024 * 1024;

uint64_t PhysicalMemory()
{
    // Asked once; a second thread asking at the same time gets the same answer.
    static const uint64_t bytes = [] {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof(status);
        return GlobalMemoryStatusEx(&status) ? static_cast<uint64_t>(status.ullTotalPhys) : 0;
    }();
    return bytes;
}

} // namespace

uint64_t DefaultFrameBudget()
{
    uint64_t budget = PhysicalMemory() / 8;
    if (budget < 256 * kMiB)
        budget = 256 * kMiB;
    if (sizeof(void*) == 4 && budget > 512 * kMiB)
        budget = 512 * kMiB;
    return budget;
}

uint64_t DecodeMemoryLimit(int64_t frameBudget)
{
    return frameBudget > 0 ? static_cast<uint64_t>(frameBudget) : DefaultFrameBudget();
}

uint64_t BitmapBytes(int64_t width, int64_t height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return 0;
    const uint64_t rowBytes = (uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32 * 4;
    return rowBytes * uint64_t(height);
}

int64_t BytesLeft(XBitmapStream* stream)
{
    if (!stream)
        return 0;
    const int64_t left = static_cast<int64_t>(stream->GetSize()) - stream->Tell();
    return left > 0 ? left : 0;
}

bool DataCanHold(XBitmapStream* stream, uint64_t densestBytes)
{
    return DataCanHold(BytesLeft(stream), densestBytes);
}

bool DataCanHold(int64_t available, uint64_t densestBytes)
{
    const uint64_t held = available > 0 ? static_cast<uint64_t>(available) : 0;
    return held * kCutShortShare >= densestBytes;
}
