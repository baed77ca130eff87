// The OLE container side of XWebBrowser: the in-place frame, the client site (with its
// in-place site and document host UI handler), an empty storage, and the two event sinks.
//
// Ownership: the frame, the site and the storage belong to their browser (XWebBrowser
// deletes them in Destroy); they do not count references (AddRef and Release answer 1).
// The sinks count references (interlocked, from 0) and delete themselves at 0; the
// connection point they are advised to holds them.
//
// Calling thread: the user-interface thread (the control calls its container there).
#pragma once

#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <oleidl.h>

#include "atl/XAtl.h"

// Gives the embedded web-browser control the OLE host it has to talk to, and turns the events it
// fires into calls on XWebBrowser. The control asks the site for its window, its place and its
// menu policy; the site answers from the browser's current state and passes on the browser's frame
// object. In the other direction, events enter through the Invoke of a sink, which unpacks the
// arguments and calls the browser or its receiver. All these objects point back to the browser
// without owning it, so the browser must outlive their use; a sink that may be held longer has to
// be cut off with Orphan first.
class XWebBrowser;

// The document events' dispatch interface (HTMLDocumentEvents2), which the system's
// import libraries do not carry.
extern const IID DIID_XHTMLDocumentEvents2;

// A frame without menus, tool space or status bar of its own. Requests for border space and menu
// merging are refused, while notices about the active object, menu, status text and modeless state
// are accepted and have no effect.
class CMyFrame : public IOleInPlaceFrame
{
public:
    explicit CMyFrame(XWebBrowser* owner) : browser(owner) {}
    virtual ~CMyFrame() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    // The active object is not remembered, so the frame has nothing to pass keystrokes to;
    // TranslateAccelerator below claims none either.
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

private:
    // Not owned, and used without a null test: the frame must not be called once the browser is
    // gone.
    XWebBrowser* browser;
};

// Three interfaces in one object, each with its own IUnknown part. A conversion to IUnknown* is
// therefore ambiguous and must go through one named base; QueryInterface uses IOleClientSite.
class CMySite : public IOleClientSite, public IOleInPlaceSite, public IDocHostUIHandler
{
public:
    explicit CMySite(XWebBrowser* owner) : browser(owner) {}
    virtual ~CMySite() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    // The embedded object gets no moniker, so it cannot be the target of a link.
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    // The control is told that it stands alone, with no container whose other objects it could
    // list.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_OK means yes here. Any other answer would refuse in-place activation, and the control
    // would get no window inside the host.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    // This and the later activation notices are accepted without being recorded; no member of the
    // site depends on the control's activation state.
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    // Accepted without a new size being set, so a control that asks for another rectangle does not
    // get it from this call.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
    // No drop target is offered in place of the control's own.
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget**) override
    {
        return E_NOTIMPL;
    }
    // Scripts of the page get no object of the program through window.external.
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch**) override { return E_NOTIMPL; }
    // Addresses are not rewritten at this point; a top-level navigation is judged in the
    // BeforeNavigate2 event instead.
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject**) override
    {
        return E_NOTIMPL;
    }

private:
    XWebBrowser* browser;
};

// Satisfies the interface an embedded object is created against without keeping anything: no
// stream or sub-storage can be made or opened, so no state of the control is saved or restored
// through it.
class CNullStorage : public IStorage
{
public:
    explicit CNullStorage(XWebBrowser* owner) : browser(owner) {}
    virtual ~CNullStorage() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD,
                                          IStorage**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD, const IID*, SNB, IStorage*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override
    {
        return E_NOTIMPL;
    }
    // The one storage operation that succeeds. OLE marks the storage with the class of the object
    // it creates, and an error here could make the creation fail.
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }

private:
    XWebBrowser* browser;
};

// The base of both sinks: IDispatch with a reference count, answering for IUnknown,
// IDispatch and its own event interface.
class CEventSink : public IDispatch
{
public:
    // The count starts at 0, so whoever creates a sink must call AddRef before passing it on.
    // Otherwise the first QueryInterface and Release pair takes the count from 0 to 1 and back to
    // 0, and deletes the sink under its creator.
    CEventSink(XWebBrowser* owner, const IID& eventInterface)
        : browser(owner), events(eventInterface), refs(0)
    {
    }
    // Virtual because Release deletes the derived sinks through this class.
    virtual ~CEventSink() = default;
    // A copy would carry over a count that stands for references to another object.
    CEventSink(const CEventSink&) = delete;
    CEventSink& operator=(const CEventSink&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return S_OK;
    }

    // The browser goes: events that still arrive are ignored.
    void Orphan() { browser = nullptr; }

protected:
    // Null after Orphan, so every Invoke must test it before use.
    XWebBrowser* browser;

private:
    // A reference, not a copy: the IID passed in must live longer than the sink. Both derived
    // sinks pass constants of static lifetime.
    const IID& events;
    volatile LONG refs;
};

// DWebBrowserEvents2 of the control.
class CBrowserEventWatcher : public CEventSink
{
public:
    explicit CBrowserEventWatcher(XWebBrowser* owner);
    // Handles events by number and argument position; when adding one, take the positions from the
    // event's declared order, not from the reversed order in DISPPARAMS.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override;
};

// HTMLDocumentEvents2 of a top-level document: clicks.
class CHtmlDocEvtWatcher : public CEventSink
{
public:
    explicit CHtmlDocEvtWatcher(XWebBrowser* owner);
    // Passes none of the event's arguments on, so OnDocumentClick has to find the clicked element
    // by itself.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override;
};

// The id of a clicked element, or of its parent when it has none (empty when neither has
// one).
CStringW GetClickedElementId(IHTMLElement* element);
