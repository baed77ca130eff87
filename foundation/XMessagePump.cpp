#include "foundation/XMessagePump.h"

void PumpMessages(HWND window)
{
    const DWORD start = GetTickCount();
    MSG message;
    if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE))
        return;
    for (;;) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        // Unsigned difference: the 100 ms bound holds across the wrap of the tick count.
        if (GetTickCount() - start > 100)
            break;
        if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE))
            break;
    }
}
