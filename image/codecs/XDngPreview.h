// The JPEG preview of a DNG file, found by a walk of its TIFF structure of our own.
//
// The walk visits IFD0 and the IFDs chained after it, each IFD followed by its SubIFDs
// (depth first, in the order the file lists them). A preview is an IFD with
// NewSubFileType 1 and Compression 7 (JPEG), 8 bits per sample when it says, and exactly
// one strip or one tile whose bytes lie inside the file and begin with a JPEG
// start-of-image marker. The last preview the walk meets is the one taken.
//
// Every offset and count is checked against the file's size before anything is read or
// allocated; a loop of IFDs, and more than a few hundred IFDs, end the walk. One thread.
#pragma once

class XBitmapStream;
struct XBitmapBuffer;

// Reads the file's last JPEG preview into *preview (which is freed first). 1 when one was
// read; 0 with preview empty when there is none or it could not be read. The stream's
// position is left elsewhere.
int ReadDngPreview(XBitmapStream* stream, XBitmapBuffer* preview);
