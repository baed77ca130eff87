// XSkinResourceStore: the files of one skin source (a folder or a zip file) and the cache
// of the images decoded from them, each rescaled for the skin DPI with the cells of frame
// images and state strips kept whole.
//
// Every skin root owns one store; it is opened when a skin loads and cleared when it
// unloads. Cached bitmaps belong to the store: callers keep the pointers and never free
// them, and no pointer may be kept past Clear (the root's unload). User-interface thread.
#pragma once

#include "atl/XAtl.h"
#include "foundation/XUnzip.h"
#include "image/XBitmap.h"

#include <windows.h>

// What resolves the "$" names of a skin (language texts of section "SKIN"): the store's
// owner, the skin root.
class IXSkinNameResolver
{
public:
    // The text a "$" value stands for; empty when there is none.
    virtual CStringW ResolveName(const wchar_t* value) = 0;

protected:
    ~IXSkinNameResolver() {}
};

// A growable byte block that a caller owns and the store fills (malloc'd; freed by the
// destructor).
struct XSkinFileBuffer
{
    XSkinFileBuffer() = default;
    ~XSkinFileBuffer() { Free(); }
    XSkinFileBuffer(const XSkinFileBuffer&) = delete;
    XSkinFileBuffer& operator=(const XSkinFileBuffer&) = delete;
    void Free();

    BYTE* data = nullptr;
    DWORD length = 0;   // bytes read
    DWORD capacity = 0; // bytes allocated
};

class XSkinResourceStore
{
public:
    XSkinResourceStore();
    ~XSkinResourceStore() { Clear(); }
    XSkinResourceStore(const XSkinResourceStore&) = delete;
    XSkinResourceStore& operator=(const XSkinResourceStore&) = delete;

    // Opens a source: a folder (PathIsDirectoryW; a "\" is appended when missing) or a zip
    // file that the zip reader accepts. Files are looked up below the sub-folder (the
    // folder part of the skin file's name: "/" read as "\", a leading "\" dropped, a
    // trailing one added). Unless keep is set, everything held before is cleared first.
    // 1 on success, 0 when the path is neither.
    int Open(IXSkinNameResolver* owner, const wchar_t* sourcePath, const wchar_t* subFolder,
             int keep);

    // Reads one file of the source into the buffer (grown when too small); "$" names are
    // resolved by the owner, "/" is read as "\". In a zip source the entry is found by its
    // name without regard to the case of A-Z, the first of several. 1 on success; 0 when
    // the file is missing or unreadable, the zip reader is closed or nothing is open.
    int ReadFile(const wchar_t* name, XSkinFileBuffer& buffer);

    // The decoded image (any format of the codec registry), from the cache when the same
    // name (any case), frame code and DPI flag were asked before. With dpiResize and a skin
    // DPI other than 96 it is rescaled (XSkinScaleImage with the frame code); unless
    // keepDepth it is made 32 bits per pixel. Null, and nothing cached, for a file that
    // cannot be read, has 25 bytes or less, or does not decode.
    XBitmap* LoadImage(const wchar_t* name, int keepDepth, int frameCode, int dpiResize);
    // Frame code 0 (progress bars, regions).
    XBitmap* LoadImagePlain(int keepDepth, const wchar_t* name, int dpiResize);
    // Frame code 1, 32 bits (button images, slider thumbs).
    XBitmap* LoadImageStrip(const wchar_t* name, int dpiResize);
    // 32 bits with the frame code of the image type: 2 for "frame" and "fillframe", 3 for
    // "hframe", 4 for "vframe", 0 for the others.
    XBitmap* LoadImageForType(int imageType, const wchar_t* name, int dpiResize);

    // Closes the zip reader (a skin root does so once its skin has loaded): a zip source
    // can no longer be read, cached images stay.
    void CloseZip() { m_zip.Close(); }
    // Closes the zip reader, forgets the source and the owner and frees every cached image.
    void Clear();

    int IsZip() const { return m_isZip; }
    int IsFolder() const { return m_isFolder; }

private:
    int ReadFolderFile(const CStringW& name, XSkinFileBuffer& buffer);
    int ReadZipEntry(const CStringW& name, XSkinFileBuffer& buffer);

    XUnzip m_zip;
    CStringW m_sourcePath; // a folder ending in "\", or the zip file
    CStringW m_subFolder;  // below the source: empty, or "name\" without a leading "\"
    int m_isZip;
    int m_isFolder;
    CAtlMap<CStringW, XBitmap*> m_cache; // "name:frame code:DPI flag", name in lower case
    IXSkinNameResolver* m_owner;
};
