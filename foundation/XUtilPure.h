// Small helpers without state: a random number below a bound, date texts, the build
// time, and file times as time values (seconds since 1970-01-01 UTC).
#pragma once

#include "atl/XAtl.h"

#include <ctime>

// A value in [0, n) from three calls of the run-time's rand() (seeded elsewhere); 0 for
// a bound of 0 or 1.
int GetRandom(UINT n);

// A heap copy (malloc; the caller frees it with free) of count characters of the text, or
// of the whole text when count is negative, with a terminating NUL; null when memory runs
// out or the text is null. The text must hold at least count characters.
wchar_t* DuplicateString(int count, const wchar_t* text);

// Today's local date as "%Y%m%d", e.g. "20240309".
CStringW GetTodayText();

// 0..11 for a text beginning with "Jan" .. "Dec" (case-sensitive; only the first three
// characters count), else -1.
int ParseMonthName(const char* text);

// The local time of the program's build as a time value; -1 when it cannot be read.
__time64_t GetBuildTime();

// Reads a compiler date text ("Mar  9 2024") and time text ("13:05:59") as local time
// (daylight-saving flag 0); -1 when either cannot be read. GetBuildTime uses it.
__time64_t ParseBuildTime(const char* dateText, const char* timeText);

// The local date of GetBuildTime as "%04d/%02d/%02d"; empty when it cannot be converted.
CStringW GetBuildDateText();

// A file time (UTC) as a time value, through the local time of the current time zone;
// -1 when the file time cannot be converted.
__time64_t FileTimeToTime(const FILETIME& fileTime);
