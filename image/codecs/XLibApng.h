// The animated-PNG reader's chunk helpers. XAnimBitmap::LoadPng (XLibApng.cpp) reads a
// PNG file into frames: a still PNG is one frame; an animated one is composed frame by
// frame on a canvas with the format's blend and dispose operations.
//
// The "acTL" and "fcTL" chunks before the image data are found among the chunks that
// XLibPng kept; the chunks after it are walked in one forward pass over the stream.
#pragma once

#include <cstdint>

// An "fcTL" record in host byte order.
struct XApngFrameControl
{
    uint32_t sequence;
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
    uint16_t delayNumerator;
    uint16_t delayDenominator; // 0 in the file becomes 100
    uint8_t dispose;           // 0 none, 1 background, 2 previous
    uint8_t blend;             // 0 source, 1 over
};

// Fills the record from the 26 big-endian bytes of an fcTL chunk's data.
void ApngSwapFrameControl(const uint8_t* raw, XApngFrameControl* record);

// The frame's display time in milliseconds: trunc(numerator / denominator * 1000).
int ApngFrameDelay(const XApngFrameControl& record);

// The first kept chunk "acTL" with 8 bytes of data: frames and plays. False when none.
// png and info are the reader's libpng structures (XLibPng::readStruct, info).
bool ApngFindAnimationControl(void* png, void* info, uint32_t* frames, uint32_t* plays);

// From *index on, the first kept "fcTL" chunk with 26 bytes of data and sequence number
// 0; *index is left after it. False when there is none.
bool ApngNextFrameControl(XApngFrameControl* record, void* png, void* info, int* index);
