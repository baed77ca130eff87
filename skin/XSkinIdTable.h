// XSkinIdTable: the names a skin may use for what lives in its host. The host registers
// each name with its number (command ids and the ids by which it finds controls) and each
// embedded window with its HWND before it loads a skin; while the skin loads, numbers are
// bound to the controls whose "ID" names them. One name has one number and one number
// one name; names are compared exactly (case included).
//
// A member of the skin root; user-interface thread. Controls are not owned.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class XSkinControl;

class XSkinIdTable
{
public:
    XSkinIdTable() { Reset(); }
    XSkinIdTable(const XSkinIdTable&) = delete;
    XSkinIdTable& operator=(const XSkinIdTable&) = delete;

    // Registers a name with a number: 0 (nothing changed) when the name is registered or
    // the number already has a name.
    int AddId(const wchar_t* name, UINT number);
    // 1 and the number of a registered name, else 0.
    int FindId(const wchar_t* name, UINT& number) const;
    // The lookup of the "ID", "Link", "Command", "CommandR" and "CommandM" attributes:
    // that of FindId.
    int GetOrAssignId(const wchar_t* name, UINT& number) const { return FindId(name, number); }
    // 1 and the name of a registered number, else 0.
    int FindIdName(UINT number, CStringW& name) const;

    // Binds a number to the control that carries it: 0 when the number is bound already
    // (the caller reports a duplicate "ID").
    int AddControl(UINT number, XSkinControl* control);
    // The control bound to the number, or null.
    XSkinControl* GetControl(UINT number) const;
    // Unbinds the number when it is bound to the control (a control that goes away before
    // the skin unloads).
    void RemoveControl(UINT number, const XSkinControl* control);
    // The registered name of a number, owned by the table and valid until the next Clear
    // or Reset; null when the number has no name.
    const wchar_t* GetIdNameText(UINT number) const;

    // Registers a window name. With a window: 0 when the name is registered or the window
    // has a name. With null: the name is entered (or entered again) with no window, so a
    // skin may name a window that does not exist yet; 1.
    int AddWindowHandle(const wchar_t* name, HWND window);
    // 1 and the window (possibly null) of a registered name, else 0.
    int FindWindowHandle(const wchar_t* name, HWND& window) const;
    // 1 and the name of a registered window, else 0.
    int FindWindowHandleName(HWND window, CStringW& name) const;

    // Forgets everything.
    void Clear();
    // Clear, then the fixed names of the dialog commands: "IDOK" 1, "IDCANCEL" 2, "IDYES" 6,
    // "IDNO" 7, "IDCLOSE" 8.
    void Reset();

private:
    CAtlMap<CStringW, UINT> m_nameToNumber;
    CAtlMap<UINT, CStringW> m_numberToName;
    CAtlMap<UINT, XSkinControl*> m_numberToControl;
    CAtlMap<CStringW, HWND> m_nameToWindow;
    CAtlMap<HWND, CStringW> m_windowToName;
};
