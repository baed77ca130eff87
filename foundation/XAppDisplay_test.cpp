#include "foundation/XAppDisplay.h"

#include "foundation/XWindowsVersion.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

TEST(FormatByteSize, UnitsSeparatorsAndFractions)
{
    constexpr INT64 KB = 1024, MB = KB * 1024, GB = MB * 1024, TB = GB * 1024;
    const struct
    {
        INT64 bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0B"},
        {1, L"1B"},
        {999, L"999B"},
        {1023, L"1,023B"},
        {1024, L"1.0KB"},
        {1536, L"1.5KB"},
        {1024 + 1023, L"1.9KB"}, // truncated, not rounded
        {1048575, L"1,023KB"},   // no fraction beside a separated whole part
        {MB, L"1.0MB"},
        {999 * MB + MB / 2, L"999.5MB"},
        {GB, L"1,024MB"},
        {GB + 1, L"1.0GB"},
        {GB + GB / 2, L"1.5GB"},
        {TB, L"1,024GB"},
        {TB + 1, L"1.00TB"},
        {TB + TB / 4, L"1.25TB"},
        {TB * 3 / 2 + TB / 100 * 99 / 100, L"1.50TB"},
        {TB * 1000, L"1,000TB"},
        {0x7FFFFFFFFFFFFFFFLL, L"8,388,607TB"},
        // An unknown size (the -1 of a file that could not be read) shows nothing.
        {-1, L""},
        {-5 * MB, L""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatByteSize(c.bytes).GetString(), c.text) << c.bytes;
}

std::string Text(const RECT& r)
{
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

TEST(FitRectToAspect, FitsCentresAndAligns)
{
    const RECT wide = {0, 0, 800, 400};
    const RECT offset = {10, 20, 810, 420};
    const RECT tall = {0, 0, 400, 800};
    const struct
    {
        RECT area;
        int w, h;
        bool left, right, top;
        RECT out;
    } cases[] = {
        // 4:3 into 800 x 400: 533 x 400, centred (offset 133) or aligned.
        {wide, 4, 3, false, false, false, {133, 0, 666, 400}},
        {wide, 4, 3, false, true, false, {267, 0, 800, 400}},
        {wide, 4, 3, true, false, false, {0, 0, 533, 400}},
        {wide, 4, 3, true, true, false, {0, 0, 533, 400}}, // left wins
        {offset, 4, 3, false, false, false, {143, 20, 676, 420}},
        {offset, 4, 3, false, true, false, {277, 20, 810, 420}},
        // Exactly the area's aspect: the whole area.
        {wide, 2, 1, false, false, false, {0, 0, 800, 400}},
        // Wider than the area: full width, centred vertically or at the top.
        {tall, 4, 3, false, false, false, {0, 250, 400, 550}},
        {tall, 4, 3, false, false, true, {0, 0, 400, 300}},
        {{5, 7, 405, 807}, 4, 3, false, true, true, {5, 7, 405, 307}},
        // Rounded to the nearest pixel: 1:3 into 100 x 100 is 33 wide, 2:3 is 67.
        {{0, 0, 100, 100}, 1, 3, false, false, false, {33, 0, 66, 100}},
        {{0, 0, 100, 100}, 2, 3, false, false, false, {16, 0, 83, 100}},
        // Empty areas stay empty; a missing aspect gives an empty rectangle.
        {{0, 0, 0, 0}, 4, 3, false, false, false, {0, 0, 0, 0}},
        {{0, 0, 100, 0}, 4, 3, false, false, false, {50, 0, 50, 0}},
        {wide, 0, 3, false, false, false, {0, 0, 0, 0}},
        {offset, 4, 0, false, false, false, {10, 20, 10, 20}},
        {offset, 0, 0, false, false, false, {10, 20, 10, 20}},
    };
    for (const auto& c : cases) {
        RECT out = {-1, -1, -1, -1};
        FitRectToAspect(c.area, out, c.w, c.h, c.left, c.right, c.top);
        EXPECT_EQ(Text(out), Text(c.out))
            << Text(c.area) << " " << c.w << ":" << c.h << " " << c.left << c.right << c.top;
    }
}

TEST(BlendColorization, BalanceBetweenAfterglowAndButtonFace)
{
    const COLORREF face = RGB(0xF0, 0xF0, 0xF0);
    // Full balance: the afterglow (0xAARRGGBB) scaled by 255/256.
    EXPECT_EQ(BlendColorization(0xC40078D7, 100, face), RGB(0x00, 0x77, 0xD6));
    EXPECT_EQ(BlendColorization(0xC40078D7, 250, face), RGB(0x00, 0x77, 0xD6)); // at most 100
    // No balance: the button face.
    EXPECT_EQ(BlendColorization(0xC40078D7, 0, face), RGB(0xEF, 0xEF, 0xEF));
    // Half: d = 127, e = 128.
    EXPECT_EQ(BlendColorization(0x00FF0000, 50, RGB(0, 0, 0xFF)),
              RGB(255 * 127 / 256, 0, 255 * 128 / 256));
}

// Sets a DWORD value of the current user's DWM key for a test and puts back what was there.
class DwmValue
{
public:
    explicit DwmValue(const wchar_t* name) : m_name(name)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\DWM", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
        DWORD size = sizeof(m_old);
        m_had = RegGetValueW(m_key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &m_old, &size) ==
                ERROR_SUCCESS;
    }
    ~DwmValue()
    {
        if (m_had)
            Set(m_old);
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    void Set(DWORD value)
    {
        RegSetValueExW(m_key, m_name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
    }
    void Remove() { RegDeleteValueW(m_key, m_name); }

private:
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_had = false;
    DWORD m_old = 0;
};

TEST(GetActiveCaptionColor, ColorizationOrTheSystemColour)
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0);
    if (contrast.dwFlags & HCF_HIGHCONTRASTON) {
        EXPECT_EQ(GetActiveCaptionColor(), GetSysColor(COLOR_ACTIVECAPTION));
        return;
    }
    DwmValue afterglow(L"ColorizationAfterglow");
    DwmValue balance(L"ColorizationColorBalance");
    afterglow.Set(0xC40078D7);
    balance.Set(60);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (GetWindowsVersion() >= 14) {
        EXPECT_EQ(GetActiveCaptionColor(), BlendColorization(0xC40078D7, 60, face));
        balance.Remove(); // balance 100 when missing
        EXPECT_EQ(GetActiveCaptionColor(), BlendColorization(0xC40078D7, 100, face));
    }
    afterglow.Remove();
    EXPECT_EQ(GetActiveCaptionColor(), GetSysColor(COLOR_GRADIENTACTIVECAPTION));
}

// The current user's wallpaper values, put back at the end of a test.
class DesktopValues
{
public:
    DesktopValues()
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &m_key, nullptr);
        m_tile = Read("TileWallpaper", &m_hadTile);
        m_style = Read("WallpaperStyle", &m_hadStyle);
        wchar_t wallpaper[MAX_PATH] = L"";
        SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, wallpaper, 0);
        m_wallpaper = wallpaper;
    }
    ~DesktopValues()
    {
        Restore("TileWallpaper", m_hadTile, m_tile);
        Restore("WallpaperStyle", m_hadStyle, m_style);
        SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, &m_wallpaper[0], SPIF_UPDATEINIFILE);
        RegCloseKey(m_key);
    }
    // The raw bytes and type of a value; "(none)" when it is missing.
    std::string Read(const char* name, bool* had = nullptr, DWORD* type = nullptr) const
    {
        BYTE data[64];
        DWORD size = sizeof(data);
        DWORD t = 0;
        const bool ok = RegQueryValueExA(m_key, name, nullptr, &t, data, &size) == ERROR_SUCCESS;
        if (had)
            *had = ok;
        if (type)
            *type = t;
        return ok ? std::string(reinterpret_cast<char*>(data), size) : "(none)";
    }
    void Write(const char* name, const std::string& value)
    {
        RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }

private:
    void Restore(const char* name, bool had, const std::string& bytes)
    {
        if (had)
            RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
        else
            RegDeleteValueA(m_key, name);
    }

    HKEY m_key = nullptr;
    bool m_hadTile = false, m_hadStyle = false;
    std::string m_tile, m_style;
    std::wstring m_wallpaper;
};

// A 2 x 1 24-bit BMP.
std::string TinyBmp()
{
    const unsigned char bytes[] = {
        'B',  'M',  62, 0, 0,    0,    0, 0, 0, 0, 54, 0, 0, 0, // file header
        40,   0,    0,  0, 2,    0,    0, 0, 1, 0, 0,  0, 1, 0,
        24,   0,    0,  0, 0,    0,    8, 0, 0, 0, // info
        0x13, 0x0B, 0,  0, 0x13, 0x0B, 0, 0, 0, 0, 0,  0, 0, 0,
        0,    0,    0,  0, 255,  255,  0, 0, 0, 0, // pixels, padded
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

TEST(SetDesktopWallpaper, WritesTheStyleValuesAndSetsTheFile)
{
    DesktopValues desktop;
    ScratchFolder dir;
    const std::wstring bmp = dir.WriteFile(L"Wallpaper.bmp", TinyBmp());
    desktop.Write("TileWallpaper", "1");
    desktop.Write("WallpaperStyle", "6");

    // An unknown style changes nothing.
    EXPECT_FALSE(SetDesktopWallpaper(1, bmp.c_str()));
    EXPECT_EQ(desktop.Read("TileWallpaper"), std::string("1", 2));
    EXPECT_EQ(desktop.Read("WallpaperStyle"), std::string("6", 2));

    // Stretched, then centred: one-character REG_SZ texts with their NUL.
    const struct
    {
        int style;
        const char* value;
    } cases[] = {{WALLPAPER_STRETCH, "2"}, {WALLPAPER_CENTER, "0"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(SetDesktopWallpaper(c.style, bmp.c_str())) << c.style;
        DWORD type = 0;
        EXPECT_EQ(desktop.Read("TileWallpaper", nullptr, &type), std::string("0", 2));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(desktop.Read("WallpaperStyle", nullptr, &type), std::string(c.value, 2));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        wchar_t current[MAX_PATH] = L"";
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0));
        EXPECT_EQ(0, lstrcmpiW(current, bmp.c_str()));
    }

    // No path removes the wallpaper and leaves the style alone, whatever the style.
    desktop.Write("WallpaperStyle", "6");
    EXPECT_TRUE(SetDesktopWallpaper(1, nullptr));
    EXPECT_TRUE(SetDesktopWallpaper(WALLPAPER_STRETCH, L""));
    EXPECT_EQ(desktop.Read("WallpaperStyle"), std::string("6", 2));
    wchar_t current[MAX_PATH] = L"x";
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0));
    EXPECT_STREQ(current, L"");
}

TEST(IsRecycleConfirmEnabled, FollowsTheShellSetting)
{
    SHELLSTATEW state = {};
    SHGetSetSettings(&state, SSF_NOCONFIRMRECYCLE, FALSE);
    EXPECT_EQ(IsRecycleConfirmEnabled(), !state.fNoConfirmRecycle);
}

} // namespace
