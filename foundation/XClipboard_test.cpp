#include "foundation/XClipboard.h"

#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::wstring ReadClipboardText()
{
    std::wstring text = L"<none>";
    if (!OpenClipboard(nullptr))
        return L"<closed>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(CopyTextToClipboard, TextRoundTrip)
{
    WindowHolder owner(CreateTestWindow(0, 0, 10, 10));
    ASSERT_TRUE(CopyTextToClipboard(owner.get(), L"first text", true));
    EXPECT_EQ(ReadClipboardText(), L"first text");
    ASSERT_TRUE(CopyTextToClipboard(owner.get(), L"C:\\Photos\\\x00e9t\x00e9.jpg", true));
    EXPECT_EQ(ReadClipboardText(), L"C:\\Photos\\\x00e9t\x00e9.jpg");
    ASSERT_TRUE(CopyTextToClipboard(owner.get(), L"", true));
    EXPECT_EQ(ReadClipboardText(), L"");
}

TEST(CopyTextToClipboard, FailsWhileAnotherWindowHoldsTheClipboard)
{
    // The holder keeps the clipboard open until it is told to let go; a holder that has not
    // opened it within a minute fails the test rather than letting it copy anyway.
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool held = false;
    std::thread holder([&] {
        HWND window = CreateTestWindow(0, 0, 10, 10);
        held = OpenClipboard(window) != FALSE;
        SetEvent(opened);
        WaitForSingleObject(done, INFINITE);
        if (held)
            CloseClipboard();
        DestroyWindow(window);
    });
    const bool signalled = WaitForSingleObject(opened, 60000) == WAIT_OBJECT_0;
    WindowHolder owner(CreateTestWindow(0, 0, 10, 10));
    if (signalled && held) {
        EXPECT_FALSE(CopyTextToClipboard(owner.get(), L"blocked", true));
    }
    SetEvent(done);
    holder.join();
    CloseHandle(opened);
    CloseHandle(done);
    ASSERT_TRUE(signalled && held) << "the other window never opened the clipboard";

    EXPECT_TRUE(CopyTextToClipboard(owner.get(), L"free again", true));
    EXPECT_EQ(ReadClipboardText(), L"free again");
}

} // namespace
