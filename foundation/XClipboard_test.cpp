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
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HWND window = CreateTestWindow(0, 0, 10, 10);
        const BOOL ok = OpenClipboard(window);
        SetEvent(opened);
        WaitForSingleObject(done, 10000);
        if (ok)
            CloseClipboard();
        DestroyWindow(window);
    });
    WaitForSingleObject(opened, 10000);
    WindowHolder owner(CreateTestWindow(0, 0, 10, 10));
    EXPECT_FALSE(CopyTextToClipboard(owner.get(), L"blocked", true));
    SetEvent(done);
    holder.join();
    CloseHandle(opened);
    CloseHandle(done);

    EXPECT_TRUE(CopyTextToClipboard(owner.get(), L"free again", true));
    EXPECT_EQ(ReadClipboardText(), L"free again");
}

} // namespace
