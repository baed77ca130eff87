// Registration of the codecs built into the image library.
#pragma once

class XBitmapCodecRegistry;

// Registers every built-in codec in the fixed order that decides which codec serves a
// type first. Called once, by the registry when it is made; each codec is registered by
// an explicit call so that the linker keeps it.
void RegisterBuiltinCodecs(XBitmapCodecRegistry& registry);
