// The information panel's markup for a shown page: file name and position, size, time,
// image facts, zoom and the EXIF rows, one "label: value<br/>" line each. Every value taken
// from the file (names, EXIF texts, dates, GPS references, the comment) is escaped, so no
// file can add markup to the panel. Labels are the language's texts of section "TEXT".
#pragma once

#include "atl/XAtl.h"

class CBucketInfo;

struct InfoPanelPage
{
    const wchar_t* fileName = L"";
    int index = 0;        // the current index (0-based)
    int count = 0;        // pages in the list
    int twoPageForm = 0;  // two pages are shown (and the page is not an animation)
    int zoomPercent = 0;  // 0 when no zoom applies
};

// The markup; *latitude and *longitude (optional) get the GPS position (0.0 without one).
CStringW BuildInfoPanelMarkup(const InfoPanelPage& page, const CBucketInfo& info,
                              double* latitude, double* longitude);
// The image description of the image row: file type, pixel format, profile, sound block.
CStringW BuildImageDescription(const CBucketInfo& info);
// "%Y/%m/%d %H:%M:%S" of a file time as local time; empty when it cannot be converted.
CStringW FormatFileTime(const FILETIME& time);
