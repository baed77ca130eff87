// The main window's switches of the show mode, the filter mode and the bar locks. The
// posting toggles only post the command of the next value (the setting changes when that
// command is handled) and show the next value's name at once.
//
// Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"
#include "shell/MainWindowCallTrace.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"

namespace {

// Show modes: 0 actual size, 1 fit to window, 2 fit to width, 3 two pages left to right,
// 4 two pages right to left.
const UINT kShowModeCommands[5] = {CMD_SHOWMODE_NONE, CMD_SHOWMODE_STRETCH, CMD_SHOWMODE_FITWIDTH,
                                   CMD_SHOWMODE_TWO_L2R, CMD_SHOWMODE_TWO_R2L};

} // namespace

int ShowModeOfCommand(UINT id)
{
    if (id == CMD_TOGGLE_ONEPAGEMODE)
        return 1;
    for (int mode = 0; mode < 5; mode++)
        if (kShowModeCommands[mode] == id)
            return mode;
    return -1;
}

const wchar_t* ShowModeMessageKey(int showMode)
{
    static const wchar_t* const kKeys[5] = {L"TEXT_SHOWMODE_NONE", L"TEXT_SHOWMODE_FIT2WINDOW",
                                            L"TEXT_SHOWMODE_FIT2WIDTH", L"TEXT_SHOWMODE_TWO_L2R",
                                            L"TEXT_SHOWMODE_TWO_R2L"};
    return showMode >= 0 && showMode < 5 ? kKeys[showMode] : L"";
}

const wchar_t* FilterModeMessageKey(int filterMode)
{
    static const wchar_t* const kKeys[3] = {L"TEXT_FILTERMODE_NONE", L"TEXT_FILTERMODE_BILINEAR",
                                            L"TEXT_FILTERMODE_SHARPEN"};
    return filterMode >= 0 && filterMode < 3 ? kKeys[filterMode] : L"";
}

UINT NextFilterModeCommand(int filterMode)
{
    switch (filterMode) {
    case 0:
        return CMD_FILTER_BILINEAR;
    case 1:
        return CMD_FILTER_SHARPEN;
    case 2:
        return CMD_FILTER_NONE;
    default:
        return 0;
    }
}

UINT NextTwoPageModeCommand(int showMode)
{
    return showMode == 3 ? CMD_SHOWMODE_TWO_R2L : CMD_SHOWMODE_TWO_L2R;
}

UINT NextTwoPageDirectionCommand(int showMode)
{
    // Fit to width (2) goes to two pages left to right, as from 0 and 1.
    return showMode == 3 ? CMD_SHOWMODE_TWO_R2L
           : showMode >= 0 && showMode <= 4 ? CMD_SHOWMODE_TWO_L2R
                                            : 0;
}

UINT NextShowModeCycleCommand(int showMode)
{
    switch (showMode) {
    case 0:
        return CMD_SHOWMODE_STRETCH;
    case 1:
        return CMD_SHOWMODE_TWO_L2R;
    case 2:
        return CMD_SHOWMODE_STRETCH; // fit to width leaves the cycle for fit to window
    case 3:
        return CMD_SHOWMODE_TWO_R2L;
    case 4:
        return CMD_SHOWMODE_NONE;
    default:
        return 0;
    }
}

void CMainWindow::SetShowMode(UINT id)
{
    if (!g_settings.bZoomFix) {
        zoomActive = 0;
        zoomPercent = 100;
    }
    SetRectEmpty(&viewRect);
    const int mode = ShowModeOfCommand(id);
    const wchar_t* text = L"";
    if (mode >= 0) {
        (g_appState.bArchiveSource ? g_settings.nStretchModeA : g_settings.nStretchModeN) = mode;
        text = g_language.GetText(ShowModeMessageKey(mode), L"TEXT");
    }
    PN_CALL(UpdatePanels);
    PN_CALL(ShowImage, 0, 0, 0, -1);
    if (!TracedText(L"ShowMessageText", text))
        ShowMessageText(text);
}

namespace {

// The text a posted show-mode or filter command will confirm; empty for none.
const wchar_t* MessageOfPosted(UINT command)
{
    if (command == 0)
        return L"";
    const int showMode = ShowModeOfCommand(command);
    const wchar_t* key = showMode >= 0 ? ShowModeMessageKey(showMode)
                                       : FilterModeMessageKey(static_cast<int>(command - CMD_FILTER_NONE));
    return g_language.GetText(key, L"TEXT");
}

} // namespace

void CMainWindow::CycleFilterMode()
{
    const UINT next = NextFilterModeCommand(g_settings.nFilterMode);
    if (next)
        PostCommand(next);
    const wchar_t* text = MessageOfPosted(next);
    if (!TracedText(L"ShowMessageText", text))
        ShowMessageText(text);
}

void CMainWindow::ToggleTwoPageMode()
{
    const UINT next = NextTwoPageModeCommand(g_settings.GetStretchMode());
    PostCommand(next);
    const wchar_t* text = MessageOfPosted(next);
    if (!TracedText(L"ShowMessageText", text))
        ShowMessageText(text);
}

void CMainWindow::ToggleTwoPageDirection()
{
    const UINT next = NextTwoPageDirectionCommand(g_settings.GetStretchMode());
    if (next)
        PostCommand(next);
    const wchar_t* text = MessageOfPosted(next);
    if (!TracedText(L"ShowMessageText", text))
        ShowMessageText(text);
}

void CMainWindow::CycleShowMode()
{
    const UINT next = NextShowModeCycleCommand(g_settings.GetStretchMode());
    if (next)
        PostCommand(next);
    const wchar_t* text = MessageOfPosted(next);
    if (!TracedText(L"ShowMessageText", text))
        ShowMessageText(text);
}

void CMainWindow::ToggleTitleBarLock()
{
    int& lock = windowMode == WINDOWMODE_FULLSCREEN ? g_settings.bLockTitlebarFull
                                                     : g_settings.bLockTitlebarNormal;
    lock = lock == 0 ? 1 : 0;
    PN_CALL(UpdateCanvasSize);
    PN_CALL(UpdatePanels);
    PN_CALL(UpdateAutoHideBars, 1);
    PN_CALL(ShowImage, 0, 0, 0, -1);
}

void CMainWindow::ToggleControlBarLock()
{
    g_settings.bLockControlbar = g_settings.bLockControlbar == 0 ? 1 : 0;
    PN_CALL(UpdateCanvasSize);
    PN_CALL(UpdatePanels);
    PN_CALL(UpdateAutoHideBars, 0);
    PN_CALL(ShowImage, 0, 0, 0, -1);
}
