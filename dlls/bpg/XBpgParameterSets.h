// XBpgParameterSets: the video and sequence parameter sets that a BPG file leaves out,
// built back from its header and compact HEVC header, so that an ordinary HEVC decoder
// can decode the picture streams. The fields a BPG file does not carry take the values
// that its writer demands of every stream (video and sequence parameter set ids 0, one
// sub-layer, picture order count LSB of 8 bits, asymmetric partitions and temporal
// motion vector prediction on, equal inter and intra transform depths, no scaling
// lists, no reference picture sets in the sequence, no VUI) and a decoded picture
// buffer of two pictures (an animation frame refers to the one before it). The coded
// size is the picture's size rounded up to the minimum coding block.
//
// Any thread; results are new vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "dlls/bpg/XBpgFile.h"

// The two units, each as its 2-byte NAL header and escaped payload, without a start
// code: for the colour stream (alpha false) or the alpha (W) stream.
void BuildBpgParameterSets(const BpgFileHeader& header, bool alpha, std::vector<uint8_t>* vps,
                           std::vector<uint8_t>* sps);

// The coded size of the header's picture in the colour (alpha false) or alpha stream.
void BpgCodedSize(const BpgFileHeader& header, bool alpha, uint32_t* width, uint32_t* height);

// The chroma format and picture size that a sequence parameter set unit (its 2-byte NAL
// header, then its escaped payload) declares; false when the unit ends before them.
bool ReadBpgSpsSize(const uint8_t* unit, size_t size, uint32_t* chroma, uint32_t* width,
                    uint32_t* height);

// A whole HEVC stream with start codes for one of the file's picture streams: its
// parameter sets, then its NAL units in file order (alpha units with their layer id
// cleared). Empty when the file cannot be parsed. For checks against other decoders.
std::vector<uint8_t> BuildBpgHevcStream(const uint8_t* file, size_t size, bool alpha);
