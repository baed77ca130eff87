// XWindowSnapper: magnetic edges for a top-level window. While the user drags or resizes
// the window, an edge that comes within snapDistance pixels of an edge of another visible
// top-level window, or of a monitor's work area, jumps onto that edge. The snapper sits in
// front of the window's procedure (the program's subclass chain, atl/XWindowSubclass.h)
// and adjusts the rectangles the system proposes during the move or size loop. Edges are
// the visible ones: the invisible frame that the desktop window manager adds around some
// windows is measured and left out, so that visible frames meet.
//
// The targets are gathered once per move or size loop (at WM_ENTERSIZEMOVE) into lists
// that all snappers of the process share; they stay until the next loop begins, so the
// program's own moves of the window between loops snap against the last loop's targets
// (before the first loop there are none and nothing snaps).
//
// Calling thread: the user-interface thread that owns the hooked window, for every member
// and the shared lists (no locks).
#pragma once

#include <windows.h>

#include "atl/XAtl.h"

class XWindowSnapper
{
public:
    XWindowSnapper();
    // Unhooks as Detach does.
    ~XWindowSnapper();
    XWindowSnapper(const XWindowSnapper&) = delete;
    XWindowSnapper& operator=(const XWindowSnapper&) = delete;

    // Hooks the window (unhooking the one hooked before) and sets the switches below to
    // their defaults. 0 when another snapper hooks the window already or the window is
    // not one of this thread's: the window then stays unhooked.
    int Attach(HWND window);
    // Unhooks; 0 when nothing was hooked. The window (when it still exists) keeps every
    // other subclasser and its own procedure, whatever order they were attached in.
    int Detach();
    // The hooked window; null when none.
    HWND GetWindow() const { return hwnd; }

    // Empties the process-wide target lists (the main window's destructor).
    static void ClearSharedLists();
    // The snapper hooking a window; null when none.
    static XWindowSnapper* FromWindow(HWND window);

    int snapWhileSizing; // snap while the window is resized too (1 after Attach)
    int snapDistance;    // pixels (12)
    int snapToScreen;    // the monitors' work areas are targets (1)
    int snapToWindows;   // other top-level windows are targets (1)

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR id, DWORD_PTR ref);
    // Gathers the shared targets and work areas for a loop that begins.
    void CollectTargets();
    // Measures the invisible frame once (while the left and bottom borders are 0).
    void MeasureInvisibleBorders();
    // Snaps a proposed window rectangle in place; true when it changed.
    bool Snap(RECT& rect, int sizingFlag);

    HWND hwnd;
    int inMoveSize;    // a move or size loop runs
    int sizing;        // the running loop resizes
    POINT startCursor; // cursor (screen) when the loop began
    RECT startRect;    // window rectangle when the loop began
    RECT borders;      // invisible frame: left, top, right, bottom widths
};

// The visible rectangle of a window: its extended frame bounds when the desktop window
// manager gives them, else GetWindowRect. 0 when neither can be read.
int GetVisibleWindowRect(HWND window, RECT* rect);

// The snap of one proposed window rectangle, from plain data (screen coordinates):
//   proposed, current: the window rectangles (invisible frame included) proposed by the
//     system and in force now;
//   borders: the invisible frame's widths (left, top, right, bottom);
//   targets: visible rectangles of the candidate windows, top of the Z order first, then
//     the monitors' work areas; workAreas: the monitors' work areas;
//   sizing: the window is resized (snap the moving edges only) rather than moved;
//   distance: the snap distance.
// *snapped gets the window rectangle to apply. false (snapped untouched) when nothing
// snaps, when the result would be narrower or lower than 10 pixels, or when it would lie
// outside every work area.
bool SnapRect(const RECT& proposed, const RECT& current, const RECT& borders,
              const CAtlArray<RECT>& targets, const CAtlArray<RECT>& workAreas, int sizing,
              int distance, RECT* snapped);
