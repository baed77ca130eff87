#include "foundation/XFileKind.h"

#include "atl/XAtl.h"

namespace {

// Every entry is "*." + extension + ";". A lower-cased extension with its dot and a ";"
// appended is found as a substring exactly when it is listed, since the only dot of an
// entry follows its "*".
const wchar_t kImageExts[] =
    L"*.jpg;*.jpe;*.jpeg;*.gif;*.png;*.dng;*.bmp;*.tif;*.tiff;*.tga;*.jpx;*.jpm;*.jpf;*.jp2;"
    L"*.jpc;*.j2k;*.j2c;*.psd;*.psb;*.wdp;*.hdp;*.jxr;*.webp;*.dds;*.pcx;*.pnm;*.pgm;*.pbm;"
    L"*.ppm;*.bpg;*.ugoira;*.cr2;*.crw;*.nef;*.nrw;*.orf;*.rw2;*.pef;*.sr2;*.srw;*.raf;*.3fr;"
    L"*.arw;*.erf;*.kdc;*.mef;*.mos;*.mrw;*.x3f;";

const wchar_t kArchiveExts[] =
    L"*.cbr;*.cbz;*.pn3;*.cb7;*.cbt;*.cba;*.zip;*.zipx;*.rar;*.7z;*.alz;*.egg;*.cab;*.bh;"
    L"*.001;*.arj;*.lha;*.lzh;*.pma;*.arc;*.aes;*.zpaq;*.tar;*.gz;*.tgz;*.bz;*.bz2;*.tbz;"
    L"*.tbz2;*.xz;*.txz;*.lzma;*.tlz;*.lz;*.z;*.jar;*.war;*.apk;*.ipa;*.xpi;*.j2j;*.wgt;*.isz;"
    L"*.i00;*.msi;*.iso;*.img;*.udf;*.wim;*.bin;";

const wchar_t kRawExts[] =
    L"*.dng;*.cr2;*.crw;*.nef;*.nrw;*.orf;*.rw2;*.pef;*.sr2;*.srw;*.raf;*.3fr;*.arw;*.erf;"
    L"*.kdc;*.mef;*.mos;*.mrw;*.x3f;";

const wchar_t kProgramExts[] = L"*.exe;";

// The search key of an extension: lower-cased with ";" appended. Empty (found nowhere)
// unless the text starts with its dot and holds no ";" or "*", which would let a part of
// an entry or several entries match.
CStringW MakeKey(const wchar_t* pszExt)
{
    CStringW key(pszExt ? pszExt : L"");
    if (key.IsEmpty() || key[0] != L'.' || key.FindOneOf(L";*") >= 0)
        return CStringW();
    key.MakeLower();
    key += L';';
    return key;
}

bool InList(const wchar_t* list, const CStringW& key)
{
    return !key.IsEmpty() && wcsstr(list, key) != nullptr;
}

} // namespace

XFileKind ClassifyFileExt(const wchar_t* pszExt, bool /*bShortArchiveList*/)
{
    const CStringW key = MakeKey(pszExt);
    if (key.IsEmpty())
        return FILEKIND_OTHER;
    if (InList(kImageExts, key))
        return FILEKIND_IMAGE;
    if (InList(kArchiveExts, key))
        return FILEKIND_ARCHIVE;
    if (InList(kProgramExts, key))
        return FILEKIND_EXE;
    return FILEKIND_OTHER;
}

bool IsRawFileExt(const wchar_t* pszExt)
{
    return InList(kRawExts, MakeKey(pszExt));
}

const wchar_t* GetImageExtList()
{
    return kImageExts;
}

const wchar_t* GetArchiveExtList()
{
    return kArchiveExts;
}
