// XSkinRoot: the root control of a skin. A host window owns one; the root loads one skin
// XML file from a skin source (a folder or a zip file), builds the control tree and its
// layout, creates its own hidden message window, subclasses the host, sizes the host to
// the skin and shapes it with the skin's region. Once loaded it keeps a 32-bit back
// buffer of the host's client area up to date by redrawing only what changed, hands the
// host the pixels on WM_PAINT, routes the host's mouse, key and hit-test messages to the
// controls, tracks hover and leave, delivers the controls' commands to the host as
// WM_COMMAND and tracks the popup menus of menu buttons.
//
// A host, in this order: sets g_nSkinDpi; Reset; sets m_language and m_rightToLeft;
// registers its names (AddId, AddWindowHandle) and control classes
// (RegisterControlClass); LoadSkin; then forwards WM_SIZE (SetSize), WM_PAINT (OnPaint)
// and its mouse, key and hit-test messages. A failed load leaves the root partly built:
// the host reports GetError and calls Reset. To change skins or DPI it calls Reset and
// repeats the sequence.
//
// Work the controls request (repaint, re-layout, command delivery) is queued here and
// done when a message posted to the hidden window arrives, so a host receives a button's
// command after the click's own handling has returned. User-interface thread only; the
// root does not own the host window.
#pragma once

#include "atl/XAtl.h"
#include "skin/XAlignLayout.h"
#include "skin/XSkinControl.h"
#include "skin/XSkinError.h"
#include "skin/XSkinFader.h"
#include "skin/XSkinIdTable.h"
#include "skin/XSkinResourceStore.h"

#include <windows.h>

class XLanguage;
class XSkinCheckBox;
class XSkinTooltip;
class XXmlNode;

// Makes a new control of a host-registered class; param is the registration's.
typedef XSkinControl* (*XSkinControlCreator)(void* param);

// One registered control class.
struct XSkinControlClass
{
    XSkinControlCreator creator;
    CStringW name; // the element name
    void* param;
};

// The check boxes of each "RadioGroup" name, in the order they joined (not owned).
class XSkinRadioGroups
{
public:
    XSkinRadioGroups() = default;
    ~XSkinRadioGroups() { RemoveAll(); }
    XSkinRadioGroups(const XSkinRadioGroups&) = delete;
    XSkinRadioGroups& operator=(const XSkinRadioGroups&) = delete;

    void Add(const wchar_t* name, XSkinCheckBox* checkBox);
    // The list of the name, created when missing.
    CAtlList<XSkinCheckBox*>* GetList(const wchar_t* name);
    // The list of the name, or null.
    CAtlList<XSkinCheckBox*>* Find(const wchar_t* name) const;
    // Takes a check box out of its group (one destroyed before the skin unloads).
    void Remove(const wchar_t* name, XSkinCheckBox* checkBox);
    void RemoveAll();

private:
    CAtlMap<CStringW, CAtlList<XSkinCheckBox*>*> m_groups;
};

// Puts the root in front of the host window's procedure while a skin is loaded (through
// the program's one subclassing helper); it acts only on WM_PARENTNOTIFY.
class XSkinMainWindowSubClasser
{
public:
    XSkinMainWindowSubClasser() = default;
    ~XSkinMainWindowSubClasser() { Remove(); }
    XSkinMainWindowSubClasser(const XSkinMainWindowSubClasser&) = delete;
    XSkinMainWindowSubClasser& operator=(const XSkinMainWindowSubClasser&) = delete;

    bool Install(HWND host, XSkinRoot* root);
    void Remove();
    HWND GetHost() const { return m_host; }

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR ref);

    HWND m_host = nullptr;
};

class XSkinRoot : public XSkinControl, public IXSkinNameResolver
{
public:
    XSkinRoot();
    ~XSkinRoot() override;

    // ---- loading (host) ----

    // Unload: the root is as constructed, ready for a host's registrations.
    void Reset() override;
    // Loads the skin file (a path below the source; its folder part becomes the store's
    // sub-folder) from the source (a folder or a zip file) for the host window, laid out
    // at width x height unless the skin's "WindowSize" resizes the host. Unless
    // keepZipOpen, a zip source is closed once loaded (its files can no longer be read;
    // the images read stay). 1 loaded; 0 failed with the error in GetError, or without
    // one when a skin is loaded already (hosts Reset first) or the hidden window cannot
    // be made.
    int LoadSkin(HINSTANCE instance, HWND host, const wchar_t* sourcePath,
                 const wchar_t* skinFilePath, int width, int height, int keepZipOpen);
    // Registers an element name of the host's own control class; 0 when the name is taken.
    // Registrations last until the next Reset.
    int RegisterControlClass(const wchar_t* name, XSkinControlCreator creator, void* param);
    // 1 and the registration of the name; 0 otherwise, and with an element given, error
    // 515 with the name and the element's position.
    int FindControlClass(const XXmlNode* element, const wchar_t* name, XSkinControlClass& out);
    int AddId(const wchar_t* name, UINT number) { return m_idTable.AddId(name, number); }
    int AddWindowHandle(const wchar_t* name, HWND window)
    {
        return m_idTable.AddWindowHandle(name, window);
    }
    // Records a load error (everything else of the record cleared).
    void SetError(int code, const wchar_t* str1, const wchar_t* str2, int line, int column);
    // Records an XML error: code 2, str1 the file, the reader's code, line and column.
    void SetXmlError(const wchar_t* fileName, int xmlCode, int line, int column);
    const XSkinError& GetError() const { return m_error; }

    // ---- run time (host) ----

    // The client size changed: the back buffer, the layout, the window region and the
    // whole picture follow. 0 without a loaded skin.
    int SetSize(int width, int height);
    // WM_PAINT of the host: the back buffer under the paint rectangle.
    void OnPaint();
    // Pending layout and drawing, then the whole back buffer to the host at once.
    void PaintNow();
    // Input from the host's messages (client coordinates; OnNcHitTest screen coordinates);
    // nonzero when the skin used the event.
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int OnLButtonDblClk(int x, int y) override;
    int OnRButtonDown(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    int OnRButtonDblClk(int x, int y) override;
    int OnMButtonDown(int x, int y) override;
    int OnMButtonUp(int x, int y) override;
    int OnMButtonDblClk(int x, int y) override;
    int OnKeyDown(UINT virtualKey, UINT repeatCount, UINT keyFlags) override;
    int OnNcHitTest(int screenX, int screenY) override;
    // WM_MOUSEWHEEL: the control under the cursor, else the focus control.
    int RouteMouseWheel(UINT keyState, UINT delta);
    // The control whose "ID" has the number, or null.
    XSkinControl* GetControl(UINT id) const { return m_idTable.GetControl(id); }
    int ShowControl(UINT id, int show);
    int SetControlText(UINT id, const wchar_t* text);
    // Opens the popup menu under the menu button with the id, owned by owner, and returns
    // the chosen command (0 for none); menuToDestroy is destroyed in every case.
    UINT TrackButtonMenu(UINT id, HWND owner, HMENU menuToDestroy, HMENU popupMenu);
    // Fades the control with the id in (shown from alpha 0) or out (hidden at the end) by
    // step alpha per 20 ms tick (XSkinFader::Fade); 1 when a fade started.
    int FadeControl(UINT id, int fadeIn, int step);

    // ---- services for the controls ----

    // Queues a rectangle (root coordinates) for redrawing.
    void InvalidateRect(const RECT& rect);
    // Queues a control for a new layout pass.
    void InvalidateAlign(XSkinControl* control);
    // Runs the queued layout and drawing now.
    void ProcessInvalidate();
    // Queues a command for the host (delivered as a posted WM_COMMAND).
    void QueueCommand(UINT command);
    // Adds a control to the list of those to tell when the mouse leaves them.
    void AddHoverControl(XSkinControl* control);
    // XORs a region (root coordinates) into the window region being built; 0 on failure.
    int CombineWindowRegion(HRGN region);
    // The language text of the whole value in section "SKIN"; empty without a language.
    CStringW ResolveName(const wchar_t* value) override;
    // The control that gets mouse moves and button-ups while it holds the capture.
    void SetCapturedControl(XSkinControl* control) { m_captured = control; }
    XSkinControl* GetCapturedControl() const { return m_captured; }
    XSkinRadioGroups& GetRadioGroups();
    // Makes the tooltip of the loaded skin by its style (once per load; 0 when one exists
    // or the style is "hide"). A tooltip that cannot be prepared is dropped: the skin
    // still loads.
    int CreateTooltip();
    // A control with a tooltip under the mouse: it waits for the show delay (timer 1 of
    // the hidden window, restarted on every move) while the cursor rests.
    void ArmTooltip(XSkinControl* control);
    // The mouse left the control: its tooltip, when shown, is hidden.
    void HideTooltipOf(XSkinControl* control);

    // ---- state ----

    HWND GetHostWindow() const { return m_host; }
    HWND GetHiddenWindow() const { return m_hidden; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const XBitmap& GetBackBuffer() const { return m_image; }
    XSkinResourceStore& GetResourceStore() { return m_store; }
    XSkinIdTable& GetIdTable() { return m_idTable; }
    XAlignLayout& GetLayout() { return m_layout; }
    XSkinControl* GetFocusControl() const { return m_focus; }
    const CAtlList<XSkinControl*>& GetHoverControls() const { return m_hoverControls; }
    const CAtlList<RECT>& GetDirtyRects() const { return m_dirtyRects; }
    int IsDebug() const { return m_debugSkin; }
    COLORREF GetBodyColor() const { return m_bodyColor; }
    XSkinTooltip* GetTooltip() const { return m_tooltip; }
    XSkinControl* GetTooltipOwner() const { return m_tooltipOwner; }
    XSkinFader& GetFader() { return m_fader; }

    // The default font of text objects made without an element.
    struct DefaultFont
    {
        CStringW face;
        int size; // 96-DPI units: negative pixels, positive points
        int bold;
        COLORREF color;
    };
    const DefaultFont& GetDefaultFont() const { return m_defaultFont; }
    // The tooltip settings of the skin's "Style" element.
    struct TooltipSettings
    {
        int style;    // 0 control, 1 window, 2 hide
        int position; // 0 bottom, 1 top, 2 left, 3 right
        COLORREF color;
        COLORREF textColor;
        int showDelay; // milliseconds
    };
    const TooltipSettings& GetTooltipSettings() const { return m_tooltipSettings; }

    // Set by the host before loading; forgotten by Reset (the flags stay).
    XLanguage* m_language;
    int m_rightToLeft;     // mirror every x coming from the host (x' = width - x)
    int m_resizableBorder; // answer WM_NCHITTEST with the sizing borders
    int m_tooltipsEnabled;

    // The hidden window's procedure and class.
    static LRESULT CALLBACK HiddenWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    friend class XSkinMainWindowSubClasser;
    friend class XSkinTooltip; // adds its static to the skin

    // The root draws nothing of its own: where no control draws, the buffer is transparent.
    int Draw(XBitmap* target, const RECT* clip, int offsetX, int offsetY) override;

    void Unload();
    int LoadSkinXml(HINSTANCE instance, HWND host, const wchar_t* fileName, int width,
                    int height, int keepZipOpen);
    int LoadHead(const XXmlNode* head, int& width, int& height);
    int BuildControls(XAlignNode* parentNode, XSkinControl* parent, const XXmlNode* element);
    XSkinControl* CreateControl(XSkinControl* parent, XAlignInfo& align, const XXmlNode* element);
    int LoadAlignInfo(const XXmlNode* element, XAlignInfo& align);
    bool CreateHiddenWindow(HINSTANCE instance);
    void ResetDefaultFont();

    // Lays the whole tree out at the current size and gives the host the region the
    // region controls built during the pass.
    void LayoutAll();
    void ApplyWindowRegion();
    void ProcessAlign();
    void ExpandDirtyRect(XSkinControl* control, RECT& dirty) const;
    void RedrawRect(const RECT& rect);
    void UpdateHoverControls(const POINT* point);
    // The common routing of a mouse handler to the captured control or the control under
    // the point; 0 while the root is disabled or without a target.
    int RouteMouse(int x, int y, int (XSkinControl::*handler)(int, int));
    int RouteButtonDown(int x, int y, int (XSkinControl::*handler)(int, int));
    void ChangeFocus(XSkinControl* control);
    void ProcessCommands();
    void OnMenuTimer();
    void OpenNextPopupMenu();
    void OnParentNotify(WPARAM wParam);
    // Timer 1: the pending control's tooltip, when the cursor has rested.
    void OnTooltipShowTimer();
    // Timer 2: the auto-hide 3000 ms after showing.
    void OnTooltipHideTimer();
    void DeleteTooltip();

    // menu tracking
    HWND m_menuOwner;
    UINT m_menuButtonId;
    XSkinControl* m_nextMenuButton;

    XAlignLayout m_layout;
    XSkinResourceStore m_store;
    CStringW m_skinFileName;
    int m_width;
    int m_height;
    XSkinError m_error;
    CAtlList<RECT> m_dirtyRects;
    CAtlList<XSkinControl*> m_alignQueue;
    CAtlList<XSkinControl*> m_hoverControls;
    int m_leaveTracking;
    XSkinMainWindowSubClasser m_subClasser;
    HWND m_host; // set while a skin is loaded (or a load failed), until Reset
    HINSTANCE m_instance;
    HWND m_hidden;
    XSkinIdTable m_idTable;
    CAtlList<UINT> m_commandQueue;
    XSkinControl* m_focus;
    CAtlList<XSkinControlClass> m_controlClasses;
    HRGN m_windowRegion; // being built by the region controls during a layout pass
    int m_regionApplied;
    XSkinControl* m_captured;
    TooltipSettings m_tooltipSettings;
    DefaultFont m_defaultFont;
    COLORREF m_bodyColor; // -1 for none
    int m_debugSkin;
    XSkinRadioGroups* m_radioGroups;
    XSkinTooltip* m_tooltip; // owned
    XSkinControl* m_tooltipOwner;
    XSkinControl* m_pendingTooltip;
    int m_pendingAutoHide;
    POINT m_pendingCursor; // screen
    XSkinFader m_fader;
};
