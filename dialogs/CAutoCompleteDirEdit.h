// CAutoCompleteDirEdit: folder-path completion on an existing edit control. While the user
// types a path, its drop-down (CAutoCompleteDirListWnd) lists the sub-folders of the folder
// typed so far that begin with the text; the arrow and page keys walk through them and
// copy the chosen path into the edit, a click takes one, Enter confirms and Escape closes
// the list. The edit reports to its notify window with WM_AUTOCOMPLETE_UPDATE: wParam
// 1024 after each change of the text, 256 when Enter was pressed with the list shown;
// lParam notifyId. The owner forwards its WM_COMMAND from the edit (or its combo box) to
// OnEditNotify.
//
// A member of its dialog; SubclassWindow makes the popup and registers the edit with the
// thread's one WH_GETMESSAGE hook (so Enter and Escape reach the list before the dialog
// manager), and the edit's WM_DESTROY undoes both. User-interface thread only.
#pragma once

#include "dialogs/CAutoCompleteDirListWnd.h"
#include "foundation/XWindowMessages.h"

class CAutoCompleteDirEdit : public ATL::CWindowImpl<CAutoCompleteDirEdit>
{
public:
    CAutoCompleteDirEdit() = default;
    ~CAutoCompleteDirEdit() override;

    // Subclasses the edit and reports to notifyWindow; false when the edit cannot be
    // subclassed.
    bool SubclassWindow(HWND notify, HWND edit);
    // The owner's WM_COMMAND wParam from the edit's control: 0 without an edit, else 1,
    // after refreshing the suggestions for a change of the text the user made.
    int OnEditNotify(WPARAM wParam);
    // The edit's current text.
    CStringW GetText() const;

    BEGIN_MSG_MAP(CAutoCompleteDirEdit)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDownMessage)
        MESSAGE_HANDLER(WM_KEYUP, OnKeyUpMessage)
        MESSAGE_HANDLER(WM_AUTOCOMPLETE_UPDATE, OnAutoCompleteMessage)
    END_MSG_MAP()

    // Enter, Escape and the navigation keys while the list is shown; true when the key
    // was used (it then goes no further).
    bool OnKeyDown(UINT key);

    HWND notifyWindow = nullptr;
    CAutoCompleteDirListWnd popup;
    CStringW editText;
    CStringW lastFolder; // the folder (with "\") whose sub-folders the popup holds
    bool bNavigating = false;
    int notifyId = 0;
    bool bSettingText = false; // the code replaces the text: its change is not the user's

private:
    void InstallHook();
    void UpdateSuggestions();
    void FillSuggestions(const CStringW& text);
    // Puts the text into the edit without reacting to the change, caret at the end.
    void ReplaceText(CStringW text);

    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnKeyDownMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnKeyUpMessage(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnAutoCompleteMessage(UINT, WPARAM wParam, LPARAM, BOOL&);
    void OnAutoCompleteUpdate();

    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam);

    bool m_bRegistered = false;
};
