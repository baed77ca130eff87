#include "atl/XAtlWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/foundation/TestWindows.h"

namespace {

// ---- subclassing ----

// Every subclasser and the window's own procedure append their mark to the trace that
// WM_APP carries in lParam; the window's own procedure answers 42.
const UINT kTrace = WM_APP;

std::wstring* TraceOf(LPARAM lParam)
{
    return reinterpret_cast<std::wstring*>(lParam);
}

LRESULT CALLBACK OwnProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == kTrace) {
        *TraceOf(lParam) += L'W';
        return 42;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A window object that subclasses.
class Tagger : public CWindowImpl<Tagger>
{
public:
    explicit Tagger(wchar_t mark) : m_mark(mark) {}

    BEGIN_MSG_MAP(Tagger)
        MESSAGE_HANDLER(kTrace, OnTrace)
    END_MSG_MAP()

private:
    LRESULT OnTrace(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        *TraceOf(lParam) += m_mark;
        bHandled = FALSE; // on to the older ones
        return 0;
    }
    wchar_t m_mark;
};

// A plain procedure that subclasses through the helper, as the snapper does.
LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR ref)
{
    if (uMsg == kTrace)
        *TraceOf(lParam) += static_cast<wchar_t>(ref);
    return XCallNextSubclassProc(hWnd, uMsg, wParam, lParam);
}

std::wstring Trace(HWND window, LRESULT* result = nullptr)
{
    std::wstring trace;
    LRESULT r = SendMessageW(window, kTrace, 0, reinterpret_cast<LPARAM>(&trace));
    if (result)
        *result = r;
    return trace;
}

TEST(XWindowSubclassTest, StackedSubclassersLeaveInAnyOrder)
{
    // A and B are window objects, P a plain procedure: the newest runs first.
    std::vector<wchar_t> marks = {L'A', L'B', L'P'};
    std::vector<wchar_t> order = marks;
    int orders = 0;
    do {
        WindowHolder window(CreateTestWindow(0, 0, 50, 50, OwnProc));
        ASSERT_TRUE(window.get());
        Tagger a(L'A'), b(L'B');
        ASSERT_TRUE(a.SubclassWindow(window.get()));
        ASSERT_TRUE(b.SubclassWindow(window.get()));
        ASSERT_TRUE(XSubclassWindow(window.get(), PlainProc, 7, L'P'));
        std::wstring attached = L"PBA";
        LRESULT result = 0;
        ASSERT_EQ(attached + L"W", Trace(window.get(), &result));
        EXPECT_EQ(42, result);

        for (wchar_t leaving : order) {
            if (leaving == L'A')
                EXPECT_EQ(window.get(), a.UnsubclassWindow());
            else if (leaving == L'B')
                EXPECT_EQ(window.get(), b.UnsubclassWindow());
            else
                EXPECT_TRUE(XUnsubclassWindow(window.get(), PlainProc, 7));
            attached.erase(attached.find(leaving), 1);
            EXPECT_EQ(attached + L"W", Trace(window.get(), &result))
                << "after " << static_cast<char>(leaving) << " of order "
                << std::string(order.begin(), order.end());
            EXPECT_EQ(42, result);
        }
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(OwnProc),
                  GetWindowLongPtrW(window.get(), GWLP_WNDPROC))
            << "the window's own procedure is back";
        orders++;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(6, orders);
}

TEST(XWindowSubclassTest, ObjectsLetGoWhenDestroyedOrWhenTheWindowGoes)
{
    WindowHolder window(CreateTestWindow(0, 0, 50, 50, OwnProc));
    auto a = std::make_unique<Tagger>(L'A');
    Tagger b(L'B');
    ASSERT_TRUE(a->SubclassWindow(window.get()));
    ASSERT_TRUE(b.SubclassWindow(window.get()));
    EXPECT_FALSE(b.SubclassWindow(window.get())) << "one window per object";
    a.reset(); // the older subclasser goes first, with its object
    EXPECT_EQ(L"BW", Trace(window.get()));

    // the window goes while b is attached: b is left without a window
    DestroyWindow(window.get());
    EXPECT_EQ(nullptr, b.m_hWnd);
    EXPECT_EQ(nullptr, b.UnsubclassWindow());
}

// ---- windows of our own classes ----

class Probe : public CWindowImpl<Probe, CWindow, CWinTraits<WS_POPUP, 0>>
{
public:
    DECLARE_WND_CLASS_EX(L"PixelnestProbeWindow", CS_DBLCLKS, -1)

    BEGIN_MSG_MAP(Probe)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnFirst)
        MESSAGE_HANDLER(WM_NCCREATE, OnFirst)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(kTrace, OnTrace)
        MESSAGE_HANDLER(WM_APP + 1, OnSelfDestroy)
    END_MSG_MAP()

    void OnFinalMessage(HWND hWnd) override
    {
        finalWindow = hWnd;
        windowAtFinal = m_hWnd;
    }

    std::vector<UINT> early;
    LPVOID createParam = nullptr;
    HWND finalWindow = nullptr;
    HWND windowAtFinal = reinterpret_cast<HWND>(1);
    HWND windowAfterDestroy = nullptr;

private:
    LRESULT OnFirst(UINT uMsg, WPARAM, LPARAM, BOOL& bHandled)
    {
        early.push_back(uMsg);
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCreate(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        createParam = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        return 0;
    }
    LRESULT OnTrace(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        *TraceOf(lParam) += L'M';
        return 5;
    }
    LRESULT OnSelfDestroy(UINT, WPARAM, LPARAM, BOOL&)
    {
        DestroyWindow();
        windowAfterDestroy = m_hWnd; // still ours until this handler has returned
        return 0;
    }
};

TEST(XWindowImplTest, CreatedWindowReachesItsMapFromTheFirstMessage)
{
    Probe probe;
    int param = 0;
    RECT rect = {10, 10, 60, 40};
    HWND window = probe.Create(nullptr, rect, L"probe", 0, 0, 0U, &param);
    ASSERT_TRUE(window);
    EXPECT_EQ(window, probe.m_hWnd);
    ASSERT_FALSE(probe.early.empty());
    EXPECT_TRUE(std::find(probe.early.begin(), probe.early.end(), WM_NCCREATE) !=
                probe.early.end());
    EXPECT_EQ(&param, probe.createParam);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(L"PixelnestProbeWindow", className);
    EXPECT_EQ(static_cast<LONG>(WS_POPUP), GetWindowLongW(window, GWL_STYLE) & WS_POPUP);

    LRESULT result = 0;
    EXPECT_EQ(L"M", Trace(window, &result));
    EXPECT_EQ(5, result);
    EXPECT_EQ(nullptr, probe.Create(nullptr)) << "one window per object";

    // destroyed inside its own handler: the object keeps the window until it returns
    SendMessageW(window, WM_APP + 1, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(window, probe.windowAfterDestroy);
    EXPECT_EQ(window, probe.finalWindow);
    EXPECT_EQ(nullptr, probe.windowAtFinal);
    EXPECT_EQ(nullptr, probe.m_hWnd);

    // the object can make a new window afterwards, of the class already registered
    ASSERT_TRUE(probe.Create(nullptr, rect));
    probe.DestroyWindow();
    EXPECT_EQ(nullptr, probe.m_hWnd);
}

TEST(XWindowImplTest, WindowOutlivingItsObjectGetsDefaultProcessing)
{
    HWND window = nullptr;
    {
        Probe probe;
        window = probe.Create(nullptr);
        ASSERT_TRUE(window);
    }
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(L"", Trace(window)); // nothing of the gone object is called
    DestroyWindow(window);
}

// ---- notification reflection ----

class ReflectingParent : public CWindowImpl<ReflectingParent, CWindow, CWinTraits<WS_POPUP, 0>>
{
public:
    BEGIN_MSG_MAP(ReflectingParent)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

class ReflectedChild : public CWindowImpl<ReflectedChild>
{
public:
    BEGIN_MSG_MAP(ReflectedChild)
        MESSAGE_HANDLER(OCM_COMMAND, OnCommand)
        MESSAGE_HANDLER(OCM_NOTIFY, OnNotify)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    std::vector<WPARAM> commands;

private:
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        commands.push_back(wParam);
        return 0;
    }
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        if (reinterpret_cast<NMHDR*>(lParam)->code != NM_CLICK) {
            bHandled = FALSE; // to the default reflection handler
            return 0;
        }
        return 7;
    }
};

TEST(XWindowImplTest, ParentReflectsNotificationsToTheChildThatSentThem)
{
    ReflectingParent parent;
    ASSERT_TRUE(parent.Create(nullptr, RECT{0, 0, 200, 100}));
    HWND button = CreateWindowExW(0, L"BUTTON", L"press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  10, 10, 80, 24, parent, reinterpret_cast<HMENU>(1001),
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(button);
    ReflectedChild child;
    ASSERT_TRUE(child.SubclassWindow(button));

    SendMessageW(button, BM_CLICK, 0, 0); // the button tells its parent BN_CLICKED
    ASSERT_EQ(1u, child.commands.size());
    EXPECT_EQ(MAKEWPARAM(1001, BN_CLICKED), child.commands[0]);

    NMHDR click = {button, 1001, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(7, SendMessageW(parent, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&click)));
    NMHDR other = {button, 1001, static_cast<UINT>(NM_RCLICK)};
    EXPECT_EQ(0, SendMessageW(parent, WM_NOTIFY, 1001, reinterpret_cast<LPARAM>(&other)))
        << "default answer of WM_NOTIFY";
    parent.DestroyWindow();
    EXPECT_EQ(nullptr, child.m_hWnd);
}

// ---- dialogs ----

const WORD kEdit = 100;

DialogTemplate NameTemplate()
{
    DialogTemplate t(L"Name", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                     160, 60);
    t.Add(L"EDIT", L"", kEdit, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 150,
          14);
    t.Add(L"BUTTON", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 50, 30, 50, 14);
    t.Add(L"BUTTON", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 105, 30, 50, 14);
    return t;
}

class NameDlg : public CAxDialogImpl<NameDlg>
{
public:
    BEGIN_MSG_MAP(NameDlg)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnClose)
        COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    END_MSG_MAP()

    void OnFinalMessage(HWND) override { finalCalls++; }

    bool modal = true;
    bool sawFont = false;
    LPARAM initParam = 0;
    CStringW text;
    int finalCalls = 0;

private:
    LRESULT OnSetFont(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        sawFont = true;
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        initParam = lParam;
        ::SetFocus(GetDlgItem(kEdit));
        return FALSE; // the focus is set
    }
    LRESULT OnClose(WORD, WORD id, HWND, BOOL&)
    {
        text = CWindow(GetDlgItem(kEdit)).GetWindowText();
        if (modal)
            EndDialog(id);
        return 0;
    }
};

// Runs steps on a thread timer while a modal loop of this thread runs; each step returns
// true when done. A step that never finishes ends the loop through the watchdog.
class TimerScript
{
public:
    typedef std::function<bool()> Step;

    explicit TimerScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        s_current = this;
        m_start = GetTickCount();
        m_timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~TimerScript()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    bool TimedOut() const { return m_timedOut; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_current)
            s_current->OnTick();
    }
    void OnTick()
    {
        if (m_next < m_steps.size() && m_steps[m_next]())
            m_next++;
        if (m_next < m_steps.size() && GetTickCount() - m_start > 10000) {
            m_timedOut = true;
            m_next = m_steps.size();
            if (HWND dialog = FindWindowW(L"#32770", L"Name"))
                ::EndDialog(dialog, -2);
        }
    }

    static thread_local TimerScript* s_current;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    DWORD m_start = 0;
    UINT_PTR m_timer = 0;
    bool m_timedOut = false;
};
thread_local TimerScript* TimerScript::s_current = nullptr;

TEST(XDialogImplTest, ModalDialogFromTemplateIsDrivenByKeys)
{
    NameDlg dialog;
    DialogTemplate t = NameTemplate();
    // once the dialog is up with the focus in its edit, type "hi" and press Enter there
    auto focusInEdit = [&dialog] {
        return dialog.m_hWnd && GetFocus() == dialog.GetDlgItem(kEdit);
    };
    auto post = [](WPARAM key, UINT message) {
        return [key, message] {
            PostMessageW(GetFocus(), message, key, 1);
            return true;
        };
    };
    TimerScript script({focusInEdit, post(L'h', WM_CHAR), post(L'i', WM_CHAR),
                        post(VK_RETURN, WM_KEYDOWN)});
    const INT_PTR result = dialog.DoModalIndirect(t.Get(), nullptr, 1234);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(dialog.sawFont) << "bound before WM_SETFONT reached the map";
    EXPECT_EQ(1234, dialog.initParam);
    EXPECT_STREQ(L"hi", dialog.text);
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    EXPECT_EQ(1, dialog.finalCalls);
}

TEST(XDialogImplTest, ModelessDialogFromTemplateLivesUntilDestroyed)
{
    NameDlg dialog;
    dialog.modal = false;
    DialogTemplate t = NameTemplate();
    HWND window = dialog.CreateIndirect(t.Get(), nullptr, 99);
    ASSERT_TRUE(window);
    EXPECT_EQ(window, dialog.m_hWnd);
    EXPECT_EQ(99, dialog.initParam);
    EXPECT_EQ(nullptr, dialog.CreateIndirect(t.Get(), nullptr)) << "one dialog per object";
    SetWindowTextW(dialog.GetDlgItem(kEdit), L"typed");
    SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_STREQ(L"typed", dialog.text);
    EXPECT_TRUE(IsWindow(window)) << "a modeless dialog ends with DestroyWindow";
    dialog.DestroyWindow();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    EXPECT_EQ(1, dialog.finalCalls);
}

} // namespace
