// The default skin against the main window's names, and the zoom navigator that is part of
// the skin: built by the skin loader from "CustomZoomControl", fed a page and a view.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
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

// Passed to SkinHost::Load as the registration callback by the tests that load a skin. It gives
// the root three kinds of entries: control and command names with their numbers, one name bound to
// a window handle, and the factory for a custom element class. The tests then look controls up by
// number, so a control written with a name in the XML is found only through the pairs added here.
void RegisterMainWindowNames(XSkinRoot& root)
{
    const wchar_t* const* names = nullptr;
    const UINT* numbers = nullptr;
    // The call points both pointers at parallel arrays and returns their common length: entry i of
    // the numbers belongs to entry i of the names.
    const size_t count = GetMainWindowSkinNames(&names, &numbers);
    for (size_t i = 0; i < count; i++)
        root.AddId(names[i], numbers[i]);
    // No browser window exists in these tests, so the name is registered with a null handle.
    root.AddWindowHandle(L"BROWSERCONTROL_METAINFO", nullptr);
    // The class name must match the element name in the skin XML exactly. XCustomZoom::Create is
    // what turns such an element into the navigator that the tests below reach by dynamic_cast.
    root.RegisterControlClass(L"CustomZoomControl", XCustomZoom::Create, nullptr);
}

} // namespace

// Compares the whole table entry by entry, position included, so inserting or swapping an entry
// fails even when every pair is still right. The expected numbers are literals, not the resource
// constants, so a renumbered constant cannot change both sides of the comparison at once.
TEST(MainWindowSkin, NamesAreTheHundredAndThreeInOrder)
{
    // The skins name these controls and commands; their order and numbers are fixed.
    const struct
    {
        const wchar_t* name;
        UINT number;
    } expected[] = {
        {L"CMD_TEST", 32779}, {L"CMD_OPEN", 32781}, {L"CMD_PREV", 32783}, {L"CMD_NEXT", 32785},
        {L"CMD_PREV10", 32793}, {L"CMD_NEXT10", 32791}, {L"CMD_ZOOM_OUT", 32878},
        {L"CMD_ZOOM_IN", 32877}, {L"CMD_LOCKTITLEBAR", 32883}, {L"CMD_LOCKCONTROLBAR", 33007},
        {L"CMD_LOCKTITLEBAR_SKINBTN", 33190}, {L"CMD_LOCKCONTROLBAR_SKINBTN", 33188},
        {L"CMD_HOME", 32787}, {L"CMD_END", 32789}, {L"CMD_HOMEPAGE", 32850},
        {L"CMD_ZOOM_OFF", 32906}, {L"CMD_SHOWHIDE_ANIMINFO", 32982}, {L"CMD_ANIM_PREV", 32976},
        {L"CMD_ANIM_NEXT", 32975}, {L"CMD_STOREFILE", 32862}, {L"CMD_STOREFILE_SETTING", 33082},
        {L"CMD_STOREFILE_OPEN", 33084}, {L"CMD_POPUPMENU_STOREFILE", 33106},
        {L"CMD_ROTATE_TO_LEFT", 33102}, {L"CMD_ROTATE_TO_RIGHT", 33104},
        {L"CMD_POPUPMENU_EDIT", 33170}, {L"STATIC_CANVAS", 33023}, {L"STATIC_CONTROLPANEL", 32799},
        {L"STATIC_SYSTEMPANEL", 32823}, {L"STATIC_TITLE", 32840},
        {L"STATIC_OVERLAY_FILEINFO", 33149}, {L"STATIC_CAPTIONBAR", 33137},
        {L"STATIC_CAPTIONBAR_TOP", 33206}, {L"STATIC_TOOLBAR", 33139},
        {L"STATIC_MESSAGEPANEL1", 33166}, {L"STATIC_MESSAGEPANEL2", 33168},
        {L"STATIC_EXIFINFO1", 33192}, {L"STATIC_EXIFINFO2", 33194}, {L"STATIC_METAINFO", 32965},
        {L"STATIC_METAINFOPANEL", 32967}, {L"BROWSERCONTROL_METAINFO", 32969},
        {L"STATIC_ZOOM", 32972}, {L"STATIC_ZOOMPANEL", 32974}, {L"STATIC_ANIMINFO", 32980},
        {L"STATIC_ANIMINFOPANEL", 32978}, {L"STATIC_ASKNEXTACTION_PANEL1", 33176},
        {L"STATIC_ASKNEXTACTION_PANEL2", 33178}, {L"STATIC_ASKNEXTACTION1", 33180},
        {L"STATIC_ASKNEXTACTION2", 33182}, {L"STATIC_SHOWMODE", 33076}, {L"SLIDER_MAIN", 33078},
        {L"STATIC_SLIDER_TOOLTIP", 33080}, {L"CMD_MENU", 32825}, {L"CMD_CLOSE", 32827},
        {L"CMD_EXIT", 32837}, {L"CMD_MAXIMIZE", 32829}, {L"CMD_MINIMIZE", 32831},
        {L"CMD_FULLSCREEN", 32833}, {L"CMD_UPDATE", 33141}, {L"CMD_PAGESELECT", 32868},
        {L"CMD_POPUPMENU_SYSTEM", 33014}, {L"CMD_POPUPMENU_BOOKMARK", 33016},
        {L"CMD_POPUPMENU_ABOUT", 33018}, {L"CMD_POPUPMENU_SLIDESHOW", 33020},
        {L"CMD_POPUPMENU_SLIDESHOW2", 33029}, {L"CMD_POPUPMENU_SHOWMODE", 33074},
        {L"ID_POPUPMENU", 131}, {L"ID_POPUPMENU_BOOKMARK", 134}, {L"ID_POPUPMENU_SLIDESHOW", 138},
        {L"ID_POPUPMENU_ABOUT", 136}, {L"CMD_NEXT1", 32805}, {L"CMD_TOGGLE_TWOPAGEMODE", 32856},
        {L"CMD_TOGGLE_ONEPAGEMODE", 32959}, {L"CMD_TOGGLE_L2R", 32954},
        {L"CMD_SHOWMODE_STRETCH", 32819}, {L"CMD_FILTER_STRETCHWHENSMALL", 32866},
        {L"CMD_SHOWMODE_FITWIDTH", 32858}, {L"CMD_SHOWMODE_NONE", 32818}, {L"CMD_NEXTPATH", 32880},
        {L"CMD_PREVPATH", 32881}, {L"CMD_ROTATION_NONE", 32928}, {L"CMD_ROTATION_L90", 32929},
        {L"CMD_ROTATION_R90", 32930}, {L"CMD_ROTATION_180", 32931}, {L"CMD_EXIFSHOW_TOGGLE", 32943},
        {L"CMD_COPY_EXIFINFO", 33058}, {L"CMD_LAUNCH_GPSLOCATION", 33111},
        {L"CMD_PLAY_SOUNDNSHOT", 33146}, {L"STATIC_FRAME_L", 33113}, {L"STATIC_FRAME_T", 33115},
        {L"STATIC_FRAME_R", 33117}, {L"STATIC_FRAME_B", 33119}, {L"STATIC_THINFRAME_L", 33123},
        {L"STATIC_THINFRAME_T", 33121}, {L"STATIC_THINFRAME_R", 33125},
        {L"STATIC_THINFRAME_B", 33127}, {L"CMD_SIDEBTN_LEFT", 33130}, {L"CMD_SIDEBTN_RIGHT", 33132},
        {L"BTN_PREVPATH1", 33196}, {L"BTN_PREVPATH2", 33198}, {L"BTN_NEXTPATH1", 33200},
        {L"BTN_NEXTPATH2", 33202}, {L"ID_FLASH_AD", 32985},
    };
    const wchar_t* const* names = nullptr;
    const UINT* numbers = nullptr;
    // This has to be an ASSERT: the loop indexes the table with the expected size, and a shorter
    // table would be read past its end.
    ASSERT_EQ(std::size(expected), GetMainWindowSkinNames(&names, &numbers));
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_STREQ(expected[i].name, names[i]) << i;
        EXPECT_EQ(expected[i].number, numbers[i]) << names[i];
    }
}

// Loads the skin from the source tree's data/skin2 folder and checks that the numbers the window
// uses lead to controls of the expected C++ class. A skin edit that drops an element, or changes
// its kind, fails here with the number of the control.
TEST(MainWindowSkin, DefaultSkinBindsEveryNameWithItsClass)
{
    SkinHost host;
    ASSERT_TRUE(host.Open(0, 0, 1000, 700));
    const std::wstring source = WinePath(PN_SOURCE_DIR "/data/skin2");
    // Load gives 1 on success. The streamed part is evaluated only on failure and then shows the
    // root's error code, its two strings and the line.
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
    // One cast checks two things: dynamic_cast gives null both for a control that was not found
    // and for one of another class.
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
    // The -1 keeps a refused SetState apart from an accepted one that left the wrong state behind.
    EXPECT_EQ(1, maximize->SetState(1) ? maximize->GetState() : -1);
    XSkinControl* twoPage = host.root.GetControl(CMD_TOGGLE_TWOPAGEMODE);
    twoPage->SetState(2);
    EXPECT_EQ(2, twoPage->GetState());
    XSkinControl* showMode = host.root.GetControl(STATIC_SHOWMODE);
    // States count from 0, so 4 selects the last of the five images.
    showMode->SetState(4);
    EXPECT_EQ(4, showMode->GetState());

    // the control panel sits at the bottom (its height counts), the title bar at the top
    EXPECT_EQ(XALIGN_BOTTOM, host.root.GetControl(STATIC_CONTROLPANEL)->GetAlignInfo()->type);
    EXPECT_GT(host.root.GetControl(STATIC_SYSTEMPANEL)->GetOuterSize().cy, 0);
}

// Checks both panels for markup mode by measuring text, without drawing it. The same first row is
// measured alone and then followed by a break tag and a shorter second row, so the two sizes can
// be compared directly.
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
        // In markup mode the break tags are read as tags; otherwise they would be measured as
        // characters.
        EXPECT_EQ(1, text->IsMarkup());
        // the rows as the window writes them: the break tags end the rows and take no room
        text->SetText(L"File: p01.png [1/3]");
        const SIZE row = text->GetTextSize();
        text->SetText(L"File: p01.png [1/3]<br/>\nSize: 1 KB<br/>\n");
        // "Size: 1 KB" is shorter than the first row, so the width must still be that of the first
        // row. A tag counted as text would make it wider, and a break that was ignored would leave
        // the height at one row.
        const SIZE rows = text->GetTextSize();
        EXPECT_EQ(row.cx, rows.cx) << "the widest row is the first, without its tag";
        EXPECT_GT(rows.cy, row.cy) << "two rows";
    }
}

// Takes one 100 by 100 navigator through a wide, a tall and a square page and then through input
// it must refuse. The steps build on each other: the offsets and the frames are computed for the
// page given by the last SetImage, so moving a SetImage call changes the numbers expected after
// it.
TEST(MainWindowSkin, ZoomNavigatorExamples)
{
    SkinHost host;
    ASSERT_TRUE(host.Open(0, 0, 300, 300));
    skintest::SkinFolder folder;
    // The second navigator has no size and is used only at the end of the test. It borrows the
    // name STATIC_ZOOMPANEL, which is a plain static in the default skin, because the name has to
    // be one of those registered.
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
    // The width decides the scale: 2000 / 100 = 20 page pixels to one navigator pixel. The height
    // becomes 1000 / 20 = 50, and the remaining 50 rows are split evenly, so the page covers rows
    // 25 to 74.
    EXPECT_TRUE((zoom->GetPageRect() == RECT{0, 25, 100, 75}));
    // Row 10 lies in the strip above the page, which is filled with opaque black. Row 50 in the
    // next check lies on the white page.
    EXPECT_EQ(0xFF000000u, zoom->GetPreview()->GetPixelWithAlpha(50, 10));
    EXPECT_EQ(0xFFFFFFu, zoom->GetPreview()->GetPixel(50, 50) & 0xFFFFFF);

    // clicking the centre of the page gives no offset; 10 pixels right -200
    zoom->hostWindow = host;
    zoom->ComputeOffsets(50, 50);
    EXPECT_EQ(0, zoom->offsetX);
    EXPECT_EQ(0, zoom->offsetY);
    zoom->ComputeOffsets(60, 50);
    // 10 navigator pixels at 20 page pixels each are 200. The sign is negative because the page
    // has to move left to bring a point right of the centre into the middle.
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
    // The message is posted, not sent, so it waits in this thread's queue. The filter lets only
    // this message through, and PM_REMOVE takes it out.
    EXPECT_TRUE(PeekMessageW(&msg, host, WM_XCustomZoom_MOVEPOS, WM_XCustomZoom_MOVEPOS, PM_REMOVE));
    zoom->OnLButtonUp(60, 50);
    EXPECT_EQ(0, zoom->IsTracking());

    // the tall page and the one of the navigator's own ratio
    ASSERT_TRUE(page.Create(1000, 2000, 32));
    ASSERT_EQ(1, zoom->SetImage(&page, 1000, 2000));
    EXPECT_EQ(1, zoom->FitsHeight());
    // The mirror of the wide page: 2000 / 20 fills the height, 1000 / 20 = 50 is the width, and 25
    // columns stay free on each side.
    EXPECT_TRUE((zoom->GetPageRect() == RECT{25, 0, 75, 100}));
    // The bitmap is still 1000 by 2000, but the page size passed in is square, and the page
    // rectangle follows the passed size. Equal ratios count as fitting the width.
    ASSERT_EQ(1, zoom->SetImage(&page, 1000, 1000));
    EXPECT_EQ(1, zoom->FitsWidth());
    EXPECT_TRUE((zoom->GetPageRect() == RECT{0, 0, 100, 100}));

    // no source, a zero page height, a navigator of no size: no preview, nothing drawn
    EXPECT_EQ(0, zoom->SetImage(nullptr, 100, 100));
    EXPECT_EQ(0, zoom->SetImage(&page, 1000, 0));
    // The preview of the square page must not outlive the refused calls.
    EXPECT_EQ(nullptr, zoom->GetPreview());
    // There is no result to check: the call must simply cope with having no preview to draw frames
    // on.
    zoom->SetViewRect(RECT{0, 0, 10, 10});
    XCustomZoom* empty = dynamic_cast<XCustomZoom*>(host.root.GetControl(STATIC_ZOOMPANEL));
    ASSERT_TRUE(empty);
    // The page itself is valid here, so the refusal comes from the navigator's own zero size.
    EXPECT_EQ(0, empty->SetImage(&page, 1000, 1000));
    EXPECT_EQ(nullptr, empty->GetPreview());
}
