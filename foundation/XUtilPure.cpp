#include "foundation/XUtilPure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

int GetRandom(UINT n)
{
    if (n == 0)
        return 0;
    UINT r1 = static_cast<UINT>(rand());
    UINT r2 = static_cast<UINT>(rand());
    UINT r3 = static_cast<UINT>(rand());
    UINT v = r1 + (r2 << 15) + (r3 << 30); // modulo 2^32
    if (v == 0xFFFFFFFFu)
        v = 0xFFFFFFFEu;
    long double r = static_cast<long double>(v) / (4294967295.0L / static_cast<long double>(n));
    // below n, so below 2^32: convert through the unsigned type
    return static_cast<int>(static_cast<UINT>(r));
}

CStringW GetTodayText()
{
    __time64_t now = _time64(nullptr);
    struct tm local;
    if (_localtime64_s(&local, &now) != 0)
        return CStringW();
    wchar_t text[128];
    size_t n = wcsftime(text, 128, L"%Y%m%d", &local);
    return CStringW(text, static_cast<int>(n));
}

int ParseMonthName(const char* text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!text)
        return -1;
    for (int i = 0; i < 12; ++i) {
        if (strncmp(text, kMonths[i], 3) == 0)
            return i;
    }
    return -1;
}

__time64_t ParseBuildTime(const char* dateText, const char* timeText)
{
    if (!dateText || !timeText)
        return -1;
    char month[16] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (sscanf(dateText, "%15s %d %d", month, &day, &year) != 3)
        return -1;
    if (sscanf(timeText, "%d:%d:%d", &hour, &minute, &second) != 3)
        return -1;
    int mon = ParseMonthName(month);
    if (mon < 0)
        return -1;
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = mon;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = 0;
    return _mktime64(&t);
}

__time64_t GetBuildTime()
{
    return ParseBuildTime(__DATE__, __TIME__);
}

CStringW GetBuildDateText()
{
    __time64_t t = GetBuildTime();
    struct tm local;
    if (t == -1 || _localtime64_s(&local, &t) != 0)
        return CStringW();
    CStringW text;
    text.Format(L"%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

__time64_t FileTimeToTime(const FILETIME& fileTime)
{
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&fileTime, &utc))
        return -1;
    TIME_ZONE_INFORMATION zone;
    GetTimeZoneInformation(&zone);
    if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
        return -1;
    struct tm t = {};
    t.tm_year = local.wYear - 1900;
    t.tm_mon = local.wMonth - 1;
    t.tm_mday = local.wDay;
    t.tm_hour = local.wHour;
    t.tm_min = local.wMinute;
    t.tm_sec = local.wSecond;
    t.tm_wday = local.wDayOfWeek;
    t.tm_yday = -1;
    t.tm_isdst = -1;
    return _mktime64(&t);
}

wchar_t* DuplicateString(int count, const wchar_t* text)
{
    if (!text)
        return nullptr;
    const size_t length = count < 0 ? wcslen(text) : static_cast<size_t>(count);
    wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (!copy)
        return nullptr;
    memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}
