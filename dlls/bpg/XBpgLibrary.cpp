// "libbpg32.dll": the export "CreateBpgLib" and the one library object it hands out
// (IBpgLib.h). The object keeps no state of its own: every decoder handle is an
// XBpgDecoder, and the encoder table is static.
#include <windows.h>

#include <climits>
#include <new>

#include "dlls/bpg/IBpgLib.h"
#include "dlls/bpg/XBpgDecoder.h"
#include "dlls/bpg/XBpgEncoder.h"
#include "dlls/bpg/XBpgFile.h"

namespace {

class XBpgLibrary : public IBpgLib
{
public:
    void Reserved() override {}

    int GetInfoFromBuf(BpgImageInfo* info, void* reserved, const uint8_t* buf, int len) override
    {
        if (!info || reserved || !buf || len <= 0)
            return -1;
        BpgFileHeader header;
        const int r = ParseBpgFile(buf, static_cast<size_t>(len), &header);
        if (r != kBpgFileOk)
            return r;
        FillBpgImageInfo(header, info);
        return 0;
    }

    BpgDecoderHandle OpenDecoder() override { return new (std::nothrow) XBpgDecoder; }

    void CloseDecoder(BpgDecoderHandle handle) override
    {
        delete static_cast<XBpgDecoder*>(handle);
    }

    int Decode(BpgDecoderHandle handle, const uint8_t* buf, int len) override
    {
        if (!handle || !buf || len <= 0)
            return -1;
        try {
            return static_cast<XBpgDecoder*>(handle)->Decode(buf, static_cast<size_t>(len));
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }

    int Start(BpgDecoderHandle handle, int format) override
    {
        if (!handle)
            return -1;
        try {
            return static_cast<XBpgDecoder*>(handle)->Start(format);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }

    void GetLine(BpgDecoderHandle handle, uint8_t* row) override
    {
        if (handle)
            static_cast<XBpgDecoder*>(handle)->GetLine(row);
    }

    void GetFrameDuration(BpgDecoderHandle handle, int* num, int* den) override
    {
        if (handle) {
            static_cast<XBpgDecoder*>(handle)->GetFrameDuration(num, den);
        } else {
            if (num)
                *num = 0;
            if (den)
                *den = 1;
        }
    }

    IBpgHevcEncoder* GetHevcEncoder() override { return GetBpgHevcEncoder(); }
};

} // namespace

extern "C" __declspec(dllexport) IBpgLib* __stdcall CreateBpgLib(int version)
{
    static XBpgLibrary library;
    return version == kBpgLibInterfaceVersion ? &library : nullptr;
}
