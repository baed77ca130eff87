// The contract of the archive library "Vor32.dll": its two exports, the archive object
// IVor, the callbacks IVorEvent, the output stream IVorSimpleOutStream and the entry record
// CVorFileItem. The library (dlls/vor) and the program (engine/CVorLib) both compile this
// header, so the slot order of every interface and the record layout below are fixed: a
// slot is never moved or removed, and the record's offsets are checked for both builds.
//
// Calling convention: member functions are called as the compiler calls C++ virtual
// functions (thiscall on i686); the two exports are __stdcall with undecorated names.
// Texts are UTF-16 unless a name says 8-bit. "ok" results are non-zero on success; after a
// failure IVor::GetLastErrorCode tells why. An IVor object is used by one thread at a time;
// its callbacks arrive on that thread.
#pragma once

#include <windows.h>

#include <cstddef>

// The interface version the program passes to CreateVor.
constexpr DWORD VOR_INTERFACE_VERSION = 0x20180927;

// Result codes of IVor::GetLastErrorCode. The first five are told apart by the program.
constexpr DWORD VOR_ERR_DAMAGED = 0xa0000018;             // damaged or truncated data; what was
                                                          // written before the damage is valid
constexpr DWORD VOR_ERR_NEED_PASSWORD = 0xa0000020;       // encrypted, and no password given
constexpr DWORD VOR_ERR_WRONG_PASSWORD = 0xa0000021;      // the password does not fit
constexpr DWORD VOR_ERR_UNSUPPORTED_VERSION = 0xa0000200; // a format or feature this library
                                                          // cannot read
constexpr DWORD VOR_ERR_UNREADABLE_ENCRYPTION = 0xa0000201; // encrypted in a form this library
                                                            // cannot decrypt (7-Zip, RAR)
constexpr DWORD VOR_ERR_INVALID_ARGUMENT = 0xa0000001;    // a null text, a bad flag
constexpr DWORD VOR_ERR_NOT_OPEN = 0xa0000002;            // no archive is open
constexpr DWORD VOR_ERR_OPEN_FILE = 0xa0000003;      // the archive file cannot be opened or read
constexpr DWORD VOR_ERR_UNKNOWN_FORMAT = 0xa0000004; // not an archive this library knows
constexpr DWORD VOR_ERR_WRITE = 0xa0000005;          // the output (file, folder, buffer or
                                                     // stream) refused the data
constexpr DWORD VOR_ERR_NO_MEMORY = 0xa0000006;      // memory ran out, or the output stream
                                                     // could not take the entry's size
constexpr DWORD VOR_ERR_CANCELLED = 0xa0000007;      // the event sink cancelled the opening
constexpr DWORD VOR_ERR_NOT_SUPPORTED = 0xa0000008;  // an operation this library does not offer
constexpr DWORD VOR_ERR_UNSAFE_NAME = 0xa0000009;    // an entry name that would leave the
                                                     // target folder, or a link entry
constexpr DWORD VOR_ERR_BAD_INDEX = 0xa000000a;      // no entry has that index
// Codes of the program's wrapper (CVorLib), never set by the library itself.
constexpr DWORD VOR_ERR_ALREADY_LOADED = 0xa0000902; // CVorLib::Load on a loaded wrapper
constexpr DWORD VOR_ERR_LOAD_LIBRARY = 0xa0000903;   // LoadLibraryW failed
constexpr DWORD VOR_ERR_NO_FACTORY = 0xa0000904;     // the DLL has no "CreateVor"
constexpr DWORD VOR_ERR_NO_LIBRARY = 0xa0000906;     // the wrapper holds no object

// GetArchiveFormat values. 255 (the wrapper's default) means no archive.
enum VorArchiveFormat
{
    VOR_FORMAT_ZIP = 0,
    VOR_FORMAT_7Z = 1,
    VOR_FORMAT_RAR = 2,
    VOR_FORMAT_RAR5 = 3,
    VOR_FORMAT_TAR = 4,
    VOR_FORMAT_CAB = 5,
    VOR_FORMAT_LHA = 6,
    VOR_FORMAT_ISO = 7,
    VOR_FORMAT_NONE = 255,
};

// One entry as IVor::GetFileItem hands it out; owned by the library and valid until the
// archive is closed. The program reads only the named fields at their fixed offsets.
struct CVorFileItem
{
    const char* name8;   // the entry name in 8-bit characters (UTF-8 here)
    const wchar_t* name; // the entry name, folders separated by "\"
#if !defined(_WIN64)
    INT64 index; // the library's own; fills the i686 record up to time's offset
#endif
    INT64 time;       // last-write time in seconds since 1970-01-01 UTC; 0 when unknown
    INT64 packedSize; // the library's own: bytes in the archive, -1 when unknown
    INT64 size;       // uncompressed size in bytes (0 for folders and links)
    int encrypted;    // non-zero when the entry's data is encrypted
    int kind;         // the library's own: 0 file, 1 folder, 2 link or other
};
static_assert(offsetof(CVorFileItem, name8) == 0, "CVorFileItem layout");
static_assert(offsetof(CVorFileItem, name) == sizeof(void*), "CVorFileItem layout");
static_assert(offsetof(CVorFileItem, time) == 16, "CVorFileItem layout");
static_assert(offsetof(CVorFileItem, size) == 32, "CVorFileItem layout");
static_assert(offsetof(CVorFileItem, encrypted) == 40, "CVorFileItem layout");

// The details block of IVor::GetArchiveDetails: two ints, eleven texts, two ints.
struct CVorArchiveDetails
{
    int values[2];
    const wchar_t* texts[11];
    int moreValues[2];
};

// The object IVorEvent::OnPasswordRequest hands to its receiver: its first (only)
// operation takes the password the user entered; the text is copied during the call.
struct IVorPasswordReceiver
{
    virtual void SetPassword(const wchar_t* password) = 0;
};

// Callbacks of an opening (IVor::SetEventSink), called on the thread inside IVor::Open, and
// of the extractions made while the sink is set (OnProgress only).
// Slots 1 to 6 carry nothing the program relies on; this library never calls them.
struct IVorEvent
{
    // Progress of the opening or extraction; setting *cancel to 1 stops it (the call then
    // fails with VOR_ERR_CANCELLED). An extraction calls it at least once per block of data
    // decoded, also of data read through on the way to its entry.
    virtual void OnProgress(INT_PTR reserved, float percent, INT_PTR reserved2, INT_PTR reserved3,
                            int* cancel) = 0;
    virtual void OnEvent1(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR) = 0;
    virtual void OnEvent2(INT_PTR, INT_PTR, INT_PTR) = 0;
    virtual void OnEvent3(INT_PTR, INT_PTR) = 0;
    virtual void OnEvent4(INT_PTR, INT_PTR, INT_PTR, INT_PTR) = 0;
    virtual void OnEvent5(INT_PTR) = 0;
    virtual void OnEvent6(INT_PTR, INT_PTR, INT_PTR, INT_PTR) = 0;
    // The archive needs a password and none was given: the receiver either hands one to
    // receiver->SetPassword and sets *cancel to 0, or sets *cancel to 1.
    virtual void OnPasswordRequest(INT_PTR reserved, INT_PTR reserved2, int* cancel,
                                   IVorPasswordReceiver* receiver) = 0;
};

// Where IVor::ExtractToStream writes one entry: Open, SetSize with the entry's size, Write
// as often as needed, Flush, Close. For an entry whose size the archive does not tell,
// SetSize comes again with a larger size before the bytes would pass the last one; the bytes
// written so far must stay. Every operation gives non-zero on success; a zero from SetSize or
// Write stops the extraction.
struct IVorSimpleOutStream
{
    virtual int Open(const wchar_t* entryName) = 0;
    virtual int SetSize(INT64 size) = 0;
    virtual int Write(const void* data, UINT length) = 0;
    virtual int Flush() = 0;
    virtual int Close(int succeeded) = 0;
};

// The archive object: one archive open at a time. Slots marked Reserved are kept for the
// layout; the library answers them with 0 and VOR_ERR_NOT_SUPPORTED.
struct IVor
{
    virtual void Release() = 0;                                         // 0: destroys the object
    virtual int Reserved1() = 0;                                        // 1
    virtual int Reserved2() = 0;                                        // 2
    virtual int Reserved3() = 0;                                        // 3
    virtual int Open(const wchar_t* path, const wchar_t* password) = 0; // 4: ok
    virtual int Reserved5() = 0;                                        // 5
    virtual void Close() = 0;                                           // 6
    virtual int Reserved7() = 0;                                        // 7
    virtual int Reserved8() = 0;                                        // 8
    virtual int Reserved9() = 0;                                        // 9
    virtual int Reserved10() = 0;                                       // 10
    virtual void SetPassword(const wchar_t* password) = 0;              // 11: for the extractions
    virtual int Reserved12() = 0;                                       // 12
    virtual int GetFileItemCount() = 0;                                 // 13
    virtual CVorFileItem* GetFileItem(int index) = 0;  // 14: null when out of range
    virtual int GetArchiveFormat() = 0;                // 15: VorArchiveFormat
    virtual int IsBroken() = 0;                        // 16: damaged archive
    virtual int IsEncrypted() = 0;                     // 17: a password is needed
    virtual int IsSolid() = 0;                         // 18
    virtual int Reserved19() = 0;                      // 19
    virtual int Reserved20() = 0;                      // 20
    virtual int ExtractAll(const wchar_t* folder) = 0; // 21: ok
    virtual int Reserved22() = 0;                      // 22
    virtual int ExtractToBuffer(int index, void* buffer, UINT size) = 0;     // 23: ok
    virtual int ExtractToStream(int index, IVorSimpleOutStream* stream) = 0; // 24: ok
    virtual int Reserved25() = 0;                                            // 25
    virtual int ExtractToFolder(int index, const wchar_t* folder) = 0;       // 26: ok
    virtual int Reserved27() = 0;                                            // 27
    virtual int Reserved28() = 0;                                            // 28
    virtual int Reserved29() = 0;                                            // 29
    virtual int Reserved30() = 0;                                            // 30
    virtual int Reserved31() = 0;                                            // 31
    virtual int Reserved32() = 0;                                            // 32
    virtual int Reserved33() = 0;                                            // 33
    virtual void SetEventSink(IVorEvent* sink) = 0;                          // 34: null for none
    virtual DWORD GetLastErrorCode() = 0;                                    // 35
    virtual int Reserved36() = 0;                                            // 36
    virtual int Reserved37() = 0;                                            // 37
    virtual int Reserved38() = 0;                                            // 38
    virtual int Reserved39() = 0;                                            // 39
    virtual int Reserved40() = 0;                                            // 40
    virtual void SetOptions(const int* options) = 0; // 41: 14 ints, read now
    virtual INT64 GetArchiveFileSize() = 0;          // 42
    virtual int Reserved43() = 0;                    // 43
    virtual const wchar_t* GetArchiveFilePath() = 0; // 44
    virtual int FindFileIndex(const wchar_t* name, const char* name8, int flags) = 0; // 45
    virtual int Reserved46() = 0;                                                     // 46
    virtual int Reserved47() = 0;                                                     // 47
    virtual int GetVolumeCount() = 0;                                                 // 48
    virtual const wchar_t* GetVolumePath(int index) = 0;                              // 49
    virtual int Reserved50() = 0;                                                     // 50
    virtual int Reserved51() = 0;                                                     // 51
    virtual int Reserved52() = 0;                                                     // 52
    virtual const CVorArchiveDetails* GetArchiveDetails() = 0;                        // 53: or null
    virtual const wchar_t* GetLogicalPath() = 0;                                      // 54: or null
    virtual void SetLogicalPath(const wchar_t* path) = 0;                             // 55
    virtual void SetExtractOption(const void* block) = 0; // 56: 1,028 bytes or null
    virtual int Reserved57() = 0;                         // 57
    virtual int Reserved58() = 0;                         // 58
    virtual int Reserved59() = 0;                         // 59
    virtual int Reserved60() = 0;                         // 60
};

// The size of the block of IVor::SetExtractOption.
constexpr size_t VOR_EXTRACT_OPTION_SIZE = 1028;
// The number of ints IVor::SetOptions reads.
constexpr int VOR_OPTION_COUNT = 14;

// The exports. CreateVor gives a new object for the interface version, or null when the
// library does not serve that version. CreateVorCompressor gives the library's compressor
// object, or null when it has none.
typedef IVor*(__stdcall* PFN_CreateVor)(DWORD version);
typedef void*(__stdcall* PFN_CreateVorCompressor)(DWORD version);
