#include "engine/CVorLib.h"

CVorLib::CVorLib() : module(nullptr), createVor(nullptr), createVorCompressor(nullptr), vor(nullptr)
{
}

CVorLib::~CVorLib()
{
    Release();
}

void CVorLib::Destroy()
{
    delete this;
}

DWORD CVorLib::Load(const wchar_t* dllPath)
{
    if (module || vor)
        return VOR_ERR_ALREADY_LOADED;
    module = LoadLibraryW(dllPath);
    if (!module)
        return VOR_ERR_LOAD_LIBRARY;
    createVor = reinterpret_cast<PFN_CreateVor>(GetProcAddress(module, "CreateVor"));
    createVorCompressor =
        reinterpret_cast<PFN_CreateVorCompressor>(GetProcAddress(module, "CreateVorCompressor"));
    if (!createVor) {
        FreeLibraryModule();
        return VOR_ERR_NO_FACTORY;
    }
    vor = createVor(VOR_INTERFACE_VERSION);
    if (!vor) {
        FreeLibraryModule();
        return VOR_ERR_UNSUPPORTED_VERSION;
    }
    return 0;
}

DWORD CVorLib::Attach(PFN_CreateVor factory)
{
    if (module || vor)
        return VOR_ERR_ALREADY_LOADED;
    vor = factory ? factory(VOR_INTERFACE_VERSION) : nullptr;
    return vor ? 0 : VOR_ERR_UNSUPPORTED_VERSION;
}

void CVorLib::FreeLibraryModule()
{
    if (module)
        FreeLibrary(module);
    module = nullptr;
    createVor = nullptr;
    createVorCompressor = nullptr;
}

void CVorLib::Release()
{
    // the object first: its code lives in the module
    if (vor)
        vor->Release();
    vor = nullptr;
    FreeLibraryModule();
}

#define CVORLIB_RESERVED(slot, none)                                                               \
    int CVorLib::Reserved##slot()                                                                  \
    {                                                                                              \
        return vor ? vor->Reserved##slot() : none;                                                 \
    }

CVORLIB_RESERVED(1, 0)
CVORLIB_RESERVED(2, 0)
CVORLIB_RESERVED(3, 0)
CVORLIB_RESERVED(5, 0)
CVORLIB_RESERVED(7, 0)
CVORLIB_RESERVED(8, 255)
CVORLIB_RESERVED(9, 255)
CVORLIB_RESERVED(10, 255)
CVORLIB_RESERVED(12, 0)
CVORLIB_RESERVED(19, 0)
CVORLIB_RESERVED(20, 0)
CVORLIB_RESERVED(22, 0)
CVORLIB_RESERVED(25, 0)
CVORLIB_RESERVED(27, 0)
CVORLIB_RESERVED(28, 0)
CVORLIB_RESERVED(29, 0)
CVORLIB_RESERVED(30, 0)
CVORLIB_RESERVED(31, 0)
CVORLIB_RESERVED(32, 0)
CVORLIB_RESERVED(33, 0)
CVORLIB_RESERVED(36, 0)
CVORLIB_RESERVED(37, 0)
CVORLIB_RESERVED(38, 0)
CVORLIB_RESERVED(39, 0)
CVORLIB_RESERVED(40, 0)
CVORLIB_RESERVED(43, 0)
CVORLIB_RESERVED(46, 0)
CVORLIB_RESERVED(47, 0)
CVORLIB_RESERVED(50, 0)
CVORLIB_RESERVED(51, 0)
CVORLIB_RESERVED(52, 0)
CVORLIB_RESERVED(57, 0)
CVORLIB_RESERVED(58, 0)
CVORLIB_RESERVED(59, 0)
CVORLIB_RESERVED(60, 0)

#undef CVORLIB_RESERVED

int CVorLib::Open(const wchar_t* path, const wchar_t* password)
{
    return vor ? vor->Open(path, password) : 0;
}

void CVorLib::Close()
{
    if (vor)
        vor->Close();
}

void CVorLib::SetPassword(const wchar_t* password)
{
    if (vor)
        vor->SetPassword(password);
}

int CVorLib::GetFileItemCount()
{
    return vor ? vor->GetFileItemCount() : 0;
}

CVorFileItem* CVorLib::GetFileItem(int index)
{
    return vor ? vor->GetFileItem(index) : nullptr;
}

int CVorLib::GetArchiveFormat()
{
    return vor ? vor->GetArchiveFormat() : VOR_FORMAT_NONE;
}

int CVorLib::IsBroken()
{
    return vor ? vor->IsBroken() : 0;
}

int CVorLib::IsEncrypted()
{
    return vor ? vor->IsEncrypted() : 0;
}

int CVorLib::IsSolid()
{
    return vor ? vor->IsSolid() : 0;
}

int CVorLib::ExtractAll(const wchar_t* folder)
{
    return vor ? vor->ExtractAll(folder) : 0;
}

int CVorLib::ExtractToBuffer(int index, void* buffer, UINT size)
{
    return vor ? vor->ExtractToBuffer(index, buffer, size) : 0;
}

int CVorLib::ExtractToStream(int index, IVorSimpleOutStream* stream)
{
    return vor ? vor->ExtractToStream(index, stream) : 0;
}

int CVorLib::ExtractToFolder(int index, const wchar_t* folder)
{
    return vor ? vor->ExtractToFolder(index, folder) : 0;
}

void CVorLib::SetEventSink(IVorEvent* sink)
{
    if (vor)
        vor->SetEventSink(sink);
}

DWORD CVorLib::GetLastErrorCode()
{
    return vor ? vor->GetLastErrorCode() : VOR_ERR_NO_LIBRARY;
}

void CVorLib::SetOptions(const int* options)
{
    if (vor)
        vor->SetOptions(options);
}

INT64 CVorLib::GetArchiveFileSize()
{
    return vor ? vor->GetArchiveFileSize() : 0;
}

const wchar_t* CVorLib::GetArchiveFilePath()
{
    return vor ? vor->GetArchiveFilePath() : nullptr;
}

int CVorLib::FindFileIndex(const wchar_t* name, const char* name8, int flags)
{
    return vor ? vor->FindFileIndex(name, name8, flags) : -1;
}

int CVorLib::GetVolumeCount()
{
    return vor ? vor->GetVolumeCount() : 0;
}

const wchar_t* CVorLib::GetVolumePath(int index)
{
    return vor ? vor->GetVolumePath(index) : nullptr;
}

const CVorArchiveDetails* CVorLib::GetArchiveDetails()
{
    return vor ? vor->GetArchiveDetails() : nullptr;
}

const wchar_t* CVorLib::GetLogicalPath()
{
    return vor ? vor->GetLogicalPath() : nullptr;
}

void CVorLib::SetLogicalPath(const wchar_t* path)
{
    if (vor)
        vor->SetLogicalPath(path);
}

void CVorLib::SetExtractOption(const void* block)
{
    if (vor)
        vor->SetExtractOption(block);
}
