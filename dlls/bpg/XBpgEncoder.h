// XBpgEncoder: the library's HEVC encoder (IBpgHevcEncoder) over 8-bit x265.
//
// The settings map to x265 as a BPG file needs its streams: a constant quantiser (the
// same for every picture type), lossless coding, MD5 picture hashes on request, the
// compression level as x265's preset (1 ultrafast ... 9 veryslow), one key picture after
// another for intra-only streams and P pictures referring to the one before otherwise;
// and always what the compact header of a BPG file can express: asymmetric partitions
// (with the rectangular ones they need), temporal motion vector prediction, equal inter
// and intra transform depths, no scaling lists, no information SEI, one slice.
//
// x265 refuses a picture smaller than one coding tree block: for such a picture the
// encoder uses 16-pixel blocks (tree and minimum coding block) and pads the picture to a
// multiple of 16 by repeating its last column and row, the size that a decoder derives
// from the picture's size and the minimum coding block. Larger pictures are coded at
// their size; the caller pads them to the minimum coding block (8).
//
// A context is used by one thread at a time; x265 runs threads of its own.
#pragma once

#include "dlls/bpg/IBpgLib.h"

// The function table: Open, Encode, Close as IBpgLib.h describes them.
IBpgHevcEncoder* GetBpgHevcEncoder();
