// File classification by extension: images, camera-RAW files, archives and programs.
// Pure and thread-safe; the engine thread calls these as well.
#pragma once

#include <windows.h>

enum XFileKind
{
    FILEKIND_OTHER = 0,
    FILEKIND_IMAGE = 1,
    FILEKIND_ARCHIVE = 2,
    FILEKIND_EXE = 3,
};

// The kind of a file by its extension, given with its dot (".jpg"), in any case. The
// image list is tried first (camera-RAW extensions are images), then the archive list,
// then ".exe"; an empty or unknown extension is FILEKIND_OTHER. bShortArchiveList is
// accepted for callers that ask for a shorter archive list; there is only the full one.
XFileKind ClassifyFileExt(const wchar_t* pszExt, bool bShortArchiveList = false);

// Whether the extension (with its dot, any case) is a camera-RAW one.
bool IsRawFileExt(const wchar_t* pszExt);

// The extension lists as an open-file dialog's filter wants them: "*.jpg;*.jpe;..." (each
// entry "*." + extension + ";").
const wchar_t* GetImageExtList();
const wchar_t* GetArchiveExtList();
