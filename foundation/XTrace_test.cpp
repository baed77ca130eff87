#include "foundation/XTrace.h"

#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// The trace viewer of the tests: a dialog titled "XSink" on a thread of its own, which
// records every WM_COPYDATA it gets. With hang set the thread stops pumping messages
// after creating the window until Release, as a viewer that hangs would.
class TraceSink
{
public:
    explicit TraceSink(bool hang = false) : m_hang(hang)
    {
        m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] { Run(); });
        WaitForSingleObject(m_ready, 10000);
    }
    ~TraceSink()
    {
        Release();
        if (m_threadId)
            PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
        CloseHandle(m_ready);
        CloseHandle(m_release);
    }

    void Release() { SetEvent(m_release); }
    HWND Window() const { return m_window; }

    struct Received
    {
        ULONG_PTR dwData;
        DWORD cbData;
        std::vector<wchar_t> chars;
    };
    std::vector<Received> received; // read after the sender returned

private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            return TRUE;
        }
        if (message == WM_COPYDATA) {
            auto* self = reinterpret_cast<TraceSink*>(GetWindowLongPtrW(window, DWLP_USER));
            auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            Received r;
            r.dwData = data->dwData;
            r.cbData = data->cbData;
            const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
            r.chars.assign(text, text + data->cbData / sizeof(wchar_t));
            // The sink is found by every process of the session: the test programs that
            // run beside this one trace into it too. Only this test's texts are kept.
            const std::wstring prefix(r.chars.begin(),
                                      r.chars.begin() + std::min<size_t>(r.chars.size(), 10));
            if (prefix == L"@@bXTrace-" || prefix == L"XTraceTst-")
                self->received.push_back(r);
            SetWindowLongPtrW(window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    }

    void Run()
    {
        m_threadId = GetCurrentThreadId();
        m_window = CreateTestDialog(L"XSink", Proc, reinterpret_cast<LPARAM>(this));
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists now
        SetEvent(m_ready);
        if (m_hang)
            WaitForSingleObject(m_release, 30000);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DestroyWindow(m_window);
    }

    bool m_hang;
    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
    std::thread m_thread;
};

TEST(XTrace, WithoutAViewerNothingIsFormatted)
{
    ASSERT_EQ(FindTraceSink(), nullptr);
    // Formatting this argument would read through a bad pointer: the trace must not look
    // at it when nobody listens.
    XTrace(L"@@rnobody - %s", reinterpret_cast<const wchar_t*>(static_cast<INT_PTR>(16)));
}

TEST(XTrace, ViewerReceivesTheTextWithItsNulAndExactByteCount)
{
    TraceSink sink;
    ASSERT_NE(sink.Window(), nullptr);
    ASSERT_EQ(FindTraceSink(), sink.Window());

    XTrace(L"@@bXTrace-%s %d", CStringW(L"abc"), 42);
    const std::wstring longText(5000, L'x');
    XTrace(L"XTraceTst-%s", longText.c_str());

    ASSERT_EQ(sink.received.size(), 2u);
    const std::wstring first = L"@@bXTrace-abc 42";
    EXPECT_EQ(sink.received[0].dwData, 1u);
    EXPECT_EQ(sink.received[0].cbData, (first.size() + 1) * 2);
    ASSERT_FALSE(sink.received[0].chars.empty());
    EXPECT_EQ(sink.received[0].chars.back(), L'\0');
    EXPECT_EQ(std::wstring(sink.received[0].chars.data()), first);

    EXPECT_EQ(sink.received[1].cbData, (10 + longText.size() + 1) * 2);
    EXPECT_EQ(std::wstring(sink.received[1].chars.data()), L"XTraceTst-" + longText);
}

TEST(XTrace, HungViewerHoldsTheCallerOnlyForTheTimeOut)
{
    TraceSink sink(true);
    ASSERT_EQ(FindTraceSink(), sink.Window());
    const DWORD start = GetTickCount();
    XTrace(L"@@<PerfTimerInit");
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_LT(elapsed, XTRACE_TIMEOUT_MS + 2000);
    sink.Release();
}

} // namespace
