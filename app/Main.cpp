// Program entry: the "/touchurl" request, or the start-up of the viewer (shell/AppStartup.h).
#include "shell/AppStartup.h"
#include "shell/IDialogServices.h"

#include <windows.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    if (ServeTouchUrl(__argc, __wargv))
        return 0;
    return RunApp(instance, commandLine, GetDialogServices());
}
