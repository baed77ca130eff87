// Helpers every dialog of the program shares: derived fonts for single controls
// (CDialogFonts with SetControlFont), a control's whole text (GetDlgItemString) and the
// caption icons. User-interface thread.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// The fonts a dialog made for single controls; the destructor deletes them. A member of
// its dialog, so the fonts outlive the controls that use them.
class CDialogFonts
{
public:
    CDialogFonts() = default;
    ~CDialogFonts();
    CDialogFonts(const CDialogFonts&) = delete;
    CDialogFonts& operator=(const CDialogFonts&) = delete;

    void Add(HFONT font) { m_fonts.Add(font); }
    size_t GetCount() const { return m_fonts.GetCount(); }

private:
    CAtlArray<HFONT> m_fonts;
};

// Gives one control a font derived from its own: the weight as given, lfHeight plus the
// height change (dialog fonts carry negative heights, so a negative change enlarges).
// The new font joins fonts. Nothing when the control has no font.
void SetControlFont(HWND control, CDialogFonts& fonts, int weight, int heightChange);

// The whole text of the dialog's control in out; the number of characters read. No such
// control: out empty, 0.
int GetDlgItemString(int id, HWND dialog, CStringW& out);

// Big icon 130 and small icon 145 of the program on the dialog's caption (each loaded once
// per process and kept).
void SetDialogIcons(HWND dialog);
