#pragma once
// A pair of strings with an integer: the record behind ini entries (key, value),
// XML attributes (name, value) and the records of the settings and the skin
// toolkit whose first two members are strings.
#include "atl/XAtl.h"

struct XStringPair
{
    CStringW sFirst;
    CStringW sSecond;
    int nValue = 0; // 0 unless a user gives it a meaning
};

// Makes both strings empty and the integer 0.
void ConstructStringPair(XStringPair& pair);
// Copies the two strings (not the integer) of src into dst.
void CopyStringPair(XStringPair& dst, const XStringPair& src);
// Releases the second string, then the first.
void DestroyStringPair(XStringPair& pair);
