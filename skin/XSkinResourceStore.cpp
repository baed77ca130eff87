#include "skin/XSkinResourceStore.h"

#include "foundation/XAutoHandle.h"
#include "foundation/XFileSystem.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinValues.h"

#include <shlwapi.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// Files of this size or less are never taken for images.
const DWORD kSmallestImage = 25;

// Equal without regard to the case of A-Z (the other characters exactly).
bool EqualIgnoringAsciiCase(const wchar_t* a, const wchar_t* b)
{
    for (;; ++a, ++b) {
        wchar_t x = *a, y = *b;
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// The stored name of a zip entry, read in the thread's ANSI code page.
CStringW EntryName(const char* stored)
{
    CStringW name;
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, stored, -1, nullptr, 0);
    if (length <= 1)
        return name;
    MultiByteToWideChar(CP_THREAD_ACP, 0, stored, -1, name.GetBuffer(length - 1), length);
    name.ReleaseBuffer(length - 1);
    return name;
}

} // namespace

void XSkinFileBuffer::Free()
{
    free(data);
    data = nullptr;
    length = 0;
    capacity = 0;
}

XSkinResourceStore::XSkinResourceStore() : m_isZip(0), m_isFolder(0), m_owner(nullptr) {}

int XSkinResourceStore::Open(IXSkinNameResolver* owner, const wchar_t* sourcePath,
                             const wchar_t* subFolder, int keep)
{
    if (!keep)
        Clear();
    m_owner = owner;
    m_sourcePath = sourcePath;
    m_subFolder = subFolder;
    m_subFolder.Replace(L'/', L'\\');
    if (!m_subFolder.IsEmpty() && m_subFolder[0] == L'\\')
        m_subFolder.Delete(0);
    // a folder: the names below it follow a separator
    if (!m_subFolder.IsEmpty() && m_subFolder[m_subFolder.GetLength() - 1] != L'\\')
        m_subFolder += L'\\';
    m_isZip = 0;
    m_isFolder = 0;
    if (!m_sourcePath.IsEmpty() && PathIsDirectoryW(m_sourcePath)) {
        if (m_sourcePath[m_sourcePath.GetLength() - 1] != L'\\')
            m_sourcePath += L'\\';
        m_isFolder = 1;
        return 1;
    }
    if (FileExists(m_sourcePath) && m_zip.Open(m_sourcePath)) {
        m_isZip = 1;
        return 1;
    }
    return 0;
}

int XSkinResourceStore::ReadFile(const wchar_t* name, XSkinFileBuffer& buffer)
{
    CStringW file(name);
    if (m_owner && !file.IsEmpty() && file[0] == L'$')
        file = m_owner->ResolveName(file);
    file.Replace(L'/', L'\\');
    if (m_isFolder)
        return ReadFolderFile(file, buffer);
    if (m_isZip)
        return ReadZipEntry(file, buffer);
    return 0;
}

int XSkinResourceStore::ReadFolderFile(const CStringW& name, XSkinFileBuffer& buffer)
{
    const CStringW path = m_sourcePath + m_subFolder + name;
    XAutoFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) // a file being written a moment ago may be free now
        file.Attach(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return 0;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    // the decoders take an int size: a file of 2 GB or more is no skin file
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size > INT_MAX)
        return 0;
    if (buffer.capacity < size || !buffer.data) {
        buffer.Free();
        buffer.data = static_cast<BYTE*>(malloc(size ? size : 1));
        if (!buffer.data)
            return 0;
        buffer.capacity = size;
    }
    DWORD read = 0;
    if (!::ReadFile(file.Get(), buffer.data, size, &read, nullptr))
        return 0;
    buffer.length = read;
    return 1;
}

int XSkinResourceStore::ReadZipEntry(const CStringW& name, XSkinFileBuffer& buffer)
{
    const CStringW wanted = m_subFolder + name;
    for (int i = 0; i < m_zip.GetEntryCount(); i++) {
        const XUnzipEntry* entry = m_zip.GetEntry(i);
        if (!entry || !EqualIgnoringAsciiCase(EntryName(entry->name), wanted))
            continue;
        // The extraction checks the declared size against the entry's data before it
        // allocates; the block then becomes the caller's buffer.
        XUnzipAutoByte bytes;
        if (!m_zip.ExtractToMemory(bytes, i, false))
            return 0;
        buffer.Free();
        buffer.data = bytes.data;
        buffer.length = buffer.capacity = static_cast<DWORD>(bytes.size);
        bytes.data = nullptr;
        bytes.size = 0;
        return 1;
    }
    return 0;
}

XBitmap* XSkinResourceStore::LoadImage(const wchar_t* name, int keepDepth, int frameCode,
                                       int dpiResize)
{
    CStringW lower(name);
    lower.MakeLower();
    CStringW key;
    key.Format(L"%s:%d:%d", lower, frameCode, dpiResize ? 1 : 0);
    XBitmap* cached = nullptr;
    if (m_cache.Lookup(key, cached))
        return cached;

    XSkinFileBuffer file;
    if (!ReadFile(name, file) || file.length <= kSmallestImage || file.length > INT_MAX)
        return nullptr;
    std::unique_ptr<XBitmap> bitmap(new XBitmap());
    if (!bitmap->LoadFromMemory(nullptr, file.data, static_cast<int>(file.length)))
        return nullptr;
    file.Free();

    if (dpiResize && g_nSkinDpi != 96) {
        std::unique_ptr<XBitmap> scaled(new XBitmap());
        if (XSkinScaleImage(bitmap.get(), scaled.get(), frameCode))
            bitmap.swap(scaled);
    }
    if (!keepDepth && !bitmap->ConvertBpp(32))
        return nullptr;
    m_cache.SetAt(key, bitmap.get());
    return bitmap.release();
}

XBitmap* XSkinResourceStore::LoadImagePlain(int keepDepth, const wchar_t* name, int dpiResize)
{
    return LoadImage(name, keepDepth, XSKIN_FRAME_NONE, dpiResize);
}

XBitmap* XSkinResourceStore::LoadImageStrip(const wchar_t* name, int dpiResize)
{
    return LoadImage(name, 0, XSKIN_FRAME_STRIP4, dpiResize);
}

XBitmap* XSkinResourceStore::LoadImageForType(int imageType, const wchar_t* name, int dpiResize)
{
    int frameCode = XSKIN_FRAME_NONE;
    switch (imageType) {
    case XSKIN_IMAGE_FRAME:
    case XSKIN_IMAGE_FILLFRAME:
        frameCode = XSKIN_FRAME_NINE;
        break;
    case XSKIN_IMAGE_HFRAME:
        frameCode = XSKIN_FRAME_H3;
        break;
    case XSKIN_IMAGE_VFRAME:
        frameCode = XSKIN_FRAME_V3;
        break;
    default:
        break;
    }
    return LoadImage(name, 0, frameCode, dpiResize);
}

void XSkinResourceStore::Clear()
{
    m_zip.Close();
    m_isZip = 0;
    m_isFolder = 0;
    m_sourcePath.Empty();
    m_subFolder.Empty();
    m_owner = nullptr;
    POSITION pos = m_cache.GetStartPosition();
    while (pos)
        delete m_cache.GetNextValue(pos);
    m_cache.RemoveAll();
}
