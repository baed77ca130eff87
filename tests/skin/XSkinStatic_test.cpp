// Statics, splitters, progress bars and regions in a loaded skin, and a screenshot of a
// skin with every control kind, kept in the build's scratch folder ("skin").
#include "skin/XSkinStatic.h"

#include <gtest/gtest.h>

#include <string>

#include "skin/XSkinProgress.h"
#include "skin/XSkinRegion.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::DpiScope;
using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_A = 1001, ID_B = 1002, ID_C = 1003, ID_D = 1004;
const COLORREF kStrip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};

// A host at (100, 100) of the screen with the body loaded.
class Skin
{
public:
    explicit Skin(const std::string& body, int width = 200, int height = 100,
                  const std::string& bodyAttributes = "")
    {
        skin.Solid(L"red.png", 40, 20, RGB(255, 0, 0));
        skin.Solid(L"blue.png", 40, 20, RGB(0, 0, 255));
        skin.Solid(L"back.png", 120, 10, RGB(0, 0, 255));
        skin.Solid(L"front.png", 120, 10, RGB(255, 0, 0));
        skin.Strip(L"button.png", 30, 30, kStrip);
        XBitmap image;
        // front image whose columns 10-19 are fully transparent
        image.Create(120, 10, 32);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 120; x++)
                image.SetPixel(x, y, x >= 10 && x < 20 ? 0 : 0xFF0000FF);
        skin.Png(L"holed.png", image);
        // 20 x 20 with transparent 5 x 5 corners
        image.Create(20, 20, 32);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++) {
                const bool corner = (x < 5 || x >= 15) && (y < 5 || y >= 15);
                image.SetPixel(x, y, corner ? 0 : 0xFF808080);
            }
        skin.Png(L"corners.png", image);
        skin.Text(L"skin.xml", SkinXml("", body, bodyAttributes));
        host.Open(100, 100, width, height);
        result = host.Load(skin.Path(), L"skin.xml", [](XSkinRoot& root) {
            root.AddId(L"ID_A", ID_A);
            root.AddId(L"ID_B", ID_B);
            root.AddId(L"ID_C", ID_C);
            root.AddId(L"ID_D", ID_D);
        });
        skintest::Pump();
    }
    XSkinRoot& root() { return host.root; }
    XSkinControl* control(UINT id) { return host.root.GetControl(id); }
    SIZE Size(UINT id)
    {
        const RECT& r = control(id)->GetRect();
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

TEST(XSkinStaticTest, DefaultSizeIsThirtyPixelsAtTheSkinDpi)
{
    const struct
    {
        int dpi, size;
    } cases[] = {{96, 30}, {192, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        DpiScope dpi(c.dpi);
        Skin s("<Static ID=\"ID_A\" Align=\"fixed\" Color=\"red\"/>"
               "<Static ID=\"ID_B\" Align=\"top\" Color=\"red\"/>"
               "<Static ID=\"ID_C\" Align=\"fixed\" Left=\"100\" Image=\"red.png\" "
               "ResizeImageWithDPI=\"false\"/>",
               300, 200);
        ASSERT_EQ(1, s.result);
        EXPECT_EQ(c.size, s.Size(ID_A).cx);
        EXPECT_EQ(c.size, s.Size(ID_A).cy);
        EXPECT_EQ(300, s.Size(ID_B).cx) << "docked at the top: the width is the layout's";
        EXPECT_EQ(c.size, s.Size(ID_B).cy);
        EXPECT_EQ(40, s.Size(ID_C).cx) << "the image's size, not rescaled when asked not to";
    }
}

TEST(XSkinStaticTest, StatesSwitchImagesWithoutResizing)
{
    Skin s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"10\" Top=\"10\" Image=\"red.png\" "
           "Image2=\"blue.png\" Image9=\"button.png\"/>");
    ASSERT_EQ(1, s.result);
    XSkinControl* c = s.control(ID_A);
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 20, 20));
    EXPECT_EQ(0, c->SetState(9));
    EXPECT_EQ(0, c->SetState(2)) << "no Image3";
    EXPECT_EQ(1, c->SetState(1));
    EXPECT_EQ(1, c->GetState());
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 20, 20));
    EXPECT_EQ(1, c->SetState(8));
    s.root().ProcessInvalidate();
    EXPECT_EQ(kStrip[0], PixelAt(s.root(), 20, 20));
    EXPECT_EQ(40, s.Size(ID_A).cx) << "the size stays that of the first image";
    EXPECT_EQ(1, c->SetState(8)) << "the same index again";
}

TEST(XSkinStaticTest, StaticsTakeNoInputWithoutNcHitTestOrTooltip)
{
    Skin s("<Static ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"50\" Height=\"50\"/>"
           "<Static ID=\"ID_B\" Align=\"fixed\" Left=\"60\" Top=\"0\" Width=\"50\" Height=\"50\" "
           "Enable=\"true\" Color=\"red\"/>"
           "<Static ID=\"ID_C\" Align=\"fixed\" Left=\"120\" Top=\"0\" Width=\"50\" Height=\"50\" "
           "NcHitTest=\"HTCAPTION\"/>",
           200, 100, "Color=\"#00ff00\"");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(RGB(0, 255, 0), PixelAt(s.root(), 10, 10)) << "a bare static draws nothing";
    EXPECT_EQ(nullptr, s.root().FindChildAt(POINT{10, 10}));
    EXPECT_EQ(nullptr, s.root().FindChildAt(POINT{70, 10})) << "Enable true is not enough";
    EXPECT_EQ(s.control(ID_C), s.root().FindChildAt(POINT{130, 10}));
    EXPECT_EQ(HTCAPTION, s.root().OnNcHitTest(100 + 130, 100 + 10));
    EXPECT_EQ(0, s.root().OnNcHitTest(100 + 70, 100 + 10));
}

// Drags the splitter from its centre by dx pixels with the real cursor, as the host gets it.
void DragSplitter(Skin& s, UINT id, int dx)
{
    const RECT r = s.control(id)->GetRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    SetCursorPos(100 + x, 100 + y);
    SendMessageW(s.host, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(s.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SetCursorPos(100 + x + dx / 2, 100 + y);
    SendMessageW(s.host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, y));
    SetCursorPos(100 + x + dx, 100 + y);
    SendMessageW(s.host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
    SendMessageW(s.host, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
}

TEST(XSkinStaticTest, SplitterResizesItsDockedPanelWithinItsLimits)
{
    Skin s("<Static ID=\"ID_A\" Align=\"left\" Width=\"60\" MaxWidth=\"120\" Color=\"#ff0000\">"
           "<Splitter ID=\"ID_B\" Align=\"right\" Width=\"6\" Color=\"#000000\"/></Static>"
           "<Static ID=\"ID_C\" Align=\"right\" Width=\"60\" MinWidth=\"30\" Color=\"#0000ff\">"
           "<Splitter ID=\"ID_D\" Align=\"left\" Width=\"6\" Color=\"#000000\"/></Static>"
           "<Static Align=\"client\" Color=\"#00ff00\"/>",
           300, 100);
    ASSERT_EQ(1, s.result);
    POINT cursor;
    SetCursorPos(10, 10);
    GetCursorPos(&cursor);
    ASSERT_EQ(10, cursor.x) << "the test display moves the cursor";
    EXPECT_EQ(LoadCursorW(nullptr, IDC_SIZEWE), s.control(ID_B)->GetCursor());

    DragSplitter(s, ID_B, 40);
    EXPECT_EQ(100, s.control(ID_A)->GetAlignInfo()->width);
    EXPECT_EQ(100, s.Size(ID_A).cx);
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 90, 50)) << "painted at once";
    EXPECT_EQ(nullptr, s.root().GetCapturedControl());
    EXPECT_EQ(nullptr, GetCapture());
    DragSplitter(s, ID_B, 40);
    EXPECT_EQ(120, s.Size(ID_A).cx) << "up to MaxWidth";

    // the same drag narrows a right-docked panel, down to MinWidth
    DragSplitter(s, ID_D, 20);
    EXPECT_EQ(40, s.Size(ID_C).cx);
    EXPECT_EQ(260, s.control(ID_C)->GetRect().left);
    DragSplitter(s, ID_D, 40);
    EXPECT_EQ(30, s.Size(ID_C).cx);
    DragSplitter(s, ID_D, -100);
    EXPECT_EQ(130, s.Size(ID_C).cx) << "and widens it the other way";
}

TEST(XSkinStaticTest, ProgressShowsTheFrontImageOverItsShare)
{
    Skin s("<Progress ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" BackImage=\"back.png\" "
           "FrontImage=\"front.png\" Min=\"0\" Max=\"200\" Pos=\"50\"/>"
           "<Progress ID=\"ID_B\" Align=\"fixed\" Left=\"0\" Top=\"20\" BackImage=\"back.png\" "
           "FrontImage=\"front.png\" Min=\"7\" Max=\"7\" Pos=\"7\"/>"
           "<Progress ID=\"ID_C\" Align=\"fixed\" Left=\"0\" Top=\"40\" BackImage=\"back.png\" "
           "FrontImage=\"holed.png\" Min=\"-100\" Max=\"100\" Pos=\"100\"/>"
           "<Progress ID=\"ID_D\" Align=\"fixed\" Left=\"0\" Top=\"60\" BackImage=\"back.png\" "
           "FrontImage=\"front.png\" Min=\"0\" Max=\"10\" Pos=\"-5\"/>",
           200, 100, "Color=\"#00ff00\"");
    ASSERT_EQ(1, s.result);
    EXPECT_EQ(120, s.Size(ID_A).cx) << "the larger image's size";
    EXPECT_EQ(10, s.Size(ID_A).cy);
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 29, 5));
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 30, 5)) << "50 of 200 in 120 pixels: 30";
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 0, 25)) << "Min = Max: the back only";
    EXPECT_EQ(RGB(255, 0, 0), PixelAt(s.root(), 119, 45));
    EXPECT_EQ(RGB(0, 255, 0), PixelAt(s.root(), 15, 45))
        << "the front's transparent pixels replace the back image";
    EXPECT_EQ(RGB(0, 0, 255), PixelAt(s.root(), 0, 65)) << "below Min nothing is filled";
}

bool InWindowRegion(HWND window, int x, int y)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int type = GetWindowRgn(window, region);
    const bool inside = type != ERROR && PtInRegion(region, x, y);
    DeleteObject(region);
    return inside;
}

TEST(XSkinStaticTest, RegionsShapeTheHostWindow)
{
    Skin s("<Region ID=\"ID_A\" Align=\"fixed\" Left=\"0\" Top=\"0\" Image=\"corners.png\"/>"
           "<Region ID=\"ID_B\" Align=\"fixed\" Left=\"100\" Top=\"0\" Width=\"40\" Height=\"40\"/>"
           "<Region ID=\"ID_C\" Align=\"fixed\" Left=\"120\" Top=\"20\" Width=\"40\" Height=\"40\"/>"
           "<Static Align=\"client\" Color=\"#123456\"/>");
    ASSERT_EQ(1, s.result);
    const HWND host = s.host;
    EXPECT_EQ(20, s.Size(ID_A).cx) << "the image's size";
    EXPECT_FALSE(InWindowRegion(host, 1, 1)) << "a transparent corner";
    EXPECT_FALSE(InWindowRegion(host, 18, 18));
    EXPECT_TRUE(InWindowRegion(host, 10, 10));
    EXPECT_TRUE(InWindowRegion(host, 10, 1));
    EXPECT_TRUE(InWindowRegion(host, 50, 50));
    EXPECT_FALSE(InWindowRegion(host, 105, 5)) << "a rectangle region";
    EXPECT_TRUE(InWindowRegion(host, 130, 30)) << "two overlapping regions cancel";
    EXPECT_FALSE(InWindowRegion(host, 150, 50));

    // moving the control moves the hole
    s.control(ID_A)->SetPosition(50, 0, 20, 20);
    s.root().ProcessInvalidate();
    EXPECT_TRUE(InWindowRegion(host, 1, 1));
    EXPECT_FALSE(InWindowRegion(host, 51, 1));
    EXPECT_TRUE(InWindowRegion(host, 60, 10));
    EXPECT_FALSE(InWindowRegion(host, 105, 5)) << "the other holes stay";

    // a hidden region cuts nothing; Reset gives the window its whole shape back
    s.root().ShowControl(ID_B, 0);
    s.root().ProcessInvalidate();
    EXPECT_TRUE(InWindowRegion(host, 105, 5));
    s.root().Reset();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ERROR, GetWindowRgn(host, region));
    DeleteObject(region);
}

// The folder of the screenshots, below the build's scratch folder.
std::wstring ArtefactFolder()
{
    std::wstring path = WinePath(PN_TEST_TMP);
    CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\skin";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

TEST(XSkinStaticTest, ScreenshotOfEveryControlKind)
{
    Skin s("<Static Align=\"top\" Height=\"24\" Color=\"#30405a\" NcHitTest=\"HTCAPTION\" "
           "Text=\"Pixelnest skin\" FontColor=\"white\" FontWeight=\"bold\" TextMargin=\"0,0,0,8\" "
           "TextShadow=\"1 1 2 black\"/>"
           "<Static ID=\"ID_A\" Align=\"left\" Width=\"90\" Color=\"#dde4ee\" Padding=\"6,6,6,6\">"
           "<Splitter Align=\"right\" Width=\"4\" Color=\"#8090a0\"/>"
           "<CheckBox ID=\"ID_B\" Align=\"top\" Height=\"34\" ImageOff=\"button.png\" "
           "ImageOn=\"button.png\" Text=\"check\" TextMargin=\"0,0,0,4\"/>"
           "<Static Align=\"top\" Height=\"40\" HtmlText=\"true\" TextFormat=\"left wordbreak\" "
           "Text=\"[b]markup[/b] [font color=#c00000]text[/font]\"/></Static>"
           "<Static Align=\"bottom\" Height=\"16\" Color=\"#30405a\">"
           "<Progress ID=\"ID_C\" Align=\"left\" BackImage=\"back.png\" FrontImage=\"front.png\" "
           "Min=\"0\" Max=\"100\" Pos=\"40\" Margin=\"3,0,3,6\"/></Static>"
           "<Static Align=\"client\" Color=\"#f4f6f9\" Padding=\"8,8,8,8\">"
           "<Button ID=\"ID_D\" Align=\"lefttop\" Image=\"button.png\" Tooltip=\"a button\"/>"
           "<Static Align=\"rightbottom\" Width=\"70\" Height=\"40\" Color=\"#ffffff\" "
           "BorderColor=\"#30405a\" BorderRound=\"3\" Text=\"border\" TextFormat=\"center\"/>"
           "<Static Align=\"center\" Image=\"red.png\" Alpha=\"160\"/></Static>"
           "<Region Align=\"fixed\" Left=\"280\" Top=\"0\" Image=\"corners.png\"/>",
           300, 160);
    ASSERT_EQ(1, s.result);
    SetCursorPos(0, 0);
    s.host.ShowWindow(SW_SHOWNOACTIVATE);
    s.host.UpdateWindow();

    // grab the screen until it shows the back buffer at the probes, repainting every round
    const XBitmap& back = s.root().GetBackBuffer();
    const POINT probes[] = {{10, 10}, {150, 100}, {20, 150}, {50, 60}};
    XBitmap shot;
    skintest::GrabScreenUntil(shot, RECT{100, 100, 400, 260}, [&] { s.root().PaintNow(); },
                              [&](const XBitmap& grab) {
                                  for (POINT p : probes)
                                      if (back.GetPixel(p.x, p.y) != grab.GetPixel(p.x, p.y))
                                          return false;
                                  return true;
                              });
    EXPECT_TRUE(skintest::SavePng(shot, ArtefactFolder() + L"\\skin-controls.png"));

    // the screen shows the back buffer where the window is, and not where its region cuts
    for (POINT p : probes)
        EXPECT_EQ(back.GetPixel(p.x, p.y), shot.GetPixel(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_NE(back.GetPixel(281, 1), shot.GetPixel(281, 1)) << "cut by the region";
    s.host.ShowWindow(SW_HIDE);
}

} // namespace
