// "/usemmf" naming shared memory that does not exist, as the program meets it: started from
// a scratch copy of the release folder, its message box found by class and read by its
// caption, its button and the width of its message, answered like a click on OK, and the
// exit code. The writer's event is never signalled and no main window comes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/XMessageBox.h"
#include "tests/shell/ProgramDriver.h"

using namespace shelltest;

namespace {

// The width of one line of text in the font of the program's message boxes (the icon
// title font, 1.1 times as high).
int MessageTextWidth(const std::wstring& text)
{
    LOGFONTW logFont = {};
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0))
        return -1;
    logFont.lfHeight = static_cast<LONG>(logFont.lfHeight * 1.1);
    HFONT font = CreateFontIndirectW(&logFont);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {-1, -1};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return size.cx;
}

// What one start with a missing mapping showed and how it ended.
struct MissingMappingRun
{
    std::wstring caption;
    std::wstring okText;
    bool secondButtonShown = true;
    bool mainWindowShown = true;
    int messageWidth = -1; // the client width of the box: the message area's width
    bool eventSignalled = true;
    int exitCode = -1;
};

MissingMappingRun RunWithMissingMapping(const std::wstring& name)
{
    MissingMappingRun run;
    // The writer made its event, then its mapping went away before the program read it.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, (name + L"_event").c_str());
    ReleaseCopy copy;
    Program program;
    if (!program.Start(copy, L"/usemmf " + name)) {
        CloseHandle(event);
        return run;
    }
    HWND box = program.WaitMessageBox();
    if (box) {
        run.caption = WindowText(box);
        HWND ok = GetDlgItem(box, XMessageBox::ID_BUTTON1);
        run.okText = WindowText(ok);
        run.secondButtonShown = IsWindowVisible(GetDlgItem(box, XMessageBox::ID_BUTTON2)) != FALSE;
        run.mainWindowShown = !program.Windows(kMainClass).empty();
        RECT client = {};
        GetClientRect(box, &client);
        run.messageWidth = client.right;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(XMessageBox::ID_BUTTON1, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ok));
    }
    run.exitCode = program.WaitExit();
    run.eventSignalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return run;
}

} // namespace

TEST(SharedCommandLineProgram, MissingMappingShowsItsNameAndEndsWithZero)
{
    // Two names of different lengths: the message holds the name, so its area widens by
    // exactly the longer message's extra width (both wider than the box's least width).
    const std::wstring base = L"pn_missing_mmf_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring shortName = base + L"_a";
    const std::wstring longName = base + L"_" + std::wstring(30, L'W');
    const auto message = [](const std::wstring& name) {
        return L"Cannot open the shared memory \"" + name + L"\".";
    };

    const MissingMappingRun shortRun = RunWithMissingMapping(shortName);
    const MissingMappingRun longRun = RunWithMissingMapping(longName);
    for (const MissingMappingRun* run : {&shortRun, &longRun}) {
        EXPECT_EQ(L"Pixelnest", run->caption);
        EXPECT_EQ(L"OK", run->okText);
        EXPECT_FALSE(run->secondButtonShown) << "an OK button alone";
        EXPECT_FALSE(run->mainWindowShown);
        EXPECT_FALSE(run->eventSignalled) << "nothing was taken from the writer";
        EXPECT_EQ(0, run->exitCode);
    }
    ASSERT_GT(shortRun.messageWidth, 0) << "no box";
    ASSERT_GT(longRun.messageWidth, 0) << "no box";
    EXPECT_EQ(MessageTextWidth(message(longName)) - MessageTextWidth(message(shortName)),
              longRun.messageWidth - shortRun.messageWidth)
        << shortRun.messageWidth << " and " << longRun.messageWidth;
}
