/*
 * Wraps a read-only rich edit window used as a coloured, line-limited text log or as a viewer for
 * a text file. The window class comes from a rich edit library, so LoadRichEditLibrary has to run
 * before Create. Text is added at the end of the control, and colour and weight are set on the
 * empty selection there, so they affect what is inserted next. AppendMarkupText builds on this by
 * alternating format changes with runs of plain text, after TrimLines has dropped the oldest
 * lines.
 */
#include "dialogs/XRichEditCtrl.h"

#include "foundation/XSystemFolder.h"

#include <richedit.h>

namespace {

// Shared by all controls; once it is set, further load calls return at once.
HMODULE g_richEditModule = nullptr;

} // namespace

XRichEditCtrl::~XRichEditCtrl()
{
    if (hFont)
        DeleteObject(hFont);
}

void XRichEditCtrl::LoadRichEditLibrary()
{
    if (g_richEditModule)
        return;
    const CStringW folder = GetSystemFolder();
    // The library is loaded by full path only, so without a system folder nothing is loaded and no
    // search by bare name takes place.
    if (folder.IsEmpty())
        return;
    g_richEditModule = LoadLibraryW(folder + L"RichEd32.dll");
    if (!g_richEditModule)
        g_richEditModule = LoadLibraryW(folder + L"RichEd20.dll");
}

bool XRichEditCtrl::Create(int x, int y, int width, int height, HWND parent, HINSTANCE instance)
{
    // mingw has no structured exception handling: a failing creation comes back as a null
    // window and nothing more is guarded.
    hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit20W", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_READONLY |
                               ES_NOHIDESEL | ES_MULTILINE,
                           x, y, width, height, parent, (HMENU)1, instance, nullptr);
    if (!hwnd)
        return false;
    return InitDefaults();
}

// Takes ownership of the font: it is deleted when another replaces it or the object is destroyed.
// Pass a newly created handle and do not delete it afterwards.
void XRichEditCtrl::SetFont(HFONT font)
{
    if (hFont)
        DeleteObject(hFont);
    hFont = font;
    if (hwnd && hFont)
        SendMessageW(hwnd, WM_SETFONT, (WPARAM)hFont, TRUE);
}

bool XRichEditCtrl::InitDefaults()
{
    LOGFONTW font = {};
    if (!SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(font), &font, 0))
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    SetFont(CreateFontIndirectW(&font));
    CHARRANGE start = {0, 0};
    SendMessageW(hwnd, EM_EXSETSEL, 0, (LPARAM)&start);
    InvalidateRect(hwnd, nullptr, FALSE);
    SetTextColor(clrDefault);
    SetBold(false);
    return true;
}

void XRichEditCtrl::SetFixedFont()
{
    LOGFONTW font = {};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    if (wcscpy_s(font.lfFaceName, LF_FACESIZE, L"Consolas") != 0)
        return;
    // A positive height asks for the whole character cell, a negative one would mean the character
    // height without internal leading.
    font.lfHeight = 11;
    SetFont(CreateFontIndirectW(&font));
}

void XRichEditCtrl::AppendText(const wchar_t* text)
{
    if (!hwnd)
        return;
    const LONG length = (LONG)GetWindowTextLengthW(hwnd);
    CHARRANGE end = {length, length};
    SendMessageW(hwnd, EM_EXSETSEL, 0, (LPARAM)&end);
    InvalidateRect(hwnd, nullptr, FALSE);
    // With an empty selection at the end, replacing it inserts the text; FALSE keeps the insertion
    // out of the undo list.
    SendMessageW(hwnd, EM_REPLACESEL, FALSE, (LPARAM)text);
    SendMessageW(hwnd, EM_HIDESELECTION, 0, 1);
}

void XRichEditCtrl::AppendMarkupText(const wchar_t* text)
{
    if (!hwnd || !text)
        return;
    SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    // Trimming comes before the new text, so the control can hold more than nMaxLines lines until
    // the next call.
    TrimLines();
    SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);

    CStringW plain;
    for (const wchar_t* p = text; *p;) {
        // A code is two "@" and one letter: "@@rError@@k done" gives a red "Error" and a black "
        // done". The check of p[2] leaves a closing "@@" as ordinary text and keeps the step of
        // three from passing the terminator.
        if (p[0] == L'@' && p[1] == L'@' && p[2] != L'\0') {
            // Text collected so far goes out first, or it would take on the format that follows
            // it.
            if (!plain.IsEmpty()) {
                AppendText(plain);
                plain.Empty();
            }
            switch (p[2]) {
            case L'r':
                SetTextColor(RGB(255, 0, 0));
                break;
            case L'g':
                SetTextColor(RGB(0, 255, 0));
                break;
            case L'b':
                SetTextColor(RGB(0, 0, 255));
                break;
            case L'w':
                SetTextColor(RGB(255, 255, 255));
                break;
            case L'k':
                SetTextColor(RGB(0, 0, 0));
                break;
            case L'<':
                SetBold(true);
                break;
            case L'>':
                SetBold(false);
                break;
            // An unknown letter is dropped together with its marks, so "@@x" prints nothing.
            default:
                break;
            }
            p += 3;
            continue;
        }
        plain += *p++;
    }
    if (!plain.IsEmpty())
        AppendText(plain);
}

void XRichEditCtrl::SetTextColor(COLORREF colour)
{
    CHARFORMATW format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0;
    format.crTextColor = colour;
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
}

void XRichEditCtrl::SetBold(bool on)
{
    CHARFORMATW format = {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_BOLD;
    format.dwEffects = on ? CFE_BOLD : 0;
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
}

void XRichEditCtrl::TrimLines()
{
    if (!hwnd)
        return;
    const int lines = (int)SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0);
    const int excess = lines - nMaxLines;
    if (excess < 1)
        return;
    const LONG start = (LONG)SendMessageW(hwnd, EM_LINEINDEX, excess, 0);
    CHARRANGE oldest = {0, start};
    SendMessageW(hwnd, EM_EXSETSEL, 0, (LPARAM)&oldest);
    InvalidateRect(hwnd, nullptr, FALSE);
    SendMessageW(hwnd, EM_REPLACESEL, FALSE, (LPARAM)L"");

    // The caret is at the top after the deletion; it returns to the end so that the default format
    // applies where text is appended next.
    const LONG length = (LONG)GetWindowTextLengthW(hwnd);
    CHARRANGE end = {length, length};
    SendMessageW(hwnd, EM_EXSETSEL, 0, (LPARAM)&end);
    InvalidateRect(hwnd, nullptr, FALSE);
    SetTextColor(clrDefault);
    SetBold(false);
}

// Called repeatedly while the control streams a file in. A nonzero result stops the transfer and
// lands in the stream's dwError; success with 0 bytes read marks the end of the file.
DWORD CALLBACK XRichEditCtrl::StreamCallback(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* read)
{
    XRichEditCtrl* control = (XRichEditCtrl*)cookie;
    *read = 0;
    if (control->hStreamFile == INVALID_HANDLE_VALUE)
        return 6;
    DWORD got = 0;
    if (!ReadFile(control->hStreamFile, buffer, (DWORD)size, &got, nullptr))
        return 30;
    *read = (LONG)got;
    return 0;
}

bool XRichEditCtrl::LoadFile(const wchar_t* path)
{
    // Share mode 0 makes the open fail while someone else has the file open, and keeps others out
    // during the load.
    hStreamFile = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (hStreamFile == INVALID_HANDLE_VALUE)
        return false;
    EDITSTREAM stream = {};
    stream.dwCookie = (DWORD_PTR)this;
    stream.pfnCallback = StreamCallback;
    // Returns only when streaming is over, so the handle and the pointer in the cookie are valid
    // for every callback. SF_TEXT without a selection flag replaces the whole content.
    SendMessageW(hwnd, EM_STREAMIN, SF_TEXT, (LPARAM)&stream);
    CloseHandle(hStreamFile);
    hStreamFile = INVALID_HANDLE_VALUE;
    return stream.dwError == 0;
}
