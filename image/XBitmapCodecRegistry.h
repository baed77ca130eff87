// The codec registry: the process-wide ordered list of codec entries through which
// every load finds its decoder and every save its encoder.
//
// An entry names a file type and the factories of its decoder and encoder (either may
// be null). Lookups take the first entry of the type that has the wanted factory, so
// the order of registration decides. The built-in codecs are registered by
// RegisterBuiltinCodecs (image/codecs/XBuiltinCodecs.h) in their fixed order when the
// registry is first used; RegisterCodec appends after them.
//
// Threads: the registry is created on first use (thread-safe) and then only read;
// registering is for start-up, before loads run on other threads.
#pragma once

#include "atl/XAtl.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapFileType.h"

struct XBitmapCodecEntry
{
    XBitmapDecoder* (*createDecoder)(); // new decoder object, or null
    XBitmapEncoder* (*createEncoder)(); // new encoder object, or null
    XBitmapFileType fileType;
};

class XBitmapCodecRegistry
{
public:
    // The one registry, made (with the built-in codecs) on the first call.
    static XBitmapCodecRegistry& Instance();

    // Appends a copy of the entry.
    void Add(const XBitmapCodecEntry& entry);

    // A new decoder (encoder) from the first entry of the type that has a decoder
    // (encoder) factory; null when there is none or the factory gives null. The caller
    // owns and deletes the object.
    XBitmapDecoder* CreateDecoder(XBitmapFileType type) const;
    XBitmapEncoder* CreateEncoder(XBitmapFileType type) const;

    // The entries in registration order.
    CAtlArray<XBitmapCodecEntry> entries;

    XBitmapCodecRegistry(const XBitmapCodecRegistry&) = delete;
    XBitmapCodecRegistry& operator=(const XBitmapCodecRegistry&) = delete;

private:
    XBitmapCodecRegistry();
};

// Appends a copy of the entry to the registry (made on first use).
void RegisterCodec(const XBitmapCodecEntry* entry);
