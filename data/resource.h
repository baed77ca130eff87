// Ids of the program's resources: icons, menus, dialogs, their controls and the
// main window's commands. The resource scripts include this header, and the
// program reads it at run time (data\resource.h beside the program) to map the
// control and dialog names that the language files use to their ids.
//
// Rules, checked by the foundation tests:
// - one "#define NAME value" per line, the value in decimal (the run-time reader
//   compares the value text with the decimal id, so 0x10 would never be found);
// - every name once; names beginning with '_' are not read at run time;
// - keep each block sorted by value and add new blocks at the end, so that
//   additions from different branches rarely touch the same lines.
// - no include guard: identical redefinitions are harmless, and a "#define"
//   without a value would be read as a name without an id.
