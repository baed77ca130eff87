// The HTTP client: GET requests over WinINet, either synchronously on the calling thread or
// as background downloads, each on a thread of its own, that report to a window with the
// registered messages "WM_XHTTP_START", "WM_XHTTP_PROGRESS", "WM_XHTTP_ERR" and
// "WM_XHTTP_COMPLETE" (wParam: the job id; lParam: the content length or -1, the bytes
// received so far, the XHttpError code, and 1 or 0 for a body read to its end). The messages
// carry only numbers; COMPLETE is the last message of every download.
//
// Nothing here throws or shows anything: failures are the bool results and an XHttpError
// code kept in the object (or handed out by the static calls).
#pragma once

#include "atl/XAtl.h"
#include "foundation/XStream.h"
#include "foundation/XThread.h"

#include <windows.h>
#include <wininet.h>

#include <string>

enum XHttpError
{
    XHTTP_ERR_NONE = 0,
    XHTTP_ERR_BAD_URL = 1,      // InternetCrackUrlA failed
    XHTTP_ERR_OPEN = 2,         // InternetOpenW failed
    XHTTP_ERR_CONNECT = 3,      // InternetConnectA failed
    XHTTP_ERR_NOT_OPEN = 4,     // no connection or no request open
    XHTTP_ERR_OPEN_REQUEST = 5, // HttpOpenRequestA failed
    XHTTP_ERR_SEND = 6,         // HttpSendRequestW failed
    XHTTP_ERR_QUERY_STATUS = 7, // the status code could not be read
    XHTTP_ERR_STATUS_1XX = 8,
    XHTTP_ERR_STATUS_3XX = 9, // the Location header is kept
    XHTTP_ERR_STATUS_4XX = 10,
    XHTTP_ERR_STATUS_5XX = 11,
    XHTTP_ERR_STATUS_OTHER = 12,
    XHTTP_ERR_QUERY_DATA = 13,     // InternetQueryDataAvailable failed
    XHTTP_ERR_READ = 14,           // InternetReadFile failed
    XHTTP_ERR_NO_MEMORY = 18,      // out of memory for the URL parts
    XHTTP_ERR_WRITE = 20,          // the sink refused the data
    XHTTP_ERR_TOO_LARGE = 21,      // the response exceeded the size limit
    XHTTP_ERR_ADD_HEADERS = 22,    // HttpAddRequestHeadersW failed
    XHTTP_ERR_CANCELLED = 27,      // a background download was cancelled
    XHTTP_ERR_SECURE_CHANNEL = 99, // certificate or secure-channel failure, whatever the step
};

// The options of one request; each request works on its own copy.
class XHttpOptions
{
public:
    XHttpOptions();
    XHttpOptions(const XHttpOptions& src);
    XHttpOptions& operator=(const XHttpOptions& src);
    ~XHttpOptions();

    void CopyFrom(const XHttpOptions& src);

    CStringW sUserAgent;            // "XHttp"
    DWORD nConnectTimeout;          // ms, 10000
    DWORD nReceiveTimeout;          // ms, 10000
    DWORD nMaxConnectionsPerServer; // 0 leaves the system's value; set process-wide
    BOOL bNoAutoRedirect;           // 0: WinINet follows redirects
    INT64 nMaxResponseSize;         // bytes, 31457280; a longer body fails with 21
    CStringW sExtraHeaders;         // CR LF separated header lines, empty for none
};

// One request at a time: Connect, SendRequest, then ReadChunk or ReadAll; Close (or the
// destructor) ends it. An object is driven by one thread; only Abort may be called from
// another thread while a call is in progress.
class XHttp
{
public:
    enum
    {
        CHUNK_SIZE = 4096
    };

    XHttp();
    ~XHttp();
    XHttp(const XHttp&) = delete;
    XHttp& operator=(const XHttp&) = delete;

    // Closes the request, connection and internet handles and forgets the response.
    void Close();
    void SetAgent(const wchar_t* pszAgent);
    XHttpOptions& Options() { return m_options; }

    // Opens the internet handle and the connection for the URL.
    bool Connect(const wchar_t* pszUrl);
    // Opens a GET request for the URL's path and query.
    bool OpenRequest();
    // Adds the options' extra headers to the open request (nothing to do when empty).
    bool AddHeaders();
    // OpenRequest, AddHeaders, sends the request and reads the status (QueryStatus).
    bool SendRequest();
    // Reads Content-Length and the status; a status other than 2xx is a failure.
    bool QueryStatus();
    // Reads the next piece of the body, at most CHUNK_SIZE bytes, into pBuffer (CHUNK_SIZE
    // bytes). True with *pnRead == 0 when the body has ended.
    bool ReadChunk(DWORD* pnRead, BYTE* pBuffer);
    // Reads the rest of the body into the sink (null: read and count only). A declared or
    // received length above the options' size limit fails with 21 before the sink gets
    // bytes beyond the limit.
    bool ReadAll(XWriteStream* pSink);

    // Any thread: stops this object's request for good. The request handle is closed so
    // that a call waiting for the server returns; every later call on the object fails.
    void Abort();
    bool IsAborted() const { return m_bAborted != 0; }

    int GetError() const { return m_nError; }
    DWORD GetLastErrorCode() const { return m_nLastError; }
    int GetStatusCode() const { return m_nStatus; }
    // Content-Length of the response, -1 when the server sent none.
    INT64 GetContentLength() const { return m_nContentLength; }
    // The Location header of a 2xx or 3xx response, empty when there was none.
    const CStringW& GetRedirectLocation() const { return m_sLocation; }

    // The URL as it goes to InternetCrackUrlA: its UTF-8 bytes, those at or above 0x80 and
    // below 0x20 written as "%XX" (upper-case hex), every other byte (a space too) as is.
    // Empty for an empty URL, and when memory runs out.
    static std::string EncodeUrl(const wchar_t* pszUrl);

    // A synchronous GET into the sink. Options and agent are applied when given; *pnError
    // (when given) becomes 0 or the failure's XHttpError code.
    static bool Get(const wchar_t* pszUrl, XWriteStream* pSink, const wchar_t* pszAgent,
                    int* pnError, const XHttpOptions* pOptions);

    // Starts a background download of the URL into the sink (null: read and count only),
    // reporting to the window (null: no messages). With bOwnsSink the download takes the
    // sink and destroys it at its end (a file stream is flushed and closed first and, after
    // a cancel, its file deleted); on a false result the sink is destroyed at once.
    // A sink the caller keeps is written only by the download thread, until the download's
    // COMPLETE message or until CancelAllDownloads returns, whichever comes first.
    static bool StartDownload(const wchar_t* pszUrl, XWriteStream* pSink, bool bOwnsSink, HWND hWnd,
                              const wchar_t* pszAgent, int* pnJobId, const XHttpOptions* pOptions);
    // StartDownload with a sink the caller keeps owning.
    static bool DownloadToStream(const wchar_t* pszUrl, XWriteStream* pSink, HWND hWnd,
                                 const wchar_t* pszAgent, int* pnJobId,
                                 const XHttpOptions* pOptions);
    // Cancels every download running at the moment of the call and waits for them to end,
    // polling every 100 ms up to 100 times. On return, whatever the result, none of them
    // touches its caller's sink again. True when all of them ended (also when none ran).
    // Downloads started later are not affected.
    static bool CancelAllDownloads();

private:
    struct UrlParts;

    static void EncodeUrlBytes(const wchar_t* pszUrl, std::string& out);
    bool QueryStatusOf(HINTERNET hRequest);
    bool Fail(int nError);         // the failing call's GetLastError goes with the code
    bool FailNoSystem(int nError); // a failure that no system call reported
    HINTERNET RequestHandle();

    int m_nError;
    DWORD m_nLastError;
    HINTERNET m_hInternet;
    HINTERNET m_hConnect;
    HINTERNET m_hRequest;
    UrlParts* m_pUrl; // null while no URL is set
    DWORD m_nRequestFlags;
    XHttpOptions m_options;
    INT64 m_nContentLength;
    CStringW m_sLocation;
    int m_nStatus;
    DWORD m_nStartTick;

    // Guards the handles against Abort from another thread.
    XCriticalSection m_csHandles;
    volatile LONG m_bAborted;
};

// Downloads the URL into the file at pszPath on a background thread (StartDownload with an
// owned file stream). An empty path reads and counts the body without storing it. False
// when the file cannot be created or the thread cannot be started.
bool HttpGetFile(const wchar_t* pszUrl, const wchar_t* pszPath, HWND hWnd, const wchar_t* pszAgent,
                 const XHttpOptions* pOptions, int* pnJobId);

// PostMessageW, tried again every 20 ms for up to 1000 ms while the target's queue is full
// (ERROR_NOT_ENOUGH_QUOTA); any other failure gives up at once.
bool PostMessageRetry(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
