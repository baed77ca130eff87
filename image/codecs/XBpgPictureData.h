// The picture data of a BPG file, built by the BPG writer from the HEVC streams that the
// library's encoder returns: each stream's sequence parameter set is checked to use only
// what the file's compact HEVC header can express and turned into that header, and the
// NAL units that follow the parameter sets are joined, alpha and colour alternating,
// the alpha units marked as layer 1.
//
// A refusal writes its reason (one line) to the standard error stream and keeps it for
// GetLastBpgDiagnostic. Any thread; nothing is kept between calls but that text, which
// is the calling thread's own.
#pragma once

#include <cstdint>
#include <vector>

// Reads the stream's leading video and sequence parameter sets and builds the compact
// header: its ue7 length, then its bytes. The result is the offset just after the
// sequence parameter set unit; negative when the stream does not begin with the two
// units or its parameter set uses what the header cannot express.
int BuildBpgHevcHeader(const uint8_t* stream, int length, std::vector<uint8_t>* header);

// The picture data of a colour stream and, when alpha is not null, its alpha stream:
// the alpha compact header (with alpha), the colour one, then the units after each
// stream's sequence parameter set, alternating (alpha first), the very first without
// its start code. Both streams must have the same number of units. The result is the
// data's length (the data in *data); negative on failure, *data then empty.
int BuildBpgPictureData(const uint8_t* colour, int colourLength, const uint8_t* alpha,
                        int alphaLength, std::vector<uint8_t>* data);

// Writes a reason to the standard error stream (a line of its own) and keeps it.
void WriteBpgDiagnostic(const char* format, ...);
// The calling thread's last reason; empty after ClearBpgDiagnostic.
const char* GetLastBpgDiagnostic();
void ClearBpgDiagnostic();
