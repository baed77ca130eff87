// XRichEditCtrl: a thin read-only wrapper of the system rich-edit control ("RichEdit20W"),
// the log of the batch conversion and the viewer of a text file. AppendMarkupText takes the
// program's "@@" codes (as in trace lines): "@@r", "@@g", "@@b", "@@w", "@@k" set red, green,
// blue, white and black; "@@<" and "@@>" switch bold on and off; any other code character is
// dropped with its "@@". Only the last nMaxLines lines are kept (trimmed before each append).
//
// Owned as a plain member of its dialog; created with Create, its window destroyed with the
// dialog; the destructor deletes hFont. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

class XRichEditCtrl
{
public:
    XRichEditCtrl() = default;
    ~XRichEditCtrl();
    XRichEditCtrl(const XRichEditCtrl&) = delete;
    XRichEditCtrl& operator=(const XRichEditCtrl&) = delete;

    // Loads "RichEd32.dll", else "RichEd20.dll", from the system folder once per process
    // (never freed). Silent on failure: Create then fails.
    static void LoadRichEditLibrary();

    // Creates the control (id 1, read-only, multi-line, vertical scroll bar, client edge) as
    // a child of parent and sets its defaults. False when the window could not be made.
    bool Create(int x, int y, int width, int height, HWND parent, HINSTANCE instance);
    // The icon-title font (DEFAULT_GUI_FONT when unavailable), caret at 0, insertion colour
    // clrDefault, bold off.
    bool InitDefaults();
    // A fixed-pitch font: DEFAULT_GUI_FONT's with face "Consolas", height 11.
    void SetFixedFont();

    // Caret to the end, the text inserted there (not undoable), the caret kept visible.
    void AppendText(const wchar_t* text);
    // Trims, then appends the text with its "@@" codes applied. The colour and bold state
    // stays for later appends until a code or a trim changes it.
    void AppendMarkupText(const wchar_t* text);
    void SetTextColor(COLORREF colour);
    void SetBold(bool on);
    // Deletes the oldest lines so that at most nMaxLines remain; then the caret goes to the
    // end with colour clrDefault and bold off.
    void TrimLines();
    // Replaces the text with the file's bytes (plain text). False when the file cannot be
    // opened or a read fails (the text read so far stays).
    bool LoadFile(const wchar_t* path);

    HWND hwnd = nullptr;
    HFONT hFont = nullptr;
    COLORREF clrDefault = 0;
    int nMaxLines = 500;
    HANDLE hStreamFile = INVALID_HANDLE_VALUE;

private:
    static DWORD CALLBACK StreamCallback(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* read);
    void SetFont(HFONT font);
};
