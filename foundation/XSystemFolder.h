// The Windows system folder, where optional system libraries are loaded from. Any thread.
#pragma once

#include "atl/XAtl.h"

// The system folder with a trailing "\"; empty when it cannot be had or needs 260
// characters or more (a caller then loads nothing rather than a library of the same name
// from somewhere else).
CStringW GetSystemFolder();
