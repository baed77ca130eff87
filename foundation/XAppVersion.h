// The program's version and build texts.
//
// The version is the major (high word) and minor (low word) number of dwFileVersionMS of
// the program module's version resource; the beta number and the portable flag come
// from g_appConfig; the build number is "BuildNo" of section "Version" of "VersionNo.ini"
// in the program folder. GetVersionText and GetFullVersionText compute their text once
// and keep it in g_appState, so a later change of language does not change it; they run
// on the user-interface thread before other threads read the texts.
#pragma once

#include "atl/XAtl.h"

// The build number; 0 when "VersionNo.ini" or its value is missing.
int GetBuildNumber();
// The build number as text; empty when "VersionNo.ini" or its value is missing.
CStringW GetBuildNumberText();

// The display version: "5.03", with the beta text and number in a beta build and the
// portable text in brackets in portable mode. Window title, update check, updater.
CStringW GetVersionText();
// The about box's line: version, beta, build number, build date and "x86".
CStringW GetFullVersionText();
// The short version of addresses: "5.03", or "5.03b2" in a beta build. Not cached.
CStringW GetUrlVersionText();

// The pieces the texts above are made of, for callers that hold the values themselves.

// "%d.%02d" of major and minor, or "%d.0" when the minor number is 0 (5.3 gives 5.03,
// 5.30 gives 5.30, 5.0 gives 5.0).
CStringW FormatVersionNumber(int nMajor, int nMinor);
// The display version from its parts; betaText and portableText are the language's.
CStringW MakeVersionText(int nMajor, int nMinor, int nBeta, bool bPortable,
                         const wchar_t* pszBetaText, const wchar_t* pszPortableText);
// "%s %s(%s%d, %s, %s)" of the version, the beta part ("<beta text> <number> " or
// empty), the build-number text, the build number, the build date and "x86".
CStringW MakeFullVersionText(int nMajor, int nMinor, int nBeta, const wchar_t* pszBetaText,
                             const wchar_t* pszBuildNoText, int nBuild,
                             const wchar_t* pszBuildDate);
// The version, followed by "b" and the beta number when there is one.
CStringW MakeUrlVersionText(int nMajor, int nMinor, int nBeta);
// Reads "BuildNo" of section "Version" of the ini file. false, build 0, when the file
// does not load or holds no such value.
bool ReadBuildNumber(const wchar_t* pszIniPath, int& nBuild);
