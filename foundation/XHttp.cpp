#include "foundation/XHttp.h"

#include "foundation/XFileWriteStream.h"
#include "foundation/XWindowMessages.h"

#include <process.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

namespace {

const wchar_t kDefaultAgent[] = L"XHttp";
const DWORD kDefaultTimeout = 10000;
const INT64 kDefaultMaxResponseSize = 31457280;

// WinINet's secure-channel and certificate failures, reported as 99 whatever the step.
bool IsSecureChannelError(DWORD nError)
{
    return nError == 12037 || nError == 12038 || (nError >= 12041 && nError <= 12046) ||
           (nError >= 12055 && nError <= 12057);
}

// A byte count as a message parameter (pointer-sized: a 32-bit build caps it).
LPARAM CountParam(INT64 n)
{
    if (n > INTPTR_MAX)
        return static_cast<LPARAM>(INTPTR_MAX);
    return static_cast<LPARAM>(n);
}

// Reads a text header of the open request; false when it is absent.
bool QueryHeaderText(HINTERNET hRequest, DWORD nInfo, CStringW& value)
{
    DWORD nBytes = 64 * sizeof(wchar_t);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD nChars = nBytes / sizeof(wchar_t);
        wchar_t* p = value.GetBuffer(static_cast<int>(nChars));
        DWORD nSize = nBytes;
        if (HttpQueryInfoW(hRequest, nInfo, p, &nSize, nullptr)) {
            value.ReleaseBuffer(static_cast<int>(nSize / sizeof(wchar_t)));
            return true;
        }
        DWORD nError = GetLastError();
        value.ReleaseBuffer(0);
        if (nError != ERROR_INSUFFICIENT_BUFFER || nSize <= nBytes || nSize > 1024 * 1024)
            break;
        nBytes = nSize + sizeof(wchar_t);
    }
    value.Empty();
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Options

XHttpOptions::XHttpOptions()
    : sUserAgent(kDefaultAgent), nConnectTimeout(kDefaultTimeout), nReceiveTimeout(kDefaultTimeout),
      nMaxConnectionsPerServer(0), bNoAutoRedirect(FALSE), nMaxResponseSize(kDefaultMaxResponseSize)
{
}

XHttpOptions::XHttpOptions(const XHttpOptions& src)
{
    CopyFrom(src);
}

XHttpOptions& XHttpOptions::operator=(const XHttpOptions& src)
{
    if (this != &src)
        CopyFrom(src);
    return *this;
}

XHttpOptions::~XHttpOptions() {}

void XHttpOptions::CopyFrom(const XHttpOptions& src)
{
    sUserAgent = src.sUserAgent;
    nConnectTimeout = src.nConnectTimeout;
    nReceiveTimeout = src.nReceiveTimeout;
    nMaxConnectionsPerServer = src.nMaxConnectionsPerServer;
    bNoAutoRedirect = src.bNoAutoRedirect;
    nMaxResponseSize = src.nMaxResponseSize;
    sExtraHeaders = src.sExtraHeaders;
}

// ---------------------------------------------------------------------------------------
// One request

// The URL as InternetCrackUrlA split it, in buffers of the sizes WinINet is given.
struct XHttp::UrlParts
{
    char szScheme[32];
    INTERNET_SCHEME nScheme;
    char szHost[256];
    INTERNET_PORT nPort;
    char szUser[128];
    char szPassword[128];
    char szPath[2048];
    char szExtra[2048];
};

XHttp::XHttp()
    : m_nError(0), m_nLastError(0), m_hInternet(nullptr), m_hConnect(nullptr), m_hRequest(nullptr),
      m_pUrl(nullptr), m_nRequestFlags(0), m_nContentLength(-1), m_nStatus(0), m_nStartTick(0),
      m_bAborted(0)
{
}

XHttp::~XHttp()
{
    Close();
}

void XHttp::Close()
{
    HINTERNET hRequest, hConnect, hInternet;
    {
        XAutoLock lock(m_csHandles);
        hRequest = m_hRequest;
        hConnect = m_hConnect;
        hInternet = m_hInternet;
        m_hRequest = m_hConnect = m_hInternet = nullptr;
    }
    if (hRequest)
        InternetCloseHandle(hRequest);
    if (hConnect)
        InternetCloseHandle(hConnect);
    if (hInternet)
        InternetCloseHandle(hInternet);
    delete m_pUrl;
    m_pUrl = nullptr;
    m_nError = 0;
    m_nLastError = 0;
    m_nContentLength = -1;
    m_nStatus = 0;
    m_sLocation.Empty();
}

void XHttp::SetAgent(const wchar_t* pszAgent)
{
    try {
        m_options.sUserAgent = pszAgent;
    } catch (const CAtlException&) {
        // Out of memory: the agent stays as it was.
    }
}

bool XHttp::Fail(int nError)
{
    DWORD nLast = GetLastError();
    m_nLastError = nLast;
    m_nError = IsSecureChannelError(nLast) ? XHTTP_ERR_SECURE_CHANNEL : nError;
    return false;
}

bool XHttp::FailNoSystem(int nError)
{
    m_nLastError = 0;
    m_nError = nError;
    return false;
}

HINTERNET XHttp::RequestHandle()
{
    XAutoLock lock(m_csHandles);
    return m_hRequest;
}

void XHttp::Abort()
{
    HINTERNET hRequest;
    {
        XAutoLock lock(m_csHandles);
        InterlockedExchange(&m_bAborted, 1);
        hRequest = m_hRequest;
        m_hRequest = nullptr;
    }
    // Closing the handle makes a call that waits on it return with a failure (WinINet's
    // documented way to stop a blocking call from another thread; wine's WinINet lets the
    // call run on until it ends by itself, at the latest at the receive time-out). The
    // driving thread finds the handle gone and fails every later call.
    if (hRequest)
        InternetCloseHandle(hRequest);
}

std::string XHttp::EncodeUrl(const wchar_t* pszUrl)
{
    std::string out;
    if (!pszUrl || !*pszUrl)
        return out;
    try {
        EncodeUrlBytes(pszUrl, out);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    return out;
}

void XHttp::EncodeUrlBytes(const wchar_t* pszUrl, std::string& out)
{
    int nLen = WideCharToMultiByte(CP_UTF8, 0, pszUrl, -1, nullptr, 0, nullptr, nullptr);
    if (nLen <= 1)
        return;
    std::string utf8(static_cast<size_t>(nLen), '\0');
    WideCharToMultiByte(CP_UTF8, 0, pszUrl, -1, &utf8[0], nLen, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(nLen - 1));
    static const char kHex[] = "0123456789ABCDEF";
    out.reserve(utf8.size() * 3);
    for (unsigned char c : utf8) {
        if (c >= 0x80 || c < 0x20) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
}

bool XHttp::Connect(const wchar_t* pszUrl)
{
    Close();
    m_nStartTick = GetTickCount();
    if (m_bAborted)
        return FailNoSystem(XHTTP_ERR_CONNECT);

    if (!pszUrl || !*pszUrl)
        return FailNoSystem(XHTTP_ERR_BAD_URL);
    std::string url = EncodeUrl(pszUrl);
    if (url.empty())
        return FailNoSystem(XHTTP_ERR_NO_MEMORY);

    m_pUrl = new (std::nothrow) UrlParts();
    if (!m_pUrl)
        return FailNoSystem(XHTTP_ERR_NO_MEMORY);
    URL_COMPONENTSA parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = m_pUrl->szScheme;
    parts.dwSchemeLength = sizeof(m_pUrl->szScheme);
    parts.lpszHostName = m_pUrl->szHost;
    parts.dwHostNameLength = sizeof(m_pUrl->szHost);
    parts.lpszUserName = m_pUrl->szUser;
    parts.dwUserNameLength = sizeof(m_pUrl->szUser);
    parts.lpszPassword = m_pUrl->szPassword;
    parts.dwPasswordLength = sizeof(m_pUrl->szPassword);
    parts.lpszUrlPath = m_pUrl->szPath;
    parts.dwUrlPathLength = sizeof(m_pUrl->szPath);
    parts.lpszExtraInfo = m_pUrl->szExtra;
    parts.dwExtraInfoLength = sizeof(m_pUrl->szExtra);
    if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts))
        return Fail(XHTTP_ERR_BAD_URL);
    m_pUrl->nScheme = parts.nScheme;
    m_pUrl->nPort = parts.nPort;

    m_nRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI |
                      INTERNET_FLAG_PRAGMA_NOCACHE;
    if (m_options.bNoAutoRedirect)
        m_nRequestFlags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        m_nRequestFlags |= INTERNET_FLAG_SECURE;

    HINTERNET hInternet =
        InternetOpenW(m_options.sUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!hInternet)
        return Fail(XHTTP_ERR_OPEN);
    {
        XAutoLock lock(m_csHandles);
        m_hInternet = hInternet;
    }
    DWORD nValue = m_options.nConnectTimeout;
    InternetSetOptionW(hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &nValue, sizeof(nValue));
    nValue = m_options.nReceiveTimeout;
    InternetSetOptionW(hInternet, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT, &nValue, sizeof(nValue));
    if (m_options.nMaxConnectionsPerServer) {
        nValue = m_options.nMaxConnectionsPerServer;
        InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &nValue, sizeof(nValue));
    }

    HINTERNET hConnect = InternetConnectA(
        hInternet, m_pUrl->szHost, m_pUrl->nPort, m_pUrl->szUser[0] ? m_pUrl->szUser : nullptr,
        m_pUrl->szPassword[0] ? m_pUrl->szPassword : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!hConnect)
        return Fail(XHTTP_ERR_CONNECT);
    XAutoLock lock(m_csHandles);
    m_hConnect = hConnect;
    return true;
}

bool XHttp::OpenRequest()
{
    HINTERNET hConnect;
    {
        XAutoLock lock(m_csHandles);
        hConnect = m_hConnect;
    }
    if (!hConnect || !m_pUrl || m_bAborted)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);

    std::string object;
    try {
        object = m_pUrl->szPath;
        object += m_pUrl->szExtra;
    } catch (const std::bad_alloc&) {
        return FailNoSystem(XHTTP_ERR_NO_MEMORY);
    }
    const char* acceptTypes[] = {"*/*", nullptr};
    HINTERNET hRequest = HttpOpenRequestA(hConnect, "GET", object.c_str(), nullptr, nullptr,
                                          acceptTypes, m_nRequestFlags, 0);
    if (!hRequest)
        return Fail(XHTTP_ERR_OPEN_REQUEST);
    // The time-outs again on the request itself: not every WinINet passes those of the
    // internet handle down to its requests, and a server that stops sending must not hold
    // the reading thread for longer than the options allow.
    DWORD nValue = m_options.nConnectTimeout;
    InternetSetOptionW(hRequest, INTERNET_OPTION_CONNECT_TIMEOUT, &nValue, sizeof(nValue));
    nValue = m_options.nReceiveTimeout;
    InternetSetOptionW(hRequest, INTERNET_OPTION_RECEIVE_TIMEOUT, &nValue, sizeof(nValue));

    HINTERNET hOld;
    {
        XAutoLock lock(m_csHandles);
        if (m_bAborted) {
            // Abort came while the handle was being opened: it must not outlive the abort.
            hOld = hRequest;
        } else {
            hOld = m_hRequest;
            m_hRequest = hRequest;
        }
    }
    if (hOld)
        InternetCloseHandle(hOld);
    if (hOld == hRequest)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);
    return true;
}

bool XHttp::AddHeaders()
{
    if (m_options.sExtraHeaders.IsEmpty())
        return true;
    HINTERNET hRequest = RequestHandle();
    if (!hRequest)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);
    if (!HttpAddRequestHeadersW(hRequest, m_options.sExtraHeaders,
                                static_cast<DWORD>(m_options.sExtraHeaders.GetLength()),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        return Fail(XHTTP_ERR_ADD_HEADERS);
    return true;
}

bool XHttp::SendRequest()
{
    if (!OpenRequest() || !AddHeaders())
        return false;
    HINTERNET hRequest = RequestHandle();
    if (!hRequest)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);
    if (!HttpSendRequestW(hRequest, nullptr, 0, nullptr, 0))
        return Fail(XHTTP_ERR_SEND);
    return QueryStatus();
}

bool XHttp::QueryStatus()
{
    HINTERNET hRequest = RequestHandle();
    if (!hRequest)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);
    try {
        return QueryStatusOf(hRequest);
    } catch (const CAtlException&) {
        return FailNoSystem(XHTTP_ERR_NO_MEMORY);
    }
}

bool XHttp::QueryStatusOf(HINTERNET hRequest)
{
    CStringW text;
    m_nContentLength = -1;
    if (QueryHeaderText(hRequest, HTTP_QUERY_CONTENT_LENGTH, text)) {
        // Digits only; anything else counts as no length.
        const wchar_t* p = text.GetString();
        while (*p == L' ')
            ++p;
        INT64 n = 0;
        bool bDigits = *p != 0;
        for (; *p && *p != L' '; ++p) {
            if (*p < L'0' || *p > L'9' || n > (INT64_MAX - 9) / 10) {
                bDigits = false;
                break;
            }
            n = n * 10 + (*p - L'0');
        }
        if (bDigits)
            m_nContentLength = n;
    }

    if (!QueryHeaderText(hRequest, HTTP_QUERY_STATUS_CODE, text) || text.IsEmpty())
        return Fail(XHTTP_ERR_QUERY_STATUS);
    m_nStatus = _wtoi(text);
    wchar_t first = text[0];
    if (first == L'2' || first == L'3') {
        CStringW location;
        if (QueryHeaderText(hRequest, HTTP_QUERY_LOCATION, location))
            m_sLocation = location;
    }
    switch (first) {
    case L'2':
        return true;
    case L'3':
        return FailNoSystem(XHTTP_ERR_STATUS_3XX);
    case L'1':
        return FailNoSystem(XHTTP_ERR_STATUS_1XX);
    case L'4':
        return FailNoSystem(XHTTP_ERR_STATUS_4XX);
    case L'5':
        return FailNoSystem(XHTTP_ERR_STATUS_5XX);
    default:
        return FailNoSystem(XHTTP_ERR_STATUS_OTHER);
    }
}

bool XHttp::ReadChunk(DWORD* pnRead, BYTE* pBuffer)
{
    *pnRead = 0;
    HINTERNET hRequest = RequestHandle();
    if (!hRequest)
        return FailNoSystem(XHTTP_ERR_NOT_OPEN);
    DWORD nAvailable = 0;
    if (!InternetQueryDataAvailable(hRequest, &nAvailable, 0, 0))
        return Fail(XHTTP_ERR_QUERY_DATA);
    // Asking for no more than is there keeps the read from waiting for a full chunk.
    DWORD nWant =
        (nAvailable > 0 && nAvailable < CHUNK_SIZE) ? nAvailable : static_cast<DWORD>(CHUNK_SIZE);
    DWORD nRead = 0;
    if (!InternetReadFile(hRequest, pBuffer, nWant, &nRead))
        return Fail(XHTTP_ERR_READ);
    *pnRead = nRead;
    return true;
}

bool XHttp::ReadAll(XWriteStream* pSink)
{
    const INT64 nLimit = m_options.nMaxResponseSize;
    if (m_nContentLength > nLimit)
        return FailNoSystem(XHTTP_ERR_TOO_LARGE);
    BYTE buffer[CHUNK_SIZE];
    INT64 nTotal = 0;
    for (;;) {
        DWORD nRead = 0;
        if (!ReadChunk(&nRead, buffer))
            return false;
        if (nRead == 0)
            return true;
        if (nRead > nLimit - nTotal)
            return FailNoSystem(XHTTP_ERR_TOO_LARGE);
        if (pSink && !pSink->Write(buffer, nRead))
            return FailNoSystem(XHTTP_ERR_WRITE);
        nTotal += nRead;
    }
}

bool XHttp::Get(const wchar_t* pszUrl, XWriteStream* pSink, const wchar_t* pszAgent, int* pnError,
                const XHttpOptions* pOptions)
{
    if (pnError)
        *pnError = 0;
    int nError = XHTTP_ERR_NO_MEMORY;
    try {
        XHttp http;
        if (pOptions)
            http.m_options.CopyFrom(*pOptions);
        if (pszAgent)
            http.SetAgent(pszAgent);
        if (http.Connect(pszUrl) && http.SendRequest() && http.ReadAll(pSink))
            return true;
        nError = http.GetError();
    } catch (const CAtlException&) {
        nError = XHTTP_ERR_NO_MEMORY;
    }
    if (pnError)
        *pnError = nError;
    return false;
}

// ---------------------------------------------------------------------------------------
// Background downloads

namespace {

// One background download. Made by StartDownload, then owned by its thread, which unlinks
// it from the running list and frees it as its last step.
struct XHttpDownloadJob
{
    CStringW sUrl;
    XWriteStream* pSink = nullptr;
    bool bOwnsSink = false;
    HWND hWnd = nullptr;
    int nJobId = 0;
    HANDLE hThread = nullptr;
    unsigned nThreadId = 0;

    // The request with the job's options, reachable by CancelAllDownloads through the
    // running list.
    XHttp http;
    // Set (under csSink) by CancelAllDownloads. The thread writes to the sink only under
    // csSink and only while this is clear, so a cancelled job never touches its sink again.
    volatile LONG bCancelled = 0;
    XCriticalSection csSink;
    XHttpDownloadJob* pNext = nullptr; // running list link, under the list lock

    XHttpDownloadJob() = default;
    ~XHttpDownloadJob()
    {
        if (bOwnsSink)
            delete pSink;
    }
    XHttpDownloadJob(const XHttpDownloadJob&) = delete;
    XHttpDownloadJob& operator=(const XHttpDownloadJob&) = delete;
};

// The running downloads. The lock is never deleted: a download thread may still run while
// the process's static objects are torn down.
struct RunningJobs
{
    XCriticalSection cs;
    XHttpDownloadJob* pHead = nullptr;
};

RunningJobs& Running()
{
    static RunningJobs* s_pRunning = new RunningJobs();
    return *s_pRunning;
}

volatile LONG g_nNextJobId = 0;

void Unlink(XHttpDownloadJob* pJob)
{
    RunningJobs& running = Running();
    XAutoLock lock(running.cs);
    for (XHttpDownloadJob** pp = &running.pHead; *pp; pp = &(*pp)->pNext) {
        if (*pp == pJob) {
            *pp = pJob->pNext;
            break;
        }
    }
}

bool IsRunning(int nJobId)
{
    RunningJobs& running = Running();
    XAutoLock lock(running.cs);
    for (XHttpDownloadJob* p = running.pHead; p; p = p->pNext) {
        if (p->nJobId == nJobId)
            return true;
    }
    return false;
}

// The sink's end: an owned file stream is flushed and closed, and its file deleted after a
// cancel. False when the last bytes could not be written.
bool FinishOwnedSink(XHttpDownloadJob* pJob, bool bDeleteFile)
{
    bool bFlushed = true;
    XFileWriteStream* pFile = dynamic_cast<XFileWriteStream*>(pJob->pSink);
    if (pFile) {
        // The stream forgets its path when closed; the file can only be deleted after that.
        std::unique_ptr<wchar_t[]> path;
        if (bDeleteFile && pFile->GetPath()) {
            size_t nLen = wcslen(pFile->GetPath());
            path.reset(new (std::nothrow) wchar_t[nLen + 1]);
            if (path)
                wmemcpy(path.get(), pFile->GetPath(), nLen + 1);
        }
        bFlushed = pFile->Flush();
        pFile->Close();
        if (path)
            DeleteFileW(path.get());
    }
    delete pJob->pSink;
    pJob->pSink = nullptr;
    return bFlushed;
}

// What the download thread gives ReadAll as its sink: each chunk goes to the job's sink (none:
// the body is only counted) and its progress is posted. The write runs under the job's sink
// lock and is refused once the job is cancelled, so a cancel waits for a write in progress
// and none starts after it.
class JobSink : public XWriteStream
{
public:
    explicit JobSink(XHttpDownloadJob* pJob) : m_pJob(pJob), m_nTotal(0) {}

    bool Write(const void* pData, UINT32 nCount) override
    {
        {
            XAutoLock lock(m_pJob->csSink);
            if (m_pJob->bCancelled)
                return false;
            if (m_pJob->pSink && !m_pJob->pSink->Write(pData, nCount))
                return false;
        }
        m_nTotal += nCount;
        if (m_pJob->hWnd)
            PostMessageW(m_pJob->hWnd, WM_XHTTP_PROGRESS, static_cast<WPARAM>(m_pJob->nJobId),
                         CountParam(m_nTotal));
        return true;
    }
    INT64 Seek(INT64) override { return -1; }
    INT64 GetPosition() const override { return m_nTotal; }
    INT64 GetSize() override { return m_nTotal; }

private:
    XHttpDownloadJob* m_pJob;
    INT64 m_nTotal;
};

unsigned __stdcall DownloadThreadProc(void* pParam)
{
    XHttpDownloadJob* pJob = static_cast<XHttpDownloadJob*>(pParam);
    XHttp& http = pJob->http;
    const HWND hWnd = pJob->hWnd;
    const WPARAM id = static_cast<WPARAM>(pJob->nJobId);
    bool bComplete = false;

    if (http.Connect(pJob->sUrl) && http.SendRequest()) {
        const INT64 nLength = http.GetContentLength();
        if (hWnd)
            PostMessageRetry(hWnd, WM_XHTTP_START, id, nLength < 0 ? -1 : CountParam(nLength));
        JobSink sink(pJob);
        bComplete = http.ReadAll(&sink);
    }
    int nError = bComplete ? 0 : http.GetError();
    // A cancel is what ended the download, whatever step noticed it (a closed handle makes
    // the waiting call fail).
    const bool bCancelled = !bComplete && pJob->bCancelled;
    if (bCancelled)
        nError = XHTTP_ERR_CANCELLED;

    if (pJob->bOwnsSink && pJob->pSink) {
        if (!FinishOwnedSink(pJob, bCancelled) && bComplete) {
            bComplete = false;
            nError = XHTTP_ERR_WRITE;
        }
    }
    if (hWnd) {
        if (!bComplete)
            PostMessageRetry(hWnd, WM_XHTTP_ERR, id, nError);
        PostMessageRetry(hWnd, WM_XHTTP_COMPLETE, id, bComplete ? 1 : 0);
    }

    Unlink(pJob);
    CloseHandle(pJob->hThread);
    delete pJob;
    return 0;
}

} // namespace

bool XHttp::StartDownload(const wchar_t* pszUrl, XWriteStream* pSink, bool bOwnsSink, HWND hWnd,
                          const wchar_t* pszAgent, int* pnJobId, const XHttpOptions* pOptions)
{
    XHttpDownloadJob* pJob = new (std::nothrow) XHttpDownloadJob();
    if (!pJob) {
        if (bOwnsSink)
            delete pSink;
        return false;
    }
    pJob->pSink = pSink;
    pJob->bOwnsSink = bOwnsSink;
    pJob->hWnd = hWnd;
    try {
        pJob->sUrl = pszUrl;
        if (pOptions)
            pJob->http.Options().CopyFrom(*pOptions);
        if (pszAgent)
            pJob->http.Options().sUserAgent = pszAgent;
    } catch (const CAtlException&) {
        delete pJob;
        return false;
    }
    pJob->nJobId = static_cast<int>(InterlockedIncrement(&g_nNextJobId));
    if (pnJobId)
        *pnJobId = pJob->nJobId;

    // Started suspended, so that the job is complete and listed as running before its
    // thread looks at it, and a cancel right after this call reaches it.
    uintptr_t h =
        _beginthreadex(nullptr, 0, DownloadThreadProc, pJob, CREATE_SUSPENDED, &pJob->nThreadId);
    if (!h) {
        delete pJob;
        return false;
    }
    pJob->hThread = reinterpret_cast<HANDLE>(h);
    {
        RunningJobs& running = Running();
        XAutoLock lock(running.cs);
        pJob->pNext = running.pHead;
        running.pHead = pJob;
    }
    ResumeThread(pJob->hThread);
    return true;
}

bool XHttp::DownloadToStream(const wchar_t* pszUrl, XWriteStream* pSink, HWND hWnd,
                             const wchar_t* pszAgent, int* pnJobId, const XHttpOptions* pOptions)
{
    return StartDownload(pszUrl, pSink, false, hWnd, pszAgent, pnJobId, pOptions);
}

bool XHttp::CancelAllDownloads()
{
    std::vector<int> ids;
    {
        RunningJobs& running = Running();
        XAutoLock lock(running.cs);
        for (XHttpDownloadJob* p = running.pHead; p; p = p->pNext) {
            {
                // Waits for a write in progress; none starts after this.
                XAutoLock sinkLock(p->csSink);
                InterlockedExchange(&p->bCancelled, 1);
            }
            p->http.Abort();
            try {
                ids.push_back(p->nJobId);
            } catch (const std::bad_alloc&) {
                // Not waited for, but cancelled all the same.
            }
        }
    }
    for (int i = 0; i < 100; ++i) {
        bool bAnyRunning = false;
        for (int id : ids) {
            if (IsRunning(id)) {
                bAnyRunning = true;
                break;
            }
        }
        Sleep(100);
        if (!bAnyRunning)
            return true;
    }
    Sleep(100);
    return false;
}

bool HttpGetFile(const wchar_t* pszUrl, const wchar_t* pszPath, HWND hWnd, const wchar_t* pszAgent,
                 const XHttpOptions* pOptions, int* pnJobId)
{
    XFileWriteStream* pFile = nullptr;
    if (pszPath && *pszPath) {
        pFile = new (std::nothrow) XFileWriteStream();
        if (!pFile)
            return false;
        if (!pFile->Open(pszPath)) {
            delete pFile;
            return false;
        }
    }
    return XHttp::StartDownload(pszUrl, pFile, pFile != nullptr, hWnd, pszAgent, pnJobId, pOptions);
}

bool PostMessageRetry(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    const DWORD nStart = GetTickCount();
    for (;;) {
        if (PostMessageW(hWnd, nMessage, wParam, lParam))
            return true;
        if (GetLastError() != ERROR_NOT_ENOUGH_QUOTA || GetTickCount() - nStart >= 1000)
            return false;
        Sleep(20);
    }
}
