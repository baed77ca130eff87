#include "foundation/XStringPair.h"

void ConstructStringPair(XStringPair& pair)
{
    pair.sFirst.Empty();
    pair.sSecond.Empty();
    pair.nValue = 0;
}

void CopyStringPair(XStringPair& dst, const XStringPair& src)
{
    dst.sFirst = src.sFirst;
    dst.sSecond = src.sSecond;
}

void DestroyStringPair(XStringPair& pair)
{
    pair.sSecond.Empty();
    pair.sFirst.Empty();
}
