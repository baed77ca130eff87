// Archive access for one thread: two archive objects (CVorLib) so that the archive used
// before stays open beside the new one, opening by path with reuse of an archive that is
// still open, archives inside archives ("outer?inner"), extraction of one entry into memory
// or into the temporary folder, the archive password and the library's last error code.
//
// The engine thread owns one manager for loading pages, a listing makes a private one; a
// manager is used by the thread that made it, and the IVorEvent sink given to Open is
// called on that thread during Open.
//
// Temporary files: everything extracted for an archive goes below GetTempFolder(archive),
// a folder of this process (GetProcessTempFolder) below "PN" in the user's temporary folder,
// so that another instance ending never deletes the files this one reads; the engine deletes
// this process's folder when it ends (DeleteProcessTempFolder). Entry names become paths
// there only when IsSafeRelativePath allows them.
#pragma once

#include "atl/XAtl.h"
#include "dlls/vor/IVor.h"
#include "engine/CArchiveInfo.h"

#include <atomic>

class CVorLib;

class CArchiveManager
{
public:
    // Loads both archive objects from "dll\Vor32.dll" in the program's folder.
    CArchiveManager();
    // Makes every archive object through the given factory instead of the DLL (tests).
    explicit CArchiveManager(PFN_CreateVor factory);
    ~CArchiveManager();
    CArchiveManager(const CArchiveManager&) = delete;
    CArchiveManager& operator=(const CArchiveManager&) = delete;

    // Makes the archive at path (a file, or "outer?inner" for an archive inside another)
    // the current one, reusing an object that holds it unless reopen is set. Fills info
    // when given. False on failure; after a failed open of a file LastError holds the
    // library's code (VOR_ERR_NO_LIBRARY without a library); a nested address leaves it as
    // it was. A wrong password is tried once more without a password (the library may then
    // ask the sink), and the password stays empty afterwards. Without a sink the stop flag
    // (SetStopFlag) may end the listing.
    bool Open(const wchar_t* path, CArchiveInfo* info, IVorEvent* sink, bool reopen);
    // Extracts the current archive's entry into the memory stream: the entry at index when
    // its names are these (entries of the same name are told apart by their position),
    // else the first one found by name and 8-bit name. The stream is emptied and LastError
    // cleared first, so that a failure never leaves the bytes or the code of an earlier
    // entry behind. A solid archive is extracted whole into its temporary folder once and
    // the entry read from there, unless another entry has its name (letter case aside):
    // such an entry is read from the archive, since the files would overwrite each other.
    // Before all that, an entry of a solid archive that the object's reader reaches by
    // decoding at most the pass-over limit of other entries' bytes (the first entry, the one
    // after the entry read last) is read from the archive, extracted whole or not, so that
    // the first page and pages turned forwards never wait for the whole extraction.
    bool ExtractToMemory(const wchar_t* name, const char* name8, IVorSimpleOutStream* stream,
                         int index = -1);
    // Extracts the current archive's entry (found as ExtractToMemory finds it) into the
    // archive's temporary folder (once: an existing file is taken as it is) and gives its
    // path.
    bool ExtractToFile(const wchar_t* name, const char* name8, CStringW& target,
                       int index = -1);
    // Closes the archives of both objects; 1.
    int CloseAll();
    // Appends the files that make up the current archive, then closes the archives; 1.
    int GetVolumes(CAtlArray<CStringW>& list);
    // The password for the next openings and extractions (null counts as empty).
    void SetPassword(const wchar_t* password);
    // The 1,028-byte block handed to the library before each extraction into memory;
    // allocated on first use.
    void SetExtractOption(const void* block);
    // The most a solid archive may put into its temporary folder: the sum of its entries'
    // sizes must stay within this and within half the free space there, or its entries are
    // read one by one from the archive instead (an entry that a load cannot take then
    // fails, and its page shows as broken).
    static constexpr INT64 kDefaultExtractLimit = 4LL * 1024 * 1024 * 1024;
    void SetExtractLimit(INT64 bytes) { extractLimit = bytes; }
    // How many bytes of the entries before it a solid archive may decode on its way to an
    // entry that is read from the archive rather than from the whole extraction (see
    // ExtractToMemory): about what decoding costs in the time the extraction takes to write
    // a few files.
    static constexpr INT64 kDefaultPassOverLimit = 8 * 1024 * 1024;
    void SetPassOverLimit(INT64 bytes) { passOverLimit = bytes; }
    // A flag that another thread may set to stop the extraction under way: the library
    // looks at it at every block it decodes, and the extraction then fails with
    // VOR_ERR_CANCELLED; a whole archive stopped that way leaves nothing in its folder
    // (a part-written file would later pass for the entry). Null (the default) for none;
    // the flag must outlive the manager's extractions.
    void SetStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

    DWORD LastError() const { return lastError; }
    const CStringW& Password() const { return password; }
    // The object that holds the archive in use; null when none.
    CVorLib* Current() const { return current; }
    // How this manager makes its archive objects (null: from the DLL); a manager made with
    // it reads archives the same way.
    PFN_CreateVor Factory() const { return factory; }

    // The folder for what is extracted of an archive: GetProcessTempFolder, "\" and the 32
    // lower-case hex digits of the MD5 of the path text (no trailing "\").
    static CStringW GetTempFolder(const wchar_t* archivePath);
    // This process's folder below "PN" in the user's temporary folder: "PN\" followed by the
    // process id and its start time, so that no other process, not even a later one with
    // the same id, uses it. No trailing "\".
    static CStringW GetProcessTempFolder();
    // The same folder of another process (a handle with query rights; it may have ended).
    static CStringW GetProcessTempFolder(HANDLE process);
    // Deletes this process's folder with everything in it, and "PN" when it is then empty.
    static void DeleteProcessTempFolder();
    // Deletes the folders that ended processes left (killed, or crashed before they could
    // delete their own); a folder whose process id now names another process is one of
    // them, the folders of running instances stay. Any thread; may take a while.
    static void DeleteEndedProcessTempFolders();
    // Whether a folder name in "PN" is that of a process that no longer runs; false for a
    // name of another form.
    static bool IsOfEndedProcess(const wchar_t* folderName);

private:
    // Loads the object the way this manager does (DLL or factory).
    void LoadLib(CVorLib* lib);
    // The two archive objects' load and default options, once, by the first opening: the
    // manager is made on its owner's thread, the library is loaded on the thread that uses
    // the manager (the engine's, not the window's while it starts).
    void LoadLibs();
    // Loads a new object the way this manager does.
    CVorLib* NewLib();
    bool OpenNested(const wchar_t* path);
    // The current archive's entry: index when its names match, else the first by name.
    int FindEntry(const wchar_t* name, const char* name8, int index) const;
    // Whether another entry of the current archive has the entry's name, letter case aside.
    bool HasNameTwin(int index) const;
    // Whether the current (solid) archive may be extracted whole into its folder.
    bool ExtractionFits() const;
    // The library's ExtractAll under the stop flag; a stopped one deletes the folder.
    bool ExtractWhole(CVorLib* lib, const wchar_t* folder);
    // The entry of the current object that its reader read last (-1: none, or the reader
    // starts again from the archive's start).
    int& ReadLast();
    // The bytes of other entries the current object's reader decodes on its way to the
    // entry at index: those between the entry read last and it when it lies ahead, else
    // all before it; INT64_MAX when a size is unknown.
    INT64 BytesToPassOver(int index) const;

    CVorLib* vorA;
    CVorLib* vorB;
    bool libsLoaded; // LoadLibs ran
    CVorLib* current;
    CStringW password;
    DWORD lastError;
    BYTE* extractOption;
    PFN_CreateVor factory;
    INT64 extractLimit;
    INT64 passOverLimit;
    // ReadLast of vorA and vorB
    int readLastA;
    int readLastB;
    const std::atomic<bool>* stopFlag;
};
