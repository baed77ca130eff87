// Loading skins into a root: the error record of every failing load step, the recovery of
// the same root by Reset, the one-skin-at-a-time rule, skin sources, the head's settings
// and host-registered control classes.
#include "skin/XSkinRoot.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/XLanguage.h"
#include "foundation/XXml.h"
#include "skin/XSkinButton.h"
#include "skin/XSkinError.h"
#include "skin/XSkinStatic.h"
#include "skin/XSkinText.h"
#include "skin/XSkinValues.h"
#include "tests/foundation/ZipBuilder.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const COLORREF kStrip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};

// The images every case below may name.
void WriteImages(const SkinFolder& skin)
{
    skin.Strip(L"button.png", 30, 30, kStrip);
    skin.Solid(L"wide122.png", 122, 30, RGB(1, 2, 3));
    skin.Solid(L"frame31.png", 30, 31, RGB(1, 2, 3));
}

const char kGoodSkin[] = "<?xml version=\"1.0\"?>\n"
                         "<XSkin><Head/><Body Color=\"#102030\">\n"
                         "<Static ID=\"IDOK\" Align=\"client\" Color=\"#405060\"/>\n"
                         "<Button ID=\"IDCANCEL\" Align=\"fixed\" Left=\"5\" Top=\"5\" Image=\"button.png\"/>\n"
                         "</Body></XSkin>\n";

struct LoadCase
{
    const char* what;
    std::string xml;
    int code;
    const wchar_t* str1;
    const wchar_t* str2;
    int line;
    int column;
};

TEST(XSkinRootLoadTest, EveryFailingStepRecordsItsErrorAndResetRecovers)
{
    SkinFolder skin;
    WriteImages(skin);
    skin.Text(L"good.xml", kGoodSkin);
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));

    // Each case's element of interest stands at the start of line 3 of its file.
    auto body = [](const std::string& controls) {
        return "<?xml version=\"1.0\"?>\n<XSkin><Head/><Body>\n" + controls + "\n</Body></XSkin>\n";
    };
    auto head = [](const std::string& elements) {
        return "<?xml version=\"1.0\"?>\n<XSkin><Head>\n" + elements + "\n</Head><Body/></XSkin>\n";
    };
    const LoadCase cases[] = {
        {"root element spelled xskin", "<?xml version=\"1.0\"?>\n<xskin><Head/><Body/></xskin>",
         XSKIN_ERR_ROOT_TAG, L"case.xml", L"xskin", 2, 1},
        {"head spelled head", "<?xml version=\"1.0\"?>\n<XSkin><head/><Body/></XSkin>",
         XSKIN_ERR_NO_HEAD, L"case.xml", L"", 2, 1},
        {"no body", "<?xml version=\"1.0\"?>\n<XSkin><Head/></XSkin>", XSKIN_ERR_NO_BODY,
         L"case.xml", L"", 2, 1},
        {"text between controls",
         body("<Static Align=\"top\"/>oops<Static Align=\"top\"/>"), XSKIN_ERR_TEXT_ELEMENT,
         L"case.xml", L"", 3, 25}, // the reader marks a text where it ends
        {"no Align", body("<Static Width=\"10\"/>"), XSKIN_ERR_NO_ALIGN, L"case.xml", L"", 3, 1},
        {"Align in the wrong case", body("<Static Align=\"Left\"/>"), XSKIN_ERR_NO_ALIGN,
         L"case.xml", L"Left", 3, 1},
        {"unregistered CustomZoomControl", body("<CustomZoomControl Align=\"client\"/>"),
         XSKIN_ERR_WRONG_TAG, L"CustomZoomControl", L"", 3, 1},
        {"WindowSize without Width", head("<WindowSize Height=\"10\"/>"),
         XSKIN_ERR_NO_WINDOWSIZE_WIDTH, L"WindowSize", L"", 3, 1},
        {"WindowSize without Height", head("<WindowSize Width=\"10\"/>"),
         XSKIN_ERR_NO_WINDOWSIZE_HEIGHT, L"WindowSize", L"", 3, 1},
        {"TooltipStyle capitalised", head("<Style TooltipStyle=\"Window\"/>"),
         XSKIN_ERR_TOOLTIPSTYLE, L"TooltipStyle", L"Window", 3, 1},
        {"TooltipPosition unknown", head("<Style TooltipPosition=\"middle\"/>"),
         XSKIN_ERR_TOOLTIPPOSITION, L"TooltipPosition", L"middle", 3, 1},
        {"check box without ImageOn",
         body("<CheckBox Align=\"top\" ImageOff=\"button.png\"/>"), XSKIN_ERR_NO_IMAGEON,
         L"ImageOn", L"", 3, 1},
        {"check box without ImageOff", body("<CheckBox Align=\"top\" ImageOn=\"button.png\"/>"),
         XSKIN_ERR_NO_IMAGEOFF, L"ImageOff", L"", 3, 1},
        {"missing image file", body("<Button Align=\"top\" Image=\"nothere.png\"/>"),
         XSKIN_ERR_FILE, L"Image", L"nothere.png", 3, 1},
        {"button ImageType tile",
         body("<Button Align=\"top\" Image=\"button.png\" ImageType=\"tile\"/>"),
         XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", L"tile", 3, 1},
        {"check box ImageType vframe",
         body("<CheckBox Align=\"top\" ImageOn=\"button.png\" ImageOff=\"button.png\" "
              "ImageType=\"vframe\"/>"),
         XSKIN_ERR_ATTRIBUTE_VALUE, L"ImageType", L"vframe", 3, 1},
        {"frame image 30 x 31", body("<Static Align=\"top\" ImageType=\"frame\" Image=\"frame31.png\"/>"),
         XSKIN_ERR_IMAGE_SIZE_3, L"Image", L"frame31.png", 3, 1},
        {"strip 122 wide", body("<Button Align=\"top\" Image=\"wide122.png\"/>"),
         XSKIN_ERR_IMAGE_SIZE_4, L"Image", L"wide122.png", 3, 1},
        {"unknown ID", body("<Static Align=\"top\" ID=\"IDC_NOWHERE\"/>"),
         XSKIN_ERR_ID_NOT_FOUND, L"ID", L"IDC_NOWHERE", 3, 1},
        {"unknown Command", body("<Button Align=\"top\" Command=\"ID_NOWHERE\"/>"),
         XSKIN_ERR_ID_NOT_FOUND, L"Command", L"ID_NOWHERE", 3, 1},
        {"unknown Link", body("<Button Align=\"top\" Link=\"IDC_NOWHERE\"/>"),
         XSKIN_ERR_ID_NOT_FOUND, L"Link", L"IDC_NOWHERE", 3, 1},
        {"ID held by another control",
         body("<Static Align=\"top\" ID=\"IDOK\"/>\n<Button Align=\"top\" ID=\"IDOK\"/>"),
         XSKIN_ERR_DUPLICATE_ID, L"ID", L"IDOK", 4, 1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        skin.Text(L"case.xml", c.xml);
        EXPECT_EQ(0, host.Load(skin.Path(), L"case.xml"));
        const XSkinError& error = host.root.GetError();
        EXPECT_EQ(c.code, error.code);
        EXPECT_STREQ(c.str1, error.str1);
        EXPECT_STREQ(c.str2, error.str2);
        EXPECT_EQ(c.line, error.line);
        EXPECT_EQ(c.column, error.column);
        // the failed load keeps the host until the host resets the root
        EXPECT_EQ(0, host.root.LoadSkin(GetModuleHandleW(nullptr), host, skin.Path().c_str(),
                                        L"good.xml", 200, 100, 0));

        // the same root loads a good skin after Reset
        ASSERT_EQ(1, host.Load(skin.Path(), L"good.xml"));
        EXPECT_EQ(0, host.root.GetError().code);
        ASSERT_NE(nullptr, host.root.GetControl(IDOK));
        EXPECT_EQ(RGB(0x40, 0x50, 0x60), skintest::PixelAt(host.root, 100, 80));
        EXPECT_EQ(kStrip[0], skintest::PixelAt(host.root, 10, 10)) << "the button's first frame";
    }
}

TEST(XSkinRootLoadTest, SourceAndFileFailuresAndTruncatedXml)
{
    SkinFolder skin;
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));

    // a source that is neither a folder nor a zip file: the source path
    const std::wstring nowhere = skin.File(L"nowhere");
    EXPECT_EQ(0, host.Load(nowhere, L"skin.xml"));
    EXPECT_EQ(XSKIN_ERR_OPEN_FILE, host.root.GetError().code);
    EXPECT_EQ(nowhere, std::wstring(host.root.GetError().str1));
    EXPECT_EQ(0, host.root.GetError().line);

    // a file the source does not hold: its name
    EXPECT_EQ(0, host.Load(skin.Path(), L"sub/missing.xml"));
    EXPECT_EQ(XSKIN_ERR_OPEN_FILE, host.root.GetError().code);
    EXPECT_STREQ(L"missing.xml", host.root.GetError().str1);

    // a truncated file: the reader's code and the place where it stopped
    const std::string cut = "<?xml version=\"1.0\"?>\n<XSkin><Head/><Body>\n<Static Align=\"fix";
    skin.Text(L"cut.xml", cut);
    XXml reader;
    ASSERT_FALSE(reader.Parse(cut.data(), cut.size()));
    EXPECT_EQ(0, host.Load(skin.Path(), L"cut.xml"));
    const XSkinError& error = host.root.GetError();
    EXPECT_EQ(XSKIN_ERR_XML_PARSE, error.code);
    EXPECT_STREQ(L"cut.xml", error.str1);
    EXPECT_EQ(XXML_ERR_TOKEN_PARSE, error.xmlCode);
    EXPECT_EQ(3, error.xmlLine);
    EXPECT_EQ(reader.GetErrorColumn(), error.xmlColumn);
    EXPECT_EQ(error.xmlLine, error.line);
    EXPECT_EQ(error.xmlColumn, error.column);
    EXPECT_NE(0, XSkinGetErrorText(error).Find(L"line:3"));
}

TEST(XSkinRootLoadTest, OneSkinAtATimeAndWindowSize)
{
    SkinFolder skin;
    WriteImages(skin);
    skin.Text(L"good.xml", kGoodSkin);
    skin.Text(L"sized.xml",
              SkinXml("<WindowSize Width=\"150\" Height=\"80\"/>",
                      "<Static ID=\"IDOK\" Align=\"client\" Color=\"red\"/>"));
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));

    // without WindowSize the skin takes the host's size and leaves the window alone
    ASSERT_EQ(1, host.Load(skin.Path(), L"good.xml"));
    RECT window = {};
    host.GetWindowRect(&window);
    EXPECT_EQ(200, window.right - window.left);
    EXPECT_EQ(200, host.root.GetWidth());
    EXPECT_EQ(100, host.root.GetControl(IDOK)->GetRect().bottom);

    // a second LoadSkin is refused and the loaded skin stays as it is
    const XSkinControl* loaded = host.root.GetControl(IDCANCEL);
    EXPECT_EQ(0, host.root.LoadSkin(GetModuleHandleW(nullptr), host, skin.Path().c_str(),
                                    L"sized.xml", 200, 100, 0));
    EXPECT_EQ(loaded, host.root.GetControl(IDCANCEL));
    EXPECT_EQ(0, host.root.GetError().code);
    EXPECT_EQ(RGB(0x40, 0x50, 0x60), skintest::PixelAt(host.root, 100, 80));

    // WindowSize resizes the host at once and lays the skin out at that size (DPI scaled)
    {
        skintest::DpiScope dpi(144);
        ASSERT_EQ(1, host.Load(skin.Path(), L"sized.xml"));
        host.GetWindowRect(&window);
        EXPECT_EQ(225, window.right - window.left);
        EXPECT_EQ(120, window.bottom - window.top);
        EXPECT_EQ(225, host.root.GetControl(IDOK)->GetRect().right);
        EXPECT_EQ(120, host.root.GetControl(IDOK)->GetRect().bottom);
    }
}

TEST(XSkinRootLoadTest, HeadSettingsAndDataElements)
{
    SkinFolder skin;
    skin.Text(L"head.xml",
              SkinXml("<Style TooltipStyle=\"window\" TooltipPosition=\"right\" "
                      "TooltipColor=\"#010203\" TooltipTextColor=\"white\" TooltipShowDelay=\"500\" "
                      "Debug=\"true\"/><DefaultFont FontFace=\"Tahoma\" FontSize=\"-13\" "
                      "FontColor=\"#0000ff\" FontWeight=\"bold\"/>",
                      "<Data>ignored</Data><Static Align=\"client\" Text=\"x\"/>"));
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));
    ASSERT_EQ(1, host.Load(skin.Path(), L"head.xml"));
    const XSkinRoot::TooltipSettings& tips = host.root.GetTooltipSettings();
    EXPECT_EQ(1, tips.style);
    EXPECT_EQ(3, tips.position);
    EXPECT_EQ(RGB(1, 2, 3), tips.color);
    EXPECT_EQ(RGB(255, 255, 255), tips.textColor);
    EXPECT_EQ(500, tips.showDelay);
    EXPECT_EQ(1, host.root.IsDebug());
    const XSkinRoot::DefaultFont& font = host.root.GetDefaultFont();
    EXPECT_STREQ(L"Tahoma", font.face);
    EXPECT_EQ(-13, font.size);
    EXPECT_EQ(1, font.bold);
    EXPECT_EQ(RGB(0, 0, 255), font.color);
    EXPECT_EQ(1u, host.root.GetChildren().GetCount()) << "the Data element makes no control";

    // Reset puts the settings back
    host.root.Reset();
    EXPECT_EQ(0, host.root.GetTooltipSettings().style);
    EXPECT_EQ(RGB(241, 255, 188), host.root.GetTooltipSettings().color);
    EXPECT_EQ(0, host.root.IsDebug());
    EXPECT_STREQ(L"ROOT", host.root.GetName());
}

TEST(XSkinRootLoadTest, ZipSourceIsClosedAfterTheLoadAndFolderStaysReadable)
{
    SkinFolder skin;
    XBitmap strip;
    ASSERT_TRUE(skintest::MakeBitmap(strip, 120, 30, 32, [](int x, int) { return kStrip[x / 30]; }));
    ASSERT_TRUE(skin.Png(L"button.png", strip));
    const std::string png = ReadFileBytes(skin.File(L"button.png"));
    const std::string xml =
        SkinXml("", "<Button ID=\"IDOK\" Align=\"fixed\" Image=\"images/Button.PNG\"/>");
    ZipBuilder zip;
    zip.Add(ZipItem{"ui/skin.xml", Bytes(xml.begin(), xml.end())});
    zip.Add(ZipItem{"ui/images/button.png", Bytes(png.begin(), png.end())});
    const Bytes archive = zip.Build();
    const std::wstring zipPath =
        skin.Scratch().WriteFile(L"skin.data", std::string(archive.begin(), archive.end()));

    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));
    ASSERT_EQ(1, host.Load(zipPath, L"ui\\skin.xml")) << host.root.GetError().code;
    EXPECT_EQ(kStrip[0], skintest::PixelAt(host.root, 10, 10)) << "read during the load";
    XSkinFileBuffer buffer;
    EXPECT_EQ(0, host.root.GetResourceStore().ReadFile(L"skin.xml", buffer)) << "zip closed";

    // a folder source stays readable after the load
    skin.Text(L"folder.xml", xml);
    CreateDirectoryW(skin.File(L"images").c_str(), nullptr);
    ASSERT_TRUE(skin.Png(L"images\\button.png", strip));
    ASSERT_EQ(1, host.Load(skin.Path(), L"folder.xml"));
    EXPECT_EQ(1, host.root.GetResourceStore().ReadFile(L"folder.xml", buffer));
    EXPECT_EQ(xml.size(), buffer.length);
}

// A host control class: a static that counts its instances.
int g_madeProbes = 0;
XSkinControl* MakeProbe(void* param)
{
    g_madeProbes += *static_cast<int*>(param);
    return new XSkinStatic;
}

TEST(XSkinRootLoadTest, RegisteredClassesLoadUntilReset)
{
    SkinFolder skin;
    skin.Text(L"zoom.xml",
              SkinXml("", "<CustomZoomControl ID=\"IDOK\" Align=\"client\" Color=\"#00ff00\"/>"));
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));
    int step = 1;
    auto registration = [&](XSkinRoot& root) {
        EXPECT_EQ(1, root.RegisterControlClass(L"CustomZoomControl", MakeProbe, &step));
        EXPECT_EQ(0, root.RegisterControlClass(L"CustomZoomControl", MakeProbe, &step));
    };
    ASSERT_EQ(1, host.Load(skin.Path(), L"zoom.xml", registration));
    EXPECT_EQ(1, g_madeProbes);
    EXPECT_EQ(RGB(0, 255, 0), skintest::PixelAt(host.root, 50, 50));

    // Reset forgets the registration
    EXPECT_EQ(0, host.Load(skin.Path(), L"zoom.xml"));
    EXPECT_EQ(XSKIN_ERR_WRONG_TAG, host.root.GetError().code);
    XSkinControlClass entry;
    EXPECT_EQ(0, host.root.FindControlClass(nullptr, L"CustomZoomControl", entry));
}

TEST(XSkinRootLoadTest, AlignAttributesAreReadIntoTheLayout)
{
    SkinFolder skin;
    skin.Text(L"align.xml",
              SkinXml("", "<Static ID=\"IDOK\" Align=\"left\" Width=\"50%\" Margin=\"1,2,3,4\" "
                          "Padding=\"5,6,7,8\" TextPadding=\"1,1,1,1\" TextMargin=\"2,2,2,2\" "
                          "MinWidth=\"10\" MaxWidth=\"500\"/>"
                          "<Static ID=\"IDCANCEL\" Align=\"fixed\" Position=\"10,20,30,40\" "
                          "HideWhenSmall=\"true\"/>"
                          "<Button ID=\"IDYES\" Align=\"fixed\" Width=\"fit2text\" Show=\"false\"/>"));
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));
    skintest::DpiScope dpi(192);
    ASSERT_EQ(1, host.Load(skin.Path(), L"align.xml"));
    const XAlignInfo* left = host.root.GetControl(IDOK)->GetAlignInfo();
    ASSERT_NE(nullptr, left);
    EXPECT_EQ(XALIGN_LEFT, left->type);
    EXPECT_EQ(50, left->width);
    EXPECT_EQ(1, left->widthPercent);
    EXPECT_EQ((RECT{8, 2, 4, 6}), left->margin) << "top, right, bottom, left, doubled";
    EXPECT_EQ((RECT{16, 10, 12, 14}), left->padding);
    EXPECT_EQ(20, left->minWidth);
    EXPECT_EQ(1000, left->maxWidth);
    EXPECT_EQ((RECT{8, 2, 96, 94}), host.root.GetControl(IDOK)->GetRect())
        << "half of the free width, margins included";
    const XAlignInfo* fixed = host.root.GetControl(IDCANCEL)->GetAlignInfo();
    EXPECT_EQ(20, fixed->left);
    EXPECT_EQ(40, fixed->top);
    EXPECT_EQ(60, fixed->width);
    EXPECT_EQ(80, fixed->height);
    EXPECT_EQ(1, fixed->hideWhenSmall);
    // fit2text without a text object leaves the width at 0
    const XAlignInfo* fit = host.root.GetControl(IDYES)->GetAlignInfo();
    EXPECT_EQ(0, fit->width);
    EXPECT_EQ(0, fit->show);
    EXPECT_FALSE(host.root.GetControl(IDYES)->IsShown());
}

TEST(XSkinRootLoadTest, DollarValuesAreLanguageTextsOfSectionSkin)
{
    SkinFolder skin;
    WriteImages(skin);
    const std::wstring ini = L"[SKIN]\n$TITLE=Hello skin\n$TIP=first\\nsecond\n$FACE=Tahoma\n"
                             L"$SIZE=-20\n$IMAGE=button.png\n";
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(ini.data()), ini.size() * sizeof(wchar_t));
    skin.Scratch().WriteFile(L"English.ini", bytes);
    XLanguage language;
    ASSERT_TRUE(language.Load(L"", (skin.Scratch() / L"English.ini").c_str(), L"", false));
    skin.Text(L"dollar.xml",
              SkinXml("", "<Static ID=\"IDOK\" Align=\"top\" Height=\"30\" Text=\"$TITLE\" "
                          "Tooltip=\"$TIP\" FontFace=\"$FACE\" FontSize=\"$SIZE\"/>"
                          "<Button ID=\"IDCANCEL\" Align=\"top\" Image=\"$IMAGE\"/>"));
    SkinHost host;
    ASSERT_TRUE(host.Open(50, 50, 200, 100));
    ASSERT_EQ(1, host.Load(skin.Path(), L"dollar.xml", [&](XSkinRoot& root) {
        root.m_language = &language;
    })) << host.root.GetError().code;
    const XSkinControl* text = host.root.GetControl(IDOK);
    EXPECT_STREQ(L"Hello skin", text->GetText());
    EXPECT_STREQ(L"first\nsecond", text->GetTooltip()) << "backslash n becomes a line feed";
    LOGFONTW lf = {};
    GetObjectW(text->GetTextObject()->GetFont(), sizeof(lf), &lf);
    EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
    EXPECT_EQ(-20, lf.lfHeight);
    EXPECT_EQ(kStrip[0], skintest::PixelAt(host.root, 10, 40)) << "an image named by a text";

    // without a language table "$" values are empty
    skin.Text(L"plain.xml", SkinXml("", "<Static ID=\"IDOK\" Align=\"top\" Text=\"$TITLE\"/>"));
    ASSERT_EQ(1, host.Load(skin.Path(), L"plain.xml"));
    EXPECT_STREQ(L"", host.root.GetControl(IDOK)->GetText());
    EXPECT_STREQ(L"", host.root.ResolveName(L"$TITLE"));
}

} // namespace
