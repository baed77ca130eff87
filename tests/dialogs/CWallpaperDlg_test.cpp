// The wallpaper composer opened modally from the program's template without an engine (no
// image: the miniature shows the background), driven by its radios, wheel and Apply; the
// wallpaper is written to a scratch folder and set in the test's own system.
#include "dialogs/CWallpaperDlg.h"

#include "engine/CSettings.h"
#include "tests/dialogs/DialogDriver.h"

#include <stdlib.h>

#include <string>

using namespace dialogtest;

namespace {

// Keeps the composer's two settings and puts them back.
class WallpaperSettingsScope
{
public:
    // The initialiser list copies the old values before the body overwrites the shared g_settings,
    // so the destructor has the values from before the test.
    WallpaperSettingsScope(int mode, COLORREF colour)
        : m_mode(g_settings.wallpaper_bkcolorMode), m_colour(g_settings.wallpaper_bkcolor)
    {
        g_settings.wallpaper_bkcolorMode = mode;
        g_settings.wallpaper_bkcolor = colour;
    }
    // Runs on every return from the test, also when an ASSERT leaves it early, and undoes what
    // Apply stored in g_settings as well.
    ~WallpaperSettingsScope()
    {
        g_settings.wallpaper_bkcolorMode = m_mode;
        g_settings.wallpaper_bkcolor = m_colour;
    }
    // A copy would write the old values back at its own end, while the test still relies on the
    // new ones.
    WallpaperSettingsScope(const WallpaperSettingsScope&) = delete;
    WallpaperSettingsScope& operator=(const WallpaperSettingsScope&) = delete;

private:
    int m_mode;
    COLORREF m_colour;
};

// Declare it before the Script whose steps capture it by reference, and keep it alive until Run
// has returned.
struct Composer
{
    CWallpaperDlg dlg;
    Composer() { LoadLanguage(); }
    // The script asks this before the window exists too, so the handle is tested first.
    bool Ready() const { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); }
    HWND Item(int id) const { return dlg.GetDlgItem(id); }
    // The miniature's pixel in the middle of the canvas, as the dialog holds it.
    COLORREF MiniatureCentre() const
    {
        // Reads the dialog's own bitmap, not the screen, so other windows cannot change the
        // colour. Without an image the centre pixel is plain background.
        return dlg.bmpMini.GetPixel(dlg.bmpMini.width / 2, dlg.bmpMini.height / 2);
    }
    INT_PTR Run(Script& script)
    {
        INT_PTR result = 0;
        // The steps recorded in the script act while DoModal is running; the result stays 0, which
        // is not IDCANCEL, if the dialog never returns one.
        script.Run([&] { result = dlg.DoModal(nullptr); });
        return result;
    }
};

std::wstring DesktopValue(const wchar_t* name)
{
    wchar_t value[64] = L"";
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", name, RRF_RT_REG_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

} // namespace

TEST(CWallpaperDlg, SettingsChangeOnlyOnApply)
{
    // Green differs from the black of the first radio, so the wait for a black centre can only end
    // once the click has taken effect.
    WallpaperSettingsScope settings(WALLPAPER_BACK_CHOSEN, RGB(0, 200, 0));
    Composer c;
    Script script;
    script.Then([&] { return c.Ready(); })
        .Do([&] {
            // the stored mode is checked, its colour fills the miniature, the colour button shows
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(c.dlg.m_hWnd, IDC_RADIO_BACKCOLOR_2));
            EXPECT_TRUE(IsWindowVisible(c.Item(IDC_BTN_BKGND)));
            EXPECT_EQ(RGB(0, 200, 0), c.MiniatureCentre());
            Click(c.Item(IDC_RADIO_BACKCOLOR_0));
        })
        .Then([&] { return c.MiniatureCentre() == RGB(0, 0, 0); })
        .Do([&] {
            EXPECT_FALSE(IsWindowVisible(c.Item(IDC_BTN_BKGND)));
            // wheel notches and the zoom buttons
            for (int i = 0; i < 5; i++)
                SendMessageW(c.dlg.m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
            // SendMessageW returns after the dialog has handled each message, so the layout can be
            // read at once. Five notches end at 110, and one press of the zoom-out button then
            // takes off 1.
            EXPECT_DOUBLE_EQ(110.0, c.dlg.layout.zoom);
            SendMessageW(c.dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BTN_WALLPAPER_ZOOMOUT, BN_CLICKED),
                         (LPARAM)c.Item(IDC_BTN_WALLPAPER_ZOOMOUT));
            SendMessageW(c.dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BTN_WALLPAPER_LEFT, BN_CLICKED),
                         (LPARAM)c.Item(IDC_BTN_WALLPAPER_LEFT));
            EXPECT_DOUBLE_EQ(109.0, c.dlg.layout.zoom);
            EXPECT_EQ(-1, c.dlg.layout.offsetX);
            // a drag inside the canvas moves the image by the mouse's way
            const RECT& canvas = c.dlg.rcCanvas;
            // Both ends of the drag count from the canvas corner. The offset is already -1 from
            // the left button, so 10 to the right gives 9, and 3 down gives 3.
            const int x = canvas.left + 20, y = canvas.top + 20;
            SendMessageW(c.dlg.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
            SendMessageW(c.dlg.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 10, y + 3));
            SendMessageW(c.dlg.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 10, y + 3));
            EXPECT_EQ(9, c.dlg.layout.offsetX);
            EXPECT_EQ(3, c.dlg.layout.offsetY);
            Click(c.Item(IDC_BTN_CLOSE));
        });
    EXPECT_EQ(IDCANCEL, c.Run(script));
    // The black radio was chosen, yet closing without Apply must leave the stored mode and colour
    // as they were.
    EXPECT_EQ(WALLPAPER_BACK_CHOSEN, g_settings.wallpaper_bkcolorMode);
    EXPECT_EQ(RGB(0, 200, 0), g_settings.wallpaper_bkcolor);
}

TEST(CWallpaperDlg, ApplyWritesAScreenSizedBmpAndSetsTheWallpaper)
{
    // Starts from another mode than the one clicked, or the waits for WALLPAPER_BACK_CORNERS would
    // be met before any click.
    WallpaperSettingsScope settings(WALLPAPER_BACK_BLACK, RGB(255, 255, 255));
    ScratchFolder scratch;
    const std::wstring path = scratch / L"Wallpaper.bmp";
    wchar_t before[MAX_PATH] = L"";
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, before, 0);
    Composer c;
    // Must be set before the dialog runs, so that Apply writes to the scratch folder.
    c.dlg.sWallpaperPath = path.c_str();
    Script script;
    script.Then([&] { return c.Ready(); })
        .Do([&] { Click(c.Item(IDC_RADIO_BACKCOLOR_1)); })
        .Then([&] { return c.dlg.layout.colorMode == WALLPAPER_BACK_CORNERS; })
        .Do([&] { Click(c.Item(IDC_BTN_APPLY)); })
        .Then([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; })
        .Then([&] { return g_settings.wallpaper_bkcolorMode == WALLPAPER_BACK_CORNERS; })
        .Do([&] {
            // the dialog stays open after Apply
            EXPECT_TRUE(IsWindowVisible(c.dlg.m_hWnd));
            Click(c.Item(IDC_BTN_CLOSE));
        });
    EXPECT_EQ(IDCANCEL, c.Run(script));

    // Sharing only for reading makes the open fail if a writer still holds the file, so this also
    // shows that the dialog has closed it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    BITMAPFILEHEADER header = {};
    BITMAPINFOHEADER info = {};
    DWORD n = 0;
    // The second read goes on where the first stopped, right behind the file header. Both
    // structures start zeroed, so a failed read fails the checks below.
    ReadFile(file, &header, sizeof(header), &n, nullptr);
    ReadFile(file, &info, sizeof(info), &n, nullptr);
    CloseHandle(file);
    // The letters "BM" read as a little-endian word: 0x42 is B, 0x4D is M.
    EXPECT_EQ(0x4D42, header.bfType);
    EXPECT_EQ(24, info.biBitCount);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), info.biWidth);
    // A negative height marks a bitmap stored from the top row down; either order is accepted.
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), abs(info.biHeight));
    EXPECT_EQ(L"0", DesktopValue(L"TileWallpaper"));
    EXPECT_EQ(L"0", DesktopValue(L"WallpaperStyle"));
    wchar_t current[MAX_PATH] = L"";
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, current, 0);
    EXPECT_EQ(0, _wcsicmp(path.c_str(), current));
    // Puts the earlier wallpaper back before the scratch folder goes out of scope.
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, before, 0);
}
