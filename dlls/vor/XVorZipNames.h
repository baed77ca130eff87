// The names of ZIP entries read from their own bytes. libarchive decodes a name without the
// UTF-8 flag in the system's OEM code page, which garbles the UTF-8 names that common
// packing programs write without the flag; this reads the local header again and decodes
// the name as current archive tools do. Used by the archive object while it lists a ZIP.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XAutoHandle.h"

#include <string>
#include <vector>

// Reads bytes of an archive's files taken end to end (the parts of a split archive follow
// each other). Opens each file on first use and keeps it open. One thread; not copyable.
class XVorRawFiles
{
public:
    explicit XVorRawFiles(const CAtlArray<CStringW>& volumes);
    XVorRawFiles(const XVorRawFiles&) = delete;
    XVorRawFiles& operator=(const XVorRawFiles&) = delete;

    // size bytes at offset into out; false when they cannot all be read.
    bool Read(INT64 offset, BYTE* out, DWORD size);

private:
    const CAtlArray<CStringW>& m_volumes;
    std::vector<XAutoFileHandle> m_files;
    std::vector<INT64> m_sizes; // -1 until the file was opened
};

// The name of a name's bytes, as current archive tools read a ZIP entry name:
//  - with the UTF-8 flag (bit 11 of the entry's flags): UTF-8;
//  - an Info-ZIP Unicode path field (0x7075, version 1) whose CRC-32 is that of the name's
//    bytes: the field's UTF-8 name;
//  - plain ASCII as it stands; other bytes that are valid UTF-8: UTF-8;
//  - otherwise the system's OEM code page.
// Characters invalid in their encoding become U+FFFD; no name is ever dropped.
CStringW DecodeZipEntryName(const std::string& name, WORD flags, const std::string& extra);

// Replaces libarchive's name of the ZIP entry whose local header lies at offset by the
// name read from the header ("/" turned into "\"), unless libarchive's name is plain ASCII
// without "?" (its bytes were ASCII and needed no decoding). False, and the name kept, when the header
// cannot be read there (offset -1: not a ZIP, or no central directory).
bool ReadZipEntryName(XVorRawFiles& files, INT64 offset, CStringW& name);
