// XExifReader: parses the EXIF payload of a JPEG APP1 segment (its TIFF structure:
// IFD0, IFD1, the EXIF, GPS and Interoperability IFDs) into an XExifInfo.
//
// The reader never reads outside the payload: every read checks the bytes left, every
// value stored out of line and the thumbnail are checked against the TIFF data's size
// (sizes computed in 64 bits), and sub-IFD offsets must lie inside it. A damaged IFD
// ends that IFD's walk and keeps what was stored before. The payload is borrowed only
// while Parse runs. Its user allocates it, hands it to a decoder through the load
// context (which then owns it) and reads info afterwards. One thread.
#pragma once

#include <cstdint>

#include "image/XExifInfo.h"

class XBitmap;

class XExifReader
{
public:
    XExifReader();
    ~XExifReader();
    XExifReader(const XExifReader&) = delete;
    XExifReader& operator=(const XExifReader&) = delete;

    // Clears the parse state and frees and empties info.
    void Reset();
    // 1 when the payload ("Exif", two bytes, then a TIFF header) was accepted, whatever
    // its IFDs held; 0, nothing changed, when it is not EXIF. filePosition is the
    // payload's position in its file, kept for the caller.
    int Parse(const uint8_t* payload, int size, int filePosition);
    // Frees info's texts, thumbnail and GPS record.
    void FreeInfo();
    // Makes this reader a copy of another's results: a deep copy of info and the parse
    // facts (byte order, TIFF size, IFD offsets, file position). The payload pointers are
    // not copied (they are valid only while Parse runs): they become null.
    void CopyFrom(const XExifReader& src);

    // The steps of Parse, exposed for the decoders that hand over a TIFF structure.
    int ParseTiff();
    // kind: 0 IFD0, 1 IFD1, 2 EXIF, 3 GPS, 4 Interoperability; walks the IFD at the
    // cursor.
    int ParseIfd(int kind);

    // Reading helpers, in the data's byte order. ReadUInt32 reads at the cursor and
    // advances (0 when fewer than 4 bytes remain); the Get helpers read a value the
    // caller has checked to hold enough bytes. Rationals give 0 for a zero denominator.
    uint32_t ReadUInt32();
    uint16_t GetUInt16(const uint8_t* p) const;
    uint32_t GetUInt32(const uint8_t* p) const;
    float GetRational(const uint8_t* p) const;
    float GetSRational(const uint8_t* p) const;

    const uint8_t* data;   // the payload being parsed (only during Parse)
    const uint8_t* cursor; // read position
    int64_t remaining;     // bytes left from the cursor to the payload's end
    XExifInfo info;
    int bigEndian;           // 1 for "MM" data
    const uint8_t* tiffBase; // the TIFF header inside the payload
    int64_t tiffSize;        // bytes from tiffBase to the payload's end
    uint32_t exifIfdOffset;  // 0 = none
    uint32_t gpsIfdOffset;
    uint32_t interopIfdOffset;
    int filePosition;

private:
    bool MoveTo(uint32_t offset);
    uint16_t ReadUInt16(bool* ok);
    void StoreTag(int kind, uint16_t tag, uint16_t type, const uint8_t* value, int64_t size,
                  uint32_t* thumbOffset, uint32_t* thumbLength);
    void StoreGpsTag(uint16_t tag, uint16_t type, const uint8_t* value, int64_t size);
};

// Copies n bytes of value to dst when the value holds at least n bytes.
void CopyExifBytes(int n, void* dst, const uint8_t* value, int64_t valueSize);

// Turns the bitmap upright by the orientation in the reader's info: 0 or 1 nothing, 2
// mirror, 3 half turn, 4 flip, 5 mirror and a quarter turn counter-clockwise, 6 quarter
// turn clockwise, 7 mirror and a quarter turn clockwise, 8 counter-clockwise. 1 when
// there is no reader or no valid info; another value gives XBITMAP_ERR_BAD_ORIENTATION
// in the bitmap and 0; otherwise the result of the last operation.
int ApplyExifOrientation(const XExifReader* reader, XBitmap* bitmap);
