// The container objects and event sinks of XWebBrowser (see XWebBrowserSite.h).
#include "foundation/XWebBrowserSite.h"

#include "foundation/XWebBrowser.h"

#include <exdispid.h>

// {3050F613-98B5-11CF-BB82-00AA00BDCE0B}
const IID DIID_XHTMLDocumentEvents2 = {
    0x3050F613, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

namespace {

// The click event of HTMLDocumentEvents2.
constexpr DISPID kDispidClick = -600;

// The event arguments come last-first in rgvarg; index 0 of these helpers is the first
// argument of the event's declaration. A missing argument or one of another type reads as
// null (the event is then ignored or passes nothing).
const VARIANT* Arg(const DISPPARAMS* params, UINT count, UINT index)
{
    // An event with another number of arguments than its declaration is refused whole, so an index
    // can neither run past the array nor name the wrong argument.
    if (!params || !params->rgvarg || params->cArgs != count || index >= count)
        return nullptr;
    // With seven arguments, index 0 (pDisp of BeforeNavigate2) is rgvarg[6] and index 6 (Cancel)
    // is rgvarg[0].
    return &params->rgvarg[count - 1 - index];
}

// A VARIANT* argument (VT_BYREF | VT_VARIANT) seen through, or the value itself.
const VARIANT* Value(const VARIANT* arg)
{
    // One level of reference is followed. The result may be null, so callers test the pointer they
    // get from here, not the one they passed in.
    if (arg && V_VT(arg) == (VT_BYREF | VT_VARIANT))
        return V_VARIANTREF(arg);
    return arg;
}

// The text is borrowed from the event's VARIANT and is good only while the event runs. A null BSTR
// counts as an empty string in COM and comes back as L"", so a null result means just one thing:
// the argument is missing or is no text.
const wchar_t* TextArg(const DISPPARAMS* params, UINT count, UINT index)
{
    const VARIANT* v = Value(Arg(params, count, index));
    if (!v)
        return nullptr;
    if (V_VT(v) == VT_BSTR)
        return V_BSTR(v) ? V_BSTR(v) : L"";
    if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v))
        return *V_BSTRREF(v) ? *V_BSTRREF(v) : L"";
    return nullptr;
}

// On false *out keeps what the caller put there; the NavigateError case relies on this for its
// status of 0.
bool LongArg(const DISPPARAMS* params, UINT count, UINT index, long* out)
{
    const VARIANT* v = Value(Arg(params, count, index));
    if (!v)
        return false;
    if (V_VT(v) == VT_I4 || V_VT(v) == VT_INT) {
        *out = V_I4(v);
        return true;
    }
    // The bits are kept, so an unsigned 0xFFFFFFFF arrives as -1.
    if (V_VT(v) == VT_UI4 || V_VT(v) == VT_UINT) {
        *out = static_cast<long>(V_UI4(v));
        return true;
    }
    return false;
}

// A missing argument and a false one give the same answer; use it only where that difference does
// not matter.
bool BoolArg(const DISPPARAMS* params, UINT count, UINT index)
{
    const VARIANT* v = Value(Arg(params, count, index));
    return v && V_VT(v) == VT_BOOL && V_BOOL(v) != VARIANT_FALSE;
}

// Returns the control's own variable for writing. Value is not applied here, and a flag passed by
// value is refused, because an answer stored in a copy would never reach the control.
VARIANT_BOOL* CancelArg(const DISPPARAMS* params, UINT count, UINT index)
{
    const VARIANT* v = Arg(params, count, index);
    if (!v || V_VT(v) != (VT_BYREF | VT_BOOL))
        return nullptr;
    return V_BOOLREF(v);
}

// The pointer is borrowed: no reference is added, so the caller must not release it.
IDispatch* DispatchArg(const DISPPARAMS* params, UINT count, UINT index)
{
    const VARIANT* v = Value(Arg(params, count, index));
    if (!v || V_VT(v) != VT_DISPATCH)
        return nullptr;
    return V_DISPATCH(v);
}

// Runs an event with an int cancel flag mirrored into the control's VARIANT_BOOL.
template <typename Event> void WithCancel(VARIANT_BOOL* cancel, Event event)
{
    // The handler starts from the flag as it stands, so one that does nothing leaves the decision
    // unchanged. The translation back is needed because VARIANT_TRUE is -1: a handler's 1 must not
    // be stored as it is.
    int flag = cancel && *cancel != VARIANT_FALSE ? 1 : 0;
    event(&flag);
    if (cancel)
        *cancel = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// ---- frame, site and storage -----------------------------------------------------------

HRESULT CMyFrame::QueryInterface(REFIID, void** object)
{
    // Even IUnknown is refused. The control gets the frame as a typed pointer from
    // CMySite::GetWindowContext, which needs no query.
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

HRESULT CMyFrame::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = browser->GetHost();
    return S_OK;
}

// No reference is added for the pointer handed out, since the site's count is fixed and its
// browser decides when it dies. Each cast selects a different base part of the object, so the
// casts cannot be merged; IUnknown must keep coming from the same base, because COM compares
// objects by that pointer.
HRESULT CMySite::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
        *object = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceSite))
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IDocHostUIHandler))
        *object = static_cast<IDocHostUIHandler*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT CMySite::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker)
        *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT CMySite::GetContainer(IOleContainer** container)
{
    if (container)
        *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT CMySite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = browser->GetHost();
    return S_OK;
}

HRESULT CMySite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                  LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    if (frame)
        *frame = browser->frame;
    if (doc)
        *doc = nullptr;
    // Stays all zero while the browser window is not yet known; the control is then told an empty
    // position and clip instead of getting an error.
    RECT client = {};
    if (browser->GetWindow())
        ::GetClientRect(browser->GetWindow(), &client);
    if (position)
        *position = client;
    if (clip)
        *clip = client;
    // The null table and the count of 0 belong together: the host has no accelerators for the
    // control to look up.
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = browser->GetWindow();
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT CMySite::ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*)
{
    // Forwarding outranks showDefaultContextMenu. S_OK tells the control that the host has dealt
    // with the menu, S_FALSE asks it to show its own.
    if (browser->forwardRightClick) {
        // The point comes in screen coordinates: with the host's corner at (100, 50), a click at
        // (150, 90) is posted as (50, 40). Posting lets this callback return to the control before
        // the host reacts.
        if (point) {
            // Relative to the host window's outer top-left corner.
            RECT host = {};
            ::GetWindowRect(browser->GetHost(), &host);
            ::PostMessageW(browser->GetHost(), WM_RBUTTONUP, 0,
                           MAKELPARAM(point->x - host.left, point->y - host.top));
        }
        return S_OK;
    }
    return browser->showDefaultContextMenu ? S_FALSE : S_OK;
}

HRESULT CMySite::GetHostInfo(DOCHOSTUIINFO* info)
{
    if (!info)
        return E_POINTER;
    info->cbSize = 20;
    // Read when the control asks, so hostUiFlags must be set before that; nothing here tells the
    // control about a later change.
    info->dwFlags = browser->hostUiFlags;
    return S_OK;
}

HRESULT CNullStorage::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

// ---- the sinks -----------------------------------------------------------------------------

HRESULT CEventSink::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // A dispatch interface has no methods beyond IDispatch, so the same pointer serves for the
    // event interface as well. The other sink's interface is refused.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, events)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CEventSink::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refs));
}

ULONG CEventSink::Release()
{
    // The count is kept in a local because the object, and refs with it, may be gone by the
    // return.
    const LONG left = InterlockedDecrement(&refs);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT CEventSink::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return S_OK;
}

CBrowserEventWatcher::CBrowserEventWatcher(XWebBrowser* owner)
    : CEventSink(owner, DIID_DWebBrowserEvents2)
{
}

// Arguments are read by their place in the declaration, and a case whose needed arguments do not
// fit does nothing. Plain notices go straight to the receiver; navigation and new windows go to
// the owner, where the switches are applied. The answer is S_OK in every case, ignored events
// included.
HRESULT CBrowserEventWatcher::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*)
{
    // Null after Orphan: the event is accepted and dropped.
    XWebBrowser* owner = browser;
    if (!owner)
        return S_OK;
    IXWebBrowserEventReceiver* receiver = owner->receiver;
    switch (id) {
    case DISPID_STATUSTEXTCHANGE: // StatusTextChange (Text)
        if (receiver) {
            if (const wchar_t* text = TextArg(params, 1, 0))
                receiver->OnStatusTextChange(owner, text);
        }
        break;
    case DISPID_COMMANDSTATECHANGE: { // CommandStateChange (Command, Enable)
        long command = 0;
        if (receiver && LongArg(params, 2, 0, &command))
            receiver->OnCommandStateChange(owner, command, BoolArg(params, 2, 1) ? 1 : 0);
        break;
    }
    case DISPID_PROGRESSCHANGE: { // ProgressChange (Progress, ProgressMax)
        long progress = 0, progressMax = 0;
        if (receiver && LongArg(params, 2, 0, &progress) && LongArg(params, 2, 1, &progressMax))
            receiver->OnProgressChange(owner, progress, progressMax);
        break;
    }
    case DISPID_TITLECHANGE: // TitleChange (Text)
        if (receiver) {
            if (const wchar_t* text = TextArg(params, 1, 0))
                receiver->OnTitleChange(owner, text);
        }
        break;
    case DISPID_BEFORENAVIGATE2: { // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
        const wchar_t* url = TextArg(params, 7, 1);
        VARIANT_BOOL* cancel = CancelArg(params, 7, 6);
        // A sub-frame's navigation never reaches the owner, and its cancel flag is left as the
        // control set it.
        if (url && cancel && owner->IsTopLevelFrame(DispatchArg(params, 7, 0)))
            WithCancel(cancel, [&](int* flag) { owner->OnBeforeNavigate2(url, flag); });
        break;
    }
    case DISPID_NAVIGATECOMPLETE2: { // (pDisp, URL)
        const wchar_t* url = TextArg(params, 2, 1);
        if (url && owner->IsTopLevelFrame(DispatchArg(params, 2, 0)))
            owner->OnNavigateComplete2(url);
        break;
    }
    case DISPID_DOCUMENTCOMPLETE: { // (pDisp, URL)
        const wchar_t* url = TextArg(params, 2, 1);
        // Unlike the two navigation events, the frame is not tested here but passed on, and may be
        // null; OnDocumentComplete has to tell the top-level frame from the others.
        if (url)
            owner->OnDocumentComplete(DispatchArg(params, 2, 0), url);
        break;
    }
    case DISPID_WINDOWCLOSING: { // (IsChildWindow, Cancel)
        VARIANT_BOOL* cancel = CancelArg(params, 2, 1);
        if (receiver && cancel)
            WithCancel(cancel, [&](int* flag) { receiver->OnWindowClosing(flag); });
        break;
    }
    case DISPID_NAVIGATEERROR: { // (pDisp, URL, Frame, StatusCode, Cancel)
        VARIANT_BOOL* cancel = CancelArg(params, 5, 4);
        const wchar_t* url = TextArg(params, 5, 1);
        long status = 0;
        // The frame is not examined, so errors of sub-frames are reported too. Without a receiver
        // the flag stays untouched and the control goes on as it would by itself.
        if (receiver && cancel && url) {
            LongArg(params, 5, 3, &status);
            // The control shows no error page of its own.
            *cancel = VARIANT_TRUE;
            // The flag reaches the receiver as 1 because of the line above; a receiver that sets
            // it to 0 gives the control its error page back.
            WithCancel(cancel,
                       [&](int* flag) { receiver->OnNavigateError(owner, url, status, flag); });
        }
        break;
    }
    case DISPID_NEWWINDOW3: { // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
        // Cancel is the second argument in this event, not the last as in the others.
        VARIANT_BOOL* cancel = CancelArg(params, 5, 1);
        const wchar_t* url = TextArg(params, 5, 4);
        if (cancel && url)
            WithCancel(cancel, [&](int* flag) { owner->OnNewWindow3(url, flag); });
        break;
    }
    default:
        break;
    }
    return S_OK;
}

CHtmlDocEvtWatcher::CHtmlDocEvtWatcher(XWebBrowser* owner)
    : CEventSink(owner, DIID_XHTMLDocumentEvents2)
{
}

HRESULT CHtmlDocEvtWatcher::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                   EXCEPINFO*, UINT*)
{
    if (id == kDispidClick && browser)
        browser->OnDocumentClick();
    return S_OK;
}

CStringW GetClickedElementId(IHTMLElement* element)
{
    CStringW id;
    if (!element)
        return id;
    BSTR text = nullptr;
    if (SUCCEEDED(element->get_id(&text)) && text) {
        id = text;
        SysFreeString(text);
    }
    // An empty id counts as none, so the search goes on to the parent, and no further up than
    // that.
    if (!id.IsEmpty())
        return id;
    XComPtr<IHTMLElement> parent;
    if (SUCCEEDED(element->get_parentElement(parent.Receive())) && parent) {
        // The first string may have been freed already; without the reset, a call that succeeds
        // but writes nothing would have it read and freed again.
        text = nullptr;
        if (SUCCEEDED(parent->get_id(&text)) && text) {
            id = text;
            SysFreeString(text);
        }
    }
    return id;
}
