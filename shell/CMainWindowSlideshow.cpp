// The slideshow: timer 7 ticks every 100 ms and pages on once the interval has passed since
// the last page change (the slideshow's own or the user's). See CMainWindow.h.
#include "shell/CMainWindow.h"

#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XIdleTimers.h"
#include "foundation/XLanguage.h"

void CMainWindow::StartSlideshow(int seconds)
{
    slideshowInterval = seconds;
    lastMoveTick = tickCount();
    if (seconds == 0) {
        StopSlideshow();
        return;
    }
    SetTimer(TIMER_SLIDESHOW, 100);
    CStringW text = g_language.GetText(L"TEXT_MSG_SLIDESHOWSTART", L"TEXT");
    CStringW number;
    number.Format(L"%d", seconds);
    text.Replace(L"${TIME}", number);
    ShowMessage(L"%s", static_cast<const wchar_t*>(text));
}

void CMainWindow::StopSlideshow()
{
    if (m_hWnd)
        KillTimer(TIMER_SLIDESHOW);
    slideshowInterval = 0;
    lastMoveTick = 0;
    ShowMessage(L"%s", g_language.GetText(L"TEXT_MSG_SLIDESHOWSTOP", L"TEXT"));
}

void CMainWindow::OnSlideshowTick()
{
    const DWORD now = tickCount();
    if (now - lastMoveTick <= static_cast<DWORD>(slideshowInterval) * 1000u)
        return;
    lastMoveTick = now;
    if (!IsListEmpty()) {
        if (g_settings.bSlideshowRandom)
            MoveRandom(1);
        else
            MovePage(1, 1, 1);
    }
    ResetIdleTimers();
}
