// CSharedImage and CImageRef: the one ownership rule for the decoded images the engine
// draws from.
//
// A CSharedImage is an XAnimBitmap with a reference count. Whoever keeps an image holds a
// CImageRef to it: an image-cache slot, the engine's current and second page, its
// pre-rendered view's sources, its own background and preview images. The image is
// deleted when the last reference goes, on whichever thread lets go of it. So an image a
// cache lookup handed out stays valid however the cache evicts or replaces the slot it came
// from (a load that timed out may still run on the cache thread and free slots to stay
// within its budget), and nobody frees an image another holder still reads.
//
// Sharing rule: once a second holder can see an image, its frames and pixels are read only.
// The image cache never changes an image after storing it; the engine only reads the
// images it gets from a cache (and builds what it shows into bitmaps of its own). The lazily
// made memory DC of a frame (XBitmap::GetDC) is a change too: only the engine thread may
// take it for a cached image.
//
// Threads: AddRef and Release are interlocked and may run on any thread; a CImageRef
// object itself is used by one thread at a time (copy it to hand the image to another).
#pragma once

#include <windows.h>

#include <new>

#include "image/XAnimBitmap.h"

class CSharedImage : public XAnimBitmap
{
public:
    // A new image without frames, holding one reference (the caller's).
    CSharedImage() : m_refs(1) {}

    void AddRef() { InterlockedIncrement(&m_refs); }
    // Drops one reference; the last one deletes the image.
    void Release()
    {
        if (InterlockedDecrement(&m_refs) == 0)
            delete this;
    }
    // The current number of references. Exact only while no other thread can take a new
    // one (the image cache asks under its lock, where lookups take theirs).
    LONG GetRefCount() const { return m_refs; }

private:
    ~CSharedImage() override = default; // only Release deletes
    volatile LONG m_refs;
};

// One reference to a CSharedImage, released when the holder goes; null holds nothing.
// Copying takes a further reference, moving hands the reference over.
class CImageRef
{
public:
    CImageRef() : m_image(nullptr) {}
    // Takes over the reference the caller holds to image (null allowed).
    static CImageRef Adopt(CSharedImage* image)
    {
        CImageRef ref;
        ref.m_image = image;
        return ref;
    }
    // A new image without frames; null when memory runs out.
    static CImageRef New() { return Adopt(new (std::nothrow) CSharedImage()); }

    CImageRef(const CImageRef& other) : m_image(other.m_image)
    {
        if (m_image)
            m_image->AddRef();
    }
    CImageRef(CImageRef&& other) noexcept : m_image(other.m_image) { other.m_image = nullptr; }
    CImageRef& operator=(CImageRef other) noexcept
    {
        Swap(other);
        return *this;
    }
    ~CImageRef() { Reset(); }

    // Lets go of the image (it is deleted when this was its last reference).
    void Reset()
    {
        CSharedImage* image = m_image;
        m_image = nullptr;
        if (image)
            image->Release();
    }
    void Swap(CImageRef& other) noexcept
    {
        CSharedImage* t = m_image;
        m_image = other.m_image;
        other.m_image = t;
    }

    CSharedImage* Get() const { return m_image; }
    CSharedImage* operator->() const { return m_image; }
    CSharedImage& operator*() const { return *m_image; }
    explicit operator bool() const { return m_image != nullptr; }
    bool operator==(const CImageRef& other) const { return m_image == other.m_image; }
    bool operator!=(const CImageRef& other) const { return m_image != other.m_image; }

    // The first frame's bitmap, or null when there is no image or it has no frame.
    XBitmap* FirstFrame() const
    {
        return m_image && m_image->GetFrameCount() > 0 ? m_image->frames[0].bitmap : nullptr;
    }

private:
    CSharedImage* m_image;
};
