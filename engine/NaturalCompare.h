// The process-wide natural-order comparison of texts ("2" sorts before "10"), used by the file
// list's sort and the main window's search for the next folder or archive, and the
// case-insensitive comparison it falls back on.
#pragma once

// StrCmpLogicalW of "shlwapi.dll" loaded from the system folder; CompareTextIgnoreCase when
// that library or its entry point is missing. The choice is made on the first call and kept,
// with the library loaded, for the life of the process. Negative, 0 or positive; a null
// text counts as empty. Any thread.
int NaturalCompare(const wchar_t* a, const wchar_t* b);

// CompareStringW in the user's default locale, ignoring case: 1 when a sorts after b, -1
// when before, 0 when equal or when the comparison fails. A null text counts as empty. Any
// thread.
int CompareTextIgnoreCase(const wchar_t* a, const wchar_t* b);
