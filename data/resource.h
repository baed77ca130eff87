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

// The main window's skin names: command ids (32779..33377), skin control ids and popup
// menus, as the main window registers them in its skin's ID table.
#define ID_POPUPMENU 131
#define ID_POPUPMENU_BOOKMARK 134
#define ID_POPUPMENU_ABOUT 136
#define ID_POPUPMENU_SLIDESHOW 138
#define CMD_TEST 32779
#define CMD_OPEN 32781
#define CMD_PREV 32783
#define CMD_NEXT 32785
#define CMD_HOME 32787
#define CMD_END 32789
#define CMD_NEXT10 32791
#define CMD_PREV10 32793
#define STATIC_CONTROLPANEL 32799
#define CMD_NEXT1 32805
#define CMD_SHOWMODE_NONE 32818
#define CMD_SHOWMODE_STRETCH 32819
#define STATIC_SYSTEMPANEL 32823
#define CMD_MENU 32825
#define CMD_CLOSE 32827
#define CMD_MAXIMIZE 32829
#define CMD_MINIMIZE 32831
#define CMD_FULLSCREEN 32833
#define CMD_EXIT 32837
#define STATIC_TITLE 32840
#define CMD_HOMEPAGE 32850
#define CMD_TOGGLE_TWOPAGEMODE 32856
#define CMD_SHOWMODE_FITWIDTH 32858
#define CMD_STOREFILE 32862
#define CMD_FILTER_STRETCHWHENSMALL 32866
#define CMD_PAGESELECT 32868
#define CMD_ZOOM_IN 32877
#define CMD_ZOOM_OUT 32878
#define CMD_NEXTPATH 32880
#define CMD_PREVPATH 32881
#define CMD_LOCKTITLEBAR 32883
#define CMD_ZOOM_OFF 32906
#define CMD_ROTATION_NONE 32928
#define CMD_ROTATION_L90 32929
#define CMD_ROTATION_R90 32930
#define CMD_ROTATION_180 32931
#define CMD_EXIFSHOW_TOGGLE 32943
#define CMD_TOGGLE_L2R 32954
#define CMD_TOGGLE_ONEPAGEMODE 32959
#define STATIC_METAINFO 32965
#define STATIC_METAINFOPANEL 32967
#define BROWSERCONTROL_METAINFO 32969
#define STATIC_ZOOM 32972
#define STATIC_ZOOMPANEL 32974
#define CMD_ANIM_NEXT 32975
#define CMD_ANIM_PREV 32976
#define STATIC_ANIMINFOPANEL 32978
#define STATIC_ANIMINFO 32980
#define CMD_SHOWHIDE_ANIMINFO 32982
#define ID_FLASH_AD 32985
#define CMD_LOCKCONTROLBAR 33007
#define CMD_POPUPMENU_SYSTEM 33014
#define CMD_POPUPMENU_BOOKMARK 33016
#define CMD_POPUPMENU_ABOUT 33018
#define CMD_POPUPMENU_SLIDESHOW 33020
#define STATIC_CANVAS 33023
#define CMD_POPUPMENU_SLIDESHOW2 33029
#define CMD_COPY_EXIFINFO 33058
#define CMD_POPUPMENU_SHOWMODE 33074
#define STATIC_SHOWMODE 33076
#define SLIDER_MAIN 33078
#define STATIC_SLIDER_TOOLTIP 33080
#define CMD_STOREFILE_SETTING 33082
#define CMD_STOREFILE_OPEN 33084
#define CMD_ROTATE_TO_LEFT 33102
#define CMD_ROTATE_TO_RIGHT 33104
#define CMD_POPUPMENU_STOREFILE 33106
#define CMD_LAUNCH_GPSLOCATION 33111
#define STATIC_FRAME_L 33113
#define STATIC_FRAME_T 33115
#define STATIC_FRAME_R 33117
#define STATIC_FRAME_B 33119
#define STATIC_THINFRAME_T 33121
#define STATIC_THINFRAME_L 33123
#define STATIC_THINFRAME_R 33125
#define STATIC_THINFRAME_B 33127
#define CMD_SIDEBTN_LEFT 33130
#define CMD_SIDEBTN_RIGHT 33132
#define STATIC_CAPTIONBAR 33137
#define STATIC_TOOLBAR 33139
#define CMD_UPDATE 33141
#define CMD_PLAY_SOUNDNSHOT 33146
#define STATIC_OVERLAY_FILEINFO 33149
#define STATIC_MESSAGEPANEL1 33166
#define STATIC_MESSAGEPANEL2 33168
#define CMD_POPUPMENU_EDIT 33170
#define STATIC_ASKNEXTACTION_PANEL1 33176
#define STATIC_ASKNEXTACTION_PANEL2 33178
#define STATIC_ASKNEXTACTION1 33180
#define STATIC_ASKNEXTACTION2 33182
#define CMD_LOCKCONTROLBAR_SKINBTN 33188
#define CMD_LOCKTITLEBAR_SKINBTN 33190
#define STATIC_EXIFINFO1 33192
#define STATIC_EXIFINFO2 33194
#define BTN_PREVPATH1 33196
#define BTN_PREVPATH2 33198
#define BTN_NEXTPATH1 33200
#define BTN_NEXTPATH2 33202
#define STATIC_CAPTIONBAR_TOP 33206

// The dialog the main window opens and closes at once when it enters full screen.
#define IDD_AUTOCLOSE 132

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

// The main window's commands that jump to an end of the list with a notice (posted at the
// other end of the list by the ask-next-action rule).
#define CMD_HOME_WITH_MESSAGE 33152
#define CMD_END_WITH_MESSAGE 33154
