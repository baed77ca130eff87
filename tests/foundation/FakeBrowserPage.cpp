// Stand-ins of the browser control's objects (see FakeBrowserPage.h). The interfaces are
// used in their C layout: each object is its interface struct (a pointer to a table of
// functions) followed by its data; table entries the host never calls stay null.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>

#include <exdisp.h>
#include <mshtml.h>

#include "tests/foundation/FakeBrowserPage.h"

namespace {

// The common part: the reference count (the page itself holds one of each object).
struct FakeObject
{
    LONG refs = 1;
    BSTR text = nullptr; // the element's id, the control's location
};

struct FakeElement
{
    IHTMLElement iface;
    FakeObject base;
    FakeElement* parent;
};
struct FakeEvent
{
    IHTMLEventObj iface;
    FakeObject base;
    FakeElement* source;
};
struct FakeWindow
{
    IHTMLWindow2 iface;
    FakeObject base;
    FakeEvent* event;
};
struct FakeDocument
{
    IHTMLDocument2 iface;
    FakeObject base;
    FakeWindow* window;
};
struct FakeWebBrowser
{
    IWebBrowser2 iface;
    FakeObject base;
    FakeDocument* document;
};

template <typename T> T* Self(void* iface)
{
    return reinterpret_cast<T*>(iface);
}

// Every fake keeps its FakeObject right after its interface struct (one pointer).
FakeObject& BaseOf(void* iface)
{
    return *reinterpret_cast<FakeObject*>(static_cast<char*>(iface) + sizeof(void*));
}

template <typename T> ULONG STDMETHODCALLTYPE AddRefFake(T* iface)
{
    return static_cast<ULONG>(InterlockedIncrement(&BaseOf(iface).refs));
}
template <typename T> ULONG STDMETHODCALLTYPE ReleaseFake(T* iface)
{
    return static_cast<ULONG>(InterlockedDecrement(&BaseOf(iface).refs));
}

// QueryInterface answering for IUnknown, IDispatch and the one interface given.
template <typename T, const IID* Own> HRESULT STDMETHODCALLTYPE QueryFake(T* iface, REFIID iid, void** out)
{
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, *Own)) {
        *out = iface;
        AddRefFake(iface);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ElementId(IHTMLElement* iface, BSTR* out)
{
    const BSTR text = Self<FakeElement>(iface)->base.text;
    *out = text ? SysAllocString(text) : nullptr;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE ElementParent(IHTMLElement* iface, IHTMLElement** out)
{
    FakeElement* parent = Self<FakeElement>(iface)->parent;
    *out = parent ? &parent->iface : nullptr;
    if (parent)
        AddRefFake(&parent->iface);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE EventSource(IHTMLEventObj* iface, IHTMLElement** out)
{
    FakeElement* source = Self<FakeEvent>(iface)->source;
    *out = &source->iface;
    AddRefFake(&source->iface);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE WindowEvent(IHTMLWindow2* iface, IHTMLEventObj** out)
{
    FakeEvent* event = Self<FakeWindow>(iface)->event;
    *out = &event->iface;
    AddRefFake(&event->iface);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE DocumentWindow(IHTMLDocument2* iface, IHTMLWindow2** out)
{
    FakeWindow* window = Self<FakeDocument>(iface)->window;
    *out = &window->iface;
    AddRefFake(&window->iface);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE ControlDocument(IWebBrowser2* iface, IDispatch** out)
{
    FakeDocument* document = Self<FakeWebBrowser>(iface)->document;
    *out = reinterpret_cast<IDispatch*>(&document->iface);
    AddRefFake(&document->iface);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE ControlLocation(IWebBrowser2* iface, BSTR* out)
{
    *out = SysAllocString(Self<FakeWebBrowser>(iface)->base.text);
    return S_OK;
}

IHTMLElementVtbl MakeElementTable()
{
    IHTMLElementVtbl t = {};
    t.QueryInterface = QueryFake<IHTMLElement, &IID_IHTMLElement>;
    t.AddRef = AddRefFake<IHTMLElement>;
    t.Release = ReleaseFake<IHTMLElement>;
    t.get_id = ElementId;
    t.get_parentElement = ElementParent;
    return t;
}
IHTMLEventObjVtbl MakeEventTable()
{
    IHTMLEventObjVtbl t = {};
    t.QueryInterface = QueryFake<IHTMLEventObj, &IID_IHTMLEventObj>;
    t.AddRef = AddRefFake<IHTMLEventObj>;
    t.Release = ReleaseFake<IHTMLEventObj>;
    t.get_srcElement = EventSource;
    return t;
}
IHTMLWindow2Vtbl MakeWindowTable()
{
    IHTMLWindow2Vtbl t = {};
    t.QueryInterface = QueryFake<IHTMLWindow2, &IID_IHTMLWindow2>;
    t.AddRef = AddRefFake<IHTMLWindow2>;
    t.Release = ReleaseFake<IHTMLWindow2>;
    t.get_event = WindowEvent;
    return t;
}
IHTMLDocument2Vtbl MakeDocumentTable()
{
    IHTMLDocument2Vtbl t = {};
    t.QueryInterface = QueryFake<IHTMLDocument2, &IID_IHTMLDocument2>;
    t.AddRef = AddRefFake<IHTMLDocument2>;
    t.Release = ReleaseFake<IHTMLDocument2>;
    t.get_parentWindow = DocumentWindow;
    return t;
}
IWebBrowser2Vtbl MakeControlTable()
{
    IWebBrowser2Vtbl t = {};
    t.QueryInterface = QueryFake<IWebBrowser2, &IID_IWebBrowser2>;
    t.AddRef = AddRefFake<IWebBrowser2>;
    t.Release = ReleaseFake<IWebBrowser2>;
    t.get_Document = ControlDocument;
    t.get_LocationURL = ControlLocation;
    return t;
}

IHTMLElementVtbl g_elementTable = MakeElementTable();
IHTMLEventObjVtbl g_eventTable = MakeEventTable();
IHTMLWindow2Vtbl g_windowTable = MakeWindowTable();
IHTMLDocument2Vtbl g_documentTable = MakeDocumentTable();
IWebBrowser2Vtbl g_controlTable = MakeControlTable();

BSTR TextOrNull(const wchar_t* text)
{
    return text && *text ? SysAllocString(text) : nullptr;
}

} // namespace

struct FakeBrowserPage
{
    FakeElement parent;
    FakeElement element;
    FakeEvent event;
    FakeWindow window;
    FakeDocument document;
    FakeWebBrowser control;
    FakeWebBrowser subFrame;
};

FakeBrowserPage* MakeFakeBrowserPage(const wchar_t* elementId, const wchar_t* parentId,
                                     const wchar_t* location)
{
    FakeBrowserPage* page = new FakeBrowserPage();
    page->parent.iface.lpVtbl = &g_elementTable;
    page->parent.base.text = TextOrNull(parentId);
    page->parent.parent = nullptr;
    page->element.iface.lpVtbl = &g_elementTable;
    page->element.base.text = TextOrNull(elementId);
    page->element.parent = &page->parent;
    page->event.iface.lpVtbl = &g_eventTable;
    page->event.source = &page->element;
    page->window.iface.lpVtbl = &g_windowTable;
    page->window.event = &page->event;
    page->document.iface.lpVtbl = &g_documentTable;
    page->document.window = &page->window;
    page->control.iface.lpVtbl = &g_controlTable;
    page->control.base.text = SysAllocString(location);
    page->control.document = &page->document;
    page->subFrame.iface.lpVtbl = &g_controlTable;
    page->subFrame.base.text = SysAllocString(L"about:frame");
    page->subFrame.document = &page->document;
    return page;
}

void DeleteFakeBrowserPage(FakeBrowserPage* page)
{
    SysFreeString(page->parent.base.text);
    SysFreeString(page->element.base.text);
    SysFreeString(page->control.base.text);
    SysFreeString(page->subFrame.base.text);
    delete page;
}

void* FakeControl(FakeBrowserPage* page)
{
    return &page->control.iface;
}

void* FakeSubFrame(FakeBrowserPage* page)
{
    return &page->subFrame.iface;
}

long FakeOutstandingReferences(FakeBrowserPage* page)
{
    const FakeObject* objects[] = {&page->parent.base, &page->element.base, &page->event.base,
                                   &page->window.base, &page->document.base, &page->control.base,
                                   &page->subFrame.base};
    long outstanding = 0;
    for (const FakeObject* object : objects)
        outstanding += object->refs - 1;
    return outstanding;
}
