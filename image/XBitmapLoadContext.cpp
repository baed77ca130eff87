#include "image/XBitmapLoadContext.h"

#include "image/XExifReader.h"

void XBitmapLoadContext::CloseDecoder()
{
    if (!decoder)
        return;
    decoder->Close();
    delete decoder;
    decoder = nullptr;
}

void XBitmapLoadContext::FreeTrailer()
{
    trailer.Free();
}

void XBitmapLoadContext::Free()
{
    CloseDecoder();
    if (exifReader) {
        exifReader->FreeInfo();
        delete exifReader;
        exifReader = nullptr;
    }
    icc.Free();
    trailer.Free();
    preview.Free();
    colorConverted = 0;
}
