// The command-line switches. A command line that starts with "/" names a switch (its
// first blank-separated token, compared exactly, case included) and maybe an argument;
// any other command line names what to open and is left to the main window.
//
//   /regall        register the file types for all users, then for the current user,
//                  then the default-program entry; ends the process
//   /unregall      the same three unregistered, in the same order; ends
//   /setdefaultprogram   the default-program entry; ends
//   /checkcacls    nothing; ends
//   /transform     the batch conversion dialog with the (quoted or plain) paths after
//                  the switch, then the settings saved; ends
//   /usemmf NAME   the command line is read from the shared memory NAME and handled in
//                  its place; "NAME_event" is signalled once it was taken
//   anything else, and /launch_app_assoc_reg_ui_if_win8: the program starts normally
//
// User-interface thread, before the main window exists.
#pragma once

#include "atl/XAtl.h"

class IDialogServices;

// 1 when the process is to end now, 0 to go on with the main window. "/usemmf" replaces
// commandLine with the text it read.
int ProcessCommandLine(CStringW& commandLine, IDialogServices& services);
