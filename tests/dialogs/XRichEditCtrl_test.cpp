// The rich-edit log: markup codes read back as character formats at positions, the line
// limit with its format reset, and loading files.
#include "dialogs/XRichEditCtrl.h"

#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>
#include <richedit.h>

#include <string>

namespace {

struct RichEdit
{
    WindowHolder parent{CreateTestWindow(0, 0, 400, 300)};
    XRichEditCtrl control;
    RichEdit()
    {
        XRichEditCtrl::LoadRichEditLibrary();
        EXPECT_TRUE(control.Create(0, 0, 400, 300, parent.get(), GetModuleHandleW(nullptr)));
    }
    std::wstring Text() const
    {
        GETTEXTLENGTHEX length = {GTL_DEFAULT, 1200};
        const int n = (int)SendMessageW(control.hwnd, EM_GETTEXTLENGTHEX, (WPARAM)&length, 0);
        std::wstring text(n + 1, L'\0');
        GETTEXTEX get = {};
        get.cb = (DWORD)(text.size() * sizeof(wchar_t));
        get.flags = GT_DEFAULT;
        get.codepage = 1200;
        text.resize(SendMessageW(control.hwnd, EM_GETTEXTEX, (WPARAM)&get, (LPARAM)&text[0]));
        return text;
    }
    // The format of the character at the position.
    CHARFORMATW FormatAt(int position) const
    {
        CHARRANGE one = {position, position + 1};
        SendMessageW(control.hwnd, EM_EXSETSEL, 0, (LPARAM)&one);
        CHARFORMATW format = {};
        format.cbSize = sizeof(format);
        SendMessageW(control.hwnd, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
        return format;
    }
    bool IsBold(int position) const { return (FormatAt(position).dwEffects & CFE_BOLD) != 0; }
    COLORREF ColourAt(int position) const { return FormatAt(position).crTextColor; }
    int Lines() const { return (int)SendMessageW(control.hwnd, EM_GETLINECOUNT, 0, 0); }
};

TEST(XRichEditCtrl, MarkupCodesSetColourAndBold)
{
    RichEdit edit;
    ASSERT_TRUE(edit.control.hwnd);
    edit.control.AppendMarkupText(L"@@rred@@kblack@@<bold@@>plain@@zodd@@bblue@@");
    EXPECT_EQ(edit.Text(), L"redblackboldplainoddblue@@");
    struct Row
    {
        int position;
        COLORREF colour;
        bool bold;
    };
    const Row rows[] = {
        {0, RGB(255, 0, 0), false},  // "red"
        {3, RGB(0, 0, 0), false},    // "black"
        {8, RGB(0, 0, 0), true},     // "bold"
        {12, RGB(0, 0, 0), false},   // "plain"
        {17, RGB(0, 0, 0), false},   // "odd": an unknown code changes nothing
        {20, RGB(0, 0, 255), false}, // "blue"
        {24, RGB(0, 0, 255), false}, // the "@@" at the end is text
    };
    for (const Row& r : rows) {
        EXPECT_EQ(edit.ColourAt(r.position), r.colour) << "at " << r.position;
        EXPECT_EQ(edit.IsBold(r.position), r.bold) << "at " << r.position;
    }
    // the state stays for the next append
    edit.control.AppendMarkupText(L"more");
    EXPECT_EQ(edit.ColourAt(26), RGB(0, 0, 255));
}

TEST(XRichEditCtrl, TrimKeepsTheNewestLinesAndResetsTheFormat)
{
    RichEdit edit;
    ASSERT_TRUE(edit.control.hwnd);
    ASSERT_EQ(edit.control.nMaxLines, 500);
    edit.control.AppendMarkupText(L"@@r@@<line 0");
    int most = 0;
    for (int i = 1; i < 620; i++) {
        edit.control.AppendMarkupText((L"\r\nline " + std::to_wstring(i)).c_str());
        most = std::max(most, edit.Lines());
    }
    EXPECT_LE(most, 501);
    const std::wstring text = edit.Text();
    EXPECT_EQ(text.find(L"line 0\r"), std::wstring::npos);
    EXPECT_NE(text.find(L"line 619"), std::wstring::npos);
    // the last line came after a trim: black and not bold, though line 0 set red bold
    const int last = (int)text.rfind(L"line 619");
    EXPECT_EQ(edit.ColourAt(last), RGB(0, 0, 0));
    EXPECT_FALSE(edit.IsBold(last));
}

TEST(XRichEditCtrl, LoadFile)
{
    RichEdit edit;
    ASSERT_TRUE(edit.control.hwnd);
    ScratchFolder folder;
    edit.control.AppendText(L"kept");
    EXPECT_FALSE(edit.control.LoadFile((folder / L"missing.txt").c_str()));
    EXPECT_EQ(edit.Text(), L"kept");
    EXPECT_TRUE(edit.control.LoadFile(folder.WriteFile(L"empty.txt", "").c_str()));
    EXPECT_EQ(edit.Text(), L"");
    EXPECT_TRUE(edit.control.LoadFile(folder.WriteFile(L"text.txt", "licence text").c_str()));
    EXPECT_EQ(edit.Text(), L"licence text");
    EXPECT_EQ(edit.control.hStreamFile, INVALID_HANDLE_VALUE);
}

} // namespace
