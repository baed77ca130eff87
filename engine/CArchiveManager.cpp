#include "engine/CArchiveManager.h"

#include "engine/CVorLib.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "foundation/XMd5.h"
#include "foundation/XPath.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// The options every archive object gets after loading.
const int kDefaultOptions[VOR_OPTION_COUNT] = {1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0};

// Bytes read per step when an extracted file is copied into a memory stream.
const DWORD kCopyStep = 256 * 1024;

} // namespace

CArchiveManager::CArchiveManager() : CArchiveManager(nullptr) {}

CArchiveManager::CArchiveManager(PFN_CreateVor createVor)
    : vorA(nullptr), vorB(nullptr), current(nullptr), lastError(0), extractOption(nullptr),
      factory(createVor)
{
    vorA = NewLib();
    vorB = NewLib();
    Prepare(vorA);
    Prepare(vorB);
}

CArchiveManager::~CArchiveManager()
{
    vorA->Destroy();
    vorB->Destroy();
    delete[] extractOption;
}

CVorLib* CArchiveManager::NewLib()
{
    // a failed load leaves the object out: every call then gives its default
    CVorLib* lib = new CVorLib;
    if (factory)
        lib->Attach(factory);
    else
        lib->Load(GetAppFolder() + L"dll\\Vor32.dll");
    return lib;
}

void CArchiveManager::Prepare(CVorLib* lib)
{
    lib->SetOptions(kDefaultOptions);
}

bool CArchiveManager::Open(const wchar_t* path, CArchiveInfo* info, IVorEvent* sink, bool reopen)
{
    if (!path)
        return false;
    INT64 size = GetFileSize64(path);
    bool reused = false;
    if (!reopen) {
        for (CVorLib* lib : {vorA, vorB}) {
            const wchar_t* logical = lib->GetLogicalPath();
            if (logical && wcscmp(logical, path) == 0 &&
                (size == -1 || lib->GetArchiveFileSize() == size)) {
                current = lib;
                reused = true;
                break;
            }
        }
    } else if (current) {
        current->Close();
    }
    if (!reused) {
        // the archive used before stays open in the other object
        if (!current || current == vorB) {
            vorA->Close();
            current = vorA;
        } else {
            vorB->Close();
            current = vorB;
        }
        if (wcschr(path, L'?')) {
            if (!OpenNested(path))
                return false;
        } else {
            current->SetEventSink(sink);
            int ok = current->Open(path, password);
            if (!ok && current->GetLastErrorCode() == VOR_ERR_WRONG_PASSWORD &&
                !password.IsEmpty()) {
                // once more without: the library may ask through the sink
                password.Empty();
                ok = current->Open(path, password);
            }
            current->SetEventSink(nullptr);
            if (!ok) {
                lastError = current->GetLastErrorCode();
                return false;
            }
            current->SetLogicalPath(path);
        }
    }
    if (info) {
        info->broken = current->IsBroken();
        info->passwordNeeded = current->IsEncrypted();
        info->format = current->GetArchiveFormat();
        if (const CVorArchiveDetails* details = current->GetArchiveDetails()) {
            info->detailsFirst = details->values[0];
            info->details = *details;
        }
    }
    return true;
}

bool CArchiveManager::OpenNested(const wchar_t* path)
{
    const wchar_t* mark = wcschr(path, L'?');
    CStringW outer(path, static_cast<int>(mark - path));
    CStringW inner(mark + 1);
    // the inner name comes from the address: it must stay inside the outer's folder
    if (!IsSafeRelativePath(inner))
        return false;
    CStringW folder = GetTempFolder(outer);
    CStringW file = JoinPath(folder, inner, L"\\");
    if (!FileExists(file)) {
        CVorLib* outerLib = NewLib();
        bool opened = outerLib->HasObject() && outerLib->Open(outer, password);
        if (opened)
            outerLib->ExtractAll(folder);
        outerLib->Destroy();
        if (!opened)
            return false;
    }
    if (!FileExists(file) || !current->Open(file, password))
        return false;
    current->SetLogicalPath(path);
    return true;
}

bool CArchiveManager::ExtractToMemory(const wchar_t* name, const char* name8,
                                      IVorSimpleOutStream* stream)
{
    // what this call reports is about this entry only
    lastError = 0;
    if (!stream)
        return false;
    stream->Open(name);
    if (!current)
        return false;
    current->SetExtractOption(extractOption);
    current->SetPassword(password);
    int index = current->FindFileIndex(name, name8, 0);
    if (index < 0)
        return false;
    if (!current->IsSolid()) {
        if (current->ExtractToStream(index, stream))
            return true;
        lastError = current->GetLastErrorCode();
        return false;
    }

    // a solid archive is extracted whole once; its entries are read from the files
    CStringW folder = GetTempFolder(current->GetArchiveFilePath());
    CVorFileItem* item = current->GetFileItem(index);
    if (!item || !item->name || !IsSafeRelativePath(item->name))
        return false;
    CStringW file = JoinPath(folder, item->name, L"\\");
    if (!FileExists(file) && !current->ExtractAll(folder)) {
        lastError = current->GetLastErrorCode();
        return false;
    }
    XAutoFileHandle handle(OpenFileForRead(file, FILE_ATTRIBUTE_NORMAL));
    LARGE_INTEGER size;
    if (!handle.IsValid() || !GetFileSizeEx(handle.Get(), &size))
        return false;
    // the memory stream holds at most INT_MAX bytes; a file it cannot take is refused
    // rather than cut to the low 32 bits of its size
    if (size.QuadPart > INT_MAX || !stream->SetSize(size.QuadPart)) {
        lastError = VOR_ERR_NO_MEMORY;
        return false;
    }
    std::vector<BYTE> block(static_cast<size_t>((std::min<INT64>)(size.QuadPart, kCopyStep)));
    for (INT64 left = size.QuadPart; left > 0;) {
        DWORD want = static_cast<DWORD>((std::min<INT64>)(left, kCopyStep));
        DWORD got = 0;
        if (!ReadFile(handle.Get(), block.data(), want, &got, nullptr) || got != want) {
            lastError = VOR_ERR_OPEN_FILE;
            return false;
        }
        if (!stream->Write(block.data(), got)) {
            lastError = VOR_ERR_WRITE;
            return false;
        }
        left -= got;
    }
    stream->Flush();
    stream->Close(1);
    return true;
}

bool CArchiveManager::ExtractToFile(const wchar_t* name, const char* name8, CStringW& target)
{
    if (!current)
        return false;
    int index = current->FindFileIndex(name, name8, 0);
    if (index < 0)
        return false;
    CVorFileItem* item = current->GetFileItem(index);
    if (!item || !item->name || !IsSafeRelativePath(item->name))
        return false;
    CStringW folder = GetTempFolder(current->GetArchiveFilePath());
    target = JoinPath(folder, item->name, L"\\");
    if (FileExists(target))
        return true;
    if (current->IsSolid()) {
        if (current->ExtractAll(folder) && FileExists(target))
            return true;
    } else if (current->ExtractToFolder(index, folder)) {
        return true;
    }
    lastError = current->GetLastErrorCode();
    return false;
}

int CArchiveManager::CloseAll()
{
    if (current)
        current->Close();
    vorA->Close();
    vorB->Close();
    current = nullptr;
    return 1;
}

int CArchiveManager::GetVolumes(CAtlArray<CStringW>& list)
{
    if (current) {
        int count = current->GetVolumeCount();
        for (int i = 0; i < count; ++i) {
            if (const wchar_t* volume = current->GetVolumePath(i))
                list.Add(volume);
        }
    }
    return CloseAll();
}

void CArchiveManager::SetPassword(const wchar_t* text)
{
    password = text ? text : L"";
}

void CArchiveManager::SetExtractOption(const void* block)
{
    if (!extractOption)
        extractOption = new BYTE[VOR_EXTRACT_OPTION_SIZE];
    memcpy(extractOption, block, VOR_EXTRACT_OPTION_SIZE);
}

CStringW CArchiveManager::GetTempFolder(const wchar_t* archivePath)
{
    wchar_t digest[33];
    GetMd5HexText(archivePath, digest);
    return JoinPath(GetProcessTempFolder(), digest, L"\\");
}

CStringW CArchiveManager::GetProcessTempFolder()
{
    return GetProcessTempFolder(GetCurrentProcess());
}

CStringW CArchiveManager::GetProcessTempFolder(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        created.dwHighDateTime = created.dwLowDateTime = 0;
    CStringW name;
    name.Format(L"%lu-%08lx%08lx", GetProcessId(process), created.dwHighDateTime,
                created.dwLowDateTime);
    return JoinPath(JoinPath(::GetTempFolder(), L"PN", L"\\"), name, L"\\");
}

void CArchiveManager::DeleteProcessTempFolder()
{
    DeleteFolderTree(GetProcessTempFolder(), false);
    // "PN" goes too unless another instance still keeps its folder there
    RemoveDirectoryW(JoinPath(::GetTempFolder(), L"PN", L"\\"));
}
