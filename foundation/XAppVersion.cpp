#include "foundation/XAppVersion.h"

#include "foundation/XAppGlobals.h"
#include "foundation/XFileSystem.h"
#include "foundation/XIniFile.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XUtilPure.h"

namespace {

const wchar_t kVersionIni[] = L"VersionNo.ini";

// Major and minor number of the program module's file version; 0.0 when it has none.
void GetProgramVersion(int& nMajor, int& nMinor)
{
    DWORD ms = 0;
    DWORD ls = 0;
    if (!GetFileVersion(GetModulePath(), ms, ls))
        ms = 0;
    nMajor = HIWORD(ms);
    nMinor = LOWORD(ms);
}

bool ReadOwnBuildNumber(int& nBuild)
{
    return ReadBuildNumber(GetAppFolder() + kVersionIni, nBuild);
}

const wchar_t* LanguageText(const wchar_t* key)
{
    return g_language.GetText(key, L"TEXT");
}

} // namespace

bool ReadBuildNumber(const wchar_t* pszIniPath, int& nBuild)
{
    nBuild = 0;
    XIniFile ini;
    CStringW value;
    if (!pszIniPath || !ini.Load(pszIniPath) || !ini.QueryString(L"Version", L"BuildNo", value))
        return false;
    nBuild = ini.GetInt(L"Version", L"BuildNo", 0);
    return true;
}

int GetBuildNumber()
{
    int nBuild = 0;
    ReadOwnBuildNumber(nBuild);
    return nBuild;
}

CStringW GetBuildNumberText()
{
    int nBuild = 0;
    CStringW text;
    if (ReadOwnBuildNumber(nBuild))
        text.Format(L"%d", nBuild);
    return text;
}

CStringW FormatVersionNumber(int nMajor, int nMinor)
{
    CStringW v;
    if (nMinor != 0)
        v.Format(L"%d.%02d", nMajor, nMinor);
    else
        v.Format(L"%d.%0d", nMajor, 0);
    return v;
}

CStringW MakeVersionText(int nMajor, int nMinor, int nBeta, bool bPortable,
                         const wchar_t* pszBetaText, const wchar_t* pszPortableText)
{
    const CStringW v = FormatVersionNumber(nMajor, nMinor);
    CStringW text;
    if (nBeta != 0)
        text.Format(L"%s %s %d", v, pszBetaText ? pszBetaText : L"", nBeta);
    else
        text = v;
    if (bPortable) {
        text += L" (";
        text += pszPortableText ? pszPortableText : L"";
        text += L")";
    }
    return text;
}

CStringW MakeFullVersionText(int nMajor, int nMinor, int nBeta, const wchar_t* pszBetaText,
                             const wchar_t* pszBuildNoText, int nBuild, const wchar_t* pszBuildDate)
{
    const CStringW v = FormatVersionNumber(nMajor, nMinor);
    CStringW beta;
    if (nBeta != 0)
        beta.Format(L"%s %d ", pszBetaText ? pszBetaText : L"", nBeta);
    CStringW text;
    text.Format(L"%s %s(%s%d, %s, %s)", v, beta, pszBuildNoText ? pszBuildNoText : L"", nBuild,
                pszBuildDate ? pszBuildDate : L"", L"x86");
    return text;
}

CStringW MakeUrlVersionText(int nMajor, int nMinor, int nBeta)
{
    const CStringW v = FormatVersionNumber(nMajor, nMinor);
    if (nBeta == 0)
        return v;
    CStringW text;
    text.Format(L"%sb%d", v, nBeta);
    return text;
}

CStringW GetVersionText()
{
    if (g_appState.sVersionText.IsEmpty()) {
        int nMajor = 0;
        int nMinor = 0;
        GetProgramVersion(nMajor, nMinor);
        g_appState.sVersionText =
            MakeVersionText(nMajor, nMinor, g_appConfig.beta_version, g_appConfig.is_portable != 0,
                            LanguageText(L"TEXT_BETA"), LanguageText(L"TEXT_PORTABLE"));
    }
    return g_appState.sVersionText;
}

CStringW GetFullVersionText()
{
    if (g_appState.sFullVersionText.IsEmpty()) {
        int nMajor = 0;
        int nMinor = 0;
        GetProgramVersion(nMajor, nMinor);
        g_appState.sFullVersionText = MakeFullVersionText(
            nMajor, nMinor, g_appConfig.beta_version, LanguageText(L"TEXT_BETA"),
            LanguageText(L"TEXT_BUILDNO"), GetBuildNumber(), GetBuildDateText());
    }
    return g_appState.sFullVersionText;
}

CStringW GetUrlVersionText()
{
    int nMajor = 0;
    int nMinor = 0;
    GetProgramVersion(nMajor, nMinor);
    return MakeUrlVersionText(nMajor, nMinor, g_appConfig.beta_version);
}
