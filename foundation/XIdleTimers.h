// Keeping the machine awake during a slideshow. User-interface thread (the main window's
// timers).
#pragma once

// Sends one empty mouse move through SendInput ("user32.dll" from the system folder; the
// SPI_SETBLOCKSENDINPUTRESETS setting cleared around it when it was set) and switches the
// screen-saver-active and power-off-active settings off and back to their former values,
// which restarts their idle timers.
void ResetIdleTimers();
