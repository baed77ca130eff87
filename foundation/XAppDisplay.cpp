#include "foundation/XAppDisplay.h"

#include "foundation/XRegKey.h"
#include "foundation/XWindowsVersion.h"

#include <shlobj.h>

namespace {

// Windows 8 in the codes of GetWindowsVersion.
constexpr int kWindows8 = 14;

// The decimal digits of a non-negative number with "," before every group of three.
CStringW GroupDigits(INT64 n)
{
    CStringW digits;
    digits.Format(L"%I64d", n);
    CStringW grouped;
    const int len = digits.GetLength();
    for (int i = 0; i < len; i++) {
        if (i > 0 && (len - i) % 3 == 0)
            grouped += L',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

CStringW FormatByteSize(INT64 nBytes)
{
    if (nBytes < 0)
        return CStringW();
    constexpr INT64 kKB = 1024;
    constexpr INT64 kMB = kKB * 1024;
    constexpr INT64 kGB = kMB * 1024;
    constexpr INT64 kTB = kGB * 1024;
    INT64 unit = 1;
    int nScale = 0; // 10 for one fraction digit, 100 for two
    const wchar_t* pszUnit = L"B";
    if (nBytes > kTB) {
        unit = kTB, nScale = 100, pszUnit = L"TB";
    } else if (nBytes > kGB) {
        unit = kGB, nScale = 10, pszUnit = L"GB";
    } else if (nBytes >= kMB) {
        unit = kMB, nScale = 10, pszUnit = L"MB";
    } else if (nBytes >= kKB) {
        unit = kKB, nScale = 10, pszUnit = L"KB";
    }

    CStringW text = GroupDigits(nBytes / unit);
    if (nScale != 0 && text.GetLength() <= 3) {
        // The remainder is below 2^40, so times 100 cannot overflow; exact truncation.
        const int nFraction = static_cast<int>(nBytes % unit * nScale / unit);
        text.AppendFormat(nScale == 100 ? L".%02d" : L".%01d", nFraction);
    }
    text += pszUnit;
    return text;
}

void FitRectToAspect(const RECT& area, RECT& out, int nAspectWidth, int nAspectHeight,
                     bool bAlignLeft, bool bAlignRight, bool bAlignTop)
{
    if (nAspectWidth <= 0 || nAspectHeight <= 0) {
        out = {area.left, area.top, area.left, area.top};
        return;
    }
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    const double r = static_cast<double>(nAspectWidth) / nAspectHeight;
    const double areaAspect = static_cast<double>(areaWidth) / areaHeight;
    if (r <= areaAspect) {
        // As high as the area.
        const int width = static_cast<int>(r * areaHeight + 0.5);
        int offset = (areaWidth - width) / 2;
        if (bAlignLeft)
            offset = 0;
        else if (bAlignRight)
            offset = areaWidth - width;
        out = {area.left + offset, area.top, area.left + offset + width, area.bottom};
    } else {
        // As wide as the area (also for an empty area, whose aspect is not a number).
        const int height = static_cast<int>(areaWidth / r + 0.5);
        const int offset = bAlignTop ? 0 : (areaHeight - height) / 2;
        out = {area.left, area.top + offset, area.right, area.top + offset + height};
    }
}

COLORREF BlendColorization(DWORD afterglow, DWORD balance, COLORREF buttonFace)
{
    if (balance > 100)
        balance = 100;
    const DWORD d = balance * 255 / 100;
    const DWORD e = 255 - d;
    const DWORD red = (((afterglow >> 16) & 0xFF) * d + GetRValue(buttonFace) * e) / 256;
    const DWORD green = (((afterglow >> 8) & 0xFF) * d + GetGValue(buttonFace) * e) / 256;
    const DWORD blue = ((afterglow & 0xFF) * d + GetBValue(buttonFace) * e) / 256;
    return RGB(red, green, blue);
}

COLORREF GetActiveCaptionColor()
{
    const COLORREF fallback = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return GetSysColor(COLOR_ACTIVECAPTION);
    if (GetWindowsVersion() < kWindows8)
        return fallback;
    XRegKey key;
    if (!key.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\DWM", KEY_READ, false))
        return fallback;
    DWORD afterglow = 0;
    if (!key.QueryDword(L"ColorizationAfterglow", afterglow, 0))
        return fallback;
    DWORD balance = 100;
    key.QueryDword(L"ColorizationColorBalance", balance, 100);
    return BlendColorization(afterglow, balance, GetSysColor(COLOR_BTNFACE));
}

bool SetDesktopWallpaper(int nStyle, const wchar_t* pszPath)
{
    const wchar_t* pszFile = (pszPath && *pszPath) ? pszPath : L"";
    if (*pszFile) {
        const char* pszStyle = nullptr;
        if (nStyle == WALLPAPER_CENTER)
            pszStyle = "0";
        else if (nStyle == WALLPAPER_STRETCH)
            pszStyle = "2";
        else
            return false;
        XRegKey key;
        if (!key.Open(HKEY_CURRENT_USER, L"Control Panel\\Desktop", KEY_WRITE, false))
            return false;
        // One-character REG_SZ texts, stored with their NUL as the type requires.
        RegSetValueExA(key.GetHandle(), "TileWallpaper", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>("0"), 2);
        RegSetValueExA(key.GetHandle(), "WallpaperStyle", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(pszStyle), 2);
    }
    if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(pszFile),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return false;
    PostMessageW(GetDesktopWindow(), WM_WININICHANGE, 0, 0);
    return true;
}

bool IsRecycleConfirmEnabled()
{
    SHELLSTATEW state = {};
    SHGetSetSettings(&state, SSF_NOCONFIRMRECYCLE, FALSE);
    return !state.fNoConfirmRecycle;
}

void MoveCursorSmoothly(int nDistance)
{
    POINT pt;
    if (!GetCursorPos(&pt))
        return;
    for (int i = 0; i < 10; i++) {
        pt.y += nDistance / 10;
        SetCursorPos(pt.x, pt.y);
        Sleep(10);
    }
}
