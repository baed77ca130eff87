// Program entry: the process-wide objects in their start-up order, then the "/touchurl"
// request or the start-up of the viewer (shell/AppStartup.h).
#include "engine/CSettings.h"
#include "foundation/XStartup.h"
#include "shell/AppStartup.h"
#include "shell/IDialogServices.h"

#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    static const XStartupHook kHooks[] = {
        {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
    };
    XStartupScope startup(kHooks, ARRAYSIZE(kHooks));
    if (ServeTouchUrl(__argc, __wargv))
        return 0;
    return RunApp(instance, commandLine, GetDialogServices());
}
