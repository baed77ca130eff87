// The on-screen message panel and the ask-next-action panel at either end of the list
// (see CMainWindow.h). Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XLanguage.h"
#include "skin/XSkinStatic.h"

#include <cstdarg>

namespace {

// Times in milliseconds. Both timers are stopped by OnTimer at their first tick, so each time
// counts once per showing.
constexpr int kMessageMs = 1000;
constexpr int kAskPanelMs = 2000;

} // namespace

void CMainWindow::ShowMessage(const wchar_t* format, ...)
{
    // The text grows as needed, with no fixed buffer. Names and translated texts should be passed
    // as arguments to "%s", since a percent sign inside the format itself would be read as a
    // conversion.
    CStringW text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    ShowMessageText(text);
}

// Takes the text as it stands, so percent signs in it are harmless here.
void CMainWindow::ShowMessageText(const wchar_t* text)
{
    SetMessagePanelText(text, kMessageMs);
}

void CMainWindow::SetMessagePanelText(const wchar_t* text, int durationMs)
{
    // Null counts as empty, and an empty text hides the panel. The text is stored even when the
    // skin has no such panel.
    messageText = text ? text : L"";
    XSkinStatic* panel = g_settings.bNoCenterMessage2 ? messagePanel2 : messagePanel1;
    if (!panel)
        return;
    if (messageText.IsEmpty()) {
        HideMessagePanel();
        return;
    }
    panel->SetText(messageText);
    // Needed for a panel that is already on the screen: ShowMessagePanel returns early then and
    // would not have the new text redrawn.
    skinRoot.InvalidateRect(panel->GetRect());
    ShowMessagePanel();
    if (m_hWnd) {
        // On the screen now, when its time starts: work that keeps the window busy after
        // a message (a source that did not open is closed, the background shown) must not
        // eat into the time it stays.
        skinRoot.PaintNow();
        // Setting a timer that is still running restarts it, so a second message gets its full
        // time and is not cut off by the first one's.
        SetTimer(TIMER_MESSAGE_PANEL, static_cast<UINT>(durationMs));
    }
}

void CMainWindow::ShowMessagePanel()
{
    XSkinStatic* panel = g_settings.bNoCenterMessage2 ? messagePanel2 : messagePanel1;
    if (!panel || panel->IsShown())
        return;
    panel->SetVisible(1);
    panel->OnShow(1);
    skinRoot.InvalidateAlign(panel);
}

void CMainWindow::HideMessagePanel()
{
    XSkinStatic* panel = g_settings.bNoCenterMessage2 ? messagePanel2 : messagePanel1;
    if (!panel || !panel->IsShown())
        return;
    // The area is marked for redrawing while the panel still counts as shown, so that what lies
    // behind it is painted again.
    skinRoot.InvalidateRect(panel->GetRect());
    panel->SetVisible(0);
    panel->OnShow(0);
    skinRoot.InvalidateAlign(panel);
}

void CMainWindow::ShowAskNextActionPanel(int atEnd)
{
    const CStringW text =
        g_language.GetText(atEnd ? L"TEXT_MSG_LASTPAGE" : L"TEXT_MSG_FIRSTPAGE", L"TEXT");
    // Archives and image folders have separate settings for the same four choices: 0 shows a
    // message, 1 the panel with buttons, 2 wraps round to the other end, 3 goes on to the next or
    // previous path.
    const int action =
        g_appState.bArchiveSource ? g_settings.nLastFileActionArchive : g_settings.nLastFileActionImage;
    switch (action) {
    case 0:
        ShowMessageText(text);
        break;
    case 1: {
        const bool second = g_settings.bNoCenterMessage2 != 0;
        XSkinStatic* panel = second ? askNextActionPanel2 : askNextActionPanel1;
        XSkinStatic* label = second ? askNextAction2 : askNextAction1;
        if (!panel || !label)
            break;
        skinRoot.FadeControl(panel->GetId(), 1, 100);
        label->SetText(text);
        const bool archive = g_appState.bArchiveSource != 0;
        const wchar_t* prev = g_language.GetText(
            archive ? L"TEXT_BTN_PREV_ARCHIVE" : L"TEXT_BTN_PREV_FOLDER", L"TEXT");
        const wchar_t* next = g_language.GetText(
            archive ? L"TEXT_BTN_NEXT_ARCHIVE" : L"TEXT_BTN_NEXT_FOLDER", L"TEXT");
        // The texts go to the buttons of both panel variants, so it does not matter here which one
        // is in use.
        skinRoot.SetControlText(BTN_PREVPATH1, prev);
        skinRoot.SetControlText(BTN_PREVPATH2, prev);
        skinRoot.SetControlText(BTN_NEXTPATH1, next);
        skinRoot.SetControlText(BTN_NEXTPATH2, next);
        SetTimer(TIMER_ASK_NEXT_ACTION, kAskPanelMs);
        break;
    }
    case 2: {
        int count = 0;
        bool pairFromStart = false;
        if (workerHost) {
            // MovePage calls this method with the same lock held, so the lock must be one that its
            // owning thread can take again.
            XAutoLock hold(workerHost->viewState.lock);
            CFileList& list = workerHost->viewState.fileList;
            count = list.GetCount();
            // Two files shown side by side are the first and the last page at once. Wrapping would
            // show the same pair again, so the message is shown instead, as for a list of one.
            pairFromStart = count == 2 && list.GetCurrentIndex() == 0 && list.IsAtLastPage();
        }
        if (count <= 1 || pairFromStart)
            ShowMessageText(text);
        else
            PostMessage(WM_COMMAND, atEnd ? CMD_HOME_WITH_MESSAGE : CMD_END_WITH_MESSAGE, 0);
        break;
    }
    case 3:
        // Posted, not called: the change of path starts after MovePage has returned and let go of
        // the list.
        PostMessage(WM_COMMAND, atEnd ? CMD_NEXTPATH : CMD_PREVPATH, 0);
        break;
    default:
        break;
    }
}

// The timer passes 1 for a soft fade; a page change passes 0, so the panel is gone before the new
// page is drawn.
void CMainWindow::HideAskNextActionPanel(int fade)
{
    XSkinStatic* panel = g_settings.bNoCenterMessage2 ? askNextActionPanel2 : askNextActionPanel1;
    if (!panel || !panel->IsShown())
        return;
    if (fade)
        skinRoot.FadeControl(panel->GetId(), 0, 50);
    else
        panel->SetVisible(0);
}
