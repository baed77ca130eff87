// XWebBrowser: the system's web-browser control (CLSID_WebBrowser) embedded as a child
// window of any host window. The OLE container side is three small objects of its own
// (XWebBrowserSite.h: frame, client site, empty storage) and two event sinks (the
// control's DWebBrowserEvents2 and the document's HTMLDocumentEvents2). Per-instance
// switches decide what happens with context menus, new windows, advertising click-throughs,
// the wheel and clicks on the page; a receiver (IXWebBrowserEventReceiver) hears the events.
//
// Where the system has no browser engine (or no network), Create may fail, or give a
// control that never loads a page; the hosts carry on either way.
//
// Addresses chosen by the page are opened outside only when they are web addresses (http,
// https): a new-window request with openNewWindowsExternally and the advertising redirect
// hand nothing else to the shell.
//
// Lifetime: Create -> any number of Navigate -> Destroy (before the host window goes; the
// host's WM_DESTROY) -> destructor. The browser window's subclassing ends with its own
// WM_DESTROY.
//
// Calling thread: the user-interface thread, for every member; the control delivers its
// events there.
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <mshtml.h>

#include "atl/XAtl.h"
#include "foundation/IXWebBrowserEventReceiver.h"
#include "foundation/XComPtr.h"

class CMyFrame;
class CMySite;
class CNullStorage;
class CBrowserEventWatcher;
class CHtmlDocEvtWatcher;

// True for an address the program may hand to the user's web browser: "http://" or
// "https://" (any case) followed by at least one character, without control characters or
// blanks.
bool IsWebAddress(const wchar_t* url);
// Opens a web address in the user's default browser (ShellExecuteW, SW_SHOW); anything else
// is dropped with a trace. true when it was handed to the shell.
bool OpenWebAddress(const wchar_t* url);

class XWebBrowser
{
public:
    // Nothing created; the switches at their defaults.
    XWebBrowser();
    // Frees what the object holds itself; Destroy must have run before.
    virtual ~XWebBrowser();
    XWebBrowser(const XWebBrowser&) = delete;
    XWebBrowser& operator=(const XWebBrowser&) = delete;

    // Embeds the control in the host at (x, y) of size width x height. 1 on success; 0 when
    // the control cannot be made or does not offer IWebBrowser2 (Destroy still frees the
    // container objects).
    int Create(HWND host, int x, int y, int width, int height);
    // Loads the address with the extra headers; nothing before a successful Create.
    void Navigate(const wchar_t* url);
    // Disconnects the sinks, closes and releases the control, deletes the container objects.
    void Destroy();

    // A document has completed (the event's frame and address): for the top-level frame,
    // the loaded flag, and the receiver hears the location.
    virtual void OnDocumentComplete(IDispatch* frame, const wchar_t* url);

    // ---- events, as the sinks deliver them ----

    // A top-level navigation is about to start: the receiver first; then, with the
    // advertising redirect, a click-through address is cancelled and opened outside.
    void OnBeforeNavigate2(const wchar_t* url, int* cancel);
    // A top-level navigation has completed: the document is kept and its click events
    // watched.
    void OnNavigateComplete2(const wchar_t* url);
    // The page asks for a new window; true when the control may open its own.
    void OnNewWindow3(const wchar_t* url, int* cancel);
    // A click on the page (the document sink).
    void OnDocumentClick();
    // true when the event's frame is the control itself (the top-level frame), not a
    // sub-frame of its page.
    bool IsTopLevelFrame(IDispatch* frame) const;

    // ---- state ----

    HWND GetWindow() const { return browserWindow; }
    IWebBrowser2* GetControl() const { return webBrowser.Get(); }
    HWND GetHost() const { return hostWindow; }
    int IsLoaded() const { return loaded; }
    const CStringW& GetLoadedUrl() const { return loadedUrl; }
    // The connections of document sinks now made (one per top-level completion).
    size_t GetDocumentSinkCount() const { return documentCookies.GetCount(); }

    // The host window and the control the events are compared with and documents read
    // from: Create sets them; tests set stand-ins of their own (a reference to the control is
    // kept; Destroy releases it).
    void AttachControl(HWND host, IWebBrowser2* control);
    // Where addresses go that are opened outside (OpenWebAddress unless a test sets its own).
    bool (*openOutside)(const wchar_t* url);

    // ---- switches ----

    IXWebBrowserEventReceiver* receiver; // not owned; null: only the switches act
    int swallowWheel;            // WM_MOUSEWHEEL to the browser window is eaten
    int showDefaultContextMenu;  // 1: the control's own menu; 0: none
    DWORD hostUiFlags;           // DOCHOSTUIINFO dwFlags
    int openNewWindowsExternally; // new windows go to the user's browser
    CStringW extraHeaders;       // sent with every Navigate
    int dragHostOnClick;         // a press on the page drags the host window
    int forwardRightClick;       // a right click goes to the host as WM_RBUTTONUP
    int advertisingRedirect;     // click-throughs of the prefixes below open outside
    // The two advertising click-through prefixes (deployment values, compared exactly,
    // case included); empty ones match nothing.
    CStringW advertisingPrefixes[2];

private:
    friend class CMySite;
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR id, DWORD_PTR ref);
    // Connects a new document sink to the kept document (its cookie into the list).
    void AdviseDocumentEvents();
    // Disconnects every document sink of the list.
    void UnadviseDocumentEvents();

    HWND browserWindow;          // subclassed from Create to its WM_DESTROY
    XComPtr<IWebBrowser2> webBrowser;
    XComPtr<IUnknown> controlIdentity; // the control's IUnknown: the top-level frame
    XComPtr<IHTMLDocument2> document2;
    XComPtr<IHTMLDocument3> document3;
    XComPtr<IOleObject> oleObject;
    CAtlArray<DWORD> documentCookies;
    CAtlArray<CHtmlDocEvtWatcher*> documentSinks; // one reference each, beside their cookies
    CBrowserEventWatcher* browserSink;            // one reference
    DWORD browserCookie;
    HWND hostWindow;
    CMyFrame* frame;
    CMySite* site;
    CNullStorage* storage;
    int loaded;
    CStringW loadedUrl;
};
