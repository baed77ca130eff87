// IXWebBrowserEventReceiver: what a host of XWebBrowser hears of its page. Every operation
// does nothing unless the host overrides it; a cancel flag set to 1 cancels what the event
// announces. Calling thread: the user-interface thread (the control's events come there).
#pragma once

class XWebBrowser;

class IXWebBrowserEventReceiver
{
public:
    virtual ~IXWebBrowserEventReceiver() = default;
    // A top-level navigation is about to start.
    virtual void OnBeforeNavigate(XWebBrowser* browser, const wchar_t* url, int* cancel) {}
    // The top-level document has loaded (url: its location).
    virtual void OnDocumentComplete(XWebBrowser* browser, const wchar_t* url) {}
    // The page asks for a new window.
    virtual void OnNewWindow(const wchar_t* url, int* cancel) {}
    virtual void OnStatusTextChange(XWebBrowser* browser, const wchar_t* text) {}
    virtual void OnTitleChange(XWebBrowser* browser, const wchar_t* title) {}
    virtual void OnProgressChange(XWebBrowser* browser, long progress, long progressMax) {}
    // enabled: 0 or 1.
    virtual void OnCommandStateChange(XWebBrowser* browser, long command, int enabled) {}
    // The control shows no error page for it (cancel is set before the call).
    virtual void OnNavigateError(XWebBrowser* browser, const wchar_t* url, long statusCode,
                                 int* cancel) {}
    // A click on the page: the id of the element clicked, or of its parent when it has none.
    virtual void OnDocumentClick(XWebBrowser* browser, const wchar_t* elementId) {}
    // The page's script closes the window.
    virtual void OnWindowClosing(int* cancel) {}
};
