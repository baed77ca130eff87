// XRegKey: the holder of one open registry key, and DeleteRegKeyTree.
//
// An XRegKey belongs to one thread at a time. Every open operation first closes a key that
// is still open; the destructor closes it too. Failures are reported as false and leave the
// out values of the reading operations at their defaults; nothing is shown to the user.
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// Access rights of the operations below.
constexpr REGSAM XREGKEY_READ = KEY_READ;
constexpr REGSAM XREGKEY_WRITE = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
constexpr REGSAM XREGKEY_TREE_SCAN = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

class XRegKey
{
public:
    XRegKey() = default;
    ~XRegKey() { Close(); }
    XRegKey(const XRegKey&) = delete;
    XRegKey& operator=(const XRegKey&) = delete;

    // RegOpenKeyExW with the given rights; when that fails and create is set, Create.
    bool Open(HKEY root, const wchar_t* subKey, REGSAM access, bool create);
    // Opens with the write rights, creating the key when it does not exist.
    bool OpenForWrite(HKEY root, const wchar_t* subKey);
    // Opens with the write rights only when the key already exists; creates nothing.
    bool OpenExistingForWrite(HKEY root, const wchar_t* subKey);
    // RegCreateKeyExW (non-volatile, default security); true for a new or an existing key.
    bool Create(HKEY root, const wchar_t* subKey, REGSAM access);
    void Close();

    bool IsOpen() const { return m_hKey != nullptr; }
    // The open key (null when none) for the value types this class does not wrap.
    HKEY GetHandle() const { return m_hKey; }

    // Reads a REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (first string) value.
    // With a default, out becomes the default first; with a null default out keeps its
    // content on failure. A missing or empty (0-byte) value gives false.
    bool QueryString(const wchar_t* valueName, CStringW& out, const wchar_t* defaultText);
    // Reads up to 4 bytes of a value of any type into a zeroed 4-byte buffer; a longer
    // value fails. out is the default on failure.
    bool QueryDword(const wchar_t* valueName, DWORD& out, DWORD defaultValue);
    // Writes the text as REG_SZ with its terminating NUL. False without an open key or text.
    bool SetString(const wchar_t* text, const wchar_t* valueName);
    // Deletes the sub-key (relative to this key) with everything below it. A sub-key that
    // does not exist counts as deleted; an empty name (this key itself) is refused.
    bool DeleteSubKeyTree(const wchar_t* subKey);

private:
    HKEY m_hKey = nullptr;
};

// Deletes root\subKey with all its sub-keys (children from the last index down). True only
// when the whole tree, the key itself included, is gone; false for a missing key and for
// an empty path (the root itself).
bool DeleteRegKeyTree(HKEY root, const wchar_t* subKey);
