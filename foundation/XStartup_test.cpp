// The process-wide records, the registered window messages and the start-up hooks.
#include "foundation/XAppGlobals.h"
#include "foundation/XStartup.h"
#include "foundation/XWindowMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a fresh record instead of reading g_appConfig, so the result does not depend on what ran
// earlier in the process.
TEST(CAppConfig, StartsEmptyAndZero)
{
    const CAppConfig config;
    for (const CStringW* s :
         {&config.config_id, &config.default_lang_file, &config.second_lang_file,
          &config.URL_HOMEPAGE, &config.URL_COUNTER, &config.URL_VERSIONINFO,
          &config.URL_UPDATEINFO, &config.URL_HELP, &config.URL_MULTILANG_DOWNLOAD})
        EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(config.beta_version, 0);
    EXPECT_EQ(config.is_portable, 0);
    EXPECT_EQ(config.show_select_lang_dlg, 0);
}

TEST(CAppState, InitialValues)
{
    const CAppState state;
    EXPECT_EQ(state.bResetSettings, 0);
    EXPECT_EQ(state.bRestart, 0);
    EXPECT_EQ(state.printSettings, nullptr);
    for (int flag :
         {state.bNegative, state.bGamma, state.bFlip, state.bMirror, state.bArchiveSource,
          state.bHideAnimInfo, state.bHideZoomInfo, state.nRotation})
        EXPECT_EQ(flag, 0);
    EXPECT_EQ(state.nPageFlipStep, 6);
    EXPECT_EQ(state.nBlendStep, 20);
    for (COLORREF c :
         {state.clrActiveFrame, state.clrInactiveFrame, state.clrActiveText, state.clrInactiveText})
        EXPECT_EQ(c, 0u);
    EXPECT_TRUE(state.sVersionText.IsEmpty());
    EXPECT_TRUE(state.sFullVersionText.IsEmpty());

    // Asked of the system.
    MEMORYSTATUSEX status = {};
    // GlobalMemoryStatusEx fails unless the caller sets the structure's size first.
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(state.nTotalPhysMemory, status.ullTotalPhys);
    EXPECT_GT(state.nTotalPhysMemory, 0u);
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    // The raw count goes through the same clamp, so a machine with 32 processors expects 16 here,
    // not 32.
    EXPECT_EQ(state.nProcessorCount, CAppState::ClampProcessorCount(info.dwNumberOfProcessors));

    // The global instance was built the same way before the test program's entry point.
    EXPECT_EQ(g_appState.nTotalPhysMemory, state.nTotalPhysMemory);
    EXPECT_EQ(g_appState.nProcessorCount, state.nProcessorCount);
}

TEST(CAppState, ProcessorCountIsClampedTo16)
{
    // The range is limited at both ends: 0 is raised to 1, 16 stays and 17 drops to 16.
    const std::pair<DWORD, int> cases[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}, {17, 16}, {32, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(CAppState::ClampProcessorCount(c.first), c.second) << c.first;
}

// Pairs a registered name with the address of its id variable. The address needs no run-time
// construction, so the table does not depend on the order of static construction between files;
// the id is read only when a test runs.
struct NamedMessage
{
    const wchar_t* name;
    const UINT* id;
};

// The # operator turns the variable's own name into text and L makes it a wide literal, so
// PN_MESSAGE(WM_TRAY_NOTIFY) gives {L"WM_TRAY_NOTIFY", &WM_TRAY_NOTIFY}. A variable registered
// under another name, as WM_XSKIN_PROCESS_NEXTPOPUPMENU2 is, has to be written out by hand.
#define PN_MESSAGE(m)                                                                              \
    {                                                                                              \
        L## #m, &m                                                                                 \
    }
const NamedMessage kMessages[] = {
    PN_MESSAGE(WM_PN_OPTIONSAVED),
    PN_MESSAGE(WM_XSKINNOTIFY_COMBOBOX_CHANGED),
    PN_MESSAGE(WM_XSKINNOTIFY_LISTBOX_SELCHANGE),
    PN_MESSAGE(WM_XSKINNOTIFY_LISTBOX_MOUSECLICK),
    PN_MESSAGE(WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM),
    PN_MESSAGE(WM_XSKINNOTIFY_LISTBOX_DRAGITEM),
    PN_MESSAGE(WM_XSKIN_INVALIDATE),
    PN_MESSAGE(WM_XSKIN_PROCESSCOMMAND),
    PN_MESSAGE(WM_XSKIN_INVALIDATEALIGN),
    PN_MESSAGE(WM_XSKIN_PROCESS_NEXTPOPUPMENU),
    {L"WM_XSKIN_PROCESS_NEXTPOPUPMENU", &WM_XSKIN_PROCESS_NEXTPOPUPMENU2},
    PN_MESSAGE(WM_XSKINNOTIFY_MOUSEOVER),
    PN_MESSAGE(WM_XSKINNOTIFY_MOUSELEAVE),
    PN_MESSAGE(WM_XSKINNOTIFY_SLIDER_CHANGING),
    PN_MESSAGE(WM_XSKINNOTIFY_SLIDER_CHANGED),
    PN_MESSAGE(WM_TRAY_NOTIFY),
    PN_MESSAGE(WM_HYPERLINK_STATIC_NOTIFY),
    PN_MESSAGE(WM_XHTTP_START),
    PN_MESSAGE(WM_XHTTP_PROGRESS),
    PN_MESSAGE(WM_XHTTP_COMPLETE),
    PN_MESSAGE(WM_XHTTP_ERR),
    PN_MESSAGE(WM_USER_SHELL_CHANGE_NOTIFY),
    PN_MESSAGE(WM_XSHELL_NOTIFY_PATHCHANGED),
    PN_MESSAGE(WM_XSHELL_NOTIFY_SHELLCOMMAND),
    PN_MESSAGE(WM_XSHELL_NOTIFY_LISTSELCHANGED),
    PN_MESSAGE(WM_XSHELL_NOTIFY_LISTFILEDBLCLKED),
    PN_MESSAGE(WM_AUTOCOMPLETE_UPDATE),
    PN_MESSAGE(WM_DIRECTORY_CHANGE_MONITOR),
    PN_MESSAGE(WM_FILECHANGEMONITOR),
    PN_MESSAGE(WM_XCustomZoom_MOVEPOS),
    PN_MESSAGE(WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED),
    PN_MESSAGE(WM_EDIT_WORKER_NOTIFY_OPENFAIL),
    PN_MESSAGE(WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB),
    PN_MESSAGE(WM_EDIT_WORKER_NOTIFY_ERROR),
    PN_MESSAGE(WM_EDIT_WORKER_NOTIFY_WORKING),
};
#undef PN_MESSAGE

// The static initialisers of XStartup.cpp do the registering, so the ids are already there.
// RegisterWindowMessageW returns 0 on failure, which the lower bound catches.
TEST(WindowMessages, RegisteredByTheirNamesBeforeTheEntryPoint)
{
    for (const NamedMessage& m : kMessages) {
        // Registered ids live in 0xC000..0xFFFF; registering the name again gives the same.
        EXPECT_GE(*m.id, 0xC000u) << m.name;
        EXPECT_LE(*m.id, 0xFFFFu) << m.name;
        EXPECT_EQ(*m.id, RegisterWindowMessageW(m.name)) << m.name;
    }
}

TEST(WindowMessages, DistinctNamesGiveDistinctIdsAndTheDoubleNameOne)
{
    EXPECT_EQ(WM_XSKIN_PROCESS_NEXTPOPUPMENU, WM_XSKIN_PROCESS_NEXTPOPUPMENU2);
    for (size_t i = 0; i < ARRAYSIZE(kMessages); i++) {
        for (size_t j = i + 1; j < ARRAYSIZE(kMessages); j++) {
            // Compares names by content, which skips the one pair that shares a name; j starts at
            // i + 1, so each pair is seen once.
            if (wcscmp(kMessages[i].name, kMessages[j].name) != 0) {
                EXPECT_NE(*kMessages[i].id, *kMessages[j].id)
                    << kMessages[i].name << " " << kMessages[j].name;
            }
        }
    }
}

// Records the order in which the hooks of one test run.
std::vector<std::string> g_calls;

void InitSettings()
{
    g_calls.push_back("init 3");
}
void ExitSettings()
{
    g_calls.push_back("exit 3");
}
void InitImage()
{
    g_calls.push_back("init 8");
}
void ExitImage()
{
    g_calls.push_back("exit 8");
}
// Second hook for step 8; it has no exit partner, so it covers both table order within a step and
// a null exit function.
void InitImageCodecs()
{
    g_calls.push_back("init 8b");
}
void InitModules()
{
    g_calls.push_back("init 10");
}
void ExitModules()
{
    g_calls.push_back("exit 10");
}
void ExitFirstUseA()
{
    g_calls.push_back("first use A");
}
void ExitFirstUseC()
{
    g_calls.push_back("first use C");
}
// Registered after A, so it runs first. Its slot is free again by the time it adds C, so the table
// goes from A, B to A, C and C runs before A. XRunExitHooks must call it without holding the lock,
// which one thread cannot take twice.
void ExitFirstUseB()
{
    g_calls.push_back("first use B");
    XAddExitHook(ExitFirstUseC); // registered while the hooks run: runs next
}

TEST(XStartupScope, RunsHooksInStepOrderAndExitsInReverse)
{
    g_calls.clear();
    // Table order differs from step order on purpose; hooks of one step keep theirs.
    const XStartupHook hooks[] = {
        {XSTARTUP_MODULES, InitModules, ExitModules},
        {XSTARTUP_IMAGE_LIBRARY, InitImage, ExitImage},
        {XSTARTUP_SETTINGS, InitSettings, ExitSettings},
        {XSTARTUP_IMAGE_LIBRARY, InitImageCodecs, nullptr},
    };
    {
        // The stable sort turns steps 10, 8, 3, 8 into 3, 8, 8, 10, with InitImage still ahead of
        // InitImageCodecs.
        XStartupScope scope(hooks, ARRAYSIZE(hooks));
        EXPECT_EQ(g_calls, (std::vector<std::string>{"init 3", "init 8", "init 8b", "init 10"}));
        g_calls.clear();
        ASSERT_TRUE(XAddExitHook(ExitFirstUseA));
        ASSERT_TRUE(XAddExitHook(ExitFirstUseB));
    }
    // There is no entry for the codecs hook, whose exit is null and is skipped.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first use B", "first use C", "first use A",
                                                 "exit 10", "exit 8", "exit 3"}));
}

void ThrowingInit()
{
    g_calls.push_back("init throws");
    throw CAtlException(E_OUTOFMEMORY);
}

// InitSettings completes and m_nCount becomes 1; the next init throws before it becomes 2.
// RunExits therefore calls only ExitSettings: a hook whose init threw gets no exit call and must
// undo its own partial work, and later hooks never start.
TEST(XStartupScope, AFailedInitUndoesTheHooksThatRan)
{
    g_calls.clear();
    const XStartupHook hooks[] = {
        {XSTARTUP_SETTINGS, InitSettings, ExitSettings},
        {XSTARTUP_IMAGE_LIBRARY, ThrowingInit, ExitImage},
        {XSTARTUP_MODULES, InitModules, ExitModules},
    };
    EXPECT_THROW(XStartupScope(hooks, ARRAYSIZE(hooks)), CAtlException);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init 3", "init throws", "exit 3"}));
}

TEST(XStartupScope, EmptyTableAndFullExitTable)
{
    {
        // The constructor returns before allocating, yet the destructor still runs the registered
        // exit hooks, so those are gone before the fill below.
        XStartupScope scope(nullptr, 0);
    }
    EXPECT_FALSE(XAddExitHook(nullptr));

    g_calls.clear();
    int added = 0;
    // The same function may be registered many times. The limit of 1000 ends the loop should the
    // table never report that it is full.
    while (XAddExitHook(ExitSettings) && added < 1000)
        added++;
    // 64 entries in all (fewer here if other objects of this program registered some).
    EXPECT_GT(added, 0);
    EXPECT_LE(added, 64);
    XRunExitHooks();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "exit 3"), added);
    g_calls.clear();
    XRunExitHooks(); // each runs once
    EXPECT_TRUE(g_calls.empty());
}

} // namespace
