#include "atl/XAtlBase.h"

namespace ATL {

void AtlThrow(HRESULT hr)
{
    throw CAtlException(hr);
}

} // namespace ATL
