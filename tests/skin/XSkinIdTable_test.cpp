#include "skin/XSkinIdTable.h"

#include <gtest/gtest.h>

namespace {

XSkinControl* Control(int n)
{
    return reinterpret_cast<XSkinControl*>(static_cast<INT_PTR>(n * 16));
}
HWND Window(int n)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(n * 16));
}

TEST(XSkinIdTableTest, OneNameHasOneNumberAndOneNumberOneName)
{
    XSkinIdTable table;
    EXPECT_EQ(1, table.AddId(L"CMD_NEXT", 32779));
    EXPECT_EQ(0, table.AddId(L"CMD_NEXT", 32780)) << "a name registered twice";
    EXPECT_EQ(0, table.AddId(L"CMD_OTHER", 32779)) << "a number that already has a name";
    UINT number = 0;
    EXPECT_EQ(0, table.FindId(L"CMD_OTHER", number));
    EXPECT_EQ(0, table.FindId(L"cmd_next", number)) << "names are compared exactly";
    ASSERT_EQ(1, table.GetOrAssignId(L"CMD_NEXT", number));
    EXPECT_EQ(32779u, number);
    CStringW name;
    ASSERT_EQ(1, table.FindIdName(32779, name));
    EXPECT_STREQ(L"CMD_NEXT", name);
    EXPECT_EQ(0, table.FindIdName(32780, name));

    // the dialog command names need no registration
    ASSERT_EQ(1, table.FindId(L"IDOK", number));
    EXPECT_EQ(1u, number);
    ASSERT_EQ(1, table.FindId(L"IDCLOSE", number));
    EXPECT_EQ(8u, number);
    EXPECT_EQ(0, table.AddId(L"MY_OK", IDOK));
}

TEST(XSkinIdTableTest, ANumberIsBoundToOneControl)
{
    XSkinIdTable table;
    EXPECT_EQ(1, table.AddControl(1, Control(1)));
    EXPECT_EQ(0, table.AddControl(1, Control(2))) << "the caller reports a duplicate ID";
    EXPECT_EQ(Control(1), table.GetControl(1));
    EXPECT_EQ(nullptr, table.GetControl(2));
}

TEST(XSkinIdTableTest, WindowNamesMayStandForWindowsNotMadeYet)
{
    XSkinIdTable table;
    EXPECT_EQ(1, table.AddWindowHandle(L"BROWSER", nullptr));
    EXPECT_EQ(1, table.AddWindowHandle(L"BROWSER", nullptr)) << "entered again with no window";
    EXPECT_EQ(0, table.AddWindowHandle(L"BROWSER", Window(5))) << "the name is taken";
    HWND window = Window(9);
    ASSERT_EQ(1, table.FindWindowHandle(L"BROWSER", window));
    EXPECT_EQ(nullptr, window);

    EXPECT_EQ(1, table.AddWindowHandle(L"EDIT", Window(1)));
    EXPECT_EQ(0, table.AddWindowHandle(L"EDIT2", Window(1))) << "the window has a name";
    CStringW name;
    ASSERT_EQ(1, table.FindWindowHandleName(Window(1), name));
    EXPECT_STREQ(L"EDIT", name);
    EXPECT_EQ(0, table.FindWindowHandleName(Window(2), name));
    EXPECT_EQ(0, table.FindWindowHandle(L"edit", window));
}

TEST(XSkinIdTableTest, ResetKeepsOnlyTheFiveDialogCommands)
{
    XSkinIdTable table;
    table.AddId(L"CMD_NEXT", 32779);
    table.AddControl(32779, Control(1));
    table.AddWindowHandle(L"EDIT", Window(1));
    table.Reset();
    UINT number = 0;
    EXPECT_EQ(0, table.FindId(L"CMD_NEXT", number));
    EXPECT_EQ(nullptr, table.GetControl(32779));
    HWND window = nullptr;
    EXPECT_EQ(0, table.FindWindowHandle(L"EDIT", window));
    const struct
    {
        const wchar_t* name;
        UINT number;
    } fixed[] = {{L"IDOK", 1}, {L"IDCANCEL", 2}, {L"IDYES", 6}, {L"IDNO", 7}, {L"IDCLOSE", 8}};
    for (const auto& f : fixed) {
        ASSERT_EQ(1, table.FindId(f.name, number));
        EXPECT_EQ(f.number, number);
    }
    for (UINT n = 0; n < 16; n++) {
        CStringW name;
        bool isFixed = n == 1 || n == 2 || n == 6 || n == 7 || n == 8;
        EXPECT_EQ(isFixed ? 1 : 0, table.FindIdName(n, name)) << n;
    }
    table.Clear();
    EXPECT_EQ(0, table.FindId(L"IDOK", number));
}

} // namespace
