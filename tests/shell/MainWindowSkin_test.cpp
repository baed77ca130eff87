// The default skin against the main window's names, and the zoom navigator of Part of the
// skin: built by the skin loader from "CustomZoomControl", fed a page and a view.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "data/resource.h"
#include "foundation/XWindowMessages.h"
#include "image/XBitmap.h"
#include "shell/CMainWindow.h"
#include "shell/XCustomZoom.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinSlider.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"
#include "tests/skin/SkinHost.h"

using skintest::SkinHost;

namespace {

void RegisterMainWindowNames(XSkinRoot& root)
{
    const wchar_t* const* names = nullptr;
    const UINT* numbers = nullptr;
    const size_t count = GetMainWindowSkinNames(&names, &numbers);
    for (size_t i = 0; i < count; i++)
        root.AddId(names[i], numbers[i]);
    root.AddWindowHandle(L"BROWSERCONTROL_METAINFO", nullptr);
    root.RegisterControlClass(L"CustomZoomControl", XCustomZoom::Create, nullptr);
}

} // namespace

TEST(MainWindowSkin, NamesAreTheHundredAndThreeInOrder)
{
    const wchar_t* const* names = nullptr;
    const UINT* numbers = nullptr;
    ASSERT_EQ(103u, GetMainWindowSkinNames(&names, &numbers));
    EXPECT_STREQ(L"CMD_TEST", names[0]);
    EXPECT_EQ(32779u, numbers[0]);
    EXPECT_STREQ(L"CMD_PREV10", names[4]) << "before CMD_NEXT10";
    EXPECT_STREQ(L"ID_FLASH_AD", names[102]);
    EXPECT_EQ(32985u, numbers[102]);
}

TEST(MainWindowSkin, DefaultSkinBindsEveryNameWithItsClass)
{
    SkinHost host;
    ASSERT_TRUE(host.Open(0, 0, 1000, 700));
    const std::wstring source = WinePath(PN_SOURCE_DIR "/data/skin2");
    ASSERT_EQ(1, host.Load(source, L"skin.xml", RegisterMainWindowNames))
        << host.root.GetError().code << " " << host.root.GetError().str1.GetString() << " "
        << host.root.GetError().str2.GetString() << " line " << host.root.GetError().line;

    const UINT statics[] = {
        STATIC_CANVAS, STATIC_CONTROLPANEL, STATIC_SYSTEMPANEL, STATIC_TITLE,
        STATIC_OVERLAY_FILEINFO, STATIC_CAPTIONBAR, STATIC_CAPTIONBAR_TOP, STATIC_TOOLBAR,
        STATIC_MESSAGEPANEL1, STATIC_MESSAGEPANEL2, STATIC_ANIMINFO, STATIC_ANIMINFOPANEL,
        STATIC_ASKNEXTACTION1, STATIC_ASKNEXTACTION2, STATIC_ASKNEXTACTION_PANEL1,
        STATIC_ASKNEXTACTION_PANEL2, STATIC_ZOOMPANEL, STATIC_EXIFINFO1, STATIC_EXIFINFO2,
        STATIC_METAINFO, STATIC_METAINFOPANEL, STATIC_SHOWMODE, STATIC_SLIDER_TOOLTIP,
        STATIC_FRAME_L, STATIC_FRAME_T, STATIC_FRAME_R, STATIC_FRAME_B, STATIC_THINFRAME_L,
        STATIC_THINFRAME_T, STATIC_THINFRAME_R, STATIC_THINFRAME_B};
    for (UINT id : statics)
        EXPECT_TRUE(dynamic_cast<XSkinStatic*>(host.root.GetControl(id))) << id;
    const UINT buttons[] = {
        CMD_MAXIMIZE, CMD_EXIT, CMD_MINIMIZE, CMD_FULLSCREEN, CMD_MENU,
        CMD_LOCKTITLEBAR_SKINBTN, CMD_LOCKCONTROLBAR_SKINBTN, CMD_FILTER_STRETCHWHENSMALL,
        CMD_SHOWMODE_NONE, CMD_SHOWMODE_STRETCH, CMD_SHOWMODE_FITWIDTH, CMD_TOGGLE_TWOPAGEMODE,
        CMD_TOGGLE_ONEPAGEMODE, CMD_LAUNCH_GPSLOCATION, CMD_EXIFSHOW_TOGGLE,
        CMD_PLAY_SOUNDNSHOT, CMD_SIDEBTN_LEFT, CMD_SIDEBTN_RIGHT, CMD_OPEN, CMD_PREV, CMD_NEXT,
        CMD_ANIM_PREV, CMD_ANIM_NEXT, BTN_PREVPATH1, BTN_NEXTPATH1, BTN_PREVPATH2,
        BTN_NEXTPATH2};
    for (UINT id : buttons)
        EXPECT_TRUE(dynamic_cast<XSkinButton*>(host.root.GetControl(id))) << id;
    EXPECT_TRUE(dynamic_cast<XSkinSlider*>(host.root.GetControl(SLIDER_MAIN)));
    XCustomZoom* zoom = dynamic_cast<XCustomZoom*>(host.root.GetControl(STATIC_ZOOM));
    ASSERT_TRUE(zoom);

    // the two-state buttons have a second strip; the show-mode indicator five images
    XSkinControl* maximize = host.root.GetControl(CMD_MAXIMIZE);
    EXPECT_EQ(1, maximize->SetState(1) ? maximize->GetState() : -1);
    XSkinControl* twoPage = host.root.GetControl(CMD_TOGGLE_TWOPAGEMODE);
    twoPage->SetState(2);
    EXPECT_EQ(2, twoPage->GetState());
    XSkinControl* showMode = host.root.GetControl(STATIC_SHOWMODE);
    showMode->SetState(4);
    EXPECT_EQ(4, showMode->GetState());

    // the control panel sits at the bottom (its height counts), the title bar at the top
    EXPECT_EQ(XALIGN_BOTTOM, host.root.GetControl(STATIC_CONTROLPANEL)->GetAlignInfo()->type);
    EXPECT_GT(host.root.GetControl(STATIC_SYSTEMPANEL)->GetOuterSize().cy, 0);
}

TEST(MainWindowSkin, InformationPanelsReadTheirTextAsMarkup)
{
    SkinHost host;
    ASSERT_TRUE(host.Open(0, 0, 1000, 700));
    ASSERT_EQ(1, host.Load(WinePath(PN_SOURCE_DIR "/data/skin2"), L"skin.xml",
                           RegisterMainWindowNames));
    for (UINT id : {STATIC_EXIFINFO1, STATIC_EXIFINFO2}) {
        SCOPED_TRACE(id);
        XSkinControl* panel = host.root.GetControl(id);
        ASSERT_TRUE(panel);
        panel->SetText(L"x");
        XSkinText* text = panel->GetTextObject();
        ASSERT_TRUE(text);
        EXPECT_EQ(1, text->IsMarkup());
        // the rows as the window writes them: the break tags end the rows and take no room
        text->SetText(L"File: p01.png [1/3]");
        const SIZE row = text->GetTextSize();
        text->SetText(L"File: p01.png [1/3]<br/>\nSize: 1 KB<br/>\n");
        const SIZE rows = text->GetTextSize();
        EXPECT_EQ(row.cx, rows.cx) << "the widest row is the first, without its tag";
        EXPECT_GT(rows.cy, row.cy) << "two rows";
    }
}

TEST(MainWindowSkin, ZoomNavigatorExamples)
{
    SkinHost host;
    ASSERT_TRUE(host.Open(0, 0, 300, 300));
    skintest::SkinFolder folder;
    folder.Text(L"skin.xml",
                skintest::SkinXml("", "<CustomZoomControl ID=\"STATIC_ZOOM\" Align=\"lefttop\" "
                                      "Width=\"100\" Height=\"100\"/>"
                                      "<CustomZoomControl ID=\"STATIC_ZOOMPANEL\" "
                                      "Align=\"lefttop\" Width=\"0\" Height=\"0\" "
                                      "Margin=\"0,200,0,0\"/>"));
    ASSERT_EQ(1, host.Load(folder.Path(), L"skin.xml", RegisterMainWindowNames));
    XCustomZoom* zoom = dynamic_cast<XCustomZoom*>(host.root.GetControl(STATIC_ZOOM));
    ASSERT_TRUE(zoom);
    EXPECT_EQ(1, zoom->IsShown() ? 1 : 0);

    XBitmap page;
    ASSERT_TRUE(page.Create(2000, 1000, 32));
    page.FillWithAlpha(0xFFFFFF, 255);
    ASSERT_EQ(1, zoom->SetImage(&page, 2000, 1000));
    EXPECT_EQ(1, zoom->FitsWidth());
    EXPECT_EQ(0, zoom->FitsHeight());
    EXPECT_TRUE((zoom->GetPageRect() == RECT{0, 25, 100, 75}));
    EXPECT_EQ(0xFF000000u, zoom->GetPreview()->GetPixelWithAlpha(50, 10));
    EXPECT_EQ(0xFFFFFFu, zoom->GetPreview()->GetPixel(50, 50) & 0xFFFFFF);

    // clicking the centre of the page gives no offset; 10 pixels right -200
    zoom->hostWindow = host;
    zoom->ComputeOffsets(50, 50);
    EXPECT_EQ(0, zoom->offsetX);
    EXPECT_EQ(0, zoom->offsetY);
    zoom->ComputeOffsets(60, 50);
    EXPECT_EQ(-200, zoom->offsetX);

    // the visible rectangle's frames
    zoom->SetViewRect(RECT{500, 250, 1500, 750});
    const XBitmap* framed = zoom->GetFramed();
    EXPECT_EQ(0xFF0000C8u, framed->GetPixelWithAlpha(25, 37)) << std::hex << framed->GetPixelWithAlpha(25, 37);
    EXPECT_EQ(0xFF0000C8u, framed->GetPixelWithAlpha(74, 62));
    EXPECT_EQ(0xFFC8FFC8u, framed->GetPixelWithAlpha(26, 38));
    EXPECT_EQ(0xFFC8FFC8u, framed->GetPixelWithAlpha(73, 61));

    // a press moves and posts to the host; the button's release ends the tracking
    zoom->OnLButtonDown(60, 50);
    EXPECT_EQ(1, zoom->IsTracking());
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, host, WM_XCustomZoom_MOVEPOS, WM_XCustomZoom_MOVEPOS, PM_REMOVE));
    zoom->OnLButtonUp(60, 50);
    EXPECT_EQ(0, zoom->IsTracking());

    // the tall page and the one of the navigator's own ratio
    ASSERT_TRUE(page.Create(1000, 2000, 32));
    ASSERT_EQ(1, zoom->SetImage(&page, 1000, 2000));
    EXPECT_EQ(1, zoom->FitsHeight());
    EXPECT_TRUE((zoom->GetPageRect() == RECT{25, 0, 75, 100}));
    ASSERT_EQ(1, zoom->SetImage(&page, 1000, 1000));
    EXPECT_EQ(1, zoom->FitsWidth());
    EXPECT_TRUE((zoom->GetPageRect() == RECT{0, 0, 100, 100}));

    // no source, a zero page height, a navigator of no size: no preview, nothing drawn
    EXPECT_EQ(0, zoom->SetImage(nullptr, 100, 100));
    EXPECT_EQ(0, zoom->SetImage(&page, 1000, 0));
    EXPECT_EQ(nullptr, zoom->GetPreview());
    zoom->SetViewRect(RECT{0, 0, 10, 10});
    XCustomZoom* empty = dynamic_cast<XCustomZoom*>(host.root.GetControl(STATIC_ZOOMPANEL));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, empty->SetImage(&page, 1000, 1000));
    EXPECT_EQ(nullptr, empty->GetPreview());
}
