// The program's own message box, used everywhere instead of MessageBoxW: a modal box with
// the program's icon (resource 130 of the module given to Init), the message on a white
// area above a thin grey line and up to three push buttons in a right-aligned row. It
// answers with MessageBoxW's result codes. The box runs its own message loop, so timers
// and posted messages of the thread's other windows keep running while it is open; only
// the owner is disabled. A timed notice without buttons closes itself.
//
// Threads: user-interface thread only (Init and SetButtonTexts included).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The eight button texts, in this order. Their built-in defaults are the Korean texts;
// the shell replaces them with the language file's texts at start-up.
struct XMessageBoxButtonTexts
{
    enum Index
    {
        BUTTON_OK,
        BUTTON_CANCEL,
        BUTTON_ABORT,
        BUTTON_RETRY,
        BUTTON_IGNORE,
        BUTTON_YES,
        BUTTON_NO,
        BUTTON_CONTINUE,
        BUTTON_COUNT
    };
    CStringW texts[BUTTON_COUNT];

    XMessageBoxButtonTexts();
};

// Process-wide settings of every box: made on first use by XMessageBox::GetSettings and
// destroyed at exit.
struct XMessageBoxSettings
{
    HINSTANCE moduleHandle; // icon and dialog-template instance; null until Init
    HICON icon;             // null when resource 130 could not be loaded
    CStringW defaultCaption;
    XMessageBoxButtonTexts buttonTexts;
    bool ownsIcon; // the icon came from LoadIconWithScaleDown and is destroyed at exit

    XMessageBoxSettings();
    ~XMessageBoxSettings();
    XMessageBoxSettings(const XMessageBoxSettings&) = delete;
    XMessageBoxSettings& operator=(const XMessageBoxSettings&) = delete;
};

class XMessageBox
{
public:
    // Button sets (bits 0-3 of the flags of Show).
    enum : UINT
    {
        SET_OK = 0,
        SET_OK_CANCEL = 1,
        SET_NONE = 2,
        SET_YES_NO_CANCEL = 3,
        SET_YES_NO = 4,
        SET_RETRY_CANCEL = 5,
        SET_CANCEL_RETRY_CONTINUE = 6,
        SET_MASK = 0x0F,
        // Default button (bits 8-11): the button that gets the keyboard focus.
        DEFAULT_BUTTON1 = 0x000,
        DEFAULT_BUTTON2 = 0x100,
        DEFAULT_BUTTON3 = 0x200,
        DEFAULT_MASK = 0xF00,
        // The timed notice of ShowTimed: no buttons, no system menu, commands ignored.
        TIMED_MODE = 0x20000000
    };
    // Ids of the three push buttons, left to right.
    enum
    {
        ID_BUTTON1 = 101,
        ID_BUTTON2 = 102,
        ID_BUTTON3 = 103
    };
    // Id and period of the box's timer.
    enum
    {
        TIMER_ID = 1,
        TIMER_PERIOD_MS = 100
    };

    // Stores the default caption and the module whose icon 130 and dialog instance are
    // used. Only the first call counts: later calls, once a module is set, do nothing.
    static void Init(const wchar_t* defaultCaption, HINSTANCE moduleHandle);
    // Each non-empty (and non-null) text replaces the stored one; the others keep theirs.
    static void SetButtonTexts(const wchar_t* ok, const wchar_t* cancel, const wchar_t* abort,
                               const wchar_t* retry, const wchar_t* ignore, const wchar_t* yes,
                               const wchar_t* no, const wchar_t* continueText);
    // Shows the box modally and returns the button result (IDOK, IDCANCEL, IDYES, IDNO,
    // IDRETRY, IDCONTINUE, or the command id for the sets without buttons); 0 when the box
    // could not be made or was destroyed by somebody else. caption null: the default.
    static int Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
    // Shows a notice without buttons that closes itself after about milliseconds (in
    // steps of TIMER_PERIOD_MS) and ignores Enter, Esc and every command.
    static void ShowTimed(HWND owner, const wchar_t* text, const wchar_t* caption,
                          int milliseconds);

    static XMessageBoxSettings& GetSettings();

    // The result of a command for a button set (the set's table; the command id itself for
    // the sets without buttons).
    static int GetCommandResult(UINT buttonSet, int commandId);

private:
    XMessageBox();
    ~XMessageBox();
    XMessageBox(const XMessageBox&) = delete;
    XMessageBox& operator=(const XMessageBox&) = delete;

    bool BuildTemplate(const wchar_t* captionOrNull, UINT flags);
    int RunModal(UINT flags, HWND owner);
    friend INT_PTR CALLBACK XMessageBoxDialogProc(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam);
    void OnInitDialog();
    void CreateButtons();
    void RenderMessage();
    bool LayoutButtons();
    void CenterOnOwner();
    bool OnKeyDown(MSG* message);
    void OnCommand(int id);
    void OnTimer();
    void OnPaint();
    void OnActivate(bool nowActive);
    int MeasureButton(HDC dc, const wchar_t* caption) const;
    void MeasureText(const wchar_t* text, HDC dc);
    void GetWorkArea(RECT* workArea) const;
    static void FitToWorkArea(RECT* rect, const RECT& workArea);
    int Scale(int value) const { return MulDiv(value, dpi, 96); }
    bool IsTimed() const { return (flags & TIMED_MODE) != 0; }
    bool IsOwnWindow(HWND window) const;
    void FreeMessageBitmap();

    CStringW caption;
    CStringW text;
    const XMessageBoxButtonTexts* buttonTexts; // the settings' texts, not owned
    int remainingMs;
    HGLOBAL dialogTemplate; // owned; freed when the loop ends
    HWND dialog;
    HWND owner;
    int active;
    UINT flags;
    HWND button1;
    HWND button2;
    HWND button3;
    HFONT messageFont; // owned
    int textWidth;
    int textHeight;
    int minContentWidth;
    HBITMAP messageBitmap; // owned: 24-bit top-down DIB section of the message area
    SIZE messageBitmapSize;
    int done;
    int result;
    int buttonCount;
    int dpi;
};
