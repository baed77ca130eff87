// The information panel's markup (see InfoPanelMarkup.h).
#include "shell/InfoPanelMarkup.h"

#include "engine/CBucketInfo.h"
#include "foundation/XAppDisplay.h"
#include "foundation/XAppText.h"
#include "foundation/XLanguage.h"
#include "image/XColorManagement.h"

namespace {

// Turns a page's facts and its EXIF data into one string of panel markup, built from top to
// bottom. File facts come first, then a blank line, then the EXIF rows, so an image without valid
// EXIF data ends after the blank line. Simple rows go through one helper that escapes the value
// and appends the line; rows that need numbers or several parts are formatted in place and must
// escape their own texts. Narrow EXIF strings are converted to wide ones before they are escaped.
// A value that is zero, blank or missing mostly leaves its row out. Nothing is kept between calls.
const wchar_t* Label(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

// Converts in two passes: the first call only measures, the second fills the buffer. With -1 as
// the input length the measured length includes the terminating null, so "abc" gives 4 and
// ReleaseBuffer keeps 3 characters. A length of 0 (failure) or 1 (just the null) gives an empty
// string, as does null input.
CStringW FromCodePage(const char* text, UINT codePage)
{
    CStringW out;
    if (!text || !*text)
        return out;
    const int length = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return out;
    wchar_t* buffer = out.GetBuffer(length);
    MultiByteToWideChar(codePage, 0, text, -1, buffer, length);
    out.ReleaseBuffer(length - 1);
    return out;
}

// "label: value<br/>\n" with the value escaped.
void AddRow(CStringW& markup, const wchar_t* key, const CStringW& value)
{
    CStringW row;
    // The cast matters: Format is variadic and needs a plain character pointer for %s. The label
    // goes in unescaped, so a language text may itself hold markup.
    row.Format(L"%s: %s<br/>\n", Label(key), static_cast<const wchar_t*>(EscapeXml(value)));
    markup += row;
}

// Programs 1 to 8 index the table at program - 1, so 2 gives "Program (auto)". Any other number
// gives "error"; the caller leaves out 0 before it gets here.
const wchar_t* ExposureProgramName(int program)
{
    static const wchar_t* const names[] = {
        L"Manual", L"Program (auto)", L"Aperture priority (semi-auto)", L"Shutter priority",
        L"Creative program", L"Action program", L"Portrait mode", L"Landscape mode"};
    return program >= 1 && program <= 8 ? names[program - 1] : L"error";
}

// Modes 1 to 6 come from the table and 255 is the separate "other" value. The gap between them, 7
// for instance, gives "error".
const wchar_t* MeteringModeName(int mode)
{
    static const wchar_t* const names[] = {L"Average", L"Center weight", L"Spot",
                                           L"MultiSpot", L"Pattern", L"Partial"};
    if (mode >= 1 && mode <= 6)
        return names[mode - 1];
    return mode == 255 ? L"other" : L"error";
}

} // namespace

CStringW FormatFileTime(const FILETIME& time)
{
    FILETIME local;
    SYSTEMTIME st;
    CStringW text;
    // Either conversion may fail; text is still empty then, and the caller drops the whole row
    // instead of showing a label without a time.
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &st))
        return text;
    text.Format(L"%04d/%02d/%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
    return text;
}

CStringW BuildImageDescription(const CBucketInfo& info)
{
    CStringW text = GetFileTypeName(info.fileType);
    if (info.pixelFormat != 0) {
        text += L",";
        text += GetPixelFormatName(info.pixelFormat);
    }
    // Stays false for an ICC profile of another kind, so the EXIF colour space can still follow
    // it: ",ICC profile,sRGB". A profile named here wins over the EXIF value, which is then not
    // looked at.
    bool profileNamed = false;
    if (info.hasIccProfile) {
        text += L",ICC profile";
        switch (info.iccProfileKind) {
        case XICC_SRGB:
            text += L"(sRGB)";
            profileNamed = true;
            break;
        case XICC_ADOBE_RGB:
            text += L"(Adobe RGB)";
            profileNamed = true;
            break;
        case XICC_PROPHOTO_RGB:
            text += L"(ProPhoto RGB)";
            profileNamed = true;
            break;
        default:
            break;
        }
    }
    if (!profileNamed) {
        if (info.exif.colorSpace == 2)
            text += L",Adobe RGB";
        else if (info.exif.colorSpace == 1)
            text += L",sRGB";
    }
    if (info.trailerSize != 0)
        text += L",SoundNShot";
    return text;
}

CStringW BuildInfoPanelMarkup(const InfoPanelPage& page, const CBucketInfo& info,
                              double* latitude, double* longitude)
{
    // Cleared before anything else, so that the early return for missing EXIF data and a page
    // without a position both leave 0.0 with the caller.
    if (latitude)
        *latitude = 0.0;
    if (longitude)
        *longitude = 0.0;
    CStringW markup;
    CStringW row;
    const CStringW name = EscapeXml(page.fileName ? page.fileName : L"");
    // The index is 0-based and the display 1-based: index 4 of 10 pages shows [5/10], or [5,6/10]
    // when two pages are up.
    if (page.twoPageForm)
        row.Format(L"%s: %s [%d,%d/%d]<br/>\n", Label(L"TEXT_FILEINFO_FILENAME"),
                   static_cast<const wchar_t*>(name), page.index + 1, page.index + 2, page.count);
    else
        row.Format(L"%s: %s [%d/%d]<br/>\n", Label(L"TEXT_FILEINFO_FILENAME"),
                   static_cast<const wchar_t*>(name), page.index + 1, page.count);
    markup += row;
    if (info.fileSize != 0)
        AddRow(markup, L"TEXT_FILEINFO_SIZE", FormatByteSize(info.fileSize));
    // A high half of 0 stands for no time. Real dates are not lost by this, since the low half
    // alone spans only about seven minutes from the start of 1601.
    if (info.lastWriteTime.dwHighDateTime != 0) {
        const CStringW time = FormatFileTime(info.lastWriteTime);
        if (!time.IsEmpty())
            AddRow(markup, L"TEXT_FILEINFO_MODIFYTIME", time);
    }
    // The size the file states, not that of a reduced decode or of the cache's steps; a
    // decoder that states none leaves the full size of the decoded image.
    const int imageWidth = info.imageWidth != 0 ? info.imageWidth : info.fullWidth;
    // Tests the width here too, not the height, so that both sides come from the same source and a
    // stated width is never paired with a decoded height.
    const int imageHeight = info.imageWidth != 0 ? info.imageHeight : info.fullHeight;
    if (imageWidth != 0) {
        row.Format(L"%s: %dx%d (%s)<br/>\n", Label(L"TEXT_FILEINFO_IMGINFO"), imageWidth,
                   imageHeight, static_cast<const wchar_t*>(EscapeXml(BuildImageDescription(info))));
        markup += row;
    }
    if (page.zoomPercent != 0) {
        row.Format(L"%s: %d%%<br/>\n", Label(L"TEXT_FILEINFO_ZOOM"), page.zoomPercent);
        markup += row;
    }
    markup += L"<br/>\n";

    const XExifInfo& exif = info.exif;
    if (!exif.valid)
        return markup;
    // The order of this table is the order of the rows. These texts are read as UTF-8, while the
    // date, the GPS references and the comment further down use the system's ANSI code page.
    const struct
    {
        const wchar_t* key;
        const char* text;
    } texts[] = {{L"TEXT_EXIF_MAKER", exif.make},
                 {L"TEXT_EXIF_MODEL", exif.model},
                 {L"TEXT_EXIF_SOFTWARE", exif.software},
                 {L"TEXT_EXIF_ARTIST", exif.artist},
                 {L"TEXT_EXIF_COPYRIGHTPHOTOGRAPHER", exif.copyrightPhotographer}};
    for (const auto& text : texts)
        if (text.text && !IsBlankString(text.text))
            AddRow(markup, text.key, FromCodePage(text.text, CP_UTF8));

    // The date of the original picture is preferred; the general one is used when that is null or
    // blank, and without either there is no row.
    const char* date = exif.dateTimeOriginal && !IsBlankString(exif.dateTimeOriginal)
                           ? exif.dateTimeOriginal
                           : (exif.dateTime && !IsBlankString(exif.dateTime) ? exif.dateTime
                                                                               : nullptr);
    if (date) {
        CStringW value = FromCodePage(date, CP_ACP);
        // EXIF writes dates as "2024:05:01 12:30:00", which becomes "2024/05/01 12:30:00". The
        // length test comes first so that positions 4 and 7 exist; text of another shape is shown
        // as it is.
        if (value.GetLength() > 8 && value[4] == L':' && value[7] == L':') {
            value.SetAt(4, L'/');
            value.SetAt(7, L'/');
        }
        AddRow(markup, L"TEXT_EXIF_DATETIME", value);
    }
    // A negative value means that nothing is known about the flash and gives no row, whereas 0 is
    // a real answer, "No".
    if (exif.flash >= 0)
        AddRow(markup, L"TEXT_EXIF_FLASHUSED", exif.flash != 0 ? L"Yes" : L"No");
    if (exif.focalLength != 0.0f) {
        const double focal = exif.focalLength;
        // Whole lengths are shown without decimals, others with two: 50.0 gives "50mm" and 4.25
        // gives "4.25mm". The line is left open here because the 35 mm equivalent may follow on
        // it.
        if (focal == static_cast<double>(static_cast<int>(focal)))
            row.Format(L"%s: %.0fmm", Label(L"TEXT_EXIF_FOCALLENGTH"), focal);
        else
            row.Format(L"%s: %.02fmm", Label(L"TEXT_EXIF_FOCALLENGTH"), focal);
        markup += row;
        if (exif.focalLength35mm != 0) {
            row.Format(L" (%s: %dmm)", Label(L"TEXT_EXIF_FOCALLENGTH_35MM"), exif.focalLength35mm);
            markup += row;
        }
        markup += L"<br/>\n";
    }
    if (exif.exposureTime != 0.0f) {
        const double t = exif.exposureTime;
        // The fraction's denominator is the reciprocal rounded to the nearest whole number: 0.004
        // s gives 250 and is shown as 1/250. Times below 0.001 s get six decimals, as three would
        // leave next to nothing of them; from one second up the fraction is dropped.
        const int denominator = static_cast<int>(1.0 / t + 0.5);
        if (t < 0.001)
            row.Format(L"%s: %6.6fs  (1/%d)<br/>\n", Label(L"TEXT_EXIF_EXPOSURETIME"), t,
                       denominator);
        else if (t < 1.0)
            row.Format(L"%s: %6.3fs  (1/%d)<br/>\n", Label(L"TEXT_EXIF_EXPOSURETIME"), t,
                       denominator);
        else
            row.Format(L"%s: %.1fs  <br/>\n", Label(L"TEXT_EXIF_EXPOSURETIME"), t);
        markup += row;
    }
    if (exif.exposureBias != 0.0f) {
        row.Format(L"%s: %.2f eV<br/>\n", Label(L"TEXT_EXIF_EXPOSUREBIAS"),
                   static_cast<double>(exif.exposureBias));
        markup += row;
    }
    if (exif.fNumber != 0.0f) {
        row.Format(L"%s: f/%3.1f<br/>\n", Label(L"TEXT_EXIF_APERTUREFNUMBER"),
                   static_cast<double>(exif.fNumber));
        markup += row;
    }
    if (exif.isoSpeed != 0) {
        row.Format(L"%s: %d<br/>\n", Label(L"TEXT_EXIF_ISOEQUIVALENT"), exif.isoSpeed);
        markup += row;
    }
    if (exif.exposureProgram != 0)
        AddRow(markup, L"TEXT_EXIF_EXPOSUREPROGRAM", ExposureProgramName(exif.exposureProgram));
    // Values above 255 leave the row out, while unknown ones up to 255 still get a row that reads
    // "error".
    if (exif.meteringMode != 0 && exif.meteringMode <= 255)
        AddRow(markup, L"TEXT_EXIF_METERINGMODE", MeteringModeName(exif.meteringMode));
    // Only the three plain rotations get a row. In the texts, the space after \x02DA is needed:
    // without it the C of "CCW" would be read as another digit of the hex escape.
    if (exif.orientation == 3 || exif.orientation == 6 || exif.orientation == 8)
        AddRow(markup, L"TEXT_FILEINFO_ROTATE",
               exif.orientation == 3 ? L"180\x02DA" : (exif.orientation == 6 ? L"90\x02DA CCW"
                                                                              : L"90\x02DA CW"));
    const XExifGpsInfo* gps = exif.gps;
    // Either sign of a position is enough, so a place at 0 degrees latitude still counts when its
    // reference letter is set.
    if (gps && (gps->latitudeRef[0] != 0 || gps->latitude[0] != 0.0f)) {
        // The references are copied into three characters with a fixed 0 at the end, because two
        // used characters leave no room for a terminator of their own.
        char latRef[3] = {gps->latitudeRef[0], gps->latitudeRef[1], 0};
        char lonRef[3] = {gps->longitudeRef[0], gps->longitudeRef[1], 0};
        row.Format(L"%s: %s %.0f\x00B0%.0f'%.02f\", %s %.0f\x00B0%.0f'%.02f\" <br/>",
                   Label(L"TEXT_EXIF_GPS"),
                   static_cast<const wchar_t*>(EscapeXml(FromCodePage(latRef, CP_ACP))),
                   static_cast<double>(gps->latitude[0]), static_cast<double>(gps->latitude[1]),
                   static_cast<double>(gps->latitude[2]),
                   static_cast<const wchar_t*>(EscapeXml(FromCodePage(lonRef, CP_ACP))),
                   static_cast<double>(gps->longitude[0]), static_cast<double>(gps->longitude[1]),
                   static_cast<double>(gps->longitude[2]));
        markup += row;
        if (latitude)
            *latitude = gps->GetLatitude();
        if (longitude)
            *longitude = gps->GetLongitude();
    }
    if (exif.comment) {
        // The last row, and it ends without a line break. A comment that is present but empty
        // still shows its label.
        row.Format(L"%s: %s", Label(L"TEXT_EXIF_COMMENT"),
                   static_cast<const wchar_t*>(EscapeXml(FromCodePage(exif.comment, CP_ACP))));
        markup += row;
    }
    return markup;
}
