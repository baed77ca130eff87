// The window messages that components exchange, registered by name with
// RegisterWindowMessageW before the program's entry point (see XStartup.h). Each id is
// kept in a global of the same name as its registered text, so every process of the
// program gets the same numbers; components compare incoming message ids with these.
//
// The ids are valid once static initialisation is over: read them in functions, never
// from another file's static initialiser. They are not changed afterwards.
#pragma once

#include <windows.h>

// The main window, to the other instances' main windows after it saved the settings.
extern UINT WM_PN_OPTIONSAVED;

// Skin toolkit: notices of the skin controls to their host.
extern UINT WM_XSKINNOTIFY_COMBOBOX_CHANGED;
extern UINT WM_XSKINNOTIFY_LISTBOX_SELCHANGE;
extern UINT WM_XSKINNOTIFY_LISTBOX_MOUSECLICK;
extern UINT WM_XSKINNOTIFY_LISTBOX_ACTIVEITEM;
extern UINT WM_XSKINNOTIFY_LISTBOX_DRAGITEM;
// Skin toolkit: the root's messages to its own hidden window.
extern UINT WM_XSKIN_INVALIDATE;
extern UINT WM_XSKIN_PROCESSCOMMAND;
extern UINT WM_XSKIN_INVALIDATEALIGN;
extern UINT WM_XSKIN_PROCESS_NEXTPOPUPMENU;
// The second global registered under the name "WM_XSKIN_PROCESS_NEXTPOPUPMENU" (so the
// same id): the message the root posts to its host after every delivered command.
extern UINT WM_XSKIN_PROCESS_NEXTPOPUPMENU2;
extern UINT WM_XSKINNOTIFY_MOUSEOVER;
extern UINT WM_XSKINNOTIFY_MOUSELEAVE;
extern UINT WM_XSKINNOTIFY_SLIDER_CHANGING;
extern UINT WM_XSKINNOTIFY_SLIDER_CHANGED;

extern UINT WM_TRAY_NOTIFY;
// The dialogs' hyperlink control.
extern UINT WM_HYPERLINK_STATIC_NOTIFY;

// HTTP client: posted by a download thread to its notify window, wParam the job id.
extern UINT WM_XHTTP_START;
extern UINT WM_XHTTP_PROGRESS;
extern UINT WM_XHTTP_COMPLETE;
extern UINT WM_XHTTP_ERR;

// Shell folder tree and folder chooser.
extern UINT WM_USER_SHELL_CHANGE_NOTIFY;
extern UINT WM_XSHELL_NOTIFY_PATHCHANGED;
extern UINT WM_XSHELL_NOTIFY_SHELLCOMMAND;
extern UINT WM_XSHELL_NOTIFY_LISTSELCHANGED;
extern UINT WM_XSHELL_NOTIFY_LISTFILEDBLCLKED;

// Path autocomplete edit and its list.
extern UINT WM_AUTOCOMPLETE_UPDATE;

// Folder and file change monitors, to the main window.
extern UINT WM_DIRECTORY_CHANGE_MONITOR;
extern UINT WM_FILECHANGEMONITOR;

// Zoom navigator control, to the main window.
extern UINT WM_XCustomZoom_MOVEPOS;

// Batch conversion worker, to its dialog.
extern UINT WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED;
extern UINT WM_EDIT_WORKER_NOTIFY_OPENFAIL;
extern UINT WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB;
extern UINT WM_EDIT_WORKER_NOTIFY_ERROR;
extern UINT WM_EDIT_WORKER_NOTIFY_WORKING;
