// Letting a window's pending messages through during a long step on the user-interface
// thread (the main window while an archive opens).
#pragma once

#include <windows.h>

// Dispatches the window's pending messages (PeekMessageW with PM_REMOVE, TranslateMessage,
// DispatchMessageW) until its queue is empty or 100 ms have passed. Calling thread's
// queue only; the window must belong to the calling thread.
void PumpMessages(HWND window);
