// The message box driven as a user would: a thread timer, dispatched by the box's own loop,
// posts keys and commands to the box once it is up and looks at its windows. One
// screenshot of each button set goes to the build's scratch folder ("messagebox").
#include "foundation/XMessageBox.h"

#include "foundation/XLanguage.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/TestWindows.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const wchar_t kCaption[] = L"Box test";
const wchar_t kDefaultCaption[] = L"Pixelnest test";

void EnsureInit()
{
    XMessageBox::Init(kDefaultCaption, GetModuleHandleW(nullptr));
}

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// --- finding and looking at the box -------------------------------------------------------

struct FindData
{
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK FindBoxProc(HWND window, LPARAM lParam)
{
    auto* data = reinterpret_cast<FindData*>(lParam);
    wchar_t className[32] = L"";
    wchar_t title[256] = L"";
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, title, 256);
    if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window) &&
        wcscmp(title, data->caption) == 0) {
        data->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible box of this thread with the caption, or null.
HWND FindBox(const wchar_t* caption)
{
    FindData data = {caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

HWND Button(HWND box, int index)
{
    return GetDlgItem(box, XMessageBox::ID_BUTTON1 + index);
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    return text;
}

SIZE ClientSize(HWND window)
{
    RECT rect = {0, 0, 0, 0};
    GetClientRect(window, &rect);
    return SIZE{rect.right, rect.bottom};
}

// The folder of the screenshots, below the build's scratch folder.
std::wstring ArtefactFolder()
{
    std::wstring path = WinePath(PN_TEST_TMP);
    CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\messagebox";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// Writes the window as it is on the screen into a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::wstring& name)
{
    UpdateWindow(window);
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int stride = (width * 3 + 3) & ~3;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * height);
    void* bits = nullptr;
    HDC windowDc = GetWindowDC(window);
    HBITMAP bitmap = CreateDIBSection(windowDc, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap) {
        HDC memory = CreateCompatibleDC(windowDc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        GdiFlush();
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(file) + sizeof(header);
        file.bfSize = file.bfOffBits + header.biSizeImage;
        std::wstring path = ArtefactFolder() + L"\\" + name + L".bmp";
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            ok = WriteFile(h, &file, sizeof(file), &n, nullptr) &&
                 WriteFile(h, &header, sizeof(header), &n, nullptr) &&
                 WriteFile(h, bits, header.biSizeImage, &n, nullptr);
            CloseHandle(h);
        }
        DeleteObject(bitmap);
    }
    ReleaseDC(window, windowDc);
    return ok;
}

// --- driving the box ------------------------------------------------------------------------

// One step of a script: done when it returns true, else it runs again on the next tick.
using Step = std::function<bool(HWND box)>;

Step Do(std::function<void(HWND box)> action)
{
    return [action](HWND box) {
        action(box);
        return true;
    };
}

// Runs steps against the box with the caption that the calling thread shows: a thread
// timer, dispatched by the box's own loop, takes a step per tick once the box is up. When
// nothing moves on for the watchdog time (the box does not come, a step waits in vain, the
// box stays open after the last step) the box is destroyed and the test fails; a step that
// takes long on a loaded machine is progress, not a reason to give up.
class BoxScript
{
public:
    BoxScript(const wchar_t* caption, std::vector<Step> steps)
        : m_caption(caption), m_steps(std::move(steps)), m_box(nullptr), m_next(0),
          m_lastProgress(GetTickCount()), m_boxUp(0)
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, kTickMs, Tick);
    }
    ~BoxScript()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    // How many steps were done.
    size_t StepsRun() const { return m_next; }
    // When the box was first seen (GetTickCount).
    DWORD BoxUpTime() const { return m_boxUp; }

private:
    static const UINT kTickMs = 20;
    static const DWORD kWatchdogMs = 30000;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current)
            s_current->OnTick();
    }

    void OnTick()
    {
        if (GetTickCount() - m_lastProgress > kWatchdogMs) {
            HWND box = FindBox(m_caption);
            if (box) {
                ADD_FAILURE() << "the box did not close";
                DestroyWindow(box);
            }
            return;
        }
        if (!m_box) {
            m_box = FindBox(m_caption);
            if (!m_box)
                return;
            m_boxUp = GetTickCount();
            m_lastProgress = m_boxUp;
        }
        if (m_next < m_steps.size() && IsWindow(m_box) && m_steps[m_next](m_box)) {
            m_next++;
            m_lastProgress = GetTickCount();
        }
    }

    static thread_local BoxScript* s_current;
    const wchar_t* m_caption;
    std::vector<Step> m_steps;
    HWND m_box;
    size_t m_next;
    DWORD m_lastProgress; // when the box came or a step was done (GetTickCount)
    DWORD m_boxUp;
    UINT_PTR m_timer;
};

thread_local BoxScript* BoxScript::s_current = nullptr;

// A key press on the focused window (the box when nothing has the focus), as the thread's
// queue would carry it.
Step Key(WPARAM key)
{
    return Do([key](HWND box) {
        HWND target = GetFocus();
        PostMessageW(target ? target : box, WM_KEYDOWN, key, 1);
    });
}

Step Command(int id)
{
    return Do([id](HWND box) { PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(id), 0); });
}

Step ExpectFocus(int index)
{
    return Do([index](HWND box) {
        EXPECT_EQ(Button(box, index), GetFocus()) << "focus on button " << index + 1;
    });
}

Step Screenshot(const std::wstring& name)
{
    return Do([name](HWND box) { EXPECT_TRUE(SaveScreenshot(box, name)) << Narrow(name); });
}

int ShowScripted(UINT flags, const wchar_t* text, std::vector<Step> steps, HWND owner = nullptr,
                 size_t* stepsRun = nullptr, const wchar_t* caption = kCaption)
{
    EnsureInit();
    BoxScript script(caption, std::move(steps));
    int result = XMessageBox::Show(owner, text, caption, flags);
    if (stepsRun)
        *stepsRun = script.StepsRun();
    return result;
}

// Runs each job on a user-interface thread of its own, several at a time: the display of
// the tests has no window manager, and a wine prefix whose windows are managed (the test
// runner's are not) waits up to two seconds for one each time a box is hidden.
void RunInParallel(const std::vector<std::function<void()>>& jobs)
{
    EnsureInit();
    const size_t kBatch = 12;
    for (size_t first = 0; first < jobs.size(); first += kBatch) {
        std::vector<std::thread> threads;
        for (size_t i = first; i < jobs.size() && i < first + kBatch; i++)
            threads.emplace_back(jobs[i]);
        for (std::thread& t : threads)
            t.join();
    }
}

// Delivers whatever is still queued for the thread's windows.
void DrainQueue()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Saves the process-wide button texts and puts them back.
class ButtonTextsGuard
{
public:
    ButtonTextsGuard() : m_saved(XMessageBox::GetSettings().buttonTexts) {}
    ~ButtonTextsGuard() { XMessageBox::GetSettings().buttonTexts = m_saved; }

private:
    XMessageBoxButtonTexts m_saved;
};

// --- tests ----------------------------------------------------------------------------------

// A caption of its own for each box that runs beside others.
std::vector<std::wstring> Captions(size_t count)
{
    std::vector<std::wstring> captions;
    for (size_t i = 0; i < count; i++)
        captions.push_back(L"Box test " + std::to_wstring(i + 1));
    return captions;
}

struct KeyCase
{
    const char* name;
    UINT flags;
    std::vector<WPARAM> keys;
    int expected;
};

// Runs each case in a box of its own, in parallel or one after the other, and checks the
// result and that every key was pressed before the box closed.
void RunKeyCases(const std::vector<KeyCase>& cases, bool parallel)
{
    const std::vector<std::wstring> captions = Captions(cases.size());
    std::vector<int> results(cases.size(), -1);
    std::vector<size_t> run(cases.size(), 0);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < cases.size(); i++) {
        jobs.push_back([&, i] {
            std::vector<Step> steps;
            for (WPARAM key : cases[i].keys)
                steps.push_back(Key(key));
            results[i] = ShowScripted(cases[i].flags, L"Press a key.", steps, nullptr, &run[i],
                                      captions[i].c_str());
        });
    }
    if (parallel) {
        RunInParallel(jobs);
    } else {
        for (const auto& job : jobs)
            job();
    }
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(cases[i].expected, results[i]) << cases[i].name;
        EXPECT_EQ(cases[i].keys.size(), run[i]) << cases[i].name << ": closed before its last key";
    }
}

TEST(XMessageBox, LettersAndEscAnswerEachButtonSet)
{
    // Letters and Esc reach the box without a focused button, so these boxes run side by
    // side.
    RunKeyCases(
        {
            {"OK: O", 0, {'O'}, IDOK},
            {"OK: Enter", 0, {VK_RETURN}, IDOK},
            {"OK: Esc", 0, {VK_ESCAPE}, IDOK},
            {"OK/Cancel: O", 1, {'O'}, IDOK},
            {"OK/Cancel: C", 1, {'C'}, IDCANCEL},
            {"OK/Cancel: Esc", 1, {VK_ESCAPE}, IDCANCEL},
            {"Yes/No/Cancel: Y", 3, {'Y'}, IDYES},
            {"Yes/No/Cancel: N", 3, {'N'}, IDNO},
            {"Yes/No/Cancel: C", 3, {'C'}, IDCANCEL},
            {"Yes/No/Cancel: Esc", 3, {VK_ESCAPE}, IDCANCEL},
            {"Yes/No: Y", 4, {'Y'}, IDYES},
            {"Yes/No: N", 4, {'N'}, IDNO},
            {"Yes/No: Esc", 4, {VK_ESCAPE}, IDNO},
            {"Yes/No: other letters do nothing", 4, {'C', 'O', 'R', 'X', 'Y'}, IDYES},
            {"Retry/Cancel: R", 5, {'R'}, IDRETRY},
            {"Retry/Cancel: C", 5, {'C'}, IDCANCEL},
            {"Retry/Cancel: Esc", 5, {VK_ESCAPE}, IDCANCEL},
            {"Cancel/Retry/Continue: C", 6, {'C'}, IDCANCEL},
            {"Cancel/Retry/Continue: R", 6, {'R'}, IDRETRY},
            {"Cancel/Retry/Continue: O", 6, {'O'}, IDCONTINUE},
            {"Cancel/Retry/Continue: Esc", 6, {VK_ESCAPE}, IDCONTINUE},
            {"no buttons: letters do nothing, Esc is its command id",
             2,
             {'O', 'Y', VK_ESCAPE},
             IDCANCEL},
            {"no buttons (set 9): Enter is its command id", 9, {VK_RETURN}, IDOK},
        },
        true);
}

TEST(XMessageBox, EnterPressesTheFocusedButton)
{
    // These need the keyboard focus, which only the foreground box has: one at a time.
    const UINT b2 = XMessageBox::DEFAULT_BUTTON2, b3 = XMessageBox::DEFAULT_BUTTON3;
    RunKeyCases(
        {
            {"OK/Cancel: Enter on OK", 1, {VK_RETURN}, IDOK},
            {"Yes/No/Cancel: Enter on Yes", 3, {VK_RETURN}, IDYES},
            {"Yes/No/Cancel: default No, Enter", 3 | b2, {VK_RETURN}, IDNO},
            {"Yes/No/Cancel: Left, Enter", 3, {VK_LEFT, VK_RETURN}, IDCANCEL},
            {"Yes/No: Enter on Yes", 4, {VK_RETURN}, IDYES},
            {"Yes/No: Down, Enter", 4, {VK_DOWN, VK_RETURN}, IDNO},
            {"Yes/No: Left acts like Tab", 4, {VK_LEFT, VK_RETURN}, IDNO},
            {"Cancel/Retry/Continue: default Continue, Enter", 6 | b3, {VK_RETURN}, IDCONTINUE},
        },
        false);
}

TEST(XMessageBox, CommandsAnswerByTheSetsTable)
{
    struct CommandCase
    {
        UINT set;
        int command;
        int expected;
    };
    const std::vector<CommandCase> cases = {
        {0, 101, IDOK},      {0, IDCANCEL, IDOK},  {1, 101, IDOK},        {1, 102, IDCANCEL},
        {1, IDOK, IDCANCEL}, {2, 777, 777},        {3, 101, IDYES},       {3, 102, IDNO},
        {3, 103, IDCANCEL},  {3, IDOK, IDCANCEL},  {4, 101, IDYES},       {4, 102, IDNO},
        {4, IDOK, IDNO},     {5, 101, IDRETRY},    {5, 102, IDCANCEL},    {6, 101, IDCANCEL},
        {6, 102, IDRETRY},   {6, 103, IDCONTINUE}, {6, IDOK, IDCONTINUE}, {12, 4242, 4242},
    };
    const std::vector<std::wstring> captions = Captions(cases.size());
    std::vector<int> results(cases.size(), -1);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < cases.size(); i++) {
        jobs.push_back([&, i] {
            results[i] = ShowScripted(cases[i].set, L"Command.", {Command(cases[i].command)},
                                      nullptr, nullptr, captions[i].c_str());
        });
    }
    RunInParallel(jobs);
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(cases[i].expected, results[i])
            << "set " << cases[i].set << ", command " << cases[i].command;
    }
}

TEST(XMessageBox, ButtonRowOfEachSetWithScreenshot)
{
    ButtonTextsGuard guard;
    XMessageBox::SetButtonTexts(L"OK", L"Cancel", L"Abort", L"Retry", L"Ignore", L"Yes", L"No",
                                L"Continue");
    struct RowCase
    {
        UINT set;
        std::vector<std::wstring> captions;
    };
    const std::vector<RowCase> cases = {
        {0, {L"OK"}},
        {1, {L"OK", L"Cancel"}},
        {2, {}},
        {3, {L"Yes", L"No", L"Cancel"}},
        {4, {L"Yes", L"No"}},
        {5, {L"Retry", L"Cancel"}},
        {6, {L"Cancel", L"Retry", L"Continue"}},
    };
    const std::vector<std::wstring> captions = Captions(cases.size());
    std::vector<std::function<void()>> jobs;
    for (size_t n = 0; n < cases.size(); n++) {
        jobs.push_back([&, n] {
            const RowCase& c = cases[n];
            const std::string name = "set " + std::to_string(c.set);
            auto look = [&](HWND box) {
                const SIZE client = ClientSize(box);
                int right = client.cx - 5;
                const size_t count = c.captions.size();
                for (int i = 2; i >= 0; i--) {
                    HWND button = Button(box, i);
                    ASSERT_NE(nullptr, button) << name;
                    wchar_t className[16] = L"";
                    GetClassNameW(button, className, 16);
                    EXPECT_STREQ(L"Button", className) << name;
                    if (static_cast<size_t>(i) >= count) {
                        EXPECT_FALSE(IsWindowVisible(button)) << name << " button " << i + 1;
                        continue;
                    }
                    EXPECT_TRUE(IsWindowVisible(button)) << name << " button " << i + 1;
                    EXPECT_EQ(c.captions[i], WindowText(button)) << name;
                    RECT rect;
                    GetWindowRect(button, &rect);
                    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
                    EXPECT_EQ(right, rect.right) << name << " button " << i + 1;
                    EXPECT_EQ(client.cy - 5, rect.bottom) << name;
                    EXPECT_EQ(28, rect.bottom - rect.top) << name;
                    EXPECT_GE(rect.right - rect.left, 70) << name;
                    right = rect.left - 5;
                }
            };
            const int command = c.set == 2 ? 55 : XMessageBox::ID_BUTTON1;
            ShowScripted(c.set, L"The row of buttons of this set.",
                         {Do(look), Screenshot(L"set" + std::to_wstring(c.set)), Command(command)},
                         nullptr, nullptr, captions[n].c_str());
        });
    }
    RunInParallel(jobs);
}

TEST(XMessageBox, LeftAndRightMoveTheFocusAmongThreeButtons)
{
    // Left and Up go backwards (1 -> 3 -> 2 -> 1), Right and Down forwards like Tab.
    size_t run = 0;
    const int result = ShowScripted(XMessageBox::SET_YES_NO_CANCEL, L"Focus.",
                                    {ExpectFocus(0), Key(VK_LEFT), ExpectFocus(2), Key(VK_LEFT),
                                     ExpectFocus(1), Key(VK_UP), ExpectFocus(0), Key(VK_RIGHT),
                                     ExpectFocus(1), Key(VK_DOWN), ExpectFocus(2), Key(VK_RIGHT),
                                     ExpectFocus(0), Key(VK_UP), ExpectFocus(2), Command(IDCANCEL)},
                                    nullptr, &run);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(16u, run);
}

TEST(XMessageBox, TimedBoxClosesItselfAndIgnoresEnterEscAndCommands)
{
    EnsureInit();
    bool openAfterKeys = false;
    BoxScript script(kCaption, {Key(VK_RETURN), Key(VK_ESCAPE), Command(IDOK), Command(IDCANCEL),
                                Command(XMessageBox::ID_BUTTON1), Key('O'), Do([&](HWND box) {
                                    openAfterKeys = IsWindowVisible(box) != FALSE;
                                    for (int i = 0; i < 3; i++)
                                        EXPECT_FALSE(IsWindowVisible(Button(box, i)));
                                    EXPECT_EQ(0, GetWindowLongW(box, GWL_STYLE) & WS_SYSMENU);
                                    EXPECT_NE(0, GetWindowLongW(box, GWL_STYLE) & WS_CAPTION);
                                }),
                                Screenshot(L"timed")});
    const DWORD start = GetTickCount();
    XMessageBox::ShowTimed(nullptr, L"Bookmark saved.", kCaption, 1000);
    const DWORD end = GetTickCount();
    // The keys and commands were handled before the box was looked at (posted messages come
    // before its timer), and did not close it: it stayed for its ten ticks of 100 ms. Hiding
    // the box can cost up to two seconds more (see RunInParallel).
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(8u, script.StepsRun());
    EXPECT_GE(end - start, 950u);
    EXPECT_LT(end - script.BoxUpTime(), 4000u);
    EXPECT_EQ(nullptr, FindBox(kCaption));
}

TEST(XMessageBox, SecondInitIsIgnored)
{
    EnsureInit();
    XMessageBoxSettings& settings = XMessageBox::GetSettings();
    const HICON icon = settings.icon;
    EXPECT_NE(nullptr, icon) << "icon 130 of the test program";
    XMessageBox::Init(L"Another caption", nullptr);
    EXPECT_EQ(CStringW(kDefaultCaption), settings.defaultCaption);
    EXPECT_EQ(GetModuleHandleW(nullptr), settings.moduleHandle);
    EXPECT_EQ(icon, settings.icon);

    // A box without a caption of its own shows the first default caption.
    BoxScript script(kDefaultCaption, {Command(IDOK)});
    EXPECT_EQ(IDOK, XMessageBox::Show(nullptr, L"Default caption.", nullptr, 0));
    EXPECT_EQ(1u, script.StepsRun());
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int g_notices = 0;
const UINT kNotice = WM_APP + 17;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNotice) {
        g_notices++;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(XMessageBox, MessageToAnotherWindowAsTheBoxClosesIsDelivered)
{
    WindowHolder other(CreateTestWindow(0, 0, 10, 10, CountingProc));
    ASSERT_NE(nullptr, other.get());
    g_notices = 0;
    HWND target = other.get();
    // The command that ends the box and a notice right behind it, as a download or a
    // thumbnail notice can arrive.
    Step closeWithNotice = Do([target](HWND box) {
        PostMessageW(box, WM_COMMAND, XMessageBox::ID_BUTTON2, 0);
        PostMessageW(target, kNotice, 0, 0);
    });
    EXPECT_EQ(IDNO, ShowScripted(XMessageBox::SET_YES_NO, L"Closing.", {closeWithNotice}));
    DrainQueue();
    EXPECT_EQ(1, g_notices);

    // Messages of other windows are dispatched while the box is open.
    g_notices = 0;
    int seenWhileOpen = -1;
    ShowScripted(XMessageBox::SET_OK, L"Open.",
                 {Do([target](HWND) { PostMessageW(target, kNotice, 0, 0); }),
                  Do([&](HWND) { seenWhileOpen = g_notices; }), Command(IDOK)});
    EXPECT_EQ(1, seenWhileOpen);
}

TEST(XMessageBox, QuitTakenByTheBoxIsPostedAgain)
{
    EXPECT_EQ(0,
              ShowScripted(XMessageBox::SET_OK, L"Quit.", {Do([](HWND) { PostQuitMessage(7); })}));
    EXPECT_EQ(nullptr, FindBox(kCaption));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, message.wParam);
}

TEST(XMessageBox, OwnerIsDisabledWhileTheBoxIsOpen)
{
    WindowHolder owner(CreateTestWindow(100, 100, 400, 300));
    HWND ownerWindow = owner.get();
    bool enabledWhileOpen = true;
    HWND boxOwner = nullptr;
    EXPECT_EQ(IDYES, ShowScripted(XMessageBox::SET_YES_NO, L"Owned.",
                                  {Do([&](HWND box) {
                                       enabledWhileOpen = IsWindowEnabled(ownerWindow) != FALSE;
                                       boxOwner = GetWindow(box, GW_OWNER);
                                   }),
                                   Key('Y')},
                                  ownerWindow));
    EXPECT_FALSE(enabledWhileOpen);
    EXPECT_EQ(ownerWindow, boxOwner);
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));

    // An owner that was disabled before stays disabled.
    EnableWindow(ownerWindow, FALSE);
    ShowScripted(XMessageBox::SET_OK, L"Owned.", {Command(IDOK)}, ownerWindow);
    EXPECT_FALSE(IsWindowEnabled(ownerWindow));
}

TEST(XMessageBox, OwnerDestroyedWhileTheBoxIsOpenEndsTheBox)
{
    HWND owner = CreateTestWindow(100, 100, 400, 300);
    ASSERT_NE(nullptr, owner);
    size_t run = 0;
    EXPECT_EQ(0, ShowScripted(XMessageBox::SET_YES_NO, L"Owner goes.",
                              {Do([owner](HWND) { DestroyWindow(owner); })}, owner, &run));
    EXPECT_EQ(1u, run);
    EXPECT_EQ(nullptr, FindBox(kCaption));
}

TEST(XMessageBox, MessageAreaSizes)
{
    // At the screen's DPI of the test display (96) the sizes are the plain values.
    ASSERT_EQ(96, [] {
        HDC screen = GetDC(nullptr);
        int dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        return dpi;
    }());
    const int buttonRow = 28 + 3 * 5;

    // One line height of the message font (the icon-title font, 1.1 times as high).
    LOGFONTW logFont = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0));
    logFont.lfHeight = static_cast<LONG>(logFont.lfHeight * 1.1);
    HFONT font = CreateFontIndirectW(&logFont);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;

    SIZE shortBox = {}, threeLines = {}, longBox = {};
    RECT work = {}, longRect = {};
    const std::wstring longLine(2000, L'W');
    const std::vector<std::wstring> captions = Captions(3);
    RunInParallel({
        [&] {
            ShowScripted(0, L"Hi",
                         {Do([&](HWND box) { shortBox = ClientSize(box); }), Command(IDOK)},
                         nullptr, nullptr, captions[0].c_str());
        },
        [&] {
            ShowScripted(0, L"first line\r\nsecond line\r\nthird line",
                         {Do([&](HWND box) { threeLines = ClientSize(box); }), Command(IDOK)},
                         nullptr, nullptr, captions[1].c_str());
        },
        [&] {
            ShowScripted(0, longLine.c_str(),
                         {Do([&](HWND box) {
                              longBox = ClientSize(box);
                              GetWindowRect(box, &longRect);
                              MONITORINFO info = {sizeof(info)};
                              GetMonitorInfoW(MonitorFromRect(&longRect, MONITOR_DEFAULTTONEAREST),
                                              &info);
                              work = info.rcWork;
                          }),
                          Screenshot(L"long-line"), Command(IDOK)},
                         nullptr, nullptr, captions[2].c_str());
        },
    });

    EXPECT_EQ(300, shortBox.cx);
    EXPECT_EQ(lineHeight + 50 + buttonRow, shortBox.cy);
    EXPECT_EQ(300, threeLines.cx);
    EXPECT_EQ(3 * lineHeight + 50 + buttonRow, threeLines.cy);
    EXPECT_EQ(work.right - work.left - 30, longBox.cx);
    EXPECT_EQ(lineHeight + 50 + buttonRow, longBox.cy);
    EXPECT_GE(longRect.left, work.left);
    EXPECT_LE(longRect.right, work.right);
}

TEST(XMessageBox, BoxIsCentredOnAVisibleOwner)
{
    WindowHolder owner(CreateTestWindow(200, 150, 600, 400, nullptr, WS_POPUP | WS_VISIBLE));
    RECT ownerRect;
    GetWindowRect(owner.get(), &ownerRect);
    RECT boxRect = {};
    ShowScripted(0, L"Centred.",
                 {Do([&](HWND box) { GetWindowRect(box, &boxRect); }), Command(IDOK)}, owner.get());
    const int width = boxRect.right - boxRect.left;
    const int height = boxRect.bottom - boxRect.top;
    EXPECT_EQ(ownerRect.left + (600 - width) / 2, boxRect.left);
    EXPECT_EQ(ownerRect.top + (400 - height) / 2, boxRect.top);
}

TEST(XMessageBox, SurfaceDragsTheBoxAndCaptionButtonsStay)
{
    int clientHits = 0, clientAnswers = 0, closeHits = 0, closeAnswers = 0, borderHits = 0,
        borderAnswers = 0;
    ShowScripted(XMessageBox::SET_OK, L"Drag me.",
                 {Do([&](HWND box) {
                      // The client area (message and button row, the button itself included)
                      // on a grid of points: each one drags the box.
                      RECT client;
                      GetClientRect(box, &client);
                      MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
                      for (int y = client.top; y < client.bottom; y += 4) {
                          for (int x = client.left; x < client.right; x += 4) {
                              clientHits++;
                              clientAnswers +=
                                  SendMessageW(box, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCAPTION;
                          }
                      }
                      // Every point of the frame: where the default answer is the close
                      // button it stays so; the sizing border becomes the caption.
                      RECT rect;
                      GetWindowRect(box, &rect);
                      for (int y = rect.top; y < rect.bottom; y++) {
                          for (int x = rect.left; x < rect.right; x++) {
                              const POINT point = {x, y};
                              if (PtInRect(&client, point))
                                  continue;
                              const LPARAM at = MAKELPARAM(x, y);
                              const LRESULT plain = DefWindowProcW(box, WM_NCHITTEST, 0, at);
                              const LRESULT answer = SendMessageW(box, WM_NCHITTEST, 0, at);
                              if (plain == HTCLOSE) {
                                  closeHits++;
                                  closeAnswers += answer == HTCLOSE;
                              } else if (plain >= HTLEFT && plain <= HTBOTTOMRIGHT) {
                                  borderHits++;
                                  borderAnswers += answer == HTCAPTION;
                              }
                          }
                      }
                  }),
                  Command(IDOK)});
    EXPECT_GT(clientHits, 1000);
    EXPECT_EQ(clientHits, clientAnswers);
    EXPECT_GT(closeHits, 0);
    EXPECT_EQ(closeHits, closeAnswers);
    EXPECT_GT(borderHits, 0);
    EXPECT_EQ(borderHits, borderAnswers);
}

TEST(XMessageBox, ButtonTextsKoreanByDefaultAndFromTheLanguageFile)
{
    ButtonTextsGuard guard;
    const XMessageBoxButtonTexts builtIn;
    const wchar_t* korean[] = {L"\uD655\uC778",       L"\uCDE8\uC18C", L"\uC911\uC9C0",
                               L"\uC7AC\uC2DC\uB3C4", L"\uBB34\uC2DC", L"\uC608",
                               L"\uC544\uB2C8\uC694", L"\uACC4\uC18D"};
    for (int i = 0; i < XMessageBoxButtonTexts::BUTTON_COUNT; i++)
        EXPECT_EQ(CStringW(korean[i]), builtIn.texts[i]) << i;

    // Empty and null texts keep the stored ones.
    XMessageBox::GetSettings().buttonTexts = builtIn;
    XMessageBox::SetButtonTexts(L"", nullptr, L"Stop", L"", L"", L"Ja", L"", L"");
    const XMessageBoxButtonTexts& stored = XMessageBox::GetSettings().buttonTexts;
    EXPECT_EQ(CStringW(korean[0]), stored.texts[XMessageBoxButtonTexts::BUTTON_OK]);
    EXPECT_EQ(CStringW(korean[1]), stored.texts[XMessageBoxButtonTexts::BUTTON_CANCEL]);
    EXPECT_EQ(CStringW(L"Stop"), stored.texts[XMessageBoxButtonTexts::BUTTON_ABORT]);
    EXPECT_EQ(CStringW(L"Ja"), stored.texts[XMessageBoxButtonTexts::BUTTON_YES]);
    EXPECT_EQ(CStringW(korean[6]), stored.texts[XMessageBoxButtonTexts::BUTTON_NO]);

    // What the shell does at start-up with the English language file.
    const std::wstring english = WinePath(PN_SOURCE_DIR "/langs/English.ini");
    XLanguage language;
    ASSERT_TRUE(language.Load(english.c_str(), nullptr, nullptr, true));
    const wchar_t* keys[] = {L"TEXT_MESSAGEBOX_OK",     L"TEXT_MESSAGEBOX_CANCEL",
                             L"TEXT_MESSAGEBOX_ABORT",  L"TEXT_MESSAGEBOX_RETRY",
                             L"TEXT_MESSAGEBOX_IGNORE", L"TEXT_MESSAGEBOX_YES",
                             L"TEXT_MESSAGEBOX_NO",     L"TEXT_MESSAGEBOX_CONTINUE"};
    CStringW texts[8];
    for (int i = 0; i < 8; i++)
        texts[i] = language.GetText(keys[i], L"TEXT");
    EXPECT_EQ(CStringW(L"Pixelnest"), CStringW(language.GetText(L"TEXT_APP_NAME", L"TEXT")));
    XMessageBox::SetButtonTexts(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                texts[6], texts[7]);
    const wchar_t* expected[] = {L"OK",     L"Cancel", L"Abort", L"Retry",
                                 L"Ignore", L"Yes",    L"No",    L"Continue"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(CStringW(expected[i]), stored.texts[i]) << Narrow(keys[i]);

    std::wstring yes, no;
    ShowScripted(XMessageBox::SET_YES_NO, L"English.",
                 {Do([&](HWND box) {
                      yes = WindowText(Button(box, 0));
                      no = WindowText(Button(box, 1));
                  }),
                  Command(IDOK)});
    EXPECT_EQ(L"Yes", yes);
    EXPECT_EQ(L"No", no);
}

} // namespace
