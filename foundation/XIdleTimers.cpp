/*
 * Makes Windows treat the user as active by simulating a mouse move of zero length, then switches
 * the screen saver and power-off settings off and back to restart their timers. ResetIdleTimers
 * first lifts the block on resets by simulated input, if it can read that setting, and puts the
 * old value back right after the move.
 */
#include "foundation/XIdleTimers.h"

#include "foundation/XSystemFolder.h"

#include <windows.h>

#include <cstring>

namespace {

void SendEmptyMouseMove()
{
    const CStringW systemFolder = GetSystemFolder();
    if (systemFolder.IsEmpty())
        return;
    // The file name is appended directly, so the folder must end with a backslash.
    HMODULE user32 = LoadLibraryW(systemFolder + L"user32.dll");
    if (!user32)
        return;
    typedef UINT(WINAPI * PFN_SendInput)(UINT, LPINPUT, int);
    auto sendInput = reinterpret_cast<PFN_SendInput>(GetProcAddress(user32, "SendInput"));
    if (sendInput) {
        INPUT input;
        memset(&input, 0, sizeof(input));
        input.type = INPUT_MOUSE;
        input.mi.dx = 0;
        input.mi.dy = 0;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        // The record size is that of this build's INPUT (28 bytes on 32-bit, 40 on 64-bit).
        sendInput(1, &input, static_cast<int>(sizeof(INPUT)));
    }
    FreeLibrary(user32);
}

// Switches a boolean system setting off and back on, which restarts its idle timer.
void ToggleSetting(UINT getAction, UINT setAction)
{
    BOOL active = FALSE;
    if (!SystemParametersInfoW(getAction, 0, &active, 0))
        return;
    SystemParametersInfoW(setAction, FALSE, nullptr, SPIF_SENDCHANGE);
    // Writes back the value read above, so a setting that was off stays off.
    SystemParametersInfoW(setAction, static_cast<UINT>(active), nullptr, SPIF_SENDCHANGE);
}

} // namespace

void ResetIdleTimers()
{
    BOOL blockResets = FALSE;
    const bool changed =
        SystemParametersInfoW(SPI_GETBLOCKSENDINPUTRESETS, 0, &blockResets, 0) != 0;
    if (changed)
        SystemParametersInfoW(SPI_SETBLOCKSENDINPUTRESETS, FALSE, nullptr, SPIF_SENDCHANGE);
    SendEmptyMouseMove();
    if (changed)
        SystemParametersInfoW(SPI_SETBLOCKSENDINPUTRESETS, static_cast<UINT>(blockResets), nullptr,
                              SPIF_SENDCHANGE);
    ToggleSetting(SPI_GETSCREENSAVEACTIVE, SPI_SETSCREENSAVEACTIVE);
    ToggleSetting(SPI_GETPOWEROFFACTIVE, SPI_SETPOWEROFFACTIVE);
}
