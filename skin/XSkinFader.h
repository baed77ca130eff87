// XSkinFader: the alpha animations of a skin root's controls. A fade in shows a hidden
// control at alpha 0 and raises its alpha by a step per tick; a fade out lowers it and
// hides the control at the end, leaving its alpha at 255 so that a later show is opaque.
// The root ticks it every 20 ms (timer 3 of its hidden window).
//
// A member of the root; the controls are the root's. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class XSkinControl;
class XSkinRoot;

class XSkinFader
{
public:
    explicit XSkinFader(XSkinRoot* root) : m_root(root) {}
    XSkinFader(const XSkinFader&) = delete;
    XSkinFader& operator=(const XSkinFader&) = delete;

    // Starts fading the control with the id: 1 started; 0 for a step of 0 or less, an
    // unknown id, a fade the same way already running, or a fade in of a shown control at
    // alpha 255. A fade the other way is replaced.
    int Fade(UINT id, int fadeIn, int step);
    // One tick: every running fade moves by its step; finished fades end.
    void Step();
    // Forgets every fade (the skin unloads).
    void Clear() { m_entries.RemoveAll(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }

private:
    struct Entry
    {
        UINT id;
        XSkinControl* control;
        int fadeIn;
        int step;  // alpha per tick, negative for fading out
        int alpha; // may run past 0..255
    };

    XSkinRoot* m_root;
    CAtlList<Entry> m_entries;
};
