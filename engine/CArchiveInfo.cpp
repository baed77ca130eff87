#include "engine/CArchiveInfo.h"

CArchiveDetails& CArchiveDetails::operator=(const CVorArchiveDetails& block)
{
    for (int i = 0; i < 2; ++i) {
        values[i] = block.values[i];
        moreValues[i] = block.moreValues[i];
    }
    for (int i = 0; i < 11; ++i)
        texts[i] = block.texts[i] ? block.texts[i] : L"";
    return *this;
}

void CArchiveDetails::Clear()
{
    for (int i = 0; i < 2; ++i)
        values[i] = moreValues[i] = 0;
    for (CStringW& text : texts)
        text.Empty();
}
