/*
 * Shows a message box with its own layout, as a modal question or as a notice that closes by
 * itself. Show and ShowTimed set up a box on the stack, BuildTemplate makes an empty dialog
 * template, and RunModal creates the window and runs its own message loop until done is set. The
 * dialog procedure hands the messages to the box; creation lays out the buttons and draws the
 * message into a bitmap that painting merely copies. Caption, icon and button texts come from
 * settings shared by all boxes, so Init and SetButtonTexts belong before the first box.
 */
#include "foundation/XMessageBox.h"

#include "foundation/XWorkArea.h"

#include <algorithm>

namespace {

// Style of the box: pop-up, caption, system menu, sizing border, modal frame; the timed
// notice has no system menu.
const DWORD kBoxStyle = 0x80CC0080;
const DWORD kTimedBoxStyle = 0x80C40080;
// More than the header needs; the zeroed rest supplies the empty menu, class and title entries
// that follow it.
const SIZE_T kTemplateBytes = 1024;
const int kIconResource = 130;

// Sizes at 96 DPI.
const int kMargin = 25;       // around the message text
const int kIconMargin = 20;   // left of and right of the icon
const int kMinWidth = 300;    // of the message area
// Taken off the width and the height of the work area when the message area is limited.
const int kScreenMargin = 30; // kept free of the work area
const int kButtonHeight = 28;
const int kButtonGap = 5; // between buttons and around the row
const int kMinButtonWidth = 70;
const COLORREF kSeparatorColor = RGB(223, 223, 223);

// The letter keys of a button set and the button each one presses.
struct LetterKey
{
    UINT buttonSet;
    // The virtual-key code of a letter is its upper-case character, so a WM_KEYDOWN matches with
    // or without Shift.
    WPARAM key;
    int buttonId;
};

// Within a set each letter occurs once. The same letter can mean another button in another set: C
// is the second button of OK/Cancel but the first of Cancel/Retry/Continue.
const LetterKey kLetterKeys[] = {
    {XMessageBox::SET_OK, 'O', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_OK_CANCEL, 'O', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_OK_CANCEL, 'C', XMessageBox::ID_BUTTON2},
    {XMessageBox::SET_YES_NO_CANCEL, 'Y', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_YES_NO_CANCEL, 'N', XMessageBox::ID_BUTTON2},
    {XMessageBox::SET_YES_NO_CANCEL, 'C', XMessageBox::ID_BUTTON3},
    {XMessageBox::SET_YES_NO, 'Y', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_YES_NO, 'N', XMessageBox::ID_BUTTON2},
    {XMessageBox::SET_RETRY_CANCEL, 'R', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_RETRY_CANCEL, 'C', XMessageBox::ID_BUTTON2},
    {XMessageBox::SET_CANCEL_RETRY_CONTINUE, 'C', XMessageBox::ID_BUTTON1},
    {XMessageBox::SET_CANCEL_RETRY_CONTINUE, 'R', XMessageBox::ID_BUTTON2},
    {XMessageBox::SET_CANCEL_RETRY_CONTINUE, 'O', XMessageBox::ID_BUTTON3},
};

// The function is looked up at run time, so the program also starts where comctl32 does not export
// it.
typedef HRESULT(WINAPI* LoadIconWithScaleDownFn)(HINSTANCE, PCWSTR, int, int, HICON*);

} // namespace

INT_PTR CALLBACK XMessageBoxDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Fills in Korean defaults, which stay in use for each button that SetButtonTexts does not
// replace.
XMessageBoxButtonTexts::XMessageBoxButtonTexts()
{
    texts[BUTTON_OK] = L"\uD655\uC778";          // 확인
    texts[BUTTON_CANCEL] = L"\uCDE8\uC18C";      // 취소
    texts[BUTTON_ABORT] = L"\uC911\uC9C0";       // 중지
    texts[BUTTON_RETRY] = L"\uC7AC\uC2DC\uB3C4"; // 재시도
    texts[BUTTON_IGNORE] = L"\uBB34\uC2DC";      // 무시
    texts[BUTTON_YES] = L"\uC608";               // 예
    texts[BUTTON_NO] = L"\uC544\uB2C8\uC694";    // 아니요
    texts[BUTTON_CONTINUE] = L"\uACC4\uC18D";    // 계속
}

XMessageBoxSettings::XMessageBoxSettings() : moduleHandle(nullptr), icon(nullptr), ownsIcon(false)
{
}

// Destroys just an icon that was loaded for these settings; one from LoadIconW is shared and must
// not be destroyed.
XMessageBoxSettings::~XMessageBoxSettings()
{
    if (icon && ownsIcon)
        DestroyIcon(icon);
}

// The single instance is built on the first call. Boxes keep a pointer to its button texts, so it
// has to be one lasting object and not a copy.
XMessageBoxSettings& XMessageBox::GetSettings()
{
    static XMessageBoxSettings settings;
    return settings;
}

// Once a module handle is stored, further calls return at once and change neither caption nor
// icon.
void XMessageBox::Init(const wchar_t* defaultCaption, HINSTANCE moduleHandle)
{
    XMessageBoxSettings& settings = GetSettings();
    if (settings.moduleHandle)
        return;
    settings.moduleHandle = moduleHandle;
    settings.defaultCaption = defaultCaption ? defaultCaption : L"";

    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    HICON icon = nullptr;
    bool owned = false;
    // Asks just for a comctl32 that is already loaded and takes no reference to it.
    if (HMODULE comctl = GetModuleHandleW(L"Comctl32.dll")) {
        auto load = reinterpret_cast<LoadIconWithScaleDownFn>(
            GetProcAddress(comctl, "LoadIconWithScaleDown"));
        // The icon counts as owned when the call succeeded and really gave one; otherwise it is
        // reset so that the fallback below runs.
        if (load &&
            SUCCEEDED(load(moduleHandle, MAKEINTRESOURCEW(kIconResource), width, height, &icon)) &&
            icon)
            owned = true;
        else
            icon = nullptr;
    }
    // This icon is shared with the system, so owned stays false and the destructor leaves it
    // alone.
    if (!icon)
        icon = LoadIconW(moduleHandle, MAKEINTRESOURCEW(kIconResource));
    settings.icon = icon;
    settings.ownsIcon = owned;
}

// Replaces texts one by one: a null or empty argument leaves the stored text of that button as it
// is.
void XMessageBox::SetButtonTexts(const wchar_t* ok, const wchar_t* cancel, const wchar_t* abort,
                                 const wchar_t* retry, const wchar_t* ignore, const wchar_t* yes,
                                 const wchar_t* no, const wchar_t* continueText)
{
    // The order here has to follow the BUTTON_ indexes, because the position alone decides which
    // text is replaced.
    const wchar_t* given[XMessageBoxButtonTexts::BUTTON_COUNT] = {
        ok, cancel, abort, retry, ignore, yes, no, continueText};
    XMessageBoxButtonTexts& stored = GetSettings().buttonTexts;
    for (int i = 0; i < XMessageBoxButtonTexts::BUTTON_COUNT; i++) {
        if (given[i] && *given[i])
            stored.texts[i] = given[i];
    }
}

// Translates the pressed button's position into the standard IDOK, IDCANCEL and similar answers.
// With SET_OK each command means IDOK; with SET_OK_CANCEL anything but the first button means
// IDCANCEL.
int XMessageBox::GetCommandResult(UINT buttonSet, int commandId)
{
    switch (buttonSet) {
    case SET_OK:
        return IDOK;
    case SET_OK_CANCEL:
        return commandId == ID_BUTTON1 ? IDOK : IDCANCEL;
    case SET_YES_NO_CANCEL:
        if (commandId == ID_BUTTON1)
            return IDYES;
        return commandId == ID_BUTTON2 ? IDNO : IDCANCEL;
    case SET_YES_NO:
        return commandId == ID_BUTTON1 ? IDYES : IDNO;
    case SET_RETRY_CANCEL:
        return commandId == ID_BUTTON1 ? IDRETRY : IDCANCEL;
    case SET_CANCEL_RETRY_CONTINUE:
        if (commandId == ID_BUTTON1)
            return IDCANCEL;
        return commandId == ID_BUTTON2 ? IDRETRY : IDCONTINUE;
    // For a set not listed above the command id itself is the answer.
    default:
        return commandId;
    }
}

// Blocks until the box is closed. Besides the button answers it returns 0 when the template or the
// window could not be made, when the window is destroyed from outside, or when the thread is told
// to quit.
int XMessageBox::Show(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    XMessageBox box;
    box.text = text ? text : L"";
    box.buttonTexts = &GetSettings().buttonTexts;
    if (!box.BuildTemplate(caption, flags))
        return 0;
    return box.RunModal(flags, owner);
}

// Leaves buttonTexts null and passes TIMED_MODE, which gives a box without buttons. The answer of
// RunModal is dropped, since there is no choice to report.
void XMessageBox::ShowTimed(HWND owner, const wchar_t* text, const wchar_t* caption,
                            int milliseconds)
{
    XMessageBox box;
    box.text = text ? text : L"";
    box.remainingMs = milliseconds;
    if (!box.BuildTemplate(caption, TIMED_MODE))
        return;
    box.RunModal(TIMED_MODE, owner);
}

// Reads the screen's DPI for all later scaling and keeps 96 when no device context or no usable
// value is available.
XMessageBox::XMessageBox()
    : buttonTexts(nullptr), remainingMs(0), dialogTemplate(nullptr), dialog(nullptr),
      owner(nullptr), active(0), flags(0), button1(nullptr), button2(nullptr), button3(nullptr),
      messageFont(nullptr), textWidth(0), textHeight(0), minContentWidth(0),
      messageBitmap(nullptr), messageBitmapSize{0, 0}, done(0), result(0), buttonCount(0), dpi(96)
{
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
        if (dpi <= 0)
            dpi = 96;
    }
}

// The window goes first, because its buttons use messageFont and its painting uses messageBitmap.
// After a finished RunModal the window and the template are already gone and their fields null.
XMessageBox::~XMessageBox()
{
    if (dialog && IsWindow(dialog))
        DestroyWindow(dialog);
    if (messageFont)
        DeleteObject(messageFont);
    FreeMessageBitmap();
    if (dialogTemplate)
        GlobalFree(dialogTemplate);
}

// The bitmap must not be selected into a device context at this point, or DeleteObject would fail;
// RenderMessage and OnPaint select it out again for that reason.
void XMessageBox::FreeMessageBitmap()
{
    if (messageBitmap)
        DeleteObject(messageBitmap);
    messageBitmap = nullptr;
    messageBitmapSize.cx = messageBitmapSize.cy = 0;
}

// On success the template belongs to the box until RunModal frees it. A null caption takes the
// default one, while an empty string stays an empty caption.
bool XMessageBox::BuildTemplate(const wchar_t* captionOrNull, UINT templateFlags)
{
    caption = captionOrNull ? CStringW(captionOrNull) : GetSettings().defaultCaption;
    // GHND zeroes the memory, which the empty entries after the header rely on.
    dialogTemplate = GlobalAlloc(GHND, kTemplateBytes);
    if (!dialogTemplate)
        return false;
    auto* header = static_cast<DLGTEMPLATE*>(GlobalLock(dialogTemplate));
    if (!header) {
        GlobalFree(dialogTemplate);
        dialogTemplate = nullptr;
        return false;
    }
    // No controls, menu, class, title or font: the words after the header stay zero.
    header->style = (templateFlags & TIMED_MODE) ? kTimedBoxStyle : kBoxStyle;
    header->dwExtendedStyle = 0;
    header->cdit = 0;
    header->x = 10;
    header->y = 10;
    // Placeholder size and position; RenderMessage and CenterOnOwner set the real ones before the
    // window is shown.
    header->cx = 100;
    header->cy = 70;
    GlobalUnlock(dialogTemplate);
    return true;
}

// Creates the dialog modeless and makes it modal by hand: the owner is disabled and a message loop
// runs here. The template is used up, so a box can run once.
int XMessageBox::RunModal(UINT boxFlags, HWND boxOwner)
{
    flags = boxFlags;
    owner = boxOwner;
    // The box travels as the creation parameter. WM_INITDIALOG stores the window in dialog during
    // this call, which is why the returned handle is not needed.
    if (const auto* tmpl = static_cast<const DLGTEMPLATE*>(GlobalLock(dialogTemplate))) {
        CreateDialogIndirectParamW(GetSettings().moduleHandle, tmpl, owner, XMessageBoxDialogProc,
                                   reinterpret_cast<LPARAM>(this));
        GlobalUnlock(dialogTemplate);
    }
    // The dialog procedure keeps `dialog` while the window exists.
    if (dialog) {
        // Another window that holds the mouse capture, for instance during a drag, is told to end
        // that mode, or it would go on receiving the mouse input.
        HWND capture = GetCapture();
        if (capture && capture != dialog && !IsChild(dialog, capture))
            SendMessageW(capture, WM_CANCELMODE, 0, 0);
        // An owner that was already disabled (by another modal step) stays disabled.
        const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
        if (ownerWasEnabled)
            EnableWindow(owner, FALSE);

        // `done` is tested before each fetch: a message taken from the queue always
        // reaches its window, whatever it is (another window's notice, a timer).
        MSG message;
        while (!done) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0) {
                // The quit request belongs to the thread's own loop: pass it on.
                PostQuitMessage(static_cast<int>(message.wParam));
                // No button was pressed, so result is still 0.
                break;
            }
            if (got == -1)
                break;
            // Runs before the dialog manager, because OnKeyDown may rewrite an arrow key into Tab,
            // which IsDialogMessageW then handles.
            if (message.message == WM_KEYDOWN && OnKeyDown(&message))
                continue;
            // IsDialogMessageW has dispatched the message itself when it returns TRUE. The handle
            // is tested again on each pass because a message may have destroyed the window.
            if (dialog && IsDialogMessageW(dialog, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }

        // The owner gets back the state it had (EndDialog enables it in any case), and
        // before the box goes, so that activation returns to it.
        if (owner && IsWindow(owner))
            EnableWindow(owner, ownerWasEnabled ? TRUE : FALSE);
        // EndDialog does not destroy a dialog created modeless, so this has to. It may already be
        // null when the window was destroyed from outside.
        if (dialog)
            DestroyWindow(dialog);
        dialog = nullptr;
    }
    GlobalFree(dialogTemplate);
    dialogTemplate = nullptr;
    return result;
}

// Connects the window with its XMessageBox. The object's address is stored at WM_INITDIALOG and
// cleared at WM_NCDESTROY, and between the two each message finds the box through it.
INT_PTR CALLBACK XMessageBoxDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<XMessageBox*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        // Has to be set before OnInitDialog, which works on this handle throughout.
        box->dialog = window;
        box->OnInitDialog();
        // Runs in every box; OnTimer ignores the ticks where the box is not timed.
        SetTimer(window, XMessageBox::TIMER_ID, XMessageBox::TIMER_PERIOD_MS, nullptr);
        return FALSE; // the layout set the focus
    }
    auto* box = reinterpret_cast<XMessageBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent before WM_INITDIALOG, and any after the address was cleared, have no box to go
    // to.
    if (!box)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        box->OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == XMessageBox::TIMER_ID) {
            box->OnTimer();
            return TRUE;
        }
        break;
    case WM_PAINT:
        box->OnPaint();
        return TRUE;
    case WM_NCHITTEST: {
        // The box is dragged by any point of its surface and its border does not resize
        // it; the caption's buttons keep working, and the push buttons, being child
        // windows, get their own clicks.
        LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
        if (hit == HTCLIENT || hit == HTSIZE || hit == HTBORDER ||
            (hit >= HTLEFT && hit <= HTBOTTOMRIGHT))
            hit = HTCAPTION;
        // A dialog procedure returns its answer through DWLP_MSGRESULT; the TRUE below just says
        // that one was given.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, hit);
        return TRUE;
    }
    // Notes the state and then breaks, so that the default handling of activation and focus still
    // takes place.
    case WM_ACTIVATE:
        box->OnActivate(LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE);
        break;
    case WM_NCACTIVATE:
        box->OnActivate(wParam != FALSE);
        break;
    case WM_NCDESTROY:
        // Destroyed by somebody else (its owner went away): the loop ends, the box
        // answers 0.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        box->dialog = nullptr;
        // Ends the loop in RunModal, which would otherwise wait for a window that no longer
        // exists.
        box->done = 1;
        break;
    }
    return FALSE;
}

// The order matters: the buttons need the font, the layout needs the client size that
// RenderMessage sets, and centering needs the final size.
void XMessageBox::OnInitDialog()
{
    SetWindowTextW(dialog, caption);
    LOGFONTW logFont = {};
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(logFont), &logFont, 0)) {
        // A tenth larger than the icon-title font; the cast cuts the fraction, so -12 becomes -13.
        logFont.lfHeight = static_cast<LONG>(logFont.lfHeight * 1.1);
        messageFont = CreateFontIndirectW(&logFont);
    }
    CreateButtons();
    RenderMessage();
    // False means that the button row is wider than the client area. LayoutButtons has stored the
    // needed width by then, so the second rendering widens the box and the second layout places
    // the buttons in it.
    if (!LayoutButtons()) {
        RenderMessage();
        LayoutButtons();
    }
    CenterOnOwner();
    // Taken before the window is shown, so that becoming active counts as a change in OnActivate.
    active = GetForegroundWindow() == dialog;
    ShowWindow(dialog, SW_SHOW);
}

// Makes all three buttons hidden and without size, whatever the button set; LayoutButtons gives
// them texts and places and shows those in use.
void XMessageBox::CreateButtons()
{
    HWND* buttons[3] = {&button1, &button2, &button3};
    const wchar_t* names[3] = {L"BTN1", L"BTN2", L"BTN3"};
    HINSTANCE instance = GetSettings().moduleHandle;
    // The stock font stands in when the message font could not be made; rendering and layout make
    // the same choice, so measured and drawn text agree.
    HFONT font = messageFont ? messageFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Each button starts a group of its own, so the dialog manager's arrow keys would not move
    // between them; OnKeyDown takes care of that.
    for (int i = 0; i < 3; i++) {
        *buttons[i] = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"BUTTON", names[i],
                                      WS_CHILD | WS_GROUP | WS_TABSTOP, 0, 0, 0, 0, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_BUTTON1 + i)),
                                      instance, nullptr);
        if (*buttons[i])
            SendMessageW(*buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}

// Expects the message font to be selected into dc. Stores the widest line and the height of all
// lines in textWidth and textHeight.
void XMessageBox::MeasureText(const wchar_t* measured, HDC dc)
{
    int widest = 0;
    int lines = 0;
    const wchar_t* line = measured ? measured : L"";
    for (;;) {
        const wchar_t* end = wcschr(line, L'\n');
        const size_t length = end ? static_cast<size_t>(end - line) : wcslen(line);
        CStringW part(line, static_cast<int>(length));
        // Leaves out the carriage return of a CR LF pair, which would otherwise be measured as a
        // character.
        part.Remove(L'\r');
        SIZE size = {0, 0};
        if (!part.IsEmpty() && GetTextExtentPoint32W(dc, part, part.GetLength(), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
        // Counts empty lines as well, so "a\n" has two lines and an empty text has one.
        lines++;
        if (!end)
            break;
        line = end + 1;
    }
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    textWidth = widest;
    // The external leading is included because DrawTextW is told to use it with
    // DT_EXTERNALLEADING.
    textHeight = lines * (metrics.tmHeight + metrics.tmExternalLeading);
}

// Draws text, icon and separator once into a bitmap and sizes the window around it. It can run
// again: the former bitmap is freed and the size follows the current minContentWidth.
void XMessageBox::RenderMessage()
{
    const XMessageBoxSettings& settings = GetSettings();
    HFONT font = messageFont ? messageFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = SelectObject(memory, font);

    MeasureText(text, memory);
    // Still 0 on the first pass; after a layout that did not fit it holds the width of the button
    // row.
    textWidth = std::max(textWidth, minContentWidth);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    const int left =
        settings.icon ? Scale(kIconMargin) + iconWidth + Scale(kIconMargin) : Scale(kMargin);
    // At 96 DPI without an icon, a text of 400 x 32 gives an area of 450 x 82.
    int width = left + textWidth + Scale(kMargin);
    int height = textHeight + Scale(kMargin) + Scale(kMargin);

    RECT work;
    GetWorkArea(&work);
    width = std::max(width, Scale(kMinWidth));
    // Applied after the minimum width, so that on a narrow screen the work area wins.
    width = std::min(width, static_cast<int>(work.right - work.left) - Scale(kScreenMargin));
    // What is left for the message once frame, caption, screen margin and button row are taken off
    // the work area.
    const int maxHeight = static_cast<int>(work.bottom - work.top) -
                          2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) -
                          Scale(kScreenMargin) - Scale(kButtonHeight) - 3 * Scale(kButtonGap);
    height = std::min(height, maxHeight);
    // A work area too small for anything still gets a drawable area.
    width = std::max(width, 1);
    height = std::max(height, 1);

    // The second pass would otherwise lose the handle of the first bitmap.
    FreeMessageBitmap();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    messageBitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (messageBitmap) {
        messageBitmapSize.cx = width;
        messageBitmapSize.cy = height;
        HGDIOBJ oldBitmap = SelectObject(memory, messageBitmap);
        RECT all = {0, 0, width, height};
        FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
        SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
        SetBkMode(memory, TRANSPARENT);
        RECT textRect = {left, Scale(kMargin), width - Scale(kMargin), height - Scale(kMargin)};
        // DT_NOPREFIX shows an ampersand as it is, and DT_END_ELLIPSIS marks text that the limited
        // area cuts off at the end.
        DrawTextW(memory, text, text.GetLength(), &textRect,
                  DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXTERNALLEADING | DT_VCENTER);
        // The lowest pixel row of the bitmap is the line between the message and the buttons.
        RECT separator = {0, height - 1, width, height};
        if (HBRUSH brush = CreateSolidBrush(kSeparatorColor)) {
            FillRect(memory, &separator, brush);
            DeleteObject(brush);
        }
        if (settings.icon)
            DrawIconEx(memory, Scale(kIconMargin), (height - iconHeight) / 2, settings.icon,
                       iconWidth, iconHeight, 0, nullptr, DI_NORMAL);
        // A bitmap can be selected into one device context at a time, so it has to be released
        // here before OnPaint can use it.
        SelectObject(memory, oldBitmap);
    }
    SelectObject(memory, oldFont);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    // The client area becomes the message area plus the button row.
    RECT windowRect, clientRect;
    GetWindowRect(dialog, &windowRect);
    GetClientRect(dialog, &clientRect);
    // The client rectangle starts at 0, so its right edge is the client width and the difference
    // is the width of the frame.
    const int frameWidth = (windowRect.right - windowRect.left) - clientRect.right;
    const int frameHeight = (windowRect.bottom - windowRect.top) - clientRect.bottom;
    // Below the message come a button and three gaps, 28 + 3 * 5 = 43 pixels at 96 DPI.
    SetWindowPos(dialog, nullptr, 0, 0, width + frameWidth,
                 height + Scale(kButtonHeight) + 3 * Scale(kButtonGap) + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// Adds room around the caption and applies the minimum: at 96 DPI a text of 80 pixels gives 100,
// one of 40 gives 60 and is raised to 70.
int XMessageBox::MeasureButton(HDC dc, const wchar_t* buttonCaption) const
{
    SIZE size = {0, 0};
    if (buttonCaption && *buttonCaption)
        GetTextExtentPoint32W(dc, buttonCaption, static_cast<int>(wcslen(buttonCaption)), &size);
    return std::max(static_cast<int>(size.cx) + 4 * Scale(kButtonGap), Scale(kMinButtonWidth));
}

// Chooses the captions for the button set, places the buttons from the right edge and sets the
// focus. Returns false when the row does not fit, with the needed width left in minContentWidth.
bool XMessageBox::LayoutButtons()
{
    // A null caption means that the button is not used.
    const wchar_t* captions[3] = {nullptr, nullptr, nullptr};
    // A timed box keeps all three captions null and so shows no button.
    if (!IsTimed() && buttonTexts) {
        const CStringW* t = buttonTexts->texts;
        switch (flags & SET_MASK) {
        case SET_OK:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_OK];
            break;
        case SET_OK_CANCEL:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_OK];
            captions[1] = t[XMessageBoxButtonTexts::BUTTON_CANCEL];
            break;
        case SET_YES_NO_CANCEL:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_YES];
            captions[1] = t[XMessageBoxButtonTexts::BUTTON_NO];
            captions[2] = t[XMessageBoxButtonTexts::BUTTON_CANCEL];
            break;
        case SET_YES_NO:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_YES];
            captions[1] = t[XMessageBoxButtonTexts::BUTTON_NO];
            break;
        case SET_RETRY_CANCEL:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_RETRY];
            captions[1] = t[XMessageBoxButtonTexts::BUTTON_CANCEL];
            break;
        case SET_CANCEL_RETRY_CONTINUE:
            captions[0] = t[XMessageBoxButtonTexts::BUTTON_CANCEL];
            captions[1] = t[XMessageBoxButtonTexts::BUTTON_RETRY];
            captions[2] = t[XMessageBoxButtonTexts::BUTTON_CONTINUE];
            break;
        default:
            break;
        }
    }

    HWND buttons[3] = {button1, button2, button3};
    int widths[3] = {0, 0, 0};
    HFONT font = messageFont ? messageFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HDC dc = GetDC(dialog);
    HGDIOBJ oldFont = SelectObject(dc, font);
    for (int i = 0; i < 3; i++) {
        // Buttons that are not used are cleared too, so no placeholder name stays behind.
        SetWindowTextW(buttons[i], captions[i] ? captions[i] : L"");
        widths[i] = MeasureButton(dc, captions[i]);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);

    // Used captions stand at the front without a gap, so the first null ends the count.
    int count = 0;
    while (count < 3 && captions[count])
        count++;
    RECT client;
    GetClientRect(dialog, &client);
    const int height = Scale(kButtonHeight);
    const int top = client.bottom - Scale(kButtonGap) - height;
    int right = client.right - Scale(kButtonGap);
    int leftmost = right;
    minContentWidth = Scale(kButtonGap);
    // Goes from the last button to the first, so the first one ends up leftmost. Two buttons of 70
    // at 96 DPI make minContentWidth 5 + 75 + 75 = 155.
    for (int i = count - 1; i >= 0; i--) {
        leftmost = right - widths[i];
        SetWindowPos(buttons[i], nullptr, leftmost, top, widths[i], height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        right = leftmost - Scale(kButtonGap);
        minContentWidth += widths[i] + Scale(kButtonGap);
    }
    for (int i = 0; i < 3; i++)
        ShowWindow(buttons[i], i < count ? SW_SHOWNA : SW_HIDE);
    buttonCount = count;

    // The default button takes the focus through the dialog manager, which also makes it
    // the dialog's default push button, so that Enter presses it. A hidden button never
    // takes the focus.
    int focused = -1;
    switch (flags & DEFAULT_MASK) {
    case DEFAULT_BUTTON1:
        focused = 0;
        break;
    case DEFAULT_BUTTON2:
        focused = 1;
        break;
    case DEFAULT_BUTTON3:
        focused = 2;
        break;
    default:
        break;
    }
    // Skipped when the flags name a button that this set does not have; the focus then stays where
    // it is.
    if (focused >= 0 && focused < count && buttons[focused])
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(buttons[focused]), TRUE);

    // The leftmost button needs a gap on its left as well. Without buttons leftmost is still the
    // right end of the row.
    return leftmost >= client.left + Scale(kButtonGap);
}

// Takes the work area of the monitor on which the dialog's window currently lies.
void XMessageBox::GetWorkArea(RECT* workArea) const
{
    RECT box = {0, 0, 0, 0};
    GetWindowRect(dialog, &box);
    GetMonitorRects(box, workArea, nullptr);
}

// Works on a separate result, so the input rectangle is not overwritten while it is still being
// read.
void XMessageBox::FitToWorkArea(RECT* rect, const RECT& workArea)
{
    RECT fitted;
    FitRectToWorkArea(*rect, &workArea, &fitted);
    *rect = fitted;
}

// Centers on the owner or, when that is missing, hidden or minimized, on the work area, and then
// moves the box back inside the screen.
void XMessageBox::CenterOnOwner()
{
    RECT reference;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &reference);
    else
        GetWorkArea(&reference);
    RECT box;
    GetWindowRect(dialog, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // An owner from 100 to 900 and a box 300 wide give 100 + (800 - 300) / 2 = 350.
    const int x = reference.left + ((reference.right - reference.left) - width) / 2;
    const int y = reference.top + ((reference.bottom - reference.top) - height) / 2;
    RECT placed = {x, y, x + width, y + height};
    RECT work;
    // Asks for the monitor of the centered place, which may be another one than where the box was
    // created.
    GetMonitorRects(placed, &work, nullptr);
    FitToWorkArea(&placed, work);
    SetWindowPos(dialog, nullptr, placed.left, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// False as soon as the window is gone, so callers need no check of their own.
bool XMessageBox::IsOwnWindow(HWND window) const
{
    return dialog && window && (window == dialog || IsChild(dialog, window));
}

// Returns true when the key is used up. False lets RunModal pass the message on, possibly with the
// key changed.
bool XMessageBox::OnKeyDown(MSG* message)
{
    // Keys typed into the thread's other windows are theirs.
    if (!IsOwnWindow(message->hwnd))
        return false;
    switch (message->wParam) {
    case VK_RIGHT:
    case VK_DOWN:
        // Tab moves the focus to the next button, and IsDialogMessageW carries it out.
        message->wParam = VK_TAB;
        return false;
    case VK_LEFT:
    case VK_UP:
        // With three buttons going back differs from going forward, so the target is set by hand:
        // from the first to the third, the second to the first, the third to the second.
        if (buttonCount == 3) {
            HWND focus = GetFocus();
            HWND target = nullptr;
            if (focus == button1)
                target = button3;
            else if (focus == button2)
                target = button1;
            else if (focus == button3)
                target = button2;
            if (target)
                SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
            return true;
        }
        // With one or two buttons the next button is also the previous one, so a plain Tab is
        // enough.
        message->wParam = VK_TAB;
        return false;
    default:
        break;
    }
    // A timed notice has no buttons, so there is nothing for a letter to press.
    if (IsTimed())
        return false;
    for (const LetterKey& letter : kLetterKeys) {
        if (letter.buttonSet == (flags & SET_MASK) && letter.key == message->wParam) {
            // Posted instead of sent, so the command is handled on a later pass of the loop, after
            // this key has been dealt with.
            PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(letter.buttonId), 0);
            break;
        }
    }
    return false;
}

// The first command decides; later ones find done set and change nothing. A timed box ignores
// commands, so keys do not close it early.
void XMessageBox::OnCommand(int id)
{
    if (IsTimed() || done)
        return;
    result = GetCommandResult(flags & SET_MASK, id);
    // Set before EndDialog, so that messages arriving during that call do not answer a second
    // time.
    done = 1;
    EndDialog(dialog, result);
}

// Counts ticks of TIMER_PERIOD_MS, not the clock, so the box closes on the first tick that brings
// the rest to 0 or below. A time of 0 or less ends it at the first tick.
void XMessageBox::OnTimer()
{
    if (!IsTimed() || done)
        return;
    remainingMs -= TIMER_PERIOD_MS;
    if (remainingMs <= 0) {
        result = IDOK;
        done = 1;
        EndDialog(dialog, IDOK);
    }
}

// Copies the prepared bitmap to the top left corner; the button row below is not part of it.
// BeginPaint and EndPaint run even without a bitmap, because otherwise the area would stay invalid
// and WM_PAINT would keep coming.
void XMessageBox::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (dc && messageBitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, messageBitmap);
        BitBlt(dc, 0, 0, messageBitmapSize.cx, messageBitmapSize.cy, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(dialog, &paint);
}

// Called for both WM_ACTIVATE and WM_NCACTIVATE, so one change may be reported twice; the
// comparison lets just the first cause a repaint.
void XMessageBox::OnActivate(bool nowActive)
{
    const int value = nowActive ? 1 : 0;
    if (value == active)
        return;
    active = value;
    if (dialog)
        InvalidateRect(dialog, nullptr, FALSE);
}
