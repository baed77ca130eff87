#include "image/XBitmapStream.h"

#include <cstdlib>

#include "image/XBitmap.h"

int ReadWholeStream(XBitmapStream* stream, unsigned char** data, int* size)
{
    *data = nullptr;
    *size = 0;
    const int n = stream->GetSize();
    if (n <= 0)
        return XBITMAP_ERR_READ;
    unsigned char* block = static_cast<unsigned char*>(malloc(static_cast<size_t>(n)));
    if (!block)
        return XBITMAP_ERR_NO_MEMORY;
    if (stream->Seek(0, XBITMAP_SEEK_BEGIN) != 0 || !stream->Read(block, n)) {
        free(block);
        return XBITMAP_ERR_READ;
    }
    *data = block;
    *size = n;
    return 0;
}
