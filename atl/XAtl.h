// Our small ATL layer in one include: CStringW with wide formatting, CAtlArray, CAtlList,
// CAtlMap with their element traits, CAtlException and AtlThrow.
#pragma once

#include "atl/XAtlBase.h"
#include "atl/XString.h"
#include "atl/XFormat.h"
#include "atl/XElementTraits.h"
#include "atl/XArray.h"
#include "atl/XList.h"
#include "atl/XMap.h"
