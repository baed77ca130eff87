// Test support of the web-browser host's tests: stand-ins of the browser control's objects
// (the control, its document, the document's window, a click event and the clicked element
// with its parent), made with the C layout of the system's interfaces so that only the
// operations the host calls need a body. Built in FakeBrowserPage.cpp; the pointers are
// handed over as void* (the interface types of that file are the C ones).
#pragma once

struct FakeBrowserPage;

// A page whose click lands on an element with the id (empty: none) inside a parent with its
// own id; location is what the control reports as its address.
FakeBrowserPage* MakeFakeBrowserPage(const wchar_t* elementId, const wchar_t* parentId,
                                     const wchar_t* location);
void DeleteFakeBrowserPage(FakeBrowserPage* page);
// The control (an IWebBrowser2*) and a sub-frame of its page (another IWebBrowser2*).
void* FakeControl(FakeBrowserPage* page);
void* FakeSubFrame(FakeBrowserPage* page);
// References taken by others and not yet given back, over all the page's objects.
long FakeOutstandingReferences(FakeBrowserPage* page);
