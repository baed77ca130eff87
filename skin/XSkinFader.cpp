#include "skin/XSkinFader.h"

#include "skin/XSkinRoot.h"

int XSkinFader::Fade(UINT id, int fadeIn, int step)
{
    if (step <= 0)
        return 0;
    fadeIn = fadeIn ? 1 : 0;
    POSITION pos = m_entries.GetHeadPosition();
    while (pos) {
        const POSITION at = pos;
        const Entry& entry = m_entries.GetNext(pos);
        if (entry.id != id)
            continue;
        if (entry.fadeIn == fadeIn)
            return 0;
        m_entries.RemoveAt(at);
        break;
    }
    XSkinControl* control = m_root->GetControl(id);
    if (!control)
        return 0;
    Entry entry = {id, control, fadeIn, fadeIn ? step : -step, 0};
    if (fadeIn) {
        if (!control->IsShown())
            control->SetVisible(1);
        else if (control->GetAlpha() == 255)
            return 0;
        control->SetAlpha(0);
    } else {
        entry.alpha = control->GetAlpha();
    }
    m_entries.AddTail(entry);
    return 1;
}

void XSkinFader::Step()
{
    POSITION pos = m_entries.GetHeadPosition();
    while (pos) {
        const POSITION at = pos;
        Entry& entry = m_entries.GetNext(pos);
        entry.alpha += entry.step;
        const int clamped = entry.alpha < 0 ? 0 : (entry.alpha > 255 ? 255 : entry.alpha);
        if (entry.control->GetAlpha() != clamped)
            entry.control->SetAlpha(clamped);
        if (entry.alpha >= 0 && entry.alpha <= 255)
            continue;
        if (!entry.fadeIn) {
            // hidden at full alpha, so that a later show is opaque
            if (entry.control->IsShown())
                entry.control->SetVisible(0);
            entry.control->SetAlpha(255);
        }
        m_entries.RemoveAt(at);
    }
}
