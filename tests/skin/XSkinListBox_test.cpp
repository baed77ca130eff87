// The list box in a loaded skin, driven through its host window's mouse, key and wheel
// messages (the modifier keys set in the thread's key state): single, Ctrl and Shift
// selection, Shift+Down and Ctrl+A, reordering by dragging with the posted lParams, the
// wheel's bands, EnsureVisible in the icon grid, the auto-hidden scroll bar, double
// clicks, right clicks, columns, and the load errors.
#include "skin/XSkinListBox.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "skin/XSkinError.h"
#include "tests/skin/SkinHost.h"

namespace {

using skintest::PixelAt;
using skintest::SkinFolder;
using skintest::SkinHost;
using skintest::SkinXml;

const UINT ID_L = 1001;

// Holds modifier keys in the thread's key state for a scope.
class Keys
{
public:
    Keys(std::initializer_list<int> keys)
    {
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : keys)
            state[k] = 0x80;
        SetKeyboardState(state);
    }
    ~Keys()
    {
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : {VK_CONTROL, VK_LCONTROL, VK_SHIFT, VK_LSHIFT, VK_RSHIFT})
            state[k] = 0;
        SetKeyboardState(state);
    }
};

std::string Items(int count, const std::string& extra = "")
{
    std::string out;
    for (int i = 0; i < count; i++)
        out += "<Data Text=\"item" + std::to_string(i) + "\"" + (i == 1 ? extra : "") + "/>";
    return out;
}

class Skin
{
public:
    explicit Skin(const std::string& body)
    {
        const COLORREF strip[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200),
                                   RGB(90, 90, 90)};
        skin.Strip(L"thumb.png", 10, 10, strip);
        skin.Solid(L"bknd31.png", 100, 31, RGB(1, 2, 3));
        skin.Solid(L"normal.png", 30, 30, RGB(10, 20, 30));
        skin.Solid(L"selected.png", 30, 30, RGB(200, 100, 0));
        skin.Text(L"skin.xml", SkinXml("", body));
        host.Open(100, 100, 300, 200);
        result = host.Load(skin.Path(), L"skin.xml",
                           [](XSkinRoot& root) { root.AddId(L"ID_L", ID_L); });
        skintest::Pump();
        host.log.clear();
    }
    XSkinRoot& root() { return host.root; }
    XSkinListBox* list() { return dynamic_cast<XSkinListBox*>(host.root.GetControl(ID_L)); }
    void Click(int x, int y)
    {
        SendMessageW(host, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(host, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void Key(UINT key) { SendMessageW(host, WM_KEYDOWN, key, 1); }
    std::vector<int> Selected()
    {
        std::vector<int> out;
        for (int i = 0; i < list()->GetCount(); i++)
            if (list()->IsSelected(i))
                out.push_back(i);
        return out;
    }
    // The list box's notices after pumping: "S" SELCHANGE, "A" ACTIVEITEM, "C<lParam>"
    // MOUSECLICK, "D<lParam in hex>" DRAGITEM.
    std::string Notices()
    {
        skintest::Pump();
        std::string out;
        for (const skintest::HostMessage& m : host.log) {
            char buffer[32] = "";
            if (m.message == WM_XSKINNOTIFY_LISTBOX_SELCHANGE)
                out += "S";
            else if (m.message == WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM)
                out += "A";
            else if (m.message == WM_XSKINNOTIFY_LISTBOX_MOUSECLICK)
                out += "C" + std::to_string(m.lParam);
            else if (m.message == WM_XSKINNOTIFY_LISTBOX_DRAGITEM) {
                snprintf(buffer, sizeof(buffer), "D%lx", static_cast<unsigned long>(m.lParam));
                out += buffer;
            } else
                continue;
            EXPECT_EQ(ID_L, m.wParam);
        }
        host.log.clear();
        return out;
    }

    SkinFolder skin;
    SkinHost host;
    int result = 0;
};

// A list 200 x 200 with rows of 20 pixels: item i covers y 20i .. 20i + 19.
std::string ListOf(int count, const std::string& attributes, const std::string& children = "")
{
    return "<ListBox ID=\"ID_L\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" "
           "Height=\"200\" " +
           attributes + ">" + Items(count) + children + "</ListBox>";
}

TEST(XSkinListBoxTest, SingleCtrlAndShiftSelection)
{
    {
        Skin s(ListOf(8, ""));
        ASSERT_EQ(1, s.result) << s.root().GetError().code;
        s.Click(50, 2 * 20 + 10);
        s.Click(50, 4 * 20 + 10);
        EXPECT_EQ(std::vector<int>{4}, s.Selected());
        Keys ctrl{VK_CONTROL};
        s.Click(50, 2 * 20 + 10);
        EXPECT_EQ(std::vector<int>{2}, s.Selected()) << "Ctrl means nothing without MultiSelect";
        EXPECT_EQ("SSS", s.Notices());
        // the selection is drawn in the selected background
        EXPECT_EQ(RGB(0x80, 0xFF, 0x80), PixelAt(s.root(), 198, 2 * 20 + 1));
        EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), PixelAt(s.root(), 198, 4 * 20 + 1));
    }
    Skin s(ListOf(8, "MultiSelect=\"true\""));
    ASSERT_EQ(1, s.result);
    s.Click(50, 2 * 20 + 10);
    {
        Keys ctrl{VK_CONTROL};
        s.Click(50, 4 * 20 + 10);
        EXPECT_EQ((std::vector<int>{2, 4}), s.Selected());
        s.Click(50, 4 * 20 + 10);
        EXPECT_EQ(std::vector<int>{2}, s.Selected()) << "Ctrl toggles";
    }
    s.Click(50, 1 * 20 + 10);
    {
        Keys shift{VK_SHIFT, VK_LSHIFT};
        s.Click(50, 5 * 20 + 10);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), s.Selected());
        s.Key(VK_DOWN);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), s.Selected());
        EXPECT_EQ(1, s.list()->GetAnchor());
    }
    s.Key(VK_HOME);
    EXPECT_EQ(std::vector<int>{0}, s.Selected());
    s.Key(VK_END);
    EXPECT_EQ(std::vector<int>{7}, s.Selected());
    s.Key(VK_UP);
    EXPECT_EQ(std::vector<int>{6}, s.Selected());
    {
        Keys ctrl{VK_CONTROL};
        s.Key('A');
    }
    EXPECT_EQ(8u, s.Selected().size());
    EXPECT_EQ(8, s.list()->GetSelectedCount());
}

TEST(XSkinListBoxTest, DraggingAnItemMovesItAndPostsFromAndTo)
{
    const struct
    {
        int fromY, toY;
        const char* notice;
        int movedTo;
    } cases[] = {
        {1 * 20 + 10, 4 * 20 + 5, "D10003", 3},  // upper half of item 4
        {1 * 20 + 10, 4 * 20 + 15, "D10004", 4}, // lower half
        {4 * 20 + 10, 1 * 20 + 5, "D40001", 1},
        {4 * 20 + 10, 1 * 20 + 15, "D40001", 1},
        {1 * 20 + 10, 190, "D10005", 5}, // below the last item: after it
    };
    for (const auto& c : cases) {
        Skin s(ListOf(6, ""));
        ASSERT_EQ(1, s.result);
        const int from = c.fromY / 20;
        SendMessageW(s.host, WM_MOUSEMOVE, 0, MAKELPARAM(50, c.fromY));
        SendMessageW(s.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, c.fromY));
        EXPECT_EQ(s.host.m_hWnd, GetCapture());
        SendMessageW(s.host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, c.toY));
        SendMessageW(s.host, WM_LBUTTONUP, 0, MAKELPARAM(50, c.toY));
        EXPECT_EQ(nullptr, GetCapture());
        EXPECT_EQ(std::string("S") + c.notice, s.Notices()) << c.notice;
        const std::wstring text = L"item" + std::to_wstring(from);
        EXPECT_STREQ(text.c_str(), s.list()->GetItem(c.movedTo)->GetColumn(0)) << c.notice;
        EXPECT_EQ(c.movedTo, s.list()->GetActiveItem());
    }
}

TEST(XSkinListBoxTest, WheelBandsScrollByRows)
{
    Skin s("<ListBox ID=\"ID_L\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"100\">" +
           Items(20) + "<Slider Align=\"right\" Width=\"10\" ThumbImage=\"thumb.png\"/></ListBox>");
    ASSERT_EQ(1, s.result);
    XSkinListBox* list = s.list();
    ASSERT_NE(nullptr, list->GetScrollBar());
    EXPECT_EQ(15, list->GetScrollBar()->GetMax()) << "20 items, 5 visible";
    const RECT r = list->GetListRect();
    EXPECT_EQ(190, r.right) << "the scroll bar's width is not part of the list";
    ASSERT_TRUE(SetCursorPos(100 + 50, 100 + 50));
    list->ScrollTo(10);
    const struct
    {
        int delta;
        int top;
    } cases[] = {{120, 8}, {-60, 9}, {20, 9}, {60, 8}, {-120, 10}, {-29, 10}, {240, 8}};
    for (const auto& c : cases) {
        SendMessageW(s.host, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)),
                     MAKELPARAM(150, 150));
        EXPECT_EQ(c.top, list->GetScrollTop()) << "delta " << c.delta;
    }
    EXPECT_TRUE(list->EnsureVisible(19));
    EXPECT_EQ(15, list->GetScrollTop());
    EXPECT_EQ(15, list->GetScrollBar()->GetPos());
    s.root().ProcessInvalidate();
    // the drawn rows follow the scroll top: item 15 is at the top now
    list->SetSel(15, 1);
    s.root().ProcessInvalidate();
    EXPECT_EQ(RGB(0x80, 0xFF, 0x80), PixelAt(s.root(), 180, 2));
}

TEST(XSkinListBoxTest, IconGridEnsureVisibleAndAutoHiddenScrollBar)
{
    Skin s("<ListBox ID=\"ID_L\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"160\" Height=\"60\" "
           "ListStyle=\"ICON\" ListItemWidth=\"40\" ListItemHeight=\"20\">" +
           Items(24) + "</ListBox>");
    ASSERT_EQ(1, s.result);
    XSkinListBox* list = s.list();
    EXPECT_TRUE(list->IsIconStyle());
    EXPECT_EQ(4, list->ColumnsPerRow());
    EXPECT_EQ(12, list->ItemsPerPage());
    EXPECT_TRUE(list->EnsureVisible(20));
    EXPECT_EQ(3, list->GetScrollTop());
    EXPECT_TRUE(list->EnsureVisible(2));
    EXPECT_EQ(0, list->GetScrollTop());
    EXPECT_FALSE(list->EnsureVisible(24));
    // a click hits the cell under it
    s.Click(40 + 5, 20 + 5);
    EXPECT_EQ(std::vector<int>{5}, s.Selected());
    EXPECT_EQ(RGB(0x80, 0xFF, 0x80), PixelAt(s.root(), 41, 21));

    Skin few("<ListBox ID=\"ID_L\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" "
             "Height=\"100\" AutoHideSlider=\"true\">" +
             Items(3) + "<Slider Align=\"right\" Width=\"10\"/></ListBox>");
    ASSERT_EQ(1, few.result);
    EXPECT_FALSE(few.list()->GetScrollBar()->IsShown());
    EXPECT_EQ(0, few.list()->GetScrollTop());
    EXPECT_EQ(0, SendMessageW(few.host, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0));
}

TEST(XSkinListBoxTest, DoubleAndRightClicksAndColumns)
{
    Skin s(ListOf(3, "", "") );
    ASSERT_EQ(1, s.result);
    SendMessageW(s.host, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 30));
    EXPECT_EQ(1, s.list()->GetActiveItem());
    EXPECT_EQ(std::vector<int>{1}, s.Selected());
    EXPECT_EQ("SA", s.Notices());
    SendMessageW(s.host, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(50, 50));
    SendMessageW(s.host, WM_RBUTTONUP, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(std::vector<int>{2}, s.Selected()) << "a right click selects an unselected item";
    EXPECT_EQ("SC2", s.Notices());
    // moving by one place, not past the ends
    EXPECT_TRUE(s.list()->MoveItem(0, 1, 1));
    EXPECT_STREQ(L"item0", s.list()->GetItem(1)->GetColumn(0));
    EXPECT_FALSE(s.list()->MoveItem(2, 1, 1));
    EXPECT_FALSE(s.list()->MoveItem(0, 0, 1));
    EXPECT_FALSE(s.list()->MoveItemTo(0, 3, 1));

    Skin cols("<ListBox ID=\"ID_L\" Align=\"fixed\" Width=\"100\" Height=\"100\">" +
              Items(3, " Col1=\"b\" Col2=\"c\"") + "<Data/><Data Text=\"\"/></ListBox>");
    ASSERT_EQ(1, cols.result);
    EXPECT_EQ(4, cols.list()->GetCount()) << "a Data without Text adds nothing";
    EXPECT_STREQ(L"", cols.list()->GetItem(0)->GetColumn(1));
    EXPECT_STREQ(L"b", cols.list()->GetItem(1)->GetColumn(1));
    EXPECT_STREQ(L"c", cols.list()->GetItem(1)->GetColumn(2));
    EXPECT_STREQ(L"", cols.list()->GetItem(2)->GetColumn(1));
}

TEST(XSkinListBoxTest, AHeaderGivesColumnsWithTheirOwnBackgrounds)
{
    Skin s("<ListBox ID=\"ID_L\" Align=\"fixed\" Left=\"0\" Top=\"0\" Width=\"200\" "
           "Height=\"100\" ListItemBknd=\"normal.png\" ListItemBkndSel=\"selected.png\">" +
           Items(3, " Col1=\"second\"") +
           "<Static Align=\"top\" Height=\"20\" Color=\"#000000\">"
           "<Static Align=\"left\" Width=\"60\" Text=\"first\"/>"
           "<Static Align=\"client\" Text=\"second\"/></Static></ListBox>");
    ASSERT_EQ(1, s.result) << s.root().GetError().code;
    XSkinListBox* list = s.list();
    ASSERT_NE(nullptr, list->GetHeader());
    EXPECT_EQ(20, list->GetListRect().top) << "the rows start under the header";
    list->SetSel(1, 1);
    s.root().ProcessInvalidate();
    // every column cell of a row shows the item background, the selected row its own
    EXPECT_EQ(RGB(0, 0, 0), PixelAt(s.root(), 100, 10)) << "the header";
    EXPECT_EQ(RGB(10, 20, 30), PixelAt(s.root(), 1, 21));
    EXPECT_EQ(RGB(10, 20, 30), PixelAt(s.root(), 198, 21));
    EXPECT_EQ(RGB(200, 100, 0), PixelAt(s.root(), 1, 41));
    EXPECT_EQ(RGB(200, 100, 0), PixelAt(s.root(), 198, 41));
    // a click under the header picks the row under the point
    s.Click(100, 20 + 2 * 20 + 5);
    EXPECT_EQ(std::vector<int>{2}, s.Selected());
}

TEST(XSkinListBoxTest, LoadErrors)
{
    const skintest::LoadErrorCase cases[] = {
        {"<ListBox Align=\"fixed\" ListItemHeight=\"fit2image\"/>", XSKIN_ERR_ATTRIBUTE_VALUE,
         L"ListItemHeight", L"fit2image"},
        {"<ListBox Align=\"fixed\" ListItemWidth=\"Fit2Image\"/>", XSKIN_ERR_ATTRIBUTE_VALUE,
         L"ListItemWidth", L"Fit2Image"},
        {"<ListBox Align=\"fixed\" ListItemBknd=\"bknd31.png\"/>", XSKIN_ERR_IMAGE_SIZE_3,
         L"Image", L"bknd31.png"},
        {"<ListBox Align=\"fixed\" ListDefaultIcon=\"none.png\"/>", XSKIN_ERR_FILE, L"Image",
         L"none.png"},
    };
    skintest::ExpectLoadErrors<Skin>(cases);
}

} // namespace
