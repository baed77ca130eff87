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

// Archive dialogs and the folder chooser: dialogs, their controls, the chooser's commands.
#define IDOK 1
#define IDCANCEL 2
#define IDC_BTN_OVERWRITE 6
#define IDC_BTN_RENAME 9
#define IDC_BTN_NEWFOLDER 10
#define IDD_PASSINPUT 137
#define IDD_OPEN_PROGRESS 142
#define IDD_ASK_OVERWRITE 162
#define IDD_SELECT_FOLDER 165
#define IDC_COMBO_FOLDER 1019
#define IDC_TREE_FOLDER 1023
#define IDC_CHK_OPEN_SUBFOLDER 1036
#define IDC_STATIC_SKINPANEL 1049
#define IDC_PROGRESS_OPEN 1091
#define IDC_STATIC_LINE 1092
#define IDC_EDIT_PASSWORD 1151
#define IDC_STATIC_SRCIMAGE 1170
#define IDC_STATIC_DSTIMAGE 1173
#define IDC_STATIC_SRC 1177
#define IDC_STATIC_DST 1179
#define IDC_STATIC_SRCPATH 1182
#define IDC_STATIC_DSTPATH 1186
#define IDC_STATIC_ASK_OVERWRITE 1193
#define IDC_STATIC_PASSDESC 1261
#define IDC_STATIC_FOLDER 1306
#define IDC_STATIC_OPENING 1390
#define CMD_SELECT_FOLDER_DESKTOP 33158
#define CMD_SELECT_FOLDER_COMPUTER 33160
#define CMD_SELECT_FOLDER_DOCUMENT 33162
#define CMD_SELECT_FOLDER_PICTURE 33164
