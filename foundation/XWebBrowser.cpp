// The hosted web-browser control (see XWebBrowser.h).
#include "foundation/XWebBrowser.h"

#include "atl/XWindowSubclass.h"
#include "foundation/XTrace.h"
#include "foundation/XWebBrowserSite.h"

#include <ocidl.h>
#include <shellapi.h>

namespace {

// A connection of a sink to an object's connection point for the event interface; the
// cookie, or 0 when it could not be made.
DWORD Advise(IUnknown* object, const IID& events, IDispatch* sink)
{
    XComPtr<IConnectionPointContainer> container;
    XComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (FAILED(container.QueryFrom(object, IID_IConnectionPointContainer)) || !container ||
        FAILED(container->FindConnectionPoint(events, point.Receive())) || !point ||
        FAILED(point->Advise(sink, &cookie)))
        return 0;
    return cookie;
}

void Unadvise(IUnknown* object, const IID& events, DWORD cookie)
{
    XComPtr<IConnectionPointContainer> container;
    XComPtr<IConnectionPoint> point;
    if (SUCCEEDED(container.QueryFrom(object, IID_IConnectionPointContainer)) && container &&
        SUCCEEDED(container->FindConnectionPoint(events, point.Receive())) && point)
        point->Unadvise(cookie);
}

// A BSTR variant of a text, freed with the holder.
class BstrVariant
{
public:
    explicit BstrVariant(const wchar_t* text)
    {
        VariantInit(&value);
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = SysAllocString(text ? text : L"");
    }
    ~BstrVariant() { VariantClear(&value); }
    BstrVariant(const BstrVariant&) = delete;
    BstrVariant& operator=(const BstrVariant&) = delete;
    VARIANT value;
};

bool StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

} // namespace

bool IsWebAddress(const wchar_t* url)
{
    if (!url)
        return false;
    size_t scheme = 0;
    if (StartsWith(url, L"http://"))
        scheme = 7;
    else if (StartsWith(url, L"https://"))
        scheme = 8;
    else
        return false;
    if (url[scheme] == L'\0')
        return false;
    for (const wchar_t* c = url; *c; ++c) {
        if (*c <= L' ' || *c == 0x7F)
            return false;
    }
    return true;
}

bool OpenWebAddress(const wchar_t* url)
{
    if (!IsWebAddress(url)) {
        XTrace(L"@@rOpenWebAddress - not a web address, dropped:%s", url ? url : L"");
        return false;
    }
    ShellExecuteW(nullptr, nullptr, url, nullptr, nullptr, SW_SHOW);
    return true;
}

XWebBrowser::XWebBrowser()
    : openOutside(OpenWebAddress), receiver(nullptr), swallowWheel(0), showDefaultContextMenu(1),
      hostUiFlags(0), openNewWindowsExternally(0), dragHostOnClick(0), forwardRightClick(0),
      advertisingRedirect(0), browserWindow(nullptr), browserSink(nullptr), browserCookie(0),
      hostWindow(nullptr), frame(nullptr), site(nullptr), storage(nullptr), loaded(0)
{
}

XWebBrowser::~XWebBrowser()
{
    // Destroy has run (the host's WM_DESTROY); a host that skipped it leaves no sink that
    // could still call into the gone object.
    if (browserSink) {
        browserSink->Orphan();
        browserSink->Release();
        browserSink = nullptr;
    }
    for (size_t i = 0; i < documentSinks.GetCount(); i++) {
        documentSinks[i]->Orphan();
        documentSinks[i]->Release();
    }
    documentSinks.RemoveAll();
}

int XWebBrowser::Create(HWND host, int x, int y, int width, int height)
{
    if (!frame)
        frame = new CMyFrame(this);
    if (!site)
        site = new CMySite(this);
    if (!storage)
        storage = new CNullStorage(this);
    if (FAILED(OleCreate(CLSID_WebBrowser, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(site), storage,
                         reinterpret_cast<void**>(oleObject.Receive()))) ||
        !oleObject)
        return 0;
    hostWindow = host; // the site answers with it while the control activates
    oleObject->SetHostNames(L"My Web Host", L"My Web View");
    OleSetContainedObject(oleObject.Get(), TRUE);
    RECT none = {};
    oleObject->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(site), -1, host, &none);

    XComPtr<IWebBrowser2> control;
    if (FAILED(control.QueryFrom(oleObject.Get(), IID_IWebBrowser2)) || !control)
        return 0;
    AttachControl(host, control.Get());
    // Files dropped on the page go to the host, not to the browser.
    webBrowser->put_RegisterAsDropTarget(VARIANT_FALSE);

    XComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(inPlace.QueryFrom(oleObject.Get(), IID_IOleInPlaceObject)) && inPlace)
        inPlace->GetWindow(&browserWindow);

    browserSink = new CBrowserEventWatcher(this);
    browserSink->AddRef();
    browserCookie = Advise(webBrowser.Get(), DIID_DWebBrowserEvents2, browserSink);

    if (browserWindow) {
        ATL::XSubclassWindow(browserWindow, SubclassProc, reinterpret_cast<UINT_PTR>(this),
                             reinterpret_cast<DWORD_PTR>(this));
        MoveWindow(browserWindow, x, y, width, height, FALSE);
    }
    return 1;
}

void XWebBrowser::AttachControl(HWND host, IWebBrowser2* control)
{
    hostWindow = host;
    webBrowser.Set(control);
    controlIdentity.Reset();
    if (control)
        controlIdentity.QueryFrom(control, IID_IUnknown);
}

void XWebBrowser::Navigate(const wchar_t* url)
{
    if (!webBrowser)
        return;
    UnadviseDocumentEvents();
    loaded = 0;
    webBrowser->put_Visible(VARIANT_TRUE);
    BstrVariant address(url);
    BstrVariant headers(extraHeaders);
    VARIANT empty;
    VariantInit(&empty);
    webBrowser->Navigate2(&address.value, &empty, &empty, &empty, &headers.value);
}

void XWebBrowser::Destroy()
{
    if (browserWindow && IsWindow(browserWindow))
        ATL::XUnsubclassWindow(browserWindow, SubclassProc, reinterpret_cast<UINT_PTR>(this));
    browserWindow = nullptr;
    if (webBrowser) {
        if (browserCookie)
            Unadvise(webBrowser.Get(), DIID_DWebBrowserEvents2, browserCookie);
        browserCookie = 0;
        UnadviseDocumentEvents();
        webBrowser.Reset();
        controlIdentity.Reset();
        document2.Reset();
        document3.Reset();
    }
    if (oleObject) {
        oleObject->Close(OLECLOSE_NOSAVE);
        oleObject.Reset();
    }
    if (browserSink) {
        browserSink->Orphan();
        browserSink->Release();
        browserSink = nullptr;
    }
    delete frame;
    delete site;
    delete storage;
    frame = nullptr;
    site = nullptr;
    storage = nullptr;
}

bool XWebBrowser::IsTopLevelFrame(IDispatch* frameDispatch) const
{
    if (!frameDispatch || !controlIdentity)
        return false;
    if (frameDispatch == static_cast<IDispatch*>(webBrowser.Get()))
        return true;
    XComPtr<IUnknown> identity;
    return SUCCEEDED(identity.QueryFrom(frameDispatch, IID_IUnknown)) &&
           identity.Get() == controlIdentity.Get();
}

void XWebBrowser::OnBeforeNavigate2(const wchar_t* url, int* cancel)
{
    if (receiver)
        receiver->OnBeforeNavigate(this, url, cancel);
    if (*cancel || !advertisingRedirect)
        return;
    for (const CStringW& prefix : advertisingPrefixes) {
        // Compared exactly, case included.
        if (!prefix.IsEmpty() && wcsncmp(url, prefix, prefix.GetLength()) == 0) {
            *cancel = 1;
            XTrace(L"@@rAdsense popup:%s", url);
            openOutside(url);
            return;
        }
    }
}

void XWebBrowser::OnNavigateComplete2(const wchar_t* url)
{
    if (!webBrowser)
        return;
    XComPtr<IDispatch> document;
    if (FAILED(webBrowser->get_Document(document.Receive())) || !document)
        return;
    document2.QueryFrom(document.Get(), IID_IHTMLDocument2);
    document3.QueryFrom(document.Get(), IID_IHTMLDocument3);
    AdviseDocumentEvents();
    loadedUrl = url;
}

void XWebBrowser::OnDocumentComplete(IDispatch* frameDispatch, const wchar_t* url)
{
    if (!IsTopLevelFrame(frameDispatch))
        return;
    loaded = 1;
    BSTR location = nullptr;
    if (FAILED(webBrowser->get_LocationURL(&location)))
        location = nullptr;
    if (receiver)
        receiver->OnDocumentComplete(this, location ? location : url);
    SysFreeString(location);
}

void XWebBrowser::OnNewWindow3(const wchar_t* url, int* cancel)
{
    if (openNewWindowsExternally) {
        *cancel = 1;
        openOutside(url);
        return;
    }
    if (receiver)
        receiver->OnNewWindow(url, cancel);
}

void XWebBrowser::OnDocumentClick()
{
    if (!webBrowser)
        return;
    XComPtr<IDispatch> document;
    XComPtr<IHTMLDocument2> html;
    XComPtr<IHTMLWindow2> window;
    XComPtr<IHTMLEventObj> event;
    XComPtr<IHTMLElement> element;
    if (FAILED(webBrowser->get_Document(document.Receive())) || !document ||
        FAILED(html.QueryFrom(document.Get(), IID_IHTMLDocument2)) || !html ||
        FAILED(html->get_parentWindow(window.Receive())) || !window ||
        FAILED(window->get_event(event.Receive())) || !event ||
        FAILED(event->get_srcElement(element.Receive())) || !element)
        return;
    const CStringW id = GetClickedElementId(element.Get());
    if (receiver)
        receiver->OnDocumentClick(this, id);
}

void XWebBrowser::AdviseDocumentEvents()
{
    if (!document2)
        return;
    CHtmlDocEvtWatcher* sink = new CHtmlDocEvtWatcher(this);
    sink->AddRef();
    const DWORD cookie = Advise(document2.Get(), DIID_XHTMLDocumentEvents2, sink);
    if (!cookie) {
        sink->Release(); // never connected: deleted
        return;
    }
    documentCookies.Add(cookie);
    documentSinks.Add(sink);
}

void XWebBrowser::UnadviseDocumentEvents()
{
    if (webBrowser) {
        XComPtr<IDispatch> document;
        if (SUCCEEDED(webBrowser->get_Document(document.Receive())) && document) {
            for (size_t i = 0; i < documentCookies.GetCount(); i++)
                Unadvise(document.Get(), DIID_XHTMLDocumentEvents2, documentCookies[i]);
        }
    }
    documentCookies.RemoveAll();
    for (size_t i = 0; i < documentSinks.GetCount(); i++) {
        documentSinks[i]->Orphan();
        documentSinks[i]->Release();
    }
    documentSinks.RemoveAll();
}

LRESULT CALLBACK XWebBrowser::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam, UINT_PTR, DWORD_PTR ref)
{
    XWebBrowser* self = reinterpret_cast<XWebBrowser*>(ref);
    switch (message) {
    case WM_MOUSEWHEEL:
        if (self->swallowWheel)
            return 1;
        break;
    case WM_PARENTNOTIFY:
        // A press on the page drags the host window.
        if (self->dragHostOnClick && LOWORD(wParam) == WM_LBUTTONDOWN && self->hostWindow &&
            IsWindowVisible(self->hostWindow))
            PostMessageW(self->hostWindow, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        break;
    case WM_DESTROY:
        ATL::XUnsubclassWindow(window, SubclassProc, reinterpret_cast<UINT_PTR>(self));
        if (self->browserWindow == window)
            self->browserWindow = nullptr;
        break;
    default:
        break;
    }
    return ATL::XCallNextSubclassProc(window, message, wParam, lParam);
}
