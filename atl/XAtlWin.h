// Our window layer in one include: CWindow, window classes with message maps
// (CWindowImpl), dialogs (CDialogImpl, CAxDialogImpl), notification reflection and the
// one subclassing helper of the program.
#pragma once

#include "atl/XWindow.h"
#include "atl/XMessageMap.h"
#include "atl/XWindowSubclass.h"
#include "atl/XWindowImpl.h"
#include "atl/XDialogImpl.h"
