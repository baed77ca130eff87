// Display and system helpers of the viewer: the byte-size text of the information panel,
// fitting a picture of a given aspect into a rectangle, the accent colour of active
// captions, setting the desktop wallpaper, the shell's recycle confirmation and moving
// the mouse cursor. None shows a message. FitRectToAspect is also called on the engine
// thread; the others run on the user-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The size in units of 1024 without a blank before the unit: "0B", "1,023B", "1.5KB",
// "1,023KB", "1.0MB", "1,024MB", "1.5GB", "1.00TB". "," separates groups of three digits;
// the fraction (truncated: one digit, two for TB) is shown only when the whole part with
// its separators has at most 3 characters. A count stays in a unit up to and including
// 1024 of it: from 1024 bytes KB, from 1 MiB MB, above 1 GiB GB, above 1 TiB TB.
// A negative count (an unknown size) gives the empty string.
CStringW FormatByteSize(INT64 nBytes);

// The largest rectangle of the aspect nAspectWidth : nAspectHeight inside the area
// (rounded to whole pixels). A rectangle as high as the area is placed at its left with
// bAlignLeft, at its right with bAlignRight, else centred; one as wide as the area at its
// top with bAlignTop, else centred. An aspect that is not positive gives an empty
// rectangle at the area's top-left corner.
void FitRectToAspect(const RECT& area, RECT& out, int nAspectWidth, int nAspectHeight,
                     bool bAlignLeft, bool bAlignRight, bool bAlignTop);

// The accent colour of active captions: the active-caption colour in high contrast; on
// Windows 8 and later the DWM colorization ("ColorizationAfterglow" blended with the
// button face by "ColorizationColorBalance" percent) when it can be read; otherwise the
// gradient active-caption colour.
COLORREF GetActiveCaptionColor();
// The colorization blend of GetActiveCaptionColor: afterglow 0xAARRGGBB, balance in
// percent (more than 100 counts as 100), button face as COLORREF.
COLORREF BlendColorization(DWORD afterglow, DWORD balance, COLORREF buttonFace);

// Wallpaper styles of SetDesktopWallpaper.
constexpr int WALLPAPER_CENTER = 0;
constexpr int WALLPAPER_STRETCH = 2;

// Sets the desktop wallpaper to the image file: writes "TileWallpaper" "0" and
// "WallpaperStyle" (the style) under the current user's "Control Panel\Desktop", sets the
// system wallpaper and tells the desktop window. false for any style but the two above,
// when the key does not open, or when the system refuses the file. A null or empty path
// removes the wallpaper and leaves the style values alone.
bool SetDesktopWallpaper(int nStyle, const wchar_t* pszPath);

// true when the shell asks before it moves files to the recycle bin.
bool IsRecycleConfirmEnabled();

// Moves the mouse cursor vertically by the distance in 10 steps of a tenth, 10 ms apart.
void MoveCursorSmoothly(int nDistance);
