/*
 * Completes folder paths in a subclassed edit control with a popup list of subfolders. Text
 * changes reach OnEditNotify, which refreshes the suggestions; keys reach OnKeyDown, which moves
 * through the popup, accepts or closes it. A message hook, shared by the registered edits and
 * removed with the last one, lets Enter and Escape get here first. Two flags, bNavigating and
 * bSettingText, keep text written by the code itself from starting a new search.
 */
#include "dialogs/CAutoCompleteDirEdit.h"

#include "dialogs/XWaitCursor.h"
#include "foundation/XAutoHandle.h"

#include <shlwapi.h>
#include <stdlib.h>
#include <wctype.h>

namespace {

// What every completing edit of the process shares: the thread's hook, the number of
// edits using it and the map from edit window to its object (made on first use, freed at
// process exit).
struct SharedState
{
    HHOOK hook = nullptr;
    int instances = 0;
    CAtlMap<HWND, CAutoCompleteDirEdit*>* edits = nullptr;
    ~SharedState() { delete edits; }
};

SharedState& Shared()
{
    static SharedState state;
    return state;
}

bool IsNavigationKey(UINT key)
{
    return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_UP ||
           key == VK_DOWN;
}

} // namespace

// Covers an object that goes while still registered, so the hook can't find a dangling pointer in
// the map. After a normal WM_DESTROY m_bRegistered is false and nothing is left to do.
CAutoCompleteDirEdit::~CAutoCompleteDirEdit()
{
    if (m_bRegistered) {
        BOOL handled = TRUE;
        OnDestroy(WM_DESTROY, 0, 0, handled);
    }
}

// The order matters: InstallHook uses m_hWnd as the map key, so it can run only after the window
// has been subclassed. The hook is set for the calling thread, which must be the edit's own.
bool CAutoCompleteDirEdit::SubclassWindow(HWND notify, HWND edit)
{
    notifyWindow = notify;
    if (!CWindowImplBase::SubclassWindow(edit))
        return false;
    popup.Create(edit);
    notifyId = ::GetDlgCtrlID(edit);
    InstallHook();
    return true;
}

void CAutoCompleteDirEdit::InstallHook()
{
    SharedState& shared = Shared();
    shared.instances++;
    if (!shared.hook)
        shared.hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr,
                                        GetCurrentThreadId());
    if (!shared.edits)
        shared.edits = new CAtlMap<HWND, CAutoCompleteDirEdit*>(17, 0.75f, 0.25f, 2.25f);
    shared.edits->SetAt(m_hWnd, this);
    m_bRegistered = true;
}

LRESULT CAutoCompleteDirEdit::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    bHandled = FALSE;
    if (!m_bRegistered)
        return 0;
    m_bRegistered = false;
    SharedState& shared = Shared();
    if (shared.instances == 1 && shared.hook) {
        UnhookWindowsHookEx(shared.hook);
        shared.hook = nullptr;
    }
    if (shared.instances > 0)
        shared.instances--;
    if (shared.edits) {
        // The entry is found by object, not by window handle. GetNextValue advances pos, so the
        // position to remove is saved beforehand.
        for (POSITION pos = shared.edits->GetStartPosition(); pos;) {
            POSITION at = pos;
            if (shared.edits->GetNextValue(pos) == this) {
                shared.edits->RemoveAtPos(at);
                break;
            }
        }
        if (shared.edits->IsEmpty()) {
            delete shared.edits;
            shared.edits = nullptr;
        }
    }
    if (popup.m_hWnd)
        popup.DestroyWindow();
    return 0;
}

// Enter and Escape for a completing edit reach it before the dialog manager: a key the
// edit used becomes WM_NULL, so no default button and no cancel fire.
LRESULT CALLBACK CAutoCompleteDirEdit::GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    SharedState& shared = Shared();
    // Only messages being removed from the queue count; one merely peeked at would otherwise be
    // handled twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && shared.edits) {
        MSG* msg = (MSG*)lParam;
        if ((msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) ||
            msg->wParam == VK_ESCAPE) {
            CAutoCompleteDirEdit* edit = nullptr;
            if (shared.edits->Lookup(msg->hwnd, edit) && edit &&
                edit->OnKeyDown((UINT)msg->wParam))
                msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(shared.hook, code, wParam, lParam);
}

int CAutoCompleteDirEdit::OnEditNotify(WPARAM wParam)
{
    if (!m_hWnd)
        return 0;
    const UINT code = HIWORD(wParam);
    // ReplaceText sets bSettingText around its own write, because SetWindowTextW raises EN_CHANGE
    // while the call is still running.
    if ((code == EN_CHANGE || code == CBN_EDITCHANGE) && !bSettingText)
        UpdateSuggestions();
    return 1;
}

CStringW CAutoCompleteDirEdit::GetText() const
{
    CStringW text;
    const int length = ::GetWindowTextLengthW(m_hWnd);
    wchar_t* buffer = text.GetBuffer(length + 1);
    const int read = ::GetWindowTextW(m_hWnd, buffer, length + 1);
    text.ReleaseBufferSetLength(read > 0 ? read : 0);
    return text;
}

void CAutoCompleteDirEdit::UpdateSuggestions()
{
    editText = GetText();
    if (!bNavigating) {
        // The thread's caret is the edit's only while the edit has the focus; otherwise the
        // end of the selection is where the caret stands.
        int index = 0;
        if (::GetFocus() == m_hWnd) {
            POINT caret = {};
            GetCaretPos(&caret);
            index = LOWORD(::SendMessageW(m_hWnd, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y)));
        } else {
            DWORD end = 0;
            ::SendMessageW(m_hWnd, EM_GETSEL, 0, (LPARAM)&end);
            index = (int)end;
        }
        // Suggestions need more than two characters and the caret at the end. "C:\" is a folder,
        // so its subfolders are loaded; a following "C:\Wi" is usually no folder, so the list
        // already loaded is only updated for the new text.
        if (editText.GetLength() > 2 && index == editText.GetLength()) {
            if (PathIsDirectoryW(editText))
                FillSuggestions(editText);
            popup.UpdateList(editText);
        } else {
            popup.Hide();
        }
    }
    if (notifyWindow)
        ::SendMessageW(notifyWindow, WM_AUTOCOMPLETE_UPDATE, 1024, notifyId);
}

void CAutoCompleteDirEdit::FillSuggestions(const CStringW& text)
{
    XWaitCursor wait;
    CStringW folder = text;
    // Without a final backslash the parent folder is listed: "C:\Temp" gives "C:\" and so the
    // siblings of Temp, while "C:\Temp\" lists what is inside it. The text must not be empty,
    // which the length check in UpdateSuggestions ensures.
    if (text[text.GetLength() - 1] != L'\\') {
        wchar_t drive[3], dir[256], name[256], extension[256];
        if (_wsplitpath_s(text, drive, 3, dir, 256, name, 256, extension, 256) != 0)
            return; // a folder part of more than 255 characters lists nothing
        folder = drive;
        folder += dir;
    }
    if (folder.IsEmpty())
        return;
    folder.SetAt(0, (wchar_t)towupper(folder[0]));
    if (folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    if (_wcsicmp(folder, lastFolder) == 0 && !popup.allItems.IsEmpty())
        return; // the list is current
    lastFolder = folder;

    WIN32_FIND_DATAW found;
    XAutoFindHandle find(folder + L"*.*", found);
    if (!find.IsValid())
        return; // the old suggestions stay
    popup.allItems.RemoveAll();
    do {
        // In a do-while loop, continue still evaluates the condition, so a skipped entry moves on
        // to the next one.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            continue;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        popup.allItems.Add(folder + found.cFileName + L"\\");
    } while (find.Next(found));
}

// Writes a suggestion into the edit without its final backslash: "C:\Temp\" becomes "C:\Temp". The
// caret goes to the end so that typing continues the path, and the modified flag is set by hand
// because SetWindowTextW clears it.
void CAutoCompleteDirEdit::ReplaceText(CStringW text)
{
    bNavigating = true;
    if (!text.IsEmpty() && text[text.GetLength() - 1] == L'\\')
        text.Truncate(text.GetLength() - 1);
    editText = text;
    popup.EnsureVisible(popup.selectedRow, false);
    popup.RepaintNow();
    bSettingText = true;
    ::SetWindowTextW(m_hWnd, editText);
    bSettingText = false;
    const int length = editText.GetLength();
    ::SendMessageW(m_hWnd, EM_SETSEL, length, length);
    ::SendMessageW(m_hWnd, EM_SETMODIFY, 1, 0);
    bNavigating = false;
}

bool CAutoCompleteDirEdit::OnKeyDown(UINT key)
{
    if (!popup.IsShown())
        return false;
    if (key == VK_ESCAPE || key == VK_RETURN) {
        // Sent before the popup is hidden: OnAutoCompleteUpdate does nothing once the popup is
        // gone, so a receiver that passes the 256 back to this edit needs it still shown.
        if (key == VK_RETURN && notifyWindow)
            ::SendMessageW(notifyWindow, WM_AUTOCOMPLETE_UPDATE, 256, notifyId);
        popup.Hide();
        return true;
    }
    if (IsNavigationKey(key)) {
        ReplaceText(popup.MoveSelection(key));
        return true;
    }
    return false;
}

LRESULT CAutoCompleteDirEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    popup.Hide();
    bHandled = FALSE;
    return 0;
}

LRESULT CAutoCompleteDirEdit::OnKeyDownMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // A key the popup didn't use goes on to the edit's normal handling; with the popup hidden that
    // is every key.
    if (!OnKeyDown((UINT)wParam))
        bHandled = FALSE;
    return 0;
}

LRESULT CAutoCompleteDirEdit::OnKeyUpMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam == VK_RETURN || wParam == VK_ESCAPE)
        OnKeyDown((UINT)wParam);
    else
        bHandled = FALSE;
    return 0;
}

LRESULT CAutoCompleteDirEdit::OnAutoCompleteMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam == 256)
        OnAutoCompleteUpdate();
    return 0;
}

void CAutoCompleteDirEdit::OnAutoCompleteUpdate()
{
    if (popup.IsShown())
        ReplaceText(popup.GetSelectedText());
}
