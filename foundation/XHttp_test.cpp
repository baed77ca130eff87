/*
 * Exercises XHttp in two ways: synchronous requests whose result, error code and body are compared
 * directly, and background downloads whose posted window messages are recorded and checked.
 * Expected bodies come from Pattern, which computes them locally, so a lost, doubled or shifted
 * chunk shows up as a mismatch. A download test creates its MessageRecorder before the start call,
 * as its window receives the messages, and must then pump through it for them to be recorded. The
 * cancel tests add GuardedSink and helper threads to catch a download at a known point. Tests that
 * need the server skip themselves when no usable port is found.
 */
#include "foundation/XHttp.h"

#include "foundation/XMemoryWriteStream.h"
#include "foundation/XWindowMessages.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <process.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// These tests talk only to the loopback server of tests/foundation/http_server.py, which the
// test run starts before this program and whose port it writes into test-tmp.

namespace {

// The bytes that the server's /bytes, /nolength and /chunked endpoints send.
std::string Pattern(size_t n, size_t offset = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // k is the position in the whole body, so a nonzero offset yields the bytes of a slice
        // that starts there.
        size_t k = i + offset;
        // k * 7 alone repeats after 256 bytes, which would hide a chunk misplaced by 4096. The k /
        // 251 term moves the sequence on by one every 251 bytes: byte 250 is 1750 & 0xFF = 214,
        // byte 251 is (1757 + 1) & 0xFF = 222.
        s[i] = static_cast<char>((k * 7 + k / 251) & 0xFF);
    }
    return s;
}

// "http://127.0.0.1:PORT" of the running test server, empty when none runs.
const std::wstring& ServerBase()
{
    // The port file is read on the first call and the result kept for the whole run, the empty one
    // too, so a server that starts later is not noticed.
    static const std::wstring base = [] {
        std::wstring result;
        FILE* f = _wfopen(WinePath(PN_TEST_TMP "/http_server.port").c_str(), L"r");
        if (!f)
            return result;
        int port = 0;
        // A file without a number, or with zero or a negative one, leaves the result empty, just
        // like a missing file.
        if (fscanf(f, "%d", &port) == 1 && port > 0)
            result = L"http://127.0.0.1:" + std::to_wstring(port);
        fclose(f);
        return result;
    }();
    return base;
}

// Without a server this returns the bare path, so tests call REQUIRE_SERVER before they use it.
std::wstring Url(const wchar_t* path)
{
    return ServerBase() + path;
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body; in a
// helper it would leave just the helper and the test would go on.
#define REQUIRE_SERVER()                                                                           \
    do {                                                                                           \
        if (ServerBase().empty())                                                                  \
            GTEST_SKIP() << "no test server (started by the ctest fixture http_server)";           \
    } while (0)

// The length comes from m_nSize, so zero bytes survive; Pattern's first byte is one. A null
// m_pData gives an empty string.
std::string Content(const XMemoryWriteStream& s)
{
    return s.m_pData ? std::string(reinterpret_cast<const char*>(s.m_pData),
                                   static_cast<size_t>(s.m_nSize))
                     : std::string();
}

bool FileExists(const std::wstring& path)
{
    // Any failure to read the attributes counts as absent, and a directory counts as existing.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A synchronous GET through the static call, with a memory sink of the given limit.
struct GetResult
{
    bool ok;
    int error;
    std::string body;
};

GetResult GetInto(const std::wstring& url, INT64 sinkLimit, const XHttpOptions* options = nullptr,
                  const wchar_t* agent = nullptr)
{
    XMemoryWriteStream sink;
    sink.m_nLimit = sinkLimit;
    GetResult r;
    // -1 is a marker: a successful Get has to overwrite it with 0, so an error code left unset is
    // noticed.
    r.error = -1;
    r.ok = XHttp::Get(url.c_str(), &sink, agent, &r.error, options);
    // Copied after a failure too, so that tests can check what reached the sink before the call
    // gave up.
    r.body = Content(sink);
    return r;
}

// ---------------------------------------------------------------------------------------
// Download messages: a message-only window that records what the download threads post.

enum Kind
{
    // The values index m_ids, and WndProc loops from START to COMPLETE, so they must stay
    // consecutive from 0 and fit that array's four entries.
    START,
    PROGRESS,
    ERR,
    COMPLETE
};

struct Event
{
    Kind kind;
    int job;
    // START carries the declared body length or -1, PROGRESS the bytes so far, ERR the error code,
    // and COMPLETE 1 for success or 0 for failure.
    LPARAM value;
};

// Belongs to the thread that creates it, because Windows delivers a window's messages there: the
// wait calls and Drain must run on that thread. Between those calls posted messages stay in the
// queue and are not yet recorded. Download threads merely post, and WndProc appends while this
// thread pumps, so m_events needs no lock.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        // The static makes the registration happen once per process; later recorders reuse the
        // class, as registering the same name again would fail.
        static ATOM atom = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = WndProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PixelnestHttpTestSink";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        m_ids[START] = WM_XHTTP_START;
        m_ids[PROGRESS] = WM_XHTTP_PROGRESS;
        m_ids[ERR] = WM_XHTTP_ERR;
        m_ids[COMPLETE] = WM_XHTTP_COMPLETE;
        m_hWnd = CreateWindowExW(0, L"PixelnestHttpTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        // Set once the window exists, so messages sent during CreateWindowExW find a null pointer
        // in WndProc and get the default handling.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // DestroyWindow works only on the thread that created the window, so the recorder must be
    // destroyed there as well.
    ~MessageRecorder() { DestroyWindow(m_hWnd); }
    // The window stores this object's address, so a copy would receive no messages and would
    // destroy the same window a second time.
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    HWND Window() const { return m_hWnd; }

    // Pumps messages until the job's COMPLETE came or the time is up; true when it came.
    bool WaitComplete(int job, DWORD timeoutMs = 20000)
    {
        return PumpUntil([&] { return Has(job, COMPLETE); }, timeoutMs);
    }
    // Also true at once when an earlier pump has already recorded the message, so waits for
    // several jobs may come in either order.
    bool WaitFor(int job, Kind kind, DWORD timeoutMs = 20000)
    {
        return PumpUntil([&] { return Has(job, kind); }, timeoutMs);
    }
    // Pumps for a while longer, to catch anything that comes late.
    void Drain(DWORD ms)
    {
        // The predicate never holds, so this pumps for the full time. A message that follows
        // COMPLETE then lands in the list, where CheckSequence rejects it.
        PumpUntil([] { return false; }, ms);
    }

    // Keeps the order of arrival, on which CheckSequence depends. The result is a snapshot:
    // messages pumped later are not in it.
    std::vector<Event> Of(int job) const
    {
        std::vector<Event> out;
        for (const Event& e : m_events) {
            if (e.job == job)
                out.push_back(e);
        }
        return out;
    }
    bool Has(int job, Kind kind) const
    {
        for (const Event& e : m_events) {
            if (e.job == job && e.kind == kind)
                return true;
        }
        return false;
    }

private:
    template <typename Pred> bool PumpUntil(Pred done, DWORD timeoutMs)
    {
        DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            // The queue is emptied before the predicate and the time are looked at, so a message
            // that is already waiting counts even when the timeout has just run out. The null
            // window takes messages of all windows of this thread.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (done())
                return true;
            // Unsigned subtraction gives the right span even when the tick count wraps round to
            // zero in between.
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= timeoutMs)
                return false;
            // Waits on no handles, just for new messages, and for at most 50 ms, so the loop
            // neither spins nor overruns its timeout by much.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }

    static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MessageRecorder*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self) {
            for (int k = START; k <= COMPLETE; ++k) {
                if (msg == self->m_ids[k]) {
                    // The download threads put the job number into wParam and the value into
                    // lParam; the job is what separates downloads that share one window.
                    self->m_events.push_back(
                        {static_cast<Kind>(k), static_cast<int>(wParam), lParam});
                    return 0;
                }
            }
        }
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }

    HWND m_hWnd;
    UINT m_ids[4];
    std::vector<Event> m_events;
};

// Checks the shape of a finished download's messages: START (when expected) first,
// PROGRESS values rising, nothing after COMPLETE; returns the last progress value (0 when
// none came).
LPARAM CheckSequence(const std::vector<Event>& events, bool expectStart)
{
    EXPECT_FALSE(events.empty());
    // EXPECT_FALSE does not end the function, so this return keeps back() and events[0] away from
    // an empty list.
    if (events.empty())
        return 0;
    EXPECT_EQ(events.back().kind, COMPLETE);
    size_t i = 0;
    if (expectStart) {
        EXPECT_EQ(events[0].kind, START);
        i = 1;
    }
    LPARAM last = 0;
    // Stops before the last message, which was checked above. A second START or an early COMPLETE
    // falls into the else branch and fails there. START, PROGRESS 4096, PROGRESS 5000, COMPLETE
    // passes and returns 5000.
    for (; i + 1 < events.size(); ++i) {
        if (events[i].kind == PROGRESS) {
            // Strictly greater, starting from 0: a repeated value or a PROGRESS of 0 is a failure.
            EXPECT_GT(events[i].value, last);
            last = events[i].value;
        } else {
            EXPECT_EQ(events[i].kind, ERR) << "message " << i;
            // In START, PROGRESS, ERR, COMPLETE the ERR has i = 2 and the size is 4, so i + 2
            // matches only in the last place but one.
            EXPECT_EQ(i + 2, events.size()) << "ERR comes right before COMPLETE";
        }
    }
    return last;
}

// Returns the code of the first ERR message; 0 stands for none, so comparing with 0 checks that a
// download reported no error.
int ErrorOf(const std::vector<Event>& events)
{
    for (const Event& e : events) {
        if (e.kind == ERR)
            return static_cast<int>(e.value);
    }
    return 0;
}

// A sink the test controls: counts writes, can hold the first write until released, and
// notes any write that comes after the owner declared it gone.
class GuardedSink : public XWriteStream
{
public:
    // Both events are manual-reset: once m_release is set, the held write and those after it pass
    // freely. Without holding, it starts out set and Write does not block. With holding, the test
    // must call Release, as Write waits without a time limit.
    explicit GuardedSink(bool holdFirstWrite)
        : m_entered(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_release(CreateEventW(nullptr, TRUE, holdFirstWrite ? FALSE : TRUE, nullptr))
    {
    }
    // The download must have finished with the sink by now, since Write uses both handles.
    ~GuardedSink() override
    {
        CloseHandle(m_entered);
        CloseHandle(m_release);
    }
    bool Write(const void*, UINT32 nCount) override
    {
        // Checked on entry, before the wait, so a write already held when DeclareGone is called
        // does not count as a late one.
        if (m_gone)
            InterlockedIncrement(&m_writesAfterGone);
        SetEvent(m_entered);
        WaitForSingleObject(m_release, INFINITE);
        // The data is dropped and just its length added up; tests that compare bytes use a memory
        // sink instead.
        m_bytes += nCount;
        return true;
    }
    INT64 Seek(INT64 nPosition) override { return nPosition; }
    INT64 GetPosition() const override { return m_bytes; }
    INT64 GetSize() override { return m_bytes; }

    HANDLE Entered() const { return m_entered; }
    void Release() { SetEvent(m_release); }
    void DeclareGone() { InterlockedExchange(&m_gone, 1); }
    LONG WritesAfterGone() const { return m_writesAfterGone; }

private:
    HANDLE m_entered;
    HANDLE m_release;
    // Set by the test thread and read in Write on a download thread.
    volatile LONG m_gone = 0;
    volatile LONG m_writesAfterGone = 0;
    volatile INT64 m_bytes = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------

TEST(XHttpTest, EncodeUrlEscapesUtf8AndControlBytesOnly)
{
    // A percent sign passes unchanged, so an existing %41 is not escaped twice. U+1F600 is a
    // surrogate pair in Windows wide strings and has to become one four-byte sequence, not two
    // three-byte ones. The byte 0x7F stays as it is, unlike the control bytes below 0x20, and null
    // is treated like an empty string.
    struct Case
    {
        const wchar_t* in;
        const char* out;
    } cases[] = {
        {L"http://h/a b?q=1&r=%41", "http://h/a b?q=1&r=%41"},
        {L"http://h/\u00e4", "http://h/%C3%A4"},
        {L"http://h/\u65e5", "http://h/%E6%97%A5"},
        {L"http://h/\U0001F600", "http://h/%F0%9F%98%80"},
        {L"http://h/\t\x1f\x7f", "http://h/%09%1F\x7f"},
        {L"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XHttp::EncodeUrl(c.in), c.out) << (c.in ? "case" : "null");
}

TEST(XHttpTest, OptionsDefaultsAndCopy)
{
    XHttpOptions o;
    EXPECT_STREQ(o.sUserAgent, L"XHttp");
    EXPECT_EQ(o.nConnectTimeout, 10000u);
    EXPECT_EQ(o.nReceiveTimeout, 10000u);
    EXPECT_EQ(o.nMaxConnectionsPerServer, 0u);
    EXPECT_FALSE(o.bNoAutoRedirect);
    // 30 * 1024 * 1024 bytes.
    EXPECT_EQ(o.nMaxResponseSize, 31457280);
    EXPECT_TRUE(o.sExtraHeaders.IsEmpty());

    // Each value differs from its default, so a field that CopyFrom left out would still show the
    // default in c.
    o.sUserAgent = L"A";
    o.nConnectTimeout = 1;
    o.nReceiveTimeout = 2;
    o.nMaxConnectionsPerServer = 3;
    o.bNoAutoRedirect = TRUE;
    o.nMaxResponseSize = 4;
    o.sExtraHeaders = L"X: y\r\n";
    XHttpOptions c;
    c.CopyFrom(o);
    EXPECT_STREQ(c.sUserAgent, L"A");
    EXPECT_EQ(c.nConnectTimeout, 1u);
    EXPECT_EQ(c.nReceiveTimeout, 2u);
    EXPECT_EQ(c.nMaxConnectionsPerServer, 3u);
    EXPECT_TRUE(c.bNoAutoRedirect);
    EXPECT_EQ(c.nMaxResponseSize, 4);
    EXPECT_STREQ(c.sExtraHeaders, L"X: y\r\n");
}

TEST(XHttpTest, CallsWithoutAConnectionFailWithNotOpen)
{
    XHttp http;
    EXPECT_FALSE(http.OpenRequest());
    EXPECT_EQ(http.GetError(), XHTTP_ERR_NOT_OPEN);
    BYTE buf[XHttp::CHUNK_SIZE];
    // Starts nonzero so that the check below proves that ReadChunk clears the count even when it
    // fails.
    DWORD n = 123;
    EXPECT_FALSE(http.ReadChunk(&n, buf));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(http.GetError(), XHTTP_ERR_NOT_OPEN);
    // The sink is null as well, but the missing connection is what must be reported.
    EXPECT_FALSE(http.ReadAll(nullptr));
    EXPECT_EQ(http.GetError(), XHTTP_ERR_NOT_OPEN);
    EXPECT_EQ(http.GetContentLength(), -1);
}

TEST(XHttpTest, BadUrlAndRefusedConnection)
{
    XHttp http;
    EXPECT_FALSE(http.Connect(L"not a url"));
    EXPECT_EQ(http.GetError(), XHTTP_ERR_BAD_URL);
    EXPECT_FALSE(http.Connect(L""));
    EXPECT_EQ(http.GetError(), XHTTP_ERR_BAD_URL);

    // Nothing listens on port 1 of the loopback address: the send fails.
    int error = -1;
    XMemoryWriteStream sink;
    sink.m_nLimit = 1 << 20;
    // The URL itself is well formed, so the failure has to show as a send error and not as
    // XHTTP_ERR_BAD_URL.
    EXPECT_FALSE(XHttp::Get(L"http://127.0.0.1:1/x", &sink, nullptr, &error, nullptr));
    EXPECT_EQ(error, XHTTP_ERR_SEND);
}

TEST(XHttpTest, StatusMapping)
{
    REQUIRE_SERVER();
    // A length of -1 means that the server declared none, while 0 is a declared empty body. A
    // failed status still leaves its code and length readable. /redirect is followed by default
    // and then reports the target's 200 and 100 bytes; with redirects off, the 302 counts as an
    // error and the location is handed out as the server sent it.
    struct Case
    {
        const wchar_t* path;
        bool noRedirect;
        bool sendOk;
        int error;
        int status;
        INT64 contentLength;
        const wchar_t* location;
    } cases[] = {
        {L"/bytes/5000", false, true, 0, 200, 5000, L""},
        {L"/nolength/5000", false, true, 0, 200, -1, L""},
        {L"/chunked/10000", false, true, 0, 200, -1, L""},
        {L"/empty", false, true, 0, 200, 0, L""},
        {L"/status/404", false, false, XHTTP_ERR_STATUS_4XX, 404, 11, L""},
        {L"/status/500", false, false, XHTTP_ERR_STATUS_5XX, 500, 11, L""},
        {L"/redirect", true, false, XHTTP_ERR_STATUS_3XX, 302, 0, L"/bytes/100"},
        {L"/redirect", false, true, 0, 200, 100, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << testing::PrintToString(std::wstring(c.path))
                                        << " noRedirect " << c.noRedirect);
        XHttp http;
        http.Options().bNoAutoRedirect = c.noRedirect;
        ASSERT_TRUE(http.Connect(Url(c.path).c_str()));
        EXPECT_EQ(http.SendRequest(), c.sendOk);
        EXPECT_EQ(http.GetError(), c.error);
        EXPECT_EQ(http.GetStatusCode(), c.status);
        EXPECT_EQ(http.GetContentLength(), c.contentLength);
        EXPECT_STREQ(http.GetRedirectLocation(), c.location);
    }
}

TEST(XHttpTest, GetReadsWholeBodies)
{
    REQUIRE_SERVER();
    // With chunks of at most 4096 bytes, 5000 needs two reads or more and 10000 at least three;
    // the bodies of 0 and 1 bytes are the small edge cases.
    struct Case
    {
        const wchar_t* path;
        size_t size;
    } cases[] = {
        {L"/bytes/5000", 5000}, {L"/nolength/9000", 9000}, {L"/chunked/10000", 10000},
        {L"/empty", 0},         {L"/bytes/1", 1},          {L"/redirect", 100},
    };
    for (const Case& c : cases) {
        GetResult r = GetInto(Url(c.path), 1 << 20);
        EXPECT_TRUE(r.ok) << testing::PrintToString(std::wstring(c.path));
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.body, Pattern(c.size)) << testing::PrintToString(std::wstring(c.path));
    }

    // A failed status reads no body and hands out its code.
    GetResult r = GetInto(Url(L"/status/404"), 1 << 20);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, XHTTP_ERR_STATUS_4XX);
    EXPECT_TRUE(r.body.empty());
}

TEST(XHttpTest, GetIntoALimitedMemorySinkFailsWithWriteError)
{
    REQUIRE_SERVER();
    // The memory sink grows 4096 -> 8192 and refuses the next doubling: it keeps the chunks
    // that fitted, which are more than 4096 bytes (a chunk is at most 4096).
    GetResult r = GetInto(Url(L"/bytes/20000"), 8192);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, XHTTP_ERR_WRITE);
    EXPECT_GT(r.body.size(), 4096u);
    EXPECT_LE(r.body.size(), 8192u);
    // Comparing with a pattern of the kept length proves that the sink holds the unbroken start of
    // the body, without fixing how many bytes each read delivered.
    EXPECT_EQ(r.body, Pattern(r.body.size()));
}

TEST(XHttpTest, ResponseSizeLimit)
{
    REQUIRE_SERVER();
    struct Case
    {
        const wchar_t* path;
        INT64 limit;
        bool ok;
    } cases[] = {
        {L"/bytes/5000", 1000, false},    // declared too long: nothing is read
        {L"/nolength/5000", 1000, false}, // undeclared: stops before passing the limit
        {L"/chunked/10000", 4096, false}, {L"/bytes/1000", 1000, true}, // exactly the limit is fine
        {L"/nolength/1000", 1000, true},  {L"/empty", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        XHttpOptions options;
        options.nMaxResponseSize = c.limit;
        // The sink takes far more than these bodies, so a failure must come from the response
        // limit and carry its own code, not XHTTP_ERR_WRITE.
        GetResult r = GetInto(Url(c.path), 1 << 20, &options);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.ok ? 0 : XHTTP_ERR_TOO_LARGE);
        // What reached the sink is the start of the body and within the limit.
        EXPECT_LE(static_cast<INT64>(r.body.size()), c.limit);
        EXPECT_EQ(r.body, Pattern(r.body.size()));
        if (c.ok) {
            // In the passing cases the limit equals the body size (1000, 1000 and 0), so the whole
            // body must have arrived.
            EXPECT_EQ(static_cast<INT64>(r.body.size()), c.limit);
        }
    }
}

TEST(XHttpTest, AgentAndExtraHeadersReachTheServer)
{
    REQUIRE_SERVER();
    EXPECT_EQ(GetInto(Url(L"/echo-header/User-Agent"), 4096).body, "XHttp");
    EXPECT_EQ(GetInto(Url(L"/echo-header/User-Agent"), 4096, nullptr, L"MyAgent").body, "MyAgent");

    XHttpOptions options;
    options.sUserAgent = L"FromOptions";
    // Each header line carries its own line end; the two echoes below show that both arrive as
    // separate headers.
    options.sExtraHeaders = L"X-Pn-One: first\r\nX-Pn-Two: second\r\n";
    EXPECT_EQ(GetInto(Url(L"/echo-header/User-Agent"), 4096, &options).body, "FromOptions");
    EXPECT_EQ(GetInto(Url(L"/echo-header/X-Pn-One"), 4096, &options).body, "first");
    EXPECT_EQ(GetInto(Url(L"/echo-header/X-Pn-Two"), 4096, &options).body, "second");
    // The call's agent wins over the options'.
    EXPECT_EQ(GetInto(Url(L"/echo-header/User-Agent"), 4096, &options, L"Call").body, "Call");
}

TEST(XHttpTest, NonAsciiPathArrivesPercentEscaped)
{
    REQUIRE_SERVER();
    // The query is escaped like the path, while the separators ? and = stay as they are.
    GetResult r = GetInto(Url(L"/echo-path/\u00e4\u65e5?q=\u00fc"), 4096);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "/echo-path/%C3%A4%E6%97%A5?q=%C3%BC");
}

// The "/touchurl" request: connect and send once with the program's agent, nothing read.
TEST(XHttpTest, SingleRequestWithCheckedAgent)
{
    REQUIRE_SERVER();
    // The process id and tick count make the id differ between runs, so hits that a still running
    // server counted earlier do not spoil the exact count below.
    std::wstring id =
        L"t" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    {
        // The inner scope destroys this XHttp before the statistics are read.
        XHttp http;
        http.SetAgent(L"PixelnestAgent");
        ASSERT_TRUE(http.Connect(Url((L"/touch?id=" + id).c_str()).c_str()));
        EXPECT_TRUE(http.SendRequest());
        EXPECT_EQ(http.GetStatusCode(), 200);
    }
    // Exactly one hit also shows that SendRequest did not repeat the request.
    EXPECT_EQ(GetInto(Url((L"/touch-stats?id=" + id).c_str()), 4096).body,
              "hits=1 agent=PixelnestAgent");

    // Another agent is turned away by the server.
    std::wstring other = id + L"x";
    XHttp http;
    ASSERT_TRUE(http.Connect(Url((L"/touch?id=" + other).c_str()).c_str()));
    EXPECT_FALSE(http.SendRequest());
    EXPECT_EQ(http.GetError(), XHTTP_ERR_STATUS_4XX);
    EXPECT_EQ(GetInto(Url((L"/touch-stats?id=" + other).c_str()), 4096).body, "hits=1 agent=XHttp");
}

// ---------------------------------------------------------------------------------------
// Background downloads

TEST(XHttpDownloadTest, FileDownloadReportsStartProgressComplete)
{
    REQUIRE_SERVER();
    ScratchFolder dir;
    MessageRecorder rec;
    std::wstring path = dir / L"body.bin";
    int job = 0;
    ASSERT_TRUE(HttpGetFile(Url(L"/bytes/20000").c_str(), path.c_str(), rec.Window(), nullptr,
                            nullptr, &job));
    EXPECT_GT(job, 0);
    ASSERT_TRUE(rec.WaitComplete(job));
    // Gives a message wrongly posted after COMPLETE the time to arrive before the list is copied.
    rec.Drain(100);
    std::vector<Event> events = rec.Of(job);
    EXPECT_EQ(events.front().value, 20000);
    EXPECT_EQ(CheckSequence(events, true), 20000);
    EXPECT_EQ(ErrorOf(events), 0);
    EXPECT_EQ(events.back().value, 1);
    // Read without further waiting: by the time COMPLETE is posted, the file must be fully written
    // and open to readers.
    EXPECT_EQ(ReadFileBytes(path), Pattern(20000));
}

TEST(XHttpDownloadTest, StreamDownloadsOfEveryBodyShape)
{
    REQUIRE_SERVER();
    MessageRecorder rec;
    struct Case
    {
        const wchar_t* path;
        LPARAM startValue;
        size_t size;
    } cases[] = {
        {L"/nolength/9000", -1, 9000},
        {L"/chunked/10000", -1, 10000},
        {L"/empty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        // The download writes into this local sink from its own thread, so the wait for COMPLETE
        // below must come before the iteration ends.
        XMemoryWriteStream sink;
        sink.m_nLimit = 1 << 20;
        int job = 0;
        ASSERT_TRUE(XHttp::DownloadToStream(Url(c.path).c_str(), &sink, rec.Window(), nullptr, &job,
                                            nullptr));
        ASSERT_TRUE(rec.WaitComplete(job));
        rec.Drain(50);
        std::vector<Event> events = rec.Of(job);
        EXPECT_EQ(events.front().value, c.startValue);
        EXPECT_EQ(CheckSequence(events, true), static_cast<LPARAM>(c.size));
        EXPECT_EQ(events.back().value, 1);
        if (c.size == 0) {
            EXPECT_EQ(events.size(), 2u) << "START and COMPLETE only";
        }
        EXPECT_EQ(Content(sink), Pattern(c.size));
    }
}

TEST(XHttpDownloadTest, EmptyBodyToFileAndWithoutSink)
{
    REQUIRE_SERVER();
    ScratchFolder dir;
    MessageRecorder rec;
    std::wstring path = dir / L"empty.bin";
    // Both downloads run against one window and their messages may interleave, which is why they
    // are compared by job.
    int job1 = 0, job2 = 0;
    ASSERT_TRUE(
        HttpGetFile(Url(L"/empty").c_str(), path.c_str(), rec.Window(), nullptr, nullptr, &job1));
    // No path: the body is read and counted, not stored.
    ASSERT_TRUE(
        HttpGetFile(Url(L"/bytes/7000").c_str(), L"", rec.Window(), nullptr, nullptr, &job2));
    EXPECT_NE(job1, job2);
    // While this waits for the first job, it records the second one's messages as well, so none
    // are lost.
    ASSERT_TRUE(rec.WaitComplete(job1));
    ASSERT_TRUE(rec.WaitComplete(job2));
    rec.Drain(50);

    std::vector<Event> e1 = rec.Of(job1);
    ASSERT_EQ(e1.size(), 2u);
    EXPECT_EQ(e1[0].kind, START);
    EXPECT_EQ(e1[0].value, 0);
    EXPECT_EQ(e1[1].kind, COMPLETE);
    EXPECT_EQ(e1[1].value, 1);
    // The file must be created even though no byte is written to it.
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFileBytes(path), "");

    std::vector<Event> e2 = rec.Of(job2);
    EXPECT_EQ(CheckSequence(e2, true), 7000);
    EXPECT_EQ(e2.back().value, 1);
}

TEST(XHttpDownloadTest, FailuresReportErrThenComplete)
{
    REQUIRE_SERVER();
    ScratchFolder dir;
    MessageRecorder rec;

    // A failed status: no START, ERR with the code, COMPLETE 0.
    int job = 0;
    // The call returns true although the request will fail: it reports just the start, and the
    // status arrives later as messages.
    ASSERT_TRUE(HttpGetFile(Url(L"/status/404").c_str(), (dir / L"404.bin").c_str(), rec.Window(),
                            nullptr, nullptr, &job));
    ASSERT_TRUE(rec.WaitComplete(job));
    std::vector<Event> events = rec.Of(job);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ERR);
    EXPECT_EQ(events[0].value, XHTTP_ERR_STATUS_4XX);
    EXPECT_EQ(events[1].kind, COMPLETE);
    EXPECT_EQ(events[1].value, 0);

    // A sink that refuses: ERR 20.
    XMemoryWriteStream small;
    small.m_nLimit = 4096;
    ASSERT_TRUE(XHttp::DownloadToStream(Url(L"/bytes/20000").c_str(), &small, rec.Window(), nullptr,
                                        &job, nullptr));
    ASSERT_TRUE(rec.WaitComplete(job));
    events = rec.Of(job);
    // The status was good, so START comes first here, unlike in the 404 case; the failure arises
    // while the body is being stored.
    CheckSequence(events, true);
    EXPECT_EQ(ErrorOf(events), XHTTP_ERR_WRITE);
    EXPECT_EQ(events.back().value, 0);
    std::string kept = Content(small);
    // The size of a single read is not fixed, so a range is checked instead of an exact count.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LE(kept.size(), 4096u);
    EXPECT_EQ(kept, Pattern(kept.size()));
}

TEST(XHttpDownloadTest, SizeLimitStopsDownloadsAndKeepsThePartialFile)
{
    REQUIRE_SERVER();
    ScratchFolder dir;
    MessageRecorder rec;
    XHttpOptions options;
    options.nMaxResponseSize = 10000;

    // Declared too long: START with the length, then ERR 21, nothing written.
    std::wstring declared = dir / L"declared.bin";
    int job = 0;
    ASSERT_TRUE(HttpGetFile(Url(L"/bytes/50000").c_str(), declared.c_str(), rec.Window(), nullptr,
                            &options, &job));
    ASSERT_TRUE(rec.WaitComplete(job));
    std::vector<Event> events = rec.Of(job);
    // Three messages leave no room for a PROGRESS, so no part of the body was counted.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, START);
    EXPECT_EQ(events[0].value, 50000);
    EXPECT_EQ(ErrorOf(events), XHTTP_ERR_TOO_LARGE);
    EXPECT_EQ(events.back().value, 0);
    EXPECT_EQ(ReadFileBytes(declared), "");

    // Undeclared: stops before passing the limit; the partial file stays.
    std::wstring streamed = dir / L"streamed.bin";
    ASSERT_TRUE(HttpGetFile(Url(L"/nolength/50000").c_str(), streamed.c_str(), rec.Window(),
                            nullptr, &options, &job));
    ASSERT_TRUE(rec.WaitComplete(job));
    events = rec.Of(job);
    LPARAM last = CheckSequence(events, true);
    EXPECT_LE(last, 10000);
    EXPECT_EQ(ErrorOf(events), XHTTP_ERR_TOO_LARGE);
    EXPECT_EQ(events.back().value, 0);
    std::string kept = ReadFileBytes(streamed);
    // PROGRESS counts the bytes that were stored, so its last value must equal the size of the
    // file left behind.
    EXPECT_EQ(static_cast<LPARAM>(kept.size()), last);
    EXPECT_EQ(kept, Pattern(kept.size()));
}

TEST(XHttpDownloadTest, CancelWithNothingRunningReturnsAtOnce)
{
    // Its one pause is a Sleep, timed here by the precise clock: the tick count moves in
    // coarse steps and was seen to read a 100 ms sleep as 86.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(XHttp::CancelAllDownloads());
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    // The lower bound leaves some slack below the 100 ms pause; the upper one shows that the call
    // did not wait for anything else.
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, 1000);
}

TEST(XHttpDownloadTest, CancelOfASlowBodyDeletesThePartialFile)
{
    REQUIRE_SERVER();
    ScratchFolder dir;
    MessageRecorder rec;
    std::wstring path = dir / L"slow.bin";
    int job = 0;
    ASSERT_TRUE(
        HttpGetFile(Url(L"/slow").c_str(), path.c_str(), rec.Window(), nullptr, nullptr, &job));
    // After the first PROGRESS the file exists and the body is under way, so the cancel meets a
    // running download and not one still connecting.
    ASSERT_TRUE(rec.WaitFor(job, PROGRESS));
    EXPECT_TRUE(FileExists(path));

    // This thread does not pump while the call blocks, so the download must post its messages
    // without waiting for them to be handled; they stay queued until WaitComplete.
    EXPECT_TRUE(XHttp::CancelAllDownloads());
    ASSERT_TRUE(rec.WaitComplete(job, 5000));
    rec.Drain(100);
    std::vector<Event> events = rec.Of(job);
    CheckSequence(events, true);
    EXPECT_EQ(ErrorOf(events), XHTTP_ERR_CANCELLED);
    EXPECT_EQ(events.back().value, 0);
    EXPECT_FALSE(FileExists(path));
}

// A cancel while the thread waits for a server that sends nothing more: the download ends
// as cancelled (not as a failed read) and its sink keeps what came before. Closing the
// request handle ends the wait on Windows; under wine it lasts until the receive time-out,
// which is kept short here so that the cancel still sees the thread end.
TEST(XHttpDownloadTest, CancelDuringAWaitingRead)
{
    REQUIRE_SERVER();
    MessageRecorder rec;
    XHttpOptions options;
    options.nReceiveTimeout = 3000;
    XMemoryWriteStream sink;
    sink.m_nLimit = 1 << 20;
    int job = 0;
    ASSERT_TRUE(XHttp::DownloadToStream(Url(L"/stall").c_str(), &sink, rec.Window(), nullptr, &job,
                                        &options));
    ASSERT_TRUE(rec.WaitFor(job, PROGRESS));
    Sleep(200); // the thread is now waiting for more data

    DWORD start = GetTickCount();
    EXPECT_TRUE(XHttp::CancelAllDownloads());
    // Twice the receive timeout set above, which leaves room for the case where the read ends only
    // by timing out.
    EXPECT_LT(GetTickCount() - start, 6000u);
    ASSERT_TRUE(rec.WaitComplete(job, 5000));
    std::vector<Event> events = rec.Of(job);
    EXPECT_EQ(ErrorOf(events), XHTTP_ERR_CANCELLED);
    EXPECT_EQ(events.back().value, 0);
    // The 1000 bytes sent before the stall must still be there: a cancel removes a partial file
    // but leaves a caller's stream untouched.
    EXPECT_EQ(Content(sink), Pattern(1000));
}

// Once CancelAllDownloads has returned, a cancelled download never writes to the sink its
// owner keeps, so the owner may free it then.
TEST(XHttpDownloadTest, CancelledDownloadLeavesTheCallersSinkAlone)
{
    REQUIRE_SERVER();
    MessageRecorder rec;
    GuardedSink sink(false);
    int job = 0;
    ASSERT_TRUE(XHttp::DownloadToStream(Url(L"/slow").c_str(), &sink, rec.Window(), nullptr, &job,
                                        nullptr));
    ASSERT_TRUE(rec.WaitFor(job, PROGRESS));
    XHttp::CancelAllDownloads();
    // Comes directly after the cancel returns, so any write that starts later is counted. The sink
    // itself lives on to the end of the test, so a stray write is recorded and does not hit freed
    // memory.
    sink.DeclareGone();
    ASSERT_TRUE(rec.WaitComplete(job, 5000));
    // Gives a stray write time to happen before the count is read.
    rec.Drain(300);
    EXPECT_EQ(sink.WritesAfterGone(), 0);
    EXPECT_EQ(ErrorOf(rec.Of(job)), XHTTP_ERR_CANCELLED);
}

namespace {

// Shared with the starter thread without a lock: the test fills it before the thread begins and
// reads job and ok after the thread has ended, so it must outlive that thread.
struct StartArgs
{
    std::wstring url;
    XWriteStream* sink;
    HWND hWnd;
    int job;
    bool ok;
};

unsigned __stdcall StartOnThread(void* p)
{
    auto* a = static_cast<StartArgs*>(p);
    a->ok = XHttp::DownloadToStream(a->url.c_str(), a->sink, a->hWnd, nullptr, &a->job, nullptr);
    return 0;
}

// p points to the bool that takes the result; the caller keeps it alive and reads it once the
// thread has ended.
unsigned __stdcall CancelOnThread(void* p)
{
    *static_cast<bool*>(p) = XHttp::CancelAllDownloads();
    return 0;
}

} // namespace

// A download started while a cancel is under way neither takes back that cancel nor is hit
// by it.
TEST(XHttpDownloadTest, CancelAppliesToTheDownloadsRunningAtThatMoment)
{
    REQUIRE_SERVER();
    MessageRecorder rec;
    // The first download holds its first write until the test lets it go.
    GuardedSink held(true);
    int jobA = 0;
    ASSERT_TRUE(XHttp::DownloadToStream(Url(L"/slow").c_str(), &held, rec.Window(), nullptr, &jobA,
                                        nullptr));
    // From here on the download sits inside Write, so the cancel cannot finish before Release.
    ASSERT_EQ(WaitForSingleObject(held.Entered(), 20000), WAIT_OBJECT_0);

    bool cancelResult = false;
    // Needs its own thread, because the cancel blocks until the held write returns and this thread
    // is the one that must release it.
    HANDLE canceller = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, CancelOnThread, &cancelResult, 0, nullptr));
    ASSERT_NE(canceller, nullptr);
    Sleep(500); // the cancel is now waiting for the held write

    XMemoryWriteStream sinkB;
    sinkB.m_nLimit = 1 << 20;
    StartArgs b{Url(L"/bytes/3000"), &sinkB, rec.Window(), 0, false};
    // Also on its own thread: if the start has to wait for the cancel, it must not keep this
    // thread from reaching Release, or both would hang.
    HANDLE starter =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StartOnThread, &b, 0, nullptr));
    ASSERT_NE(starter, nullptr);
    // Gives the second start time to happen while the cancel is still blocked.
    Sleep(300);
    held.Release();

    // Both threads must have ended before cancelResult and b are read.
    EXPECT_EQ(WaitForSingleObject(canceller, 15000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(starter, 15000), WAIT_OBJECT_0);
    CloseHandle(canceller);
    CloseHandle(starter);
    EXPECT_TRUE(cancelResult);
    // Ends the test when the start failed, as b.job would then name no download to wait for.
    ASSERT_TRUE(b.ok);

    ASSERT_TRUE(rec.WaitComplete(jobA, 5000));
    ASSERT_TRUE(rec.WaitComplete(b.job));
    EXPECT_EQ(ErrorOf(rec.Of(jobA)), XHTTP_ERR_CANCELLED);
    EXPECT_EQ(rec.Of(jobA).back().value, 0);
    // The second download has to run to its end without an error although it was started during
    // the cancel.
    EXPECT_EQ(ErrorOf(rec.Of(b.job)), 0);
    EXPECT_EQ(rec.Of(b.job).back().value, 1);
    EXPECT_EQ(Content(sinkB), Pattern(3000));
}

TEST(XHttpDownloadTest, PostMessageRetryFailsAtOnceForAMissingWindow)
{
    DWORD start = GetTickCount();
    EXPECT_FALSE(
        PostMessageRetry(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0)), WM_USER, 0, 0));
    // Waiting cannot bring back a missing window, so a quick false shows that no time was spent on
    // retries.
    EXPECT_LT(GetTickCount() - start, 500u);
}
