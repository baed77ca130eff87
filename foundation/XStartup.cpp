// The foundation's process-wide objects, defined here in the order of their start-up
// steps: C++ constructs the globals of one file in the order they are written and
// destroys them in the reverse order. See XStartup.h.
#include "foundation/XStartup.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XWindowMessages.h"

#include <algorithm>

namespace {

// Exit hooks of objects built on first use. Constant-initialised, so that hooks may be
// added from any other file's static initialiser before this file's globals exist.
constexpr int kMaxExitHooks = 64;
SRWLOCK s_exitHookLock = SRWLOCK_INIT;
XStartupFn s_exitHooks[kMaxExitHooks];
int s_exitHookCount = 0;

UINT Register(const wchar_t* name)
{
    return RegisterWindowMessageW(name);
}

} // namespace

// Steps 1 and 2 need nothing here (see XStartup.h); step 3 is a hook.

// Steps 4 and 5: the two records.
CAppConfig g_appConfig;
CAppState g_appState;

// Step 6.
UINT WM_PN_OPTIONSAVED = Register(L"WM_PN_OPTIONSAVED");

// Step 7 is the stopwatch's own construction; step 8 a hook.

// Step 9: skin, tray, hyperlink, HTTP and shell messages.
UINT WM_XSKINNOTIFY_COMBOBOX_CHANGED = Register(L"WM_XSKINNOTIFY_COMBOBOX_CHANGED");
UINT WM_XSKINNOTIFY_LISTBOX_SELCHANGE = Register(L"WM_XSKINNOTIFY_LISTBOX_SELCHANGE");
UINT WM_XSKINNOTIFY_LISTBOX_MOUSECLICK = Register(L"WM_XSKINNOTIFY_LISTBOX_MOUSECLICK");
UINT WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM = Register(L"WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM");
UINT WM_XSKINNOTIFY_LISTBOX_DRAGITEM = Register(L"WM_XSKINNOTIFY_LISTBOX_DRAGITEM");
UINT WM_XSKIN_INVALIDATE = Register(L"WM_XSKIN_INVALIDATE");
UINT WM_XSKIN_PROCESSCOMMAND = Register(L"WM_XSKIN_PROCESSCOMMAND");
UINT WM_XSKIN_INVALIDATEALIGN = Register(L"WM_XSKIN_INVALIDATEALIGN");
UINT WM_XSKIN_PROCESS_NEXTPOPUPMENU = Register(L"WM_XSKIN_PROCESS_NEXTPOPUPMENU");
UINT WM_XSKIN_PROCESS_NEXTPOPUPMENU2 = Register(L"WM_XSKIN_PROCESS_NEXTPOPUPMENU");
UINT WM_XSKINNOTIFY_MOUSEOVER = Register(L"WM_XSKINNOTIFY_MOUSEOVER");
UINT WM_XSKINNOTIFY_MOUSELEAVE = Register(L"WM_XSKINNOTIFY_MOUSELEAVE");
UINT WM_XSKINNOTIFY_SLIDER_CHANGING = Register(L"WM_XSKINNOTIFY_SLIDER_CHANGING");
UINT WM_XSKINNOTIFY_SLIDER_CHANGED = Register(L"WM_XSKINNOTIFY_SLIDER_CHANGED");
UINT WM_TRAY_NOTIFY = Register(L"WM_TRAY_NOTIFY");
UINT WM_HYPERLINK_STATIC_NOTIFY = Register(L"WM_HYPERLINK_STATIC_NOTIFY");
UINT WM_XHTTP_START = Register(L"WM_XHTTP_START");
UINT WM_XHTTP_PROGRESS = Register(L"WM_XHTTP_PROGRESS");
UINT WM_XHTTP_COMPLETE = Register(L"WM_XHTTP_COMPLETE");
UINT WM_XHTTP_ERR = Register(L"WM_XHTTP_ERR");
UINT WM_USER_SHELL_CHANGE_NOTIFY = Register(L"WM_USER_SHELL_CHANGE_NOTIFY");
UINT WM_XSHELL_NOTIFY_PATHCHANGED = Register(L"WM_XSHELL_NOTIFY_PATHCHANGED");
UINT WM_XSHELL_NOTIFY_SHELLCOMMAND = Register(L"WM_XSHELL_NOTIFY_SHELLCOMMAND");
UINT WM_XSHELL_NOTIFY_LISTSELCHANGED = Register(L"WM_XSHELL_NOTIFY_LISTSELCHANGED");
UINT WM_XSHELL_NOTIFY_LISTFILEDBLCLKED = Register(L"WM_XSHELL_NOTIFY_LISTFILEDBLCLKED");

// Step 10 is a hook.

// Step 11: autocomplete, change-monitor, zoom-navigator and batch-worker messages.
UINT WM_AUTOCOMPLETE_UPDATE = Register(L"WM_AUTOCOMPLETE_UPDATE");
UINT WM_DIRECTORY_CHANGE_MONITOR = Register(L"WM_DIRECTORY_CHANGE_MONITOR");
UINT WM_FILECHANGEMONITOR = Register(L"WM_FILECHANGEMONITOR");
UINT WM_XCustomZoom_MOVEPOS = Register(L"WM_XCustomZoom_MOVEPOS");
UINT WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED = Register(L"WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED");
UINT WM_EDIT_WORKER_NOTIFY_OPENFAIL = Register(L"WM_EDIT_WORKER_NOTIFY_OPENFAIL");
UINT WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB =
    Register(L"WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB");
UINT WM_EDIT_WORKER_NOTIFY_ERROR = Register(L"WM_EDIT_WORKER_NOTIFY_ERROR");
UINT WM_EDIT_WORKER_NOTIFY_WORKING = Register(L"WM_EDIT_WORKER_NOTIFY_WORKING");

namespace {

// Built last, so destroyed first: the exit hooks that no XStartupScope ran (a program
// without one, or objects first used after it ended) run before the records go.
struct ExitHookRunner
{
    ExitHookRunner() = default;
    ~ExitHookRunner() { XRunExitHooks(); }
};
ExitHookRunner s_exitHookRunner;

} // namespace

bool XAddExitHook(XStartupFn pfnExit)
{
    if (!pfnExit)
        return false;
    AcquireSRWLockExclusive(&s_exitHookLock);
    const bool added = s_exitHookCount < kMaxExitHooks;
    if (added)
        s_exitHooks[s_exitHookCount++] = pfnExit;
    ReleaseSRWLockExclusive(&s_exitHookLock);
    return added;
}

void XRunExitHooks()
{
    for (;;) {
        // Taken one at a time and called outside the lock: a hook may register another.
        AcquireSRWLockExclusive(&s_exitHookLock);
        XStartupFn pfn = s_exitHookCount > 0 ? s_exitHooks[--s_exitHookCount] : nullptr;
        ReleaseSRWLockExclusive(&s_exitHookLock);
        if (!pfn)
            return;
        pfn();
    }
}

XStartupScope::XStartupScope(const XStartupHook* hooks, int count) : m_pHooks(nullptr), m_nCount(0)
{
    if (!hooks || count <= 0)
        return;
    m_pHooks = new XStartupHook[count];
    std::copy(hooks, hooks + count, m_pHooks);
    std::stable_sort(m_pHooks, m_pHooks + count, [](const XStartupHook& a, const XStartupHook& b) {
        return a.nStep < b.nStep;
    });
    try {
        for (int i = 0; i < count; i++) {
            if (m_pHooks[i].pfnInit)
                m_pHooks[i].pfnInit();
            m_nCount = i + 1; // this hook's exit runs from now on
        }
    } catch (...) {
        // No destructor follows a failed constructor: undo what was built, then report.
        RunExits();
        throw;
    }
}

XStartupScope::~XStartupScope()
{
    RunExits();
}

void XStartupScope::RunExits()
{
    XRunExitHooks();
    for (int i = m_nCount - 1; i >= 0; i--) {
        if (m_pHooks[i].pfnExit)
            m_pHooks[i].pfnExit();
    }
    m_nCount = 0;
    delete[] m_pHooks;
    m_pHooks = nullptr;
}
