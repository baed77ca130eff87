// XComPtr: one reference to a COM interface, released when the holder lets go of it.
// Calling thread: the thread (apartment) the interface belongs to.
#pragma once

#include <unknwn.h>

template <typename T> class XComPtr
{
public:
    XComPtr() = default;
    ~XComPtr() { Reset(); }
    XComPtr(const XComPtr&) = delete;
    XComPtr& operator=(const XComPtr&) = delete;

    // Releases the interface held (when any).
    void Reset()
    {
        if (m_p) {
            T* p = m_p;
            m_p = nullptr;
            p->Release();
        }
    }
    // Holds p with a reference of its own (AddRef).
    void Set(T* p)
    {
        if (p)
            p->AddRef();
        Reset();
        m_p = p;
    }
    // The address an out parameter writes a new reference to (the one held is released).
    T** Receive()
    {
        Reset();
        return &m_p;
    }
    // The interface asked of another one (null when it lacks it).
    template <typename U> HRESULT QueryFrom(U* from, REFIID iid)
    {
        Reset();
        if (!from)
            return E_POINTER;
        return from->QueryInterface(iid, reinterpret_cast<void**>(&m_p));
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
