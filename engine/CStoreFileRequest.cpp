// The name rules for files written out of an archive, and the writes themselves.
#include "engine/CStoreFileRequest.h"

#include "foundation/XAppPaths.h"
#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"

namespace {

// Every character a name inside one folder cannot hold becomes "-".
void ReplaceUnsafeNameCharacters(CStringW& name)
{
    for (int i = 0; i < name.GetLength(); i++) {
        const wchar_t c = name[i];
        if (c < 0x20 || wcschr(L"\\/?|:*<>\"", c))
            name.SetAt(i, L'-');
    }
}

// Writes into a file that CreateFileW opened with the disposition; a failed write deletes
// the file again. ERROR_FILE_EXISTS stays the last error when CREATE_NEW found a file.
bool WriteFileWith(const wchar_t* path, DWORD disposition, const BYTE* bytes, int size)
{
    bool ok;
    {
        XAutoFileHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            return false;
        ok = true;
        for (int done = 0; ok && done < size;) {
            const DWORD chunk = static_cast<DWORD>(size - done < (1 << 20) ? size - done : (1 << 20));
            DWORD n = 0;
            ok = WriteFile(file.Get(), bytes + done, chunk, &n, nullptr) && n == chunk;
            done += static_cast<int>(n);
        }
    }
    if (!ok)
        DeleteFileW(path);
    return ok;
}

} // namespace

CStringW MakeStoredEntryName(const wchar_t* path)
{
    CStringW name = GetFileNameWithEntry(path);
    ReplaceUnsafeNameCharacters(name);
    return name;
}

CStringW MakeExternalCopyName(const wchar_t* fileName)
{
    CStringW name = fileName;
    if (name.Find(L'?') >= 0)
        name = CStringW(L"PixelNestTemp.") + GetFileExtension(fileName);
    ReplaceUnsafeNameCharacters(name);
    return name;
}

bool WriteUniqueFile(const wchar_t* folder, const wchar_t* name, const BYTE* bytes, int size,
                     CStringW* written)
{
    CStringW path = JoinPath(folder, name, L"\\");
    // A file that appears between the look-up and the creation is never overwritten
    // (CREATE_NEW): the next free name is taken then.
    for (int attempt = 0; attempt < 3; attempt++) {
        if (FileExists(path))
            path = MakeNumberedFileName(path);
        if (path.IsEmpty())
            return false;
        if (WriteFileWith(path, CREATE_NEW, bytes, size)) {
            if (written)
                *written = path;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool WriteBytesToFile(const wchar_t* path, const BYTE* bytes, int size)
{
    return WriteFileWith(path, CREATE_ALWAYS, bytes, size);
}
