// The update check's decisions, shared by the main window, the update dialog and the about
// box: reading the version-info file the update server offers, the once-a-day gate of the
// start-up check, and fetching and checking a setup before it may run.
//
// The version-info file is an ini text:
//   [Version]    BuildNo (current release), BuildNoCur (newest build, minor ones included)
//   [MustUpdate] MustUpdateVersions: own build numbers that must update, any separators
//   [DOWNLOAD]   FILENAME, URL1, URL2 (unused), CRC32 ("%x" of the setup's CRC-32),
//                DIVISION (staged roll-out: above 1 offers to about DIVISION-1 of DIVISION)
//
// A setup runs only when its download completed, its CRC-32 text matches (when one is
// expected) and its Authenticode signer is exactly the name this build was made with (an
// empty name, as in developer builds, refuses every setup). The file stays locked from the
// check until the caller has started it. User-interface thread throughout.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XHttp.h"
#include "foundation/XSignature.h"

class CSettings;

// What the last parsed version-info file offers for download.
class CUpdateInfo
{
public:
    CStringW sUrl;      // URL1
    CStringW sCrc32;    // CRC32 as the server wrote it
    CStringW sFileName; // FILENAME as the server wrote it (see SafeSetupFileName)
};

class CUpdateCheck
{
public:
    // Setups and version-info files larger than this are refused.
    static constexpr INT64 kMaxDownloadSize = 104857600;

    // The running program: its build number and text, the beta number, rand.
    CUpdateCheck();

    int nOwnBuild = 0;
    CStringW sOwnBuildText; // empty when the build number is unknown
    int nBeta = 0;          // non-zero in a beta build
    int (*pfnRandom)() = nullptr;

    // Decides whether the file offers an update to this build (own build below BuildNo;
    // below BuildNoCur with bCheckUpdateMinor or in a beta build; or the own build number
    // listed as a whole number in MustUpdateVersions), then applies DIVISION. Stores the
    // two build numbers in the settings and the download in info. Empty or unreadable text
    // changes nothing and offers nothing.
    bool ParseVersionInfo(const void* data, size_t length, CSettings& settings,
                          CUpdateInfo& info) const;

    // The start-up check's gate. *pbShowButton becomes true when an earlier day's result
    // already offers a newer build. True when today's check is to run: sLastCheckDay then
    // becomes today (the caller saves the settings). False when the check is switched off
    // or already ran today.
    bool PassDailyGate(CSettings& settings, const wchar_t* today, bool* pbShowButton) const;

    // The local name of the setup: the server's name when it is a bare file name ending in
    // ".exe" (no folder, drive, "..", device name, trailing dot or blank), else a fixed name.
    static CStringW SafeSetupFileName(const wchar_t* serverName);
    // The setup's path in the temporary folder.
    static CStringW SetupPath(const wchar_t* serverName);

    // The signer a setup must carry: the build's setting, empty in developer builds.
    static const wchar_t* ExpectedSigner();
    // "Pixelnest" followed by the display version.
    static CStringW UserAgent();
    // The options of every update download (the size limit above).
    static XHttpOptions DownloadOptions();

    // Starts the background download of url into path, reporting to hWnd.
    static bool StartSetupDownload(const wchar_t* url, const wchar_t* path, HWND hWnd);

    // Checks the setup at path: its CRC-32 as "%x" equals expectedCrc exactly (skipped when
    // expectedCrc is null) and VerifyExeSigner passes with expectedSigner. On success the
    // file stays open in locked until the caller has started it; on failure the file is
    // deleted so that no unchecked program stays behind. A missing file fails
    // too, so the same call tells whether a setup already downloaded can be used.
    static bool VerifySetup(const wchar_t* path, const wchar_t* expectedCrc,
                            const wchar_t* expectedSigner, XLockedFile& locked);
};

// True when number occurs in list as a whole decimal number (not inside a longer one).
bool ListHasWholeNumber(const wchar_t* list, const wchar_t* number);
