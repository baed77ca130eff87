// Start-up construction of the process-wide objects, and their tear-down.
//
// The objects that exist once per process are built in one fixed order, numbered by
// XStartupStep. C++ orders static construction only inside one file, so the steps the
// foundation owns (the two records of XAppGlobals.h and the registered window messages
// of XWindowMessages.h) are all defined in XStartup.cpp, in step order, and are ready
// before any entry point runs (test programs included). Two further objects build
// themselves: our string layer needs no construction (step 1) and the language table
// g_language and the stopwatch g_perfTimer depend on nothing built here.
//
// The higher subsystems join through hooks: each provides an init and an exit
// function for its step (the settings record in step 3, the image library's globals
// and codec registrations in step 8, the window snapper's lists and the library
// module handles in step 10), and the program lists them once in a table that it
// hands to an XStartupScope first thing in its entry point:
//
//     static const XStartupHook kHooks[] = {
//         {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
//         {XSTARTUP_IMAGE_LIBRARY, InitImageLibrary, ExitImageLibrary},
//     };
//     XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
//
// A hook may rely on every lower subsystem and on the foundation's objects, which are
// all built by then; the hooks run in step order whatever their order in the table.
//
// Objects built on first use register their release with XAddExitHook when they are
// built. At exit the registered exit hooks run first (latest first), then the step
// hooks' exit functions in reverse order, then, after the entry point has returned, the
// foundation's own objects go in reverse order of their construction.
#pragma once

#include <windows.h>

enum XStartupStep
{
    XSTARTUP_ATL = 1,                 // our string and container layer (nothing to build)
    XSTARTUP_LANGUAGE = 2,            // the language table g_language (built by itself)
    XSTARTUP_SETTINGS = 3,            // hook: the settings record
    XSTARTUP_APP_CONFIG = 4,          // g_appConfig
    XSTARTUP_APP_STATE = 5,           // g_appState
    XSTARTUP_OPTIONSAVED_MESSAGE = 6, // WM_PN_OPTIONSAVED
    XSTARTUP_STOPWATCH = 7,           // the process stopwatch g_perfTimer (built by itself)
    XSTARTUP_IMAGE_LIBRARY = 8,       // hook: image library globals, codec registrations
    XSTARTUP_MESSAGES = 9,            // skin, tray, hyperlink, HTTP and shell messages
    XSTARTUP_MODULES = 10,            // hook: window snapper lists, library module handles
    XSTARTUP_LATE_MESSAGES = 11,      // autocomplete, monitor, zoom and batch messages
};

typedef void (*XStartupFn)();

struct XStartupHook
{
    int nStep;          // an XStartupStep
    XStartupFn pfnInit; // may be null
    XStartupFn pfnExit; // may be null
};

// Runs the higher subsystems' start-up hooks for the lifetime of the object. One
// scope per process, made and ended on the user-interface thread in the entry point.
class XStartupScope
{
public:
    // Runs every hook's init function, ordered by step; hooks of one step keep their
    // table order. The table is copied.
    XStartupScope(const XStartupHook* hooks, int count);
    // Runs the exit hooks registered so far (latest first), then the exit function of
    // every hook whose init ran, in the reverse order of the inits.
    ~XStartupScope();
    XStartupScope(const XStartupScope&) = delete;
    XStartupScope& operator=(const XStartupScope&) = delete;

private:
    void RunExits();

    XStartupHook* m_pHooks; // in init order
    int m_nCount;
};

// Registers a function that releases an object built on first use. Any thread, also
// during static initialisation. The functions run once each, latest first, when the
// XStartupScope ends, or after the entry point has returned when no scope ran them.
// false when the table of 64 entries is full or the function is null.
bool XAddExitHook(XStartupFn pfnExit);

// Runs and forgets the exit hooks registered so far, latest first. XStartupScope and
// the process's end call it.
void XRunExitHooks();
