// XSkinRoot: the tooltip's timing (arming on mouse moves, showing after the delay,
// auto-hide) and the fades of controls.
#include "skin/XSkinRoot.h"

#include "skin/XSkinTooltip.h"

namespace {

const UINT_PTR kShowTimer = 1;
const UINT_PTR kHideTimer = 2;
const UINT kAutoHideMs = 3000;

} // namespace

int XSkinRoot::CreateTooltip()
{
    if (m_tooltip || m_tooltipSettings.style == 2)
        return 0;
    m_tooltip = new XSkinTooltip(this);
    int prepared = 0;
    if (m_tooltipSettings.style == 0)
        prepared = m_tooltip->CreateControl(this);
    else
        prepared = m_tooltip->CreatePopup();
    if (!prepared) {
        delete m_tooltip;
        m_tooltip = nullptr;
        return 0;
    }
    return 1;
}

void XSkinRoot::DeleteTooltip()
{
    if (m_hidden) {
        KillTimer(m_hidden, kShowTimer);
        KillTimer(m_hidden, kHideTimer);
    }
    delete m_tooltip;
    m_tooltip = nullptr;
    m_tooltipOwner = nullptr;
    m_pendingTooltip = nullptr;
    m_pendingAutoHide = 0;
}

void XSkinRoot::ArmTooltip(XSkinControl* control)
{
    if (!m_tooltip || !m_tooltipsEnabled || !m_hidden || !control)
        return;
    m_pendingTooltip = control;
    m_pendingAutoHide = control->m_autoHideTooltip;
    GetCursorPos(&m_pendingCursor);
    const int delay = m_tooltip->GetSettings().showDelay;
    SetTimer(m_hidden, kShowTimer, delay > 0 ? static_cast<UINT>(delay) : USER_TIMER_MINIMUM,
             nullptr);
}

void XSkinRoot::HideTooltipOf(XSkinControl* control)
{
    if (!m_tooltip || !control || control != m_tooltipOwner)
        return;
    m_tooltip->Hide();
    m_tooltipOwner = nullptr;
}

void XSkinRoot::OnTooltipShowTimer()
{
    KillTimer(m_hidden, kShowTimer);
    POINT cursor;
    if (!m_tooltip || !m_pendingTooltip || !GetCursorPos(&cursor) ||
        cursor.x != m_pendingCursor.x || cursor.y != m_pendingCursor.y)
        return; // the mouse moved on: the next move arms again
    if (m_tooltipOwner == m_pendingTooltip && m_tooltip->GetText() == m_pendingTooltip->m_tooltip)
        return; // shown already
    m_tooltipOwner = m_pendingTooltip;
    m_tooltip->Show(m_tooltipOwner, m_tooltipOwner->m_tooltip);
    ProcessInvalidate();
    if (m_pendingAutoHide)
        SetTimer(m_hidden, kHideTimer, kAutoHideMs, nullptr);
}

void XSkinRoot::OnTooltipHideTimer()
{
    if (m_tooltip)
        m_tooltip->Hide();
    KillTimer(m_hidden, kHideTimer);
    ProcessInvalidate();
}

int XSkinRoot::FadeControl(UINT id, int fadeIn, int step)
{
    return m_fader.Fade(id, fadeIn, step);
}
