// The limits every decoder keeps to: work and memory stay proportional to the bytes a
// file really holds or to the pixels it really yields, and a configured limit refuses
// the rest with an error code.
//
// Any thread; nothing here keeps state but the memory size asked of the system once.
#pragma once

#include <cstdint>

class XBitmapStream;

// The frame budget of an image whose loader is given none (XAnimBitmap, and the memory
// limit of decoders that keep whole-image work arrays): an eighth of the physical
// memory, at least 256 MiB; in the 32-bit build at most 512 MiB, since a 32-bit process
// has 2 GiB of address space for everything.
uint64_t DefaultFrameBudget();

// The memory limit of one decode: the context's frame budget when the caller set one,
// else DefaultFrameBudget.
uint64_t DecodeMemoryLimit(int64_t frameBudget);

// How many times fewer bytes than the densest coding needs a file may hold and still be
// decoded: a file cut short shows what it holds (the rest of the rows stay as the
// decoder leaves them), but a header that claims far more pixels than its data could
// ever yield is refused before the target bitmap is made.
const int kCutShortShare = 8;

// Bytes of a bitmap of width x height at bitsPerPixel (rows padded to 4 bytes), as
// XBitmap makes it; 0 for a size that is not positive.
uint64_t BitmapBytes(int64_t width, int64_t height, int bitsPerPixel);

// Bytes from the stream's position to its end (0 when none).
int64_t BytesLeft(XBitmapStream* stream);

// Whether the data from the stream's position on can carry an image whose densest
// coding takes densestBytes: at least densestBytes / kCutShortShare of them must be
// there. Decoders that refuse an image on this answer report XBITMAP_ERR_TRUNCATED.
bool DataCanHold(XBitmapStream* stream, uint64_t densestBytes);
// The same for data of the given number of bytes.
bool DataCanHold(int64_t available, uint64_t densestBytes);
