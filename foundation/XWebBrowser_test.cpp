// The web-browser host without a live page: the container objects' and sinks' COM answers,
// the control's events routed by their DISPID through the sink's Invoke (with stand-ins of
// the control and its page), the filter of addresses opened outside, and creation and
// teardown in the test prefix, which has no browser engine.
#include "foundation/XWebBrowser.h"

#include <gtest/gtest.h>

#include <exdispid.h>

#include <string>
#include <vector>

#include "foundation/XWebBrowserSite.h"
#include "tests/foundation/FakeBrowserPage.h"
#include "tests/foundation/TestWindows.h"

namespace {

// Every event the receiver hears, as text.
class RecordingReceiver : public IXWebBrowserEventReceiver
{
public:
    void OnBeforeNavigate(XWebBrowser*, const wchar_t* url, int* cancel) override
    {
        Add(L"BeforeNavigate(" + std::wstring(url) + L")");
        // The flag is written only on request, so one receiver serves both the tests that let a
        // navigation pass and those that stop it.
        if (cancelNavigation)
            *cancel = 1;
    }
    void OnDocumentComplete(XWebBrowser*, const wchar_t* url) override
    {
        Add(L"DocumentComplete(" + std::wstring(url) + L")");
    }
    // Leaves the cancel flag alone; the new-window test counts on it staying VARIANT_FALSE.
    void OnNewWindow(const wchar_t* url, int*) override { Add(L"NewWindow(" + std::wstring(url) + L")"); }
    void OnStatusTextChange(XWebBrowser*, const wchar_t* text) override
    {
        Add(L"StatusText(" + std::wstring(text) + L")");
    }
    void OnTitleChange(XWebBrowser*, const wchar_t* title) override
    {
        Add(L"Title(" + std::wstring(title) + L")");
    }
    void OnProgressChange(XWebBrowser*, long progress, long progressMax) override
    {
        Add(L"Progress(" + std::to_wstring(progress) + L"," + std::to_wstring(progressMax) + L")");
    }
    void OnCommandStateChange(XWebBrowser*, long command, int enabled) override
    {
        Add(L"CommandState(" + std::to_wstring(command) + L"," + std::to_wstring(enabled) + L")");
    }
    void OnNavigateError(XWebBrowser*, const wchar_t* url, long status, int* cancel) override
    {
        // The flag is recorded as it arrives, which shows that the sink had already set it before
        // asking the receiver.
        Add(L"NavigateError(" + std::wstring(url) + L"," + std::to_wstring(status) + L"," +
            std::to_wstring(*cancel) + L")");
    }
    void OnDocumentClick(XWebBrowser*, const wchar_t* id) override
    {
        Add(L"Click(" + std::wstring(id) + L")");
    }
    void OnWindowClosing(int* cancel) override
    {
        // Always asks for the closing to be cancelled, so the test can see the int 1 come back as
        // VARIANT_TRUE.
        Add(L"WindowClosing");
        *cancel = 1;
    }

    void Add(const std::wstring& call) { calls.push_back(call); }
    // Empties the list as well, so each expectation covers just the calls since the previous one,
    // in their order. Two calls give "A;B;", none gives an empty string.
    std::wstring Take()
    {
        std::wstring all;
        for (const std::wstring& call : calls)
            all += call + L";";
        calls.clear();
        return all;
    }

    std::vector<std::wstring> calls;
    bool cancelNavigation = false;
};

// Shared by the whole program because openOutside is a plain function pointer and cannot carry a
// fixture along. Tests must clear the list before they count its entries.
std::vector<std::wstring>& OpenedOutside()
{
    static std::vector<std::wstring> opened;
    return opened;
}

// Answers true as if the shell had taken the address, so the browser goes on as after a successful
// opening.
bool RecordOpen(const wchar_t* url)
{
    OpenedOutside().push_back(url);
    return true;
}

// Cuts each character down to a char, which is enough for the plain ASCII addresses in failure
// messages.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The arguments of one event, in their declared order (stored last-first as the control
// does).
class EventArgs
{
public:
    EventArgs& Dispatch(void* object)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_DISPATCH;
        V_DISPATCH(&v) = static_cast<IDispatch*>(object);
        args.push_back(v);
        return *this;
    }
    // A VARIANT* holding a text (as the control passes URLs).
    EventArgs& UrlRef(const wchar_t* text)
    {
        // Each text sits in its own heap VARIANT because the argument keeps its address. Held by
        // value, the VARIANTs would move when the vector grows and leave earlier arguments
        // dangling.
        texts.push_back(std::make_unique<VARIANT>());
        VariantInit(texts.back().get());
        V_VT(texts.back().get()) = VT_BSTR;
        V_BSTR(texts.back().get()) = SysAllocString(text);
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&v) = texts.back().get();
        args.push_back(v);
        return *this;
    }
    EventArgs& Text(const wchar_t* text)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(text);
        // The VARIANT is copied into two vectors without copying the string, so the string is
        // listed once here and freed from this list alone.
        owned.push_back(V_BSTR(&v));
        args.push_back(v);
        return *this;
    }
    EventArgs& Long(long value)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = value;
        args.push_back(v);
        return *this;
    }
    EventArgs& Bool(bool value)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BOOL;
        V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
        args.push_back(v);
        return *this;
    }
    EventArgs& Cancel()
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BYREF | VT_BOOL;
        // The argument points into this object, so it must stay where it is, neither copied nor
        // moved, until the event is over. The tests read the sink's answer from this member.
        V_BOOLREF(&v) = &cancel;
        args.push_back(v);
        return *this;
    }
    // Stands for an argument the sink does not read. It cannot be left out, because the sink
    // refuses an event whose argument count is wrong.
    EventArgs& Empty()
    {
        VARIANT v;
        VariantInit(&v);
        args.push_back(v);
        return *this;
    }
    // Builds the array anew on each call, so one set of arguments can be fired several times. The
    // result points into this object and is valid until the next call or the object's end.
    DISPPARAMS* Params()
    {
        // Dispatch followed by UrlRef is stored as rgvarg[0] = URL and rgvarg[1] = pDisp.
        reversed.assign(args.rbegin(), args.rend());
        params.rgvarg = reversed.data();
        params.cArgs = static_cast<UINT>(reversed.size());
        params.rgdispidNamedArgs = nullptr;
        params.cNamedArgs = 0;
        return &params;
    }
    ~EventArgs()
    {
        for (BSTR text : owned)
            SysFreeString(text);
        // VariantClear frees the BSTR inside each referenced VARIANT. These strings are not in the
        // owned list, so nothing is freed twice.
        for (auto& text : texts)
            VariantClear(text.get());
    }

    VARIANT_BOOL cancel = VARIANT_FALSE;

private:
    std::vector<VARIANT> args;
    std::vector<VARIANT> reversed;
    std::vector<std::unique_ptr<VARIANT>> texts;
    std::vector<BSTR> owned;
    DISPPARAMS params = {};
};

// Calls the sink directly, with no connection point between. The result, exception and
// argument-error pointers may be null because the sinks never write to them.
HRESULT Fire(IDispatch* sink, DISPID id, EventArgs& args)
{
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, nullptr,
                        nullptr);
}

// A browser with stand-ins of the control and its page, and its event sink.
struct RoutedBrowser
{
    // The page reports a location of its own, ending in "done", which differs from the addresses
    // the tests fire. An expectation can thus tell whether a text came from the event or from the
    // control.
    RoutedBrowser(const wchar_t* elementId = L"", const wchar_t* parentId = L"")
        : page(MakeFakeBrowserPage(elementId, parentId, L"https://pages.test/done"))
    {
        // There is no host window here. The attached control is also what decides which event
        // frame counts as the top-level one.
        browser.AttachControl(nullptr, static_cast<IWebBrowser2*>(FakeControl(page)));
        browser.receiver = &receiver;
        // Set before any event is fired, so no test that uses this fixture starts a real browser.
        browser.openOutside = RecordOpen;
        OpenedOutside().clear();
        sink = new CBrowserEventWatcher(&browser);
        // A new sink has a count of 0; this reference keeps it alive for the fixture and is given
        // back in the destructor.
        sink->AddRef();
    }
    ~RoutedBrowser()
    {
        // The order matters: the sink goes while its browser still exists, Destroy then gives back
        // the references to the page, and only after that can they be counted and the page
        // deleted. The browser member itself is destroyed last, when the page is already gone, so
        // it must hold nothing of it by then.
        sink->Release();
        browser.Destroy();
        EXPECT_EQ(0, FakeOutstandingReferences(page)) << "every reference given back";
        DeleteFakeBrowserPage(page);
    }

    FakeBrowserPage* page;
    XWebBrowser browser;
    RecordingReceiver receiver;
    CBrowserEventWatcher* sink;
};

} // namespace

// The table checks both the result and the exact pointer. The site's three interfaces lie at
// different addresses inside one object, so a wrong cast would show even where the result is S_OK.
TEST(XWebBrowserSite, ComAnswersOfSiteFrameStorageAndSinks)
{
    XWebBrowser browser;
    CMySite site(&browser);
    CMyFrame frame(&browser);
    CNullStorage storage(&browser);
    // The sinks must come from the heap because they delete themselves, whereas the uncounted
    // container objects can live on the stack.
    CBrowserEventWatcher* browserSink = new CBrowserEventWatcher(&browser);
    CHtmlDocEvtWatcher* documentSink = new CHtmlDocEvtWatcher(&browser);
    // Taken before the queries below: each successful one is followed by a Release, which would
    // otherwise bring the count to 0 and delete the sink in mid-table.
    browserSink->AddRef();
    documentSink->AddRef();

    struct Row
    {
        const char* what;
        IUnknown* object;
        const IID& iid;
        HRESULT result;
        void* expected; // the pointer handed out (null with the failures)
    } const rows[] = {
        {"site IUnknown", static_cast<IOleClientSite*>(&site), IID_IUnknown, S_OK,
         static_cast<IOleClientSite*>(&site)},
        {"site IOleClientSite", static_cast<IOleClientSite*>(&site), IID_IOleClientSite, S_OK,
         static_cast<IOleClientSite*>(&site)},
        {"site IOleInPlaceSite", static_cast<IOleClientSite*>(&site), IID_IOleInPlaceSite, S_OK,
         static_cast<IOleInPlaceSite*>(&site)},
        {"site IDocHostUIHandler", static_cast<IOleClientSite*>(&site), IID_IDocHostUIHandler,
         S_OK, static_cast<IDocHostUIHandler*>(&site)},
        {"site IOleWindow", static_cast<IOleClientSite*>(&site), IID_IOleWindow, E_NOINTERFACE,
         nullptr},
        {"site IDispatch", static_cast<IOleClientSite*>(&site), IID_IDispatch, E_NOINTERFACE,
         nullptr},
        {"frame IUnknown", &frame, IID_IUnknown, E_NOTIMPL, nullptr},
        {"frame IOleInPlaceFrame", &frame, IID_IOleInPlaceFrame, E_NOTIMPL, nullptr},
        {"storage IStorage", &storage, IID_IStorage, E_NOTIMPL, nullptr},
        {"browser sink IUnknown", browserSink, IID_IUnknown, S_OK,
         static_cast<IDispatch*>(browserSink)},
        {"browser sink IDispatch", browserSink, IID_IDispatch, S_OK,
         static_cast<IDispatch*>(browserSink)},
        {"browser sink DWebBrowserEvents2", browserSink, DIID_DWebBrowserEvents2, S_OK,
         static_cast<IDispatch*>(browserSink)},
        {"browser sink HTMLDocumentEvents2", browserSink, DIID_XHTMLDocumentEvents2,
         E_NOINTERFACE, nullptr},
        {"document sink HTMLDocumentEvents2", documentSink, DIID_XHTMLDocumentEvents2, S_OK,
         static_cast<IDispatch*>(documentSink)},
        {"document sink DWebBrowserEvents2", documentSink, DIID_DWebBrowserEvents2,
         E_NOINTERFACE, nullptr},
        {"document sink IStorage", documentSink, IID_IStorage, E_NOINTERFACE, nullptr},
    };
    for (const Row& row : rows) {
        // Starts as a pointer that is not null, so a refusal that forgets to clear the output is
        // caught.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(row.result, row.object->QueryInterface(row.iid, &out)) << row.what;
        EXPECT_EQ(row.expected, out) << row.what;
        // A reference is given back only where one was handed out. For the site this changes
        // nothing, for the sinks it restores the count to 1.
        if (row.result == S_OK)
            row.object->Release();
    }

    // The container objects count no references; the sinks do, and go at 0.
    for (IUnknown* object : {static_cast<IUnknown*>(static_cast<IOleClientSite*>(&site)),
                             static_cast<IUnknown*>(&frame), static_cast<IUnknown*>(&storage)}) {
        EXPECT_EQ(1u, object->AddRef());
        EXPECT_EQ(1u, object->Release());
    }
    // The counts also prove the table was balanced: 1 goes to 2, back to 1, then to 0. After the
    // last Release the pointers are dead and must not be used again.
    EXPECT_EQ(2u, browserSink->AddRef());
    EXPECT_EQ(1u, browserSink->Release());
    EXPECT_EQ(0u, browserSink->Release());
    EXPECT_EQ(0u, documentSink->Release());

    // A few answers of the container interfaces.
    IOleClientSite* client = &site;
    IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
    EXPECT_EQ(E_NOINTERFACE, client->GetContainer(&container));
    EXPECT_EQ(nullptr, container);
    EXPECT_EQ(S_OK, client->ShowObject());
    EXPECT_EQ(E_NOTIMPL, client->SaveObject());
    EXPECT_EQ(S_OK, static_cast<IOleInPlaceSite*>(&site)->CanInPlaceActivate());
    EXPECT_EQ(S_OK, storage.SetClass(CLSID_NULL));
    EXPECT_EQ(E_NOTIMPL, storage.Commit(0));
    EXPECT_EQ(S_OK, frame.SetStatusText(L"x"));
    EXPECT_EQ(E_NOTIMPL, frame.GetBorder(nullptr));
}

TEST(XWebBrowserSite, HostInfoAndContextMenu)
{
    // The position (100, 50) is what the coordinates expected at the end are worked out from.
    WindowHolder host(CreateTestWindow(100, 50, 300, 200));
    XWebBrowser browser;
    // Without a control: the calls tested here need just the host window and the switches.
    browser.AttachControl(host.get(), nullptr);
    browser.hostUiFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    CMySite site(&browser);
    IDocHostUIHandler* handler = &site;

    DOCHOSTUIINFO info = {};
    EXPECT_EQ(S_OK, handler->GetHostInfo(&info));
    EXPECT_EQ(20u, info.cbSize);
    EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), info.dwFlags);
    HWND window = nullptr;
    EXPECT_EQ(S_OK, static_cast<IOleInPlaceSite*>(&site)->GetWindow(&window));
    EXPECT_EQ(host.get(), window);

    POINT point = {150, 90};
    // Uses the switch at its default. The next two steps change one switch each and build on the
    // state left before.
    EXPECT_EQ(S_FALSE, handler->ShowContextMenu(0, &point, nullptr, nullptr)) << "the control's menu";
    browser.showDefaultContextMenu = 0;
    EXPECT_EQ(S_OK, handler->ShowContextMenu(0, &point, nullptr, nullptr)) << "no menu";
    // The answer is S_OK as with the menu switched off, so it is the message found in the host's
    // queue that shows the forwarding.
    browser.forwardRightClick = 1;
    EXPECT_EQ(S_OK, handler->ShowContextMenu(0, &point, nullptr, nullptr));
    MSG msg;
    // Must stop the test on failure, as msg would otherwise be read without having been filled.
    ASSERT_TRUE(PeekMessageW(&msg, host.get(), WM_RBUTTONUP, WM_RBUTTONUP, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
    // 150 - 100 = 50 across and 90 - 50 = 40 down. The cast to short keeps the sign, which a click
    // left of or above the corner would need.
    EXPECT_EQ(50, static_cast<short>(LOWORD(msg.lParam))) << "relative to the host's corner";
    EXPECT_EQ(40, static_cast<short>(HIWORD(msg.lParam)));
}

TEST(XWebBrowser, EventsRoutedByTheirDispid)
{
    RoutedBrowser r;
    IDispatch* sink = r.sink;
    // The same object the fixture attached, so events carrying it count as those of the top-level
    // frame; the sub-frame is a different object of the same page.
    void* top = FakeControl(r.page);
    void* subFrame = FakeSubFrame(r.page);

    {
        EventArgs a;
        a.Text(L"Done");
        EXPECT_EQ(S_OK, Fire(sink, DISPID_STATUSTEXTCHANGE, a));
        EventArgs b;
        b.Long(3).Bool(true);
        Fire(sink, DISPID_COMMANDSTATECHANGE, b);
        EventArgs c;
        c.Long(5).Long(10);
        Fire(sink, DISPID_PROGRESSCHANGE, c);
        EventArgs d;
        d.Text(L"Release notes");
        Fire(sink, DISPID_TITLECHANGE, d);
        EventArgs ignored;
        ignored.Text(L"x");
        // This and the next id have no case in the sink: the answer is S_OK, and the combined
        // expectation below shows that nothing was recorded.
        EXPECT_EQ(S_OK, Fire(sink, 104, ignored));
        EXPECT_EQ(S_OK, Fire(sink, 106, ignored));
        EventArgs malformed; // too few arguments: ignored
        malformed.Long(1);
        EXPECT_EQ(S_OK, Fire(sink, DISPID_COMMANDSTATECHANGE, malformed));
        // One check for the whole block: it proves the order and the decoded values, and that the
        // ignored and malformed events left no trace.
        EXPECT_EQ(L"StatusText(Done);CommandState(3,1);Progress(5,10);Title(Release notes);",
                  r.receiver.Take());
    }

    // BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel): the
    // top-level frame reaches the browser; a sub-frame is let through untouched.
    {
        EventArgs a;
        // Seven arguments in declared order, the four unread ones empty. The cancel flag comes
        // last, where the sink looks for it.
        a.Dispatch(subFrame).UrlRef(L"https://pages.test/frame").Empty().Empty().Empty().Empty().Cancel();
        Fire(sink, DISPID_BEFORENAVIGATE2, a);
        EXPECT_EQ(L"", r.receiver.Take());
        EventArgs b;
        b.Dispatch(top).UrlRef(L"https://pages.test/").Empty().Empty().Empty().Empty().Cancel();
        // From here the receiver refuses, so the flag below can become VARIANT_TRUE only by way of
        // the receiver's int.
        r.receiver.cancelNavigation = true;
        Fire(sink, DISPID_BEFORENAVIGATE2, b);
        EXPECT_EQ(L"BeforeNavigate(https://pages.test/);", r.receiver.Take());
        EXPECT_EQ(VARIANT_TRUE, b.cancel) << "the receiver's cancel reaches the control";
        r.receiver.cancelNavigation = false;
    }

    // NavigateComplete2 and DocumentComplete (pDisp, URL): only the top-level frame counts.
    {
        EventArgs a;
        a.Dispatch(subFrame).UrlRef(L"https://pages.test/frame");
        // Both events declare the same two arguments, so one set serves for both.
        Fire(sink, DISPID_NAVIGATECOMPLETE2, a);
        Fire(sink, DISPID_DOCUMENTCOMPLETE, a);
        EXPECT_EQ(L"", r.receiver.Take());
        EXPECT_EQ(0, r.browser.IsLoaded());
        EXPECT_TRUE(r.browser.GetLoadedUrl().IsEmpty());
        EventArgs b;
        b.Dispatch(top).UrlRef(L"https://pages.test/");
        Fire(sink, DISPID_NAVIGATECOMPLETE2, b);
        // The address is kept as soon as the navigation completes; the loaded flag follows only
        // with DocumentComplete.
        EXPECT_EQ(std::wstring(L"https://pages.test/"), r.browser.GetLoadedUrl().GetString());
        EXPECT_EQ(0u, r.browser.GetDocumentSinkCount()) << "the stand-in document has no events";
        Fire(sink, DISPID_DOCUMENTCOMPLETE, b);
        EXPECT_EQ(1, r.browser.IsLoaded());
        EXPECT_EQ(L"DocumentComplete(https://pages.test/done);", r.receiver.Take())
            << "the control's location";
    }

    // WindowClosing (IsChildWindow, Cancel); NavigateError (pDisp, URL, Frame, StatusCode,
    // Cancel): with a receiver the control shows no error page.
    {
        EventArgs a;
        a.Bool(false).Cancel();
        Fire(sink, DISPID_WINDOWCLOSING, a);
        EXPECT_EQ(VARIANT_TRUE, a.cancel);
        EventArgs b;
        b.Dispatch(top).UrlRef(L"https://pages.test/gone").Empty().Long(404).Cancel();
        Fire(sink, DISPID_NAVIGATEERROR, b);
        EXPECT_EQ(VARIANT_TRUE, b.cancel);
        // The final 1 is the cancel flag as the receiver saw it, already set by the sink, since
        // this receiver does not change it.
        EXPECT_EQ(L"WindowClosing;NavigateError(https://pages.test/gone,404,1);", r.receiver.Take());
        // The sink reads the receiver anew for each event, so taking it away works without a new
        // sink.
        r.browser.receiver = nullptr;
        EventArgs c;
        c.Dispatch(top).UrlRef(L"https://pages.test/gone").Empty().Long(404).Cancel();
        Fire(sink, DISPID_NAVIGATEERROR, c);
        EXPECT_EQ(VARIANT_FALSE, c.cancel) << "without a receiver the control's error page";
        // Put back because the new-window part below expects to hear from the receiver again.
        r.browser.receiver = &r.receiver;
    }

    // NewWindow3 (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl): to the receiver, or with
    // open-new-windows-externally to the user's browser (web addresses only).
    {
        EventArgs a;
        // The first argument is left empty because the sink never reads ppDisp; Cancel is the
        // second one here.
        a.Empty().Cancel().Long(0).Text(L"https://pages.test/").Text(L"https://pages.test/new");
        Fire(sink, DISPID_NEWWINDOW3, a);
        EXPECT_EQ(L"NewWindow(https://pages.test/new);", r.receiver.Take());
        EXPECT_EQ(VARIANT_FALSE, a.cancel);
        r.browser.openNewWindowsExternally = 1;
        EventArgs b;
        b.Empty().Cancel().Long(0).Text(L"https://pages.test/").Text(L"https://pages.test/new");
        Fire(sink, DISPID_NEWWINDOW3, b);
        // With the switch on, three things change together: the control's own window is cancelled,
        // the receiver hears nothing, and the address goes outside once.
        EXPECT_EQ(VARIANT_TRUE, b.cancel);
        EXPECT_EQ(L"", r.receiver.Take());
        // Stops the test when nothing was opened, since the next line reads the first entry.
        ASSERT_EQ(1u, OpenedOutside().size());
        EXPECT_EQ(L"https://pages.test/new", OpenedOutside()[0]);
    }
}

// With the advertising redirect, a top-level navigation to an address that begins with one
// of the prefixes (exactly, case included) is cancelled and opened outside.
TEST(XWebBrowser, AdvertisingRedirect)
{
    RoutedBrowser r;
    r.browser.advertisingPrefixes[0] = L"https://ads.test/pagead/aclk?";
    r.browser.advertisingPrefixes[1] = L"https://click.test/pcs/click?";
    struct Case
    {
        // The last case repeats the first address with the switch off, which shows that the prefix
        // alone redirects nothing.
        int redirect;
        // One case changes only the case of the host and one only that of the path. Both must pass
        // through, although host names are otherwise compared without regard to case.
        const wchar_t* url;
        bool redirected;
    } const cases[] = {
        {1, L"https://ads.test/pagead/aclk?sa=1", true},
        {1, L"https://click.test/pcs/click?x", true},
        {1, L"https://ADS.test/pagead/aclk?sa=1", false},
        {1, L"https://ads.test/pagead/ACLK?sa=1", false},
        {1, L"https://pages.test/", false},
        {0, L"https://ads.test/pagead/aclk?sa=1", false},
    };
    for (const Case& c : cases) {
        r.browser.advertisingRedirect = c.redirect;
        // One browser serves all the cases, so the list is emptied each time; the cancel flag
        // starts afresh with each new EventArgs.
        OpenedOutside().clear();
        EventArgs a;
        a.Dispatch(FakeControl(r.page)).UrlRef(c.url).Empty().Empty().Empty().Empty().Cancel();
        Fire(r.sink, DISPID_BEFORENAVIGATE2, a);
        EXPECT_EQ(c.redirected, a.cancel == VARIANT_TRUE) << Narrow(c.url);
        EXPECT_EQ(c.redirected ? 1u : 0u, OpenedOutside().size()) << Narrow(c.url);
        // Expected for redirected addresses too: the receiver is told of the navigation whether or
        // not it is then sent outside.
        EXPECT_EQ(L"BeforeNavigate(" + std::wstring(c.url) + L");", r.receiver.Take());
    }
}

// A click on the page reports the clicked element's id, or its parent's when it has none.
TEST(XWebBrowser, ClickReportsTheElementOrItsParent)
{
    struct Case
    {
        const wchar_t* element;
        const wchar_t* parent;
        const wchar_t* reported;
    } const cases[] = {
        {L"download", L"box", L"Click(download);"},
        {L"", L"box", L"Click(box);"},
        {L"", L"", L"Click();"},
    };
    for (const Case& c : cases) {
        // A new browser for each case, because the ids are fixed when the page is made.
        RoutedBrowser r(c.element, c.parent);
        CHtmlDocEvtWatcher* documentSink = new CHtmlDocEvtWatcher(&r.browser);
        documentSink->AddRef();
        EventArgs none;
        // An id other than the click's is accepted and must report nothing.
        EXPECT_EQ(S_OK, Fire(documentSink, -601, none));
        EXPECT_EQ(L"", r.receiver.Take()) << "only the click";
        // Fired without any arguments: the element comes from the page held by the browser, not
        // from the event.
        EXPECT_EQ(S_OK, Fire(documentSink, -600, none));
        EXPECT_EQ(c.reported, r.receiver.Take());
        // Gives back the last reference while the browser the sink points to still exists; that
        // browser goes at the end of this pass.
        documentSink->Release();
    }
}

TEST(XWebBrowser, OnlyWebAddressesOpenOutside)
{
    struct Case
    {
        const wchar_t* url;
        bool web;
    } const cases[] = {
        {L"http://example.test/", true},
        {L"https://example.test/notes?lang=en", true},
        {L"HTTPS://example.test/", true},
        {L"https://", false},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"\\\\server\\share\\setup.exe", false},
        {L"C:\\Windows\\System32\\cmd.exe", false},
        {L"cmd.exe", false},
        {L"javascript:alert(1)", false},
        {L"mailto:someone@example.test", false},
        {L"https://example.test/a b", false},
        {L"https://example.test/\r\nx", false},
        {L"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.web, IsWebAddress(c.url)) << (c.url ? Narrow(c.url) : "null");
    // Only refused addresses are passed to the real function, so the test run itself never starts
    // a program.
    EXPECT_FALSE(OpenWebAddress(L"C:\\Windows\\System32\\cmd.exe"));
    EXPECT_FALSE(OpenWebAddress(nullptr));
}

// The test prefix has no browser engine: whatever Create answers, Navigate and Destroy end
// cleanly and the host window lives on; an object never created is destroyed cleanly too.
TEST(XWebBrowser, CreateAndDestroyEndCleanlyWithoutABrowserEngine)
{
    // OLE must be initialized on this thread before a control can be created; the matching call at
    // the end comes after the browsers have gone out of scope.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WindowHolder host(CreateTestWindow(0, 0, 320, 240));
    ASSERT_TRUE(host.get());
    {
        // Both calls have to cope with an object that has no control, no sinks and no container
        // objects.
        XWebBrowser never;
        never.Navigate(L"https://pages.test/");
        never.Destroy();
        EXPECT_EQ(nullptr, never.GetControl());
    }
    // The second round uses the same host window, so anything the first one left behind in it
    // would come to light.
    for (int round = 0; round < 2; round++) {
        XWebBrowser browser;
        const int created = browser.Create(host.get(), 0, 0, 0, 0);
        // Either answer is accepted, since whether a control can be made depends on the system;
        // what follows must hold in both cases.
        EXPECT_TRUE(created == 0 || created == 1);
        if (created) {
            EXPECT_NE(nullptr, browser.GetControl());
            // Keeps the control from showing dialog boxes, which would block the test run.
            browser.GetControl()->put_Silent(VARIANT_TRUE);
        }
        // Called after a failed Create as well, because the container objects may exist even then.
        browser.Destroy();
        EXPECT_EQ(nullptr, browser.GetControl());
        EXPECT_EQ(nullptr, browser.GetWindow());
        MSG msg;
        // Delivers what the control left in the thread's queue, so that no late message runs into
        // the next round or past OleUninitialize.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    EXPECT_TRUE(IsWindow(host.get()));
    OleUninitialize();
}
