// The program's wrapper of the archive library "Vor32.dll": loads the DLL, creates one IVor
// object through its "CreateVor" export and passes every IVor operation on to it. Without
// an object every operation gives its default: 0 (or nothing), 255 for the format and for
// slots 8 to 10, VOR_ERR_NO_LIBRARY for the last error code, -1 for FindFileIndex; so a
// missing or unusable DLL makes every open fail with that code and nothing crashes.
//
// The wrapper owns the object and the module: Release (slot 0) releases the object and
// frees the module, each once; the destructor does the same for what is still held.
// Used by one thread at a time, like the object it wraps.
#pragma once

#include "dlls/vor/IVor.h"

class CVorLib final : public IVor
{
public:
    CVorLib();
    ~CVorLib();
    CVorLib(const CVorLib&) = delete;
    CVorLib& operator=(const CVorLib&) = delete;

    // Loads the DLL at the path and creates its object: 0, or VOR_ERR_ALREADY_LOADED when
    // this wrapper holds a module, VOR_ERR_LOAD_LIBRARY when LoadLibraryW fails,
    // VOR_ERR_NO_FACTORY when "CreateVor" is missing, VOR_ERR_UNSUPPORTED_VERSION when it
    // gives no object for VOR_INTERFACE_VERSION; in the last two cases the module is freed.
    DWORD Load(const wchar_t* dllPath);
    // Takes an object that the caller made in-process through its own factory (the
    // manager's tests give their mock library this way); no module is held then.
    DWORD Attach(PFN_CreateVor createVor);
    // Whether an object is held.
    bool HasObject() const { return vor != nullptr; }
    // The destructor followed by freeing this wrapper (which was made with new).
    void Destroy();

    void Release() override;
    int Reserved1() override;
    int Reserved2() override;
    int Reserved3() override;
    int Open(const wchar_t* path, const wchar_t* password) override;
    int Reserved5() override;
    void Close() override;
    int Reserved7() override;
    int Reserved8() override;
    int Reserved9() override;
    int Reserved10() override;
    void SetPassword(const wchar_t* password) override;
    int Reserved12() override;
    int GetFileItemCount() override;
    CVorFileItem* GetFileItem(int index) override;
    int GetArchiveFormat() override;
    int IsBroken() override;
    int IsEncrypted() override;
    int IsSolid() override;
    int Reserved19() override;
    int Reserved20() override;
    int ExtractAll(const wchar_t* folder) override;
    int Reserved22() override;
    int ExtractToBuffer(int index, void* buffer, UINT size) override;
    int ExtractToStream(int index, IVorSimpleOutStream* stream) override;
    int Reserved25() override;
    int ExtractToFolder(int index, const wchar_t* folder) override;
    int Reserved27() override;
    int Reserved28() override;
    int Reserved29() override;
    int Reserved30() override;
    int Reserved31() override;
    int Reserved32() override;
    int Reserved33() override;
    void SetEventSink(IVorEvent* sink) override;
    DWORD GetLastErrorCode() override;
    int Reserved36() override;
    int Reserved37() override;
    int Reserved38() override;
    int Reserved39() override;
    int Reserved40() override;
    void SetOptions(const int* options) override;
    INT64 GetArchiveFileSize() override;
    int Reserved43() override;
    const wchar_t* GetArchiveFilePath() override;
    int FindFileIndex(const wchar_t* name, const char* name8, int flags) override;
    int Reserved46() override;
    int Reserved47() override;
    int GetVolumeCount() override;
    const wchar_t* GetVolumePath(int index) override;
    int Reserved50() override;
    int Reserved51() override;
    int Reserved52() override;
    const CVorArchiveDetails* GetArchiveDetails() override;
    const wchar_t* GetLogicalPath() override;
    void SetLogicalPath(const wchar_t* path) override;
    void SetExtractOption(const void* block) override;
    int Reserved57() override;
    int Reserved58() override;
    int Reserved59() override;
    int Reserved60() override;

private:
    void FreeLibraryModule();

    HMODULE module;
    PFN_CreateVor createVor;
    PFN_CreateVorCompressor createVorCompressor;
    IVor* vor;
};
