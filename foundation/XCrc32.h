// CRC-32 as ZIP, PNG and the update download use it (ISO-HDLC / IEEE 802.3: reflected,
// polynomial 0xEDB88320, initial and final inversion inside each call).
#pragma once

#include <windows.h>

// Start with crc 0 and feed the blocks in order; null bytes return crc unchanged.
UINT UpdateCrc32(const void* bytes, UINT length, UINT crc);

// CRC-32 of a whole file read in 4096-byte blocks; false (crc 0) when the file cannot
// be opened. A read error ends the sum early and still counts as success.
bool GetFileCrc32(const wchar_t* path, UINT* crc);
