/*
 * Supports dialogs with derived control fonts, whole control texts and caption icons.
 * SetControlFont hands the font it creates to the dialog's CDialogFonts, whose destructor frees
 * it, because WM_SETFONT leaves ownership with the caller.
 */
#include "dialogs/CDialogFonts.h"

#include "atl/XWindowImpl.h"

CDialogFonts::~CDialogFonts()
{
    for (size_t i = 0; i < m_fonts.GetCount(); i++)
        DeleteObject(m_fonts[i]);
}

void SetControlFont(HWND control, CDialogFonts& fonts, int weight, int heightChange)
{
    HFONT font = (HFONT)SendMessageW(control, WM_GETFONT, 0, 0);
    if (!font)
        return;
    LOGFONTW lf = {};
    if (!GetObjectW(font, sizeof(lf), &lf))
        return;
    // A height of -12 with a change of -3 becomes -15, so larger. A second call starts from the
    // derived font, so height changes add up.
    lf.lfHeight += heightChange;
    lf.lfWeight = weight;
    HFONT derived = CreateFontIndirectW(&lf);
    if (!derived)
        return;
    SendMessageW(control, WM_SETFONT, (WPARAM)derived, FALSE);
    fonts.Add(derived);
}

int GetDlgItemString(int id, HWND dialog, CStringW& out)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        out.Empty();
        return 0;
    }
    // One extra for the terminator: "abc" gives capacity 4 and a read of 3.
    const int capacity = GetWindowTextLengthW(control) + 1;
    wchar_t* buffer = out.GetBuffer(capacity);
    int read = GetWindowTextW(control, buffer, capacity);
    if (read < 0 || read >= capacity) {
        buffer[capacity - 1] = 0;
        out.ReleaseBuffer();
        return out.GetLength();
    }
    out.ReleaseBufferSetLength(read);
    return read;
}

void SetDialogIcons(HWND dialog)
{
    static HICON s_big = (HICON)LoadImageW(ATL::AtlGetModuleInstance(), MAKEINTRESOURCEW(130),
                                           IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    static HICON s_small = (HICON)LoadImageW(ATL::AtlGetModuleInstance(), MAKEINTRESOURCEW(145),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    // A failed load stays null for the whole process, and the dialog then keeps its current icon.
    if (s_big)
        SendMessageW(dialog, WM_SETICON, ICON_BIG, (LPARAM)s_big);
    if (s_small)
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, (LPARAM)s_small);
}
