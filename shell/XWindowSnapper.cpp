// Window snapping (see XWindowSnapper.h).
#include "shell/XWindowSnapper.h"

#include "atl/XWindowSubclass.h"
#include "foundation/XOptionalApi.h"
#include "foundation/XWindowHelpers.h"

#include <dwmapi.h>

#include <climits>
#include <cstdlib>

namespace {

// The process-wide state of the snappers: which snapper hooks which window, and the
// targets of the last move or size loop. User-interface thread only.
struct SnapperShared
{
    // Holds plain pointers and owns no snapper; Attach adds the entry and Detach removes it, so a
    // snapper must detach before it is destroyed.
    CAtlMap<HWND, XWindowSnapper*> hooked;
    CAtlArray<HWND> candidates; // filled by the enumeration and emptied at once
    // What edges snap to: the rectangles of other windows and, with snapToScreen, the monitors'
    // work areas as well.
    CAtlArray<RECT> targets;
    // The work areas once more on their own, for the check that a snapped window is still on a
    // screen.
    CAtlArray<RECT> workAreas;
};

SnapperShared& Shared()
{
    static SnapperShared shared;
    return shared;
}

// Windows that are never targets: the taskbar, the desktop and the shell's menus and fades.
bool IsShellClass(const wchar_t* name)
{
    static const wchar_t* const kClasses[] = {L"Shell_TrayWnd", L"Progman", L"BaseBar",
                                               L"SysFader"};
    for (const wchar_t* shellClass : kClasses) {
        if (wcscmp(name, shellClass) == 0)
            return true;
    }
    return false;
}

// Each test that rejects a window returns TRUE as well, because FALSE would end the enumeration.
// The snapper's own window is not known here; CollectTargets leaves it out.
BOOL CALLBACK CollectCandidate(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    // Starts empty, so that a failed class name query compares as an ordinary window instead of
    // reading an unset buffer.
    wchar_t name[1001] = L"";
    GetClassNameW(window, name, 1000);
    if (IsShellClass(name))
        return TRUE;
    const int state = GetWindowShowState(window);
    if (state == SW_SHOWMAXIMIZED || state == SW_SHOWMINIMIZED)
        return TRUE;
    RECT rect;
    if (!GetVisibleWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
        return TRUE;
    Shared().candidates.Add(window);
    return TRUE;
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM lParam)
{
    // GetMonitorInfoW needs cbSize set before the call. The list to fill comes in through lParam,
    // which lets CollectTargets use this callback for both of its lists.
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return FALSE; // the monitors after it are left out
    reinterpret_cast<CAtlArray<RECT>*>(lParam)->Add(info.rcWork);
    return TRUE;
}

// The cursor where the message being handled was sent from: inside the move loop the
// mouse move that the loop is handling, the position the system moves the window by (the
// cursor itself may already be elsewhere).
POINT MessageCursor()
{
    const DWORD pos = GetMessagePos();
    // The halves are signed: on a monitor left of the primary one x may be -100, which would read
    // as 65436 without the cast to short.
    return POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
}

// True when the two vertical spans overlap or lie at most d apart; a target far above or below
// must not attract a side edge. With d = 12, spans 0..100 and 110..300 count as near, 0..100 and
// 120..300 do not. The 64-bit d keeps the sums from overflowing.
bool OverlapsVertically(const RECT& p, const RECT& t, long long d)
{
    return (p.top >= t.top - d && p.top <= t.bottom + d) ||
           (t.top >= p.top - d && t.top <= p.bottom + d);
}

bool OverlapsHorizontally(const RECT& p, const RECT& t, long long d)
{
    return (p.left >= t.left - d && p.left <= t.right + d) ||
           (t.left >= p.left - d && t.left <= p.right + d);
}

// One pass of the snap: the nearest candidate edge within the distance, the earlier one on
// equal distances. A candidate is {the target's edge, the edge of P it is compared with}.
struct EdgePass
{
    // The largest value, so that the first edge within the distance is always taken.
    long long best = LLONG_MAX;
    long long distance;
    explicit EdgePass(long long d) : distance(d) {}
    // true when the candidate is taken.
    bool Try(long long targetEdge, long long ownEdge)
    {
        const long long dist = targetEdge > ownEdge ? targetEdge - ownEdge : ownEdge - targetEdge;
        // The distance itself still counts: with 12, an edge 12 pixels away snaps and one 13 away
        // does not.
        if (dist > distance || dist >= best)
            return false;
        best = dist;
        return true;
    }
};

} // namespace

// ---- the snap ----------------------------------------------------------------------------

bool SnapRect(const RECT& proposed, const RECT& current, const RECT& borders,
              const CAtlArray<RECT>& targets, const CAtlArray<RECT>& workAreas, int sizing,
              int distance, RECT* snapped)
{
    // The visible rectangles P (proposed) and C (current).
    const long long w = static_cast<long long>(proposed.right) - proposed.left - borders.left -
                        borders.right;
    const long long h = static_cast<long long>(proposed.bottom) - proposed.top - borders.top -
                        borders.bottom;
    // Edges are compared as the user sees them, without the invisible borders; these are added
    // back only to the final result.
    RECT p;
    p.left = proposed.left + borders.left;
    p.top = proposed.top + borders.top;
    p.right = static_cast<LONG>(p.left + w);
    p.bottom = static_cast<LONG>(p.top + h);
    const long long cLeft = static_cast<long long>(current.left) + borders.left;
    const long long cTop = static_cast<long long>(current.top) + borders.top;
    const long long cw = static_cast<long long>(current.right) - current.left - borders.left -
                         borders.right;
    const long long ch = static_cast<long long>(current.bottom) - current.top - borders.top -
                         borders.bottom;
    // A proposal equal to the present place and size is no move, so it must not be pulled to a
    // nearby edge.
    if (p.left == cLeft && p.top == cTop && w == cw && h == ch)
        return false;

    // Start as the proposal itself; the comparison after the passes uses this to see whether any
    // edge moved.
    long long newLeft = p.left, newTop = p.top, newW = w, newH = h;
    const long long d = distance;
    if (sizing) {
        // Only an axis whose size changes has an edge being dragged. Width and height get separate
        // passes, so a corner drag can snap to two different targets.
        if (w != cw) {
            EdgePass pass(d);
            const bool rightEdge = p.left == cLeft; // the right edge is dragged
            for (size_t i = 0; i < targets.GetCount(); i++) {
                const RECT& t = targets[i];
                if (!OverlapsVertically(p, t, d))
                    continue;
                for (long long edge : {static_cast<long long>(t.left), static_cast<long long>(t.right)}) {
                    if (rightEdge) {
                        // The left edge stays and only the width follows: left 100, right 495 and
                        // a target edge at 500 give a width of 400.
                        if (pass.Try(edge, p.right))
                            newW = edge - p.left;
                    } else if (pass.Try(edge, p.left)) {
                        newLeft = edge;
                        // Here the right edge is the fixed one, so the width has to change
                        // together with the left edge or the far side would move.
                        newW = p.right - edge;
                    }
                }
            }
        }
        if (h != ch) {
            EdgePass pass(d);
            const bool bottomEdge = p.top == cTop; // the bottom edge is dragged
            for (size_t i = 0; i < targets.GetCount(); i++) {
                const RECT& t = targets[i];
                if (!OverlapsHorizontally(p, t, d))
                    continue;
                for (long long edge : {static_cast<long long>(t.top), static_cast<long long>(t.bottom)}) {
                    if (bottomEdge) {
                        if (pass.Try(edge, p.bottom))
                            newH = edge - p.top;
                    } else if (pass.Try(edge, p.top)) {
                        newTop = edge;
                        newH = p.bottom - edge;
                    }
                }
            }
        }
    } else {
        // A move keeps the size, so only the position changes. One pass per axis covers both edges
        // of the window, and the nearest of the four pairings over all targets wins.
        EdgePass across(d);
        EdgePass down(d);
        for (size_t i = 0; i < targets.GetCount(); i++) {
            const RECT& t = targets[i];
            if (OverlapsVertically(p, t, d)) {
                if (across.Try(t.left, p.left))
                    newLeft = t.left;
                if (across.Try(t.right, p.left))
                    newLeft = t.right;
                // The window's right edge meets the target's left edge, side by side: with
                // 105..505 and a target edge at 510, the distance is 5 and the left edge becomes
                // 110.
                if (across.Try(t.left, p.right))
                    newLeft = t.left - w;
                if (across.Try(t.right, p.right))
                    newLeft = t.right - w;
            }
        }
        // Tested against the proposed rectangle, not against the left edge just found, so the
        // result does not depend on which axis goes first.
        for (size_t i = 0; i < targets.GetCount(); i++) {
            const RECT& t = targets[i];
            if (OverlapsHorizontally(p, t, d)) {
                if (down.Try(t.top, p.top))
                    newTop = t.top;
                if (down.Try(t.bottom, p.top))
                    newTop = t.bottom;
                if (down.Try(t.top, p.bottom))
                    newTop = t.top - h;
                if (down.Try(t.bottom, p.bottom))
                    newTop = t.bottom - h;
            }
        }
    }

    // An edge that already lies exactly on its target ends here too, as its snapped place is the
    // proposed one.
    if (newLeft == p.left && newTop == p.top && newW == w && newH == h)
        return false; // nothing within the distance
    // A size drag can bring the two edges together or past each other; a visible side below 10
    // pixels is refused and the proposal stands.
    if (newW < 10 || newH < 10)
        return false;
    const RECT result = {static_cast<LONG>(newLeft), static_cast<LONG>(newTop),
                         static_cast<LONG>(newLeft + newW), static_cast<LONG>(newTop + newH)};
    // The snapped rectangle must share some area with at least one work area, otherwise the snap
    // is dropped. An empty list therefore refuses every snap.
    bool onScreen = false;
    for (size_t i = 0; i < workAreas.GetCount() && !onScreen; i++) {
        RECT common;
        onScreen = IntersectRect(&common, &result, &workAreas[i]) != FALSE;
    }
    if (!onScreen)
        return false;
    // Back to a window rectangle: with a left border of 7, a visible edge at 0 means a window edge
    // at -7.
    snapped->left = result.left - borders.left;
    snapped->top = result.top - borders.top;
    snapped->right = result.right + borders.right;
    snapped->bottom = result.bottom + borders.bottom;
    return true;
}

// The extended frame bounds leave out the invisible resize borders that GetWindowRect includes.
// The plain window rectangle is the fallback both when the entry point is missing and when the
// call fails.
int GetVisibleWindowRect(HWND window, RECT* rect)
{
    XOptionalApi& api = GetOptionalApi();
    if (api.pfnDwmGetWindowAttribute &&
        SUCCEEDED(api.pfnDwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, rect,
                                               sizeof(RECT))))
        return 1;
    return GetWindowRect(window, rect) ? 1 : 0;
}

// ---- the snapper -------------------------------------------------------------------------

XWindowSnapper::XWindowSnapper()
    : snapWhileSizing(0), snapDistance(12), snapToScreen(1), snapToWindows(1), hwnd(nullptr),
      inMoveSize(0), sizing(0), startCursor(), startRect(), borders()
{
    // The desktop window manager's entry point, once per process (missing: visible
    // rectangles are window rectangles).
    GetOptionalApi().Load();
}

XWindowSnapper::~XWindowSnapper()
{
    // Removes the hook, which holds this object's address and would otherwise be called with it
    // after the object is gone.
    Detach();
}

// The map of hooked windows is left alone, since the snappers in it are still attached.
void XWindowSnapper::ClearSharedLists()
{
    Shared().candidates.RemoveAll();
    Shared().targets.RemoveAll();
    Shared().workAreas.RemoveAll();
}

XWindowSnapper* XWindowSnapper::FromWindow(HWND window)
{
    XWindowSnapper* snapper = nullptr;
    return Shared().hooked.Lookup(window, snapper) ? snapper : nullptr;
}

int XWindowSnapper::Attach(HWND window)
{
    // Lets go of an earlier window first, which also removes this snapper's own map entry; the
    // FromWindow test below can then only find another snapper.
    Detach();
    hwnd = window;
    // The settings go back to these values on each call, so a caller's own choices must be set
    // after Attach.
    snapWhileSizing = 1;
    snapToScreen = 1;
    snapToWindows = 1;
    snapDistance = 12;
    // A null window, a window that already has a snapper and a failed hook all end without a
    // window, so a later Detach has nothing to undo. The object's address serves both as the
    // hook's id, which Detach needs to remove it, and as the reference handed to SubclassProc.
    if (!window || FromWindow(window) ||
        !ATL::XSubclassWindow(window, SubclassProc, reinterpret_cast<UINT_PTR>(this),
                              reinterpret_cast<DWORD_PTR>(this))) {
        hwnd = nullptr;
        return 0;
    }
    Shared().hooked.SetAt(window, this);
    inMoveSize = 0;
    sizing = 0;
    return 1;
}

int XWindowSnapper::Detach()
{
    if (!hwnd)
        return 0;
    // The window may already be destroyed, and then there is no hook to remove; the map entry has
    // to go in either case. The handle is cleared last because both steps still need it.
    if (IsWindow(hwnd))
        ATL::XUnsubclassWindow(hwnd, SubclassProc, reinterpret_cast<UINT_PTR>(this));
    Shared().hooked.RemoveKey(hwnd);
    hwnd = nullptr;
    inMoveSize = 0;
    sizing = 0;
    return 1;
}

// Takes a snapshot when a move or size loop begins; windows that move or open during the loop are
// not noticed. Both lists are emptied first because all snappers share them.
void XWindowSnapper::CollectTargets()
{
    SnapperShared& shared = Shared();
    shared.targets.RemoveAll();
    shared.workAreas.RemoveAll();
    if (snapToWindows) {
        EnumWindows(CollectCandidate, 0);
        for (size_t i = 0; i < shared.candidates.GetCount(); i++) {
            RECT rect;
            // Without the handle test the window would be held by its own starting place.
            if (shared.candidates[i] != hwnd && GetVisibleWindowRect(shared.candidates[i], &rect))
                shared.targets.Add(rect);
        }
        shared.candidates.RemoveAll();
    }
    if (snapToScreen) {
        EnumDisplayMonitors(nullptr, nullptr, AddWorkArea,
                            reinterpret_cast<LPARAM>(&shared.targets));
        EnumDisplayMonitors(nullptr, nullptr, AddWorkArea,
                            reinterpret_cast<LPARAM>(&shared.workAreas));
    }
}

void XWindowSnapper::MeasureInvisibleBorders()
{
    // Measured until a left or bottom border has been found, then kept. Without the desktop window
    // manager's function both rectangles would be the same, so the borders stay 0.
    if (!GetOptionalApi().pfnDwmGetWindowAttribute || borders.left != 0 || borders.bottom != 0)
        return;
    RECT window, visible;
    if (!GetWindowRect(hwnd, &window) || !GetVisibleWindowRect(hwnd, &visible))
        return;
    // Each border is counted inwards as a positive number: a window edge at 93 with a visible edge
    // at 100 gives 7. SnapRect relies on these signs.
    borders.left = visible.left - window.left;
    borders.top = visible.top - window.top;
    borders.right = window.right - visible.right;
    borders.bottom = window.bottom - visible.bottom;
}

// Changes rect only on success, so callers can go on using it as the unsnapped place when the
// result is false.
bool XWindowSnapper::Snap(RECT& rect, int sizingFlag)
{
    MeasureInvisibleBorders();
    RECT current;
    if (!GetWindowRect(hwnd, &current))
        return false;
    RECT snapped;
    if (!SnapRect(rect, current, borders, Shared().targets, Shared().workAreas, sizingFlag,
                  snapDistance, &snapped))
        return false;
    rect = snapped;
    return true;
}

// Follows one drag through its messages: entering the loop records the start and collects the
// targets, the moving and position messages adjust the proposed rectangle in place, and leaving
// the loop clears the flags.
LRESULT CALLBACK XWindowSnapper::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR, DWORD_PTR ref)
{
    XWindowSnapper* self = reinterpret_cast<XWindowSnapper*>(ref);
    switch (message) {
    case WM_ENTERSIZEMOVE:
        // For a maximized window the flag is not set, so the moving messages of that loop pass
        // through unchanged.
        if (GetWindowShowState(window) != SW_SHOWMAXIMIZED) {
            self->inMoveSize = 1;
            GetWindowRect(window, &self->startRect);
            self->startCursor = MessageCursor();
            self->CollectTargets();
        }
        break;
    case WM_SIZING:
        if (self->inMoveSize)
            self->sizing = 1;
        break;
    case WM_MOVING:
        if (self->inMoveSize && !self->sizing && lParam) {
            // Rebuilt from where the drag began, so that a snapped window follows the
            // cursor again as soon as the unsnapped place is farther than the distance
            // from every target.
            const POINT cursor = MessageCursor();
            RECT rect = self->startRect;
            // The cursor's whole way since the start is applied to the starting rectangle: from
            // 500 to 530 moves it by 30, whatever snaps came between.
            OffsetRect(&rect, cursor.x - self->startCursor.x, cursor.y - self->startCursor.y);
            // The result is not needed: rect holds either the snapped or the unsnapped place, and
            // both have to replace the system's proposal.
            self->Snap(rect, 0);
            *reinterpret_cast<RECT*>(lParam) = rect;
        }
        break;
    case WM_WINDOWPOSCHANGING:
        if (lParam) {
            WINDOWPOS* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            RECT rect = {pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
            // The edge-dragging mode needs both a running size loop and the setting; otherwise the
            // rectangle is treated as a move. Without a snap the proposal stays as it came.
            if (self->Snap(rect, self->sizing && self->snapWhileSizing)) {
                pos->x = rect.left;
                pos->y = rect.top;
                pos->cx = rect.right - rect.left;
                pos->cy = rect.bottom - rect.top;
            }
        }
        break;
    case WM_EXITSIZEMOVE:
        self->inMoveSize = 0;
        self->sizing = 0;
        break;
    case WM_NCDESTROY:
        // The window goes: the snapper lets go of it (the rest of the chain still runs).
        self->Detach();
        break;
    default:
        break;
    }
    // Handled messages go on as well, so the next procedures in the chain see the rectangle
    // already adjusted.
    return ATL::XCallNextSubclassProc(window, message, wParam, lParam);
}
