/*
 * Both lookups scan the entries from the front, so one entry can supply the decoder of a type and
 * a later one its encoder when the first lacks that factory.
 */
#include "image/XBitmapCodecRegistry.h"

#include "image/codecs/XBuiltinCodecs.h"

XBitmapCodecRegistry::XBitmapCodecRegistry()
{
    // Passes the object itself, because a call to Instance() from here would re-enter the
    // initialisation of the static that is still being built.
    RegisterBuiltinCodecs(*this);
}

XBitmapCodecRegistry& XBitmapCodecRegistry::Instance()
{
    // Made on first use (initialisation of a local static is thread-safe) and freed at
    // process exit.
    static XBitmapCodecRegistry registry;
    return registry;
}

void XBitmapCodecRegistry::Add(const XBitmapCodecEntry& entry)
{
    entries.Add(entry);
}

XBitmapDecoder* XBitmapCodecRegistry::CreateDecoder(XBitmapFileType type) const
{
    for (size_t i = 0; i < entries.GetCount(); i++) {
        const XBitmapCodecEntry& e = entries[i];
        if (e.fileType == type && e.createDecoder)
            return e.createDecoder();
    }
    return nullptr;
}

XBitmapEncoder* XBitmapCodecRegistry::CreateEncoder(XBitmapFileType type) const
{
    for (size_t i = 0; i < entries.GetCount(); i++) {
        const XBitmapCodecEntry& e = entries[i];
        if (e.fileType == type && e.createEncoder)
            return e.createEncoder();
    }
    return nullptr;
}

void RegisterCodec(const XBitmapCodecEntry* entry)
{
    if (entry)
        XBitmapCodecRegistry::Instance().Add(*entry);
}
