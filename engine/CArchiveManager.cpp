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

// The path of an extracted entry as the library wrote it: in the long form when the plain
// form would not reach the file (a name part ending in "." or " ", which the plain form
// strips, or a path past MAX_PATH); otherwise plain, as callers show and compare it.
CStringW ExtractedPath(const wchar_t* folder, const wchar_t* name)
{
    const CStringW path = JoinPath(folder, name, L"\\");
    bool plain = path.GetLength() < MAX_PATH;
    for (const wchar_t* p = name; plain && *p; p++) {
        const wchar_t next = p[1];
        if ((*p == L'.' || *p == L' ') && (next == 0 || next == L'\\' || next == L'/'))
            plain = false;
    }
    return plain ? path : MakeLongPath(path);
}

// The library's progress calls during an extraction, answered with a cancel once the stop
// flag is set; the sink is set on the archive object for the scope.
class XStopWatch final : public IVorEvent
{
public:
    XStopWatch(CVorLib* watched, const std::atomic<bool>* flag) : lib(watched), stop(flag)
    {
        if (stop)
            lib->SetEventSink(this);
    }
    ~XStopWatch()
    {
        if (stop)
            lib->SetEventSink(nullptr);
    }
    XStopWatch(const XStopWatch&) = delete;
    XStopWatch& operator=(const XStopWatch&) = delete;

    void OnProgress(INT_PTR, float, INT_PTR, INT_PTR, int* cancel) override
    {
        if (cancel && stop->load(std::memory_order_relaxed))
            *cancel = 1;
    }
    void OnEvent1(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent2(INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent3(INT_PTR, INT_PTR) override {}
    void OnEvent4(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnEvent5(INT_PTR) override {}
    void OnEvent6(INT_PTR, INT_PTR, INT_PTR, INT_PTR) override {}
    void OnPasswordRequest(INT_PTR, INT_PTR, int* cancel, IVorPasswordReceiver*) override
    {
        if (cancel)
            *cancel = 1; // extractions never ask: the password was set before
    }

private:
    CVorLib* lib;
    const std::atomic<bool>* stop;
};

} // namespace

CArchiveManager::CArchiveManager() : CArchiveManager(nullptr) {}

CArchiveManager::CArchiveManager(PFN_CreateVor createVor)
    : vorA(new CVorLib), vorB(new CVorLib), libsLoaded(false), current(nullptr), lastError(0),
      extractOption(nullptr), factory(createVor), extractLimit(kDefaultExtractLimit),
      passOverLimit(kDefaultPassOverLimit), readLastA(-1), readLastB(-1), stopFlag(nullptr)
{
}

CArchiveManager::~CArchiveManager()
{
    vorA->Destroy();
    vorB->Destroy();
    delete[] extractOption;
}

void CArchiveManager::LoadLib(CVorLib* lib)
{
    // a failed load leaves the object out: every call then gives its default
    if (factory)
        lib->Attach(factory);
    else
        lib->Load(GetAppFolder() + L"dll\\Vor32.dll");
}

void CArchiveManager::LoadLibs()
{
    if (libsLoaded)
        return;
    libsLoaded = true;
    for (CVorLib* lib : {vorA, vorB}) {
        LoadLib(lib);
        lib->SetOptions(kDefaultOptions);
    }
}

CVorLib* CArchiveManager::NewLib()
{
    CVorLib* lib = new CVorLib;
    LoadLib(lib);
    return lib;
}

bool CArchiveManager::Open(const wchar_t* path, CArchiveInfo* info, IVorEvent* sink, bool reopen)
{
    if (!path)
        return false;
    LoadLibs();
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
        ReadLast() = -1;
        if (wcschr(path, L'?')) {
            if (!OpenNested(path))
                return false;
        } else {
            // without a caller's sink the stop flag may end a long listing
            XStopWatch watch(current, sink ? nullptr : stopFlag);
            if (sink)
                current->SetEventSink(sink);
            int ok = current->Open(path, password);
            if (!ok && current->GetLastErrorCode() == VOR_ERR_WRONG_PASSWORD &&
                !password.IsEmpty()) {
                // once more without: the library may ask through the sink
                password.Empty();
                ok = current->Open(path, password);
            }
            if (sink)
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
    CStringW file = ExtractedPath(folder, inner);
    if (!FileExists(file)) {
        CVorLib* outerLib = NewLib();
        bool opened = outerLib->HasObject() && outerLib->Open(outer, password);
        if (opened)
            ExtractWhole(outerLib, folder);
        outerLib->Destroy();
        if (!opened)
            return false;
    }
    if (!FileExists(file) || !current->Open(file, password))
        return false;
    current->SetLogicalPath(path);
    return true;
}

int CArchiveManager::FindEntry(const wchar_t* name, const char* name8, int index) const
{
    if (index >= 0 && index < current->GetFileItemCount()) {
        const CVorFileItem* item = current->GetFileItem(index);
        const bool same8 = name8 && *name8 && item && item->name8 && strcmp(item->name8, name8) == 0;
        const bool same = name && item && item->name && wcscmp(item->name, name) == 0;
        if (same8 || (same && !(name8 && *name8)))
            return index;
    }
    return current->FindFileIndex(name, name8, 0);
}

int& CArchiveManager::ReadLast()
{
    return current == vorB ? readLastB : readLastA;
}

INT64 CArchiveManager::BytesToPassOver(int index) const
{
    const int readLast = current == vorB ? readLastB : readLastA;
    INT64 total = 0;
    for (int i = readLast < index ? readLast + 1 : 0; i < index; ++i) {
        const CVorFileItem* item = current->GetFileItem(i);
        if (!item || item->size < 0)
            return LLONG_MAX;
        total += item->size;
    }
    return total;
}

bool CArchiveManager::ExtractionFits() const
{
    INT64 total = 0;
    const int count = current->GetFileItemCount();
    for (int i = 0; i < count; ++i) {
        const CVorFileItem* item = current->GetFileItem(i);
        if (!item || item->size < 0)
            return false; // a size the archive does not tell cannot be bounded
        total += item->size;
        if (total > extractLimit)
            return false;
    }
    // Half of what is free where the files go, so that one archive never fills the disk.
    ULARGE_INTEGER available;
    const CStringW root = ::GetTempFolder(); // "PN" and below may not exist yet
    if (!GetDiskFreeSpaceExW(root, &available, nullptr, nullptr))
        return false;
    return static_cast<UINT64>(total) <= available.QuadPart / 2;
}

bool CArchiveManager::HasNameTwin(int index) const
{
    const CVorFileItem* item = current->GetFileItem(index);
    if (!item || !item->name)
        return false;
    const int count = current->GetFileItemCount();
    for (int i = 0; i < count; ++i) {
        const CVorFileItem* other = i == index ? nullptr : current->GetFileItem(i);
        if (other && other->name && _wcsicmp(other->name, item->name) == 0)
            return true;
    }
    return false;
}

bool CArchiveManager::ExtractToMemory(const wchar_t* name, const char* name8,
                                      IVorSimpleOutStream* stream, int wanted)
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
    const int index = FindEntry(name, name8, wanted);
    if (index < 0)
        return false;
    // a solid archive is extracted whole once and its entries read from the files, when
    // the files fit on the disk and have names of their own; an entry within the pass-over
    // limit of where the reader stands comes from the archive (showing the first page, or
    // the next one, costs no more than decoding it; no file is looked for)
    CStringW file;
    if (current->IsSolid() && BytesToPassOver(index) > passOverLimit && !HasNameTwin(index)) {
        CStringW folder = GetTempFolder(current->GetArchiveFilePath());
        CVorFileItem* item = current->GetFileItem(index);
        if (!item || !item->name || !IsSafeRelativePath(item->name))
            return false;
        file = ExtractedPath(folder, item->name);
        if (!FileExists(file)) {
            if (!ExtractionFits())
                file.Empty();
            else if (!ExtractWhole(current, folder)) {
                lastError = current->GetLastErrorCode();
                return false;
            }
        }
    }
    // otherwise the entry alone, from the archive (a solid one is read up to it each time)
    if (file.IsEmpty()) {
        XStopWatch watch(current, stopFlag);
        // a failed read may have ended the object's reader: the next starts from the start
        const bool read = current->ExtractToStream(index, stream) != 0;
        ReadLast() = read ? index : -1;
        if (read)
            return true;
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

bool CArchiveManager::ExtractToFile(const wchar_t* name, const char* name8, CStringW& target,
                                    int wanted)
{
    if (!current)
        return false;
    const int index = FindEntry(name, name8, wanted);
    if (index < 0)
        return false;
    CVorFileItem* item = current->GetFileItem(index);
    if (!item || !item->name || !IsSafeRelativePath(item->name))
        return false;
    CStringW folder = GetTempFolder(current->GetArchiveFilePath());
    target = ExtractedPath(folder, item->name);
    if (FileExists(target))
        return true;
    if (current->IsSolid()) {
        if (!ExtractionFits()) {
            lastError = VOR_ERR_WRITE;
            return false;
        }
        if (ExtractWhole(current, folder) && FileExists(target))
            return true;
    } else {
        XStopWatch watch(current, stopFlag);
        if (current->ExtractToFolder(index, folder))
            return true;
    }
    lastError = current->GetLastErrorCode();
    return false;
}

bool CArchiveManager::ExtractWhole(CVorLib* lib, const wchar_t* folder)
{
    XStopWatch watch(lib, stopFlag);
    if (lib->ExtractAll(folder))
        return true;
    if (lib->GetLastErrorCode() == VOR_ERR_CANCELLED)
        DeleteFolderTree(folder, true);
    return false;
}

int CArchiveManager::CloseAll()
{
    if (current)
        current->Close();
    vorA->Close();
    vorB->Close();
    current = nullptr;
    readLastA = readLastB = -1;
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
    const CStringW given(text ? text : L"");
    // the objects' readers start again with another password
    if (given.Compare(password) != 0)
        readLastA = readLastB = -1;
    password = given;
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
    // The long form, as the files were written: names ending in "." or " " and paths past
    // MAX_PATH are found only that way.
    DeleteFolderTree(GetProcessTempFolder(), true);
    // "PN" goes too unless another instance still keeps its folder there
    RemoveDirectoryW(JoinPath(::GetTempFolder(), L"PN", L"\\"));
}

bool CArchiveManager::IsOfEndedProcess(const wchar_t* folderName)
{
    // "<id>-<16 hex digits>": anything else in "PN" is not a folder of this program's
    wchar_t* end = nullptr;
    const unsigned long id = wcstoul(folderName, &end, 10);
    if (end == folderName || *end != L'-' || wcslen(end + 1) != 16 ||
        wcsspn(end + 1, L"0123456789abcdef") != 16)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER; // no process has the id
    // The id may now belong to another process: the start time tells them apart.
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE &&
                         GetFileName(GetProcessTempFolder(process)) == folderName;
    CloseHandle(process);
    return !running;
}

void CArchiveManager::DeleteEndedProcessTempFolders()
{
    const CStringW root = JoinPath(::GetTempFolder(), L"PN", L"\\");
    CAtlArray<CStringW> ended;
    {
        WIN32_FIND_DATAW data;
        XAutoFindHandle find(JoinPath(root, L"*", L"\\"), data);
        if (!find.IsValid())
            return;
        do {
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                IsOfEndedProcess(data.cFileName))
                ended.Add(data.cFileName);
        } while (find.Next(data));
    }
    for (size_t i = 0; i < ended.GetCount(); i++)
        DeleteFolderTree(JoinPath(root, ended[i], L"\\"), true);
}
