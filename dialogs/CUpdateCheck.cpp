/*
 * Decides whether a version-info text offers an update, limits the start-up check to one run a
 * day, and names, fetches and checks setups. ParseVersionInfo leaves the server's build numbers in
 * the settings, where PassDailyGate finds the release number again without asking the server.
 * SetupPath turns the server's file name into a local path, StartSetupDownload fills a path in the
 * background, and VerifySetup judges the finished file and deletes it when a check fails.
 */
#include "dialogs/CUpdateCheck.h"

#include "engine/CSettings.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XAppVersion.h"
#include "foundation/XCrc32.h"
#include "foundation/XIniFile.h"
#include "foundation/XPath.h"
#include "foundation/XTrace.h"

#include <cstdlib>
#include <cwctype>

// The signer of release setups is a setting of the build (cmake -DPN_SETUP_SIGNER=...),
// never a value a user or a server can change.
#ifndef PN_SETUP_SIGNER
#define PN_SETUP_SIGNER ""
#endif

namespace {

// The name a setup gets when the server's name cannot be used as it stands.
const wchar_t kFixedSetupName[] = L"PN-SETUP__.EXE";

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Names the system maps to devices whatever their extension ("CON.exe" opens the console).
bool IsDeviceName(const CStringW& base)
{
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                              L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : kDevices) {
        if (base.CompareNoCase(device) == 0)
            return true;
    }
    // COM and LPT count only with exactly one digit: "com1" is a device, "COM10" is too long to
    // match.
    if (base.GetLength() == 4 && IsDigit(base[3])) {
        CStringW stem = base.Left(3);
        return stem.CompareNoCase(L"COM") == 0 || stem.CompareNoCase(L"LPT") == 0;
    }
    return false;
}

} // namespace

bool ListHasWholeNumber(const wchar_t* list, const wchar_t* number)
{
    // An empty number must stop here: wcsstr finds an empty text everywhere, even at the
    // terminator, and the loop could then search on past the end of list.
    if (!list || !number || !*number)
        return false;
    const size_t n = wcslen(number);
    // Searching on from the next character finds later hits: for 50 in "1505,50" the hit at 1
    // follows a digit, the one at 5 stands alone.
    for (const wchar_t* p = wcsstr(list, number); p; p = wcsstr(p + 1, number)) {
        const bool startsNumber = p == list || !IsDigit(p[-1]);
        const bool endsNumber = !IsDigit(p[n]);
        if (startsNumber && endsNumber)
            return true;
    }
    return false;
}

CUpdateCheck::CUpdateCheck()
    : nOwnBuild(GetBuildNumber()), sOwnBuildText(GetBuildNumberText()),
      nBeta(g_appConfig.beta_version), pfnRandom(rand)
{
}

bool CUpdateCheck::ParseVersionInfo(const void* data, size_t length, CSettings& settings,
                                    CUpdateInfo& info) const
{
    if (!data || length == 0)
        return false;
    XIniFile ini;
    if (!ini.LoadFromMemory(data, length) || ini.HasParseError())
        return false;

    // A missing key reads as 0, which no own build is below, so a text without these keys offers
    // nothing by number.
    const int buildNo = ini.GetInt(L"Version", L"BuildNo", 0);
    const int buildNoCur = ini.GetInt(L"Version", L"BuildNoCur", 0);
    const CStringW mustUpdate = ini.GetString(L"MustUpdate", L"MustUpdateVersions", L"");
    const int division = ini.GetInt(L"DOWNLOAD", L"DIVISION", 1);

    bool offer = nOwnBuild < buildNo || (settings.bCheckUpdateMinor && nOwnBuild < buildNoCur) ||
                 (nBeta && nOwnBuild < buildNoCur);
    // Whole numbers only: build 50 is not listed by "1505".
    if (ListHasWholeNumber(mustUpdate, sOwnBuildText))
        offer = true;
    // The roll-out also applies to builds on the must-update list. With DIVISION 4, a random 5
    // leaves 1 and the offer stands, while 8 leaves 0 and withholds it.
    if (offer && division > 1)
        offer = (pfnRandom ? pfnRandom() : rand()) % division != 0;

    // Stored even when nothing is offered, so a withheld release can still light the button in
    // PassDailyGate.
    settings.serverBuildNo = buildNo;
    settings.serverBuildNoCur = buildNoCur;
    info.sUrl = ini.GetString(L"DOWNLOAD", L"URL1", L"");
    info.sCrc32 = ini.GetString(L"DOWNLOAD", L"CRC32", L"");
    info.sFileName = ini.GetString(L"DOWNLOAD", L"FILENAME", L"");
    return offer;
}

bool CUpdateCheck::PassDailyGate(CSettings& settings, const wchar_t* today,
                                 bool* pbShowButton) const
{
    if (pbShowButton)
        *pbShowButton = false;
    if (!settings.bCheckUpdate)
        return false;
    // Decided before the days are compared, so a second start on the same day still shows a known
    // newer release.
    if (pbShowButton && nOwnBuild != 0 && settings.serverBuildNo != 0 &&
        settings.serverBuildNo > nOwnBuild)
        *pbShowButton = true;
    if (settings.sLastCheckDay == today)
        return false;
    // Set before the check has any result: further calls with these settings return false that
    // day, however the check ends.
    settings.sLastCheckDay = today;
    return true;
}

CStringW CUpdateCheck::SafeSetupFileName(const wchar_t* serverName)
{
    CStringW name(serverName ? serverName : L"");
    const int len = name.GetLength();
    // The length test comes first, which makes name[0] valid to read. Barring ":" keeps out drives
    // and stream names alike.
    bool ok = len > 4 && len < 128 && name.Right(4).CompareNoCase(L".exe") == 0 &&
              name.FindOneOf(L"\\/:*?\"<>|") < 0 && name.Find(L"..") < 0 && name[0] != L' ' &&
              name[0] != L'.';
    for (int i = 0; ok && i < len; ++i) {
        if (name[i] < 0x20)
            ok = false;
    }
    if (ok) {
        // "CON.exe", "nul.x.exe": the part before the first dot names a device.
        int dot = name.Find(L'.');
        CStringW base = name.Left(dot);
        base.TrimRight(L" ");
        ok = !base.IsEmpty() && !IsDeviceName(base);
    }
    return ok ? name : CStringW(kFixedSetupName);
}

CStringW CUpdateCheck::SetupPath(const wchar_t* serverName)
{
    return JoinPath(GetTempFolder(), SafeSetupFileName(serverName), L"\\");
}

const wchar_t* CUpdateCheck::ExpectedSigner()
{
    // The wide empty literal makes the joined literal wide, so PN_SETUP_SIGNER must itself be a
    // string literal.
    return L"" PN_SETUP_SIGNER;
}

CStringW CUpdateCheck::UserAgent()
{
    return CStringW(L"Pixelnest") + GetVersionText();
}

XHttpOptions CUpdateCheck::DownloadOptions()
{
    XHttpOptions options;
    options.sUserAgent = UserAgent();
    options.nMaxResponseSize = kMaxDownloadSize;
    return options;
}

// True means only that the download started; its outcome comes later to hWnd as WM_XHTTP_COMPLETE,
// with 0 in lParam for a failure.
bool CUpdateCheck::StartSetupDownload(const wchar_t* url, const wchar_t* path, HWND hWnd)
{
    const XHttpOptions options = DownloadOptions();
    return HttpGetFile(url, path, hWnd, options.sUserAgent, &options, nullptr);
}

namespace {

// CRC-32 of the whole file behind the locked handle: the bytes that were checked are the
// bytes that run.
bool LockedFileCrc32(const XLockedFile& file, UINT* crc)
{
    *crc = 0;
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(file.GetHandle(), zero, nullptr, FILE_BEGIN))
        return false;
    BYTE buffer[4096];
    DWORD read = 0;
    UINT sum = 0;
    for (;;) {
        if (!ReadFile(file.GetHandle(), buffer, sizeof(buffer), &read, nullptr))
            return false;
        if (read == 0)
            break;
        // The sum so far seeds the next block, so the block size does not affect the result.
        sum = UpdateCrc32(buffer, read, sum);
    }
    *crc = sum;
    return true;
}

} // namespace

bool CUpdateCheck::VerifySetup(const wchar_t* path, const wchar_t* expectedCrc,
                               const wchar_t* expectedSigner, XLockedFile& locked)
{
    locked.Close();
    if (!path || !*path || !locked.Open(path))
        return false;
    bool ok = true;
    if (expectedCrc) {
        UINT crc = 0;
        CStringW text;
        ok = LockedFileCrc32(locked, &crc);
        if (ok) {
            // "%x" writes lower-case digits without leading zeros, so 0x001A2B3C must be given as
            // "1a2b3c". An empty expectedCrc is compared too and never matches.
            text.Format(L"%x", crc);
            ok = text == expectedCrc;
        }
    }
    if (ok)
        ok = VerifyExeSigner(locked, expectedSigner, nullptr);
    if (!ok) {
        XTrace(L"update: setup %s failed its checks and is deleted\n", path);
        // The lock goes first, because the file cannot be deleted while it is held.
        locked.Close();
        DeleteFileW(path);
    }
    return ok;
}
