// What opening an archive reports to the main window: CArchiveInfo with the library's
// details block (CArchiveDetails), copied so that it outlives the archive object.
#pragma once

#include "atl/XAtl.h"
#include "dlls/vor/IVor.h"

// The archive library's details block: two ints, eleven texts and two ints, unchanged.
struct CArchiveDetails
{
    CArchiveDetails() { Clear(); }
    CArchiveDetails& operator=(const CVorArchiveDetails& block);
    // Zeroes the ints and empties the texts.
    void Clear();

    int values[2];
    CStringW texts[11];
    int moreValues[2];
};

struct CArchiveInfo
{
    int broken = 0;         // the library found the archive damaged
    int passwordNeeded = 0; // some entry is encrypted
    int detailsFirst = 0;   // the first int of the details block
    CArchiveDetails details;
    int format = VOR_FORMAT_NONE; // IVor::GetArchiveFormat; 255 = none
};
