// CAtlArray: a growable array of elements, ATL's interface. Not copyable (use Copy).
// Indexes are size_t; an index out of range raises CAtlException(E_INVALIDARG), exhausted
// memory E_OUTOFMEMORY. Elements are moved when the array grows.
#pragma once

#include "atl/XElementTraits.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace ATL {

template <typename E, class ETraits = CElementTraits<E>> class CAtlArray
{
public:
    typedef const E& INARGTYPE;
    typedef E& OUTARGTYPE;

    CAtlArray() noexcept = default;
    CAtlArray(const CAtlArray&) = delete;
    CAtlArray& operator=(const CAtlArray&) = delete;
    ~CAtlArray() { RemoveAll(); }

    size_t GetCount() const noexcept { return m_nSize; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }

    // Makes room for nNewSize elements (default-constructed when the array grows);
    // nGrowBy > 0 sets the growth step, -1 keeps the automatic one. False when memory
    // runs out.
    bool SetCount(size_t nNewSize, int nGrowBy = -1)
    {
        if (nGrowBy != -1)
            m_nGrowBy = nGrowBy;
        if (nNewSize == 0) {
            RemoveAll();
            return true;
        }
        if (nNewSize < m_nSize) {
            DestroyRange(nNewSize, m_nSize);
            m_nSize = nNewSize;
            return true;
        }
        if (nNewSize > m_nMaxSize && !Grow(nNewSize))
            return false;
        for (; m_nSize < nNewSize; ++m_nSize)
            ::new (static_cast<void*>(m_pData + m_nSize)) E();
        return true;
    }

    void FreeExtra()
    {
        if (m_nSize == m_nMaxSize)
            return;
        if (m_nSize == 0) {
            free(m_pData);
            m_pData = nullptr;
            m_nMaxSize = 0;
            return;
        }
        E* p = AllocateBlock(m_nSize);
        MoveInto(p, 0, m_nSize);
        free(m_pData);
        m_pData = p;
        m_nMaxSize = m_nSize;
    }

    void RemoveAll() noexcept
    {
        DestroyRange(0, m_nSize);
        free(m_pData);
        m_pData = nullptr;
        m_nSize = 0;
        m_nMaxSize = 0;
    }

    const E& GetAt(size_t iElement) const
    {
        CheckIndex(iElement);
        return m_pData[iElement];
    }
    E& GetAt(size_t iElement)
    {
        CheckIndex(iElement);
        return m_pData[iElement];
    }
    void SetAt(size_t iElement, INARGTYPE element)
    {
        CheckIndex(iElement);
        m_pData[iElement] = element;
    }
    const E& operator[](size_t iElement) const { return GetAt(iElement); }
    E& operator[](size_t iElement) { return GetAt(iElement); }

    const E* GetData() const noexcept { return m_pData; }
    E* GetData() noexcept { return m_pData; }

    // Appends a default-constructed element; returns its index.
    size_t Add()
    {
        Reserve(m_nSize + 1);
        ::new (static_cast<void*>(m_pData + m_nSize)) E();
        return m_nSize++;
    }
    // Appends a copy; the element may be one of this array's own.
    size_t Add(INARGTYPE element)
    {
        if (m_nSize < m_nMaxSize) {
            ::new (static_cast<void*>(m_pData + m_nSize)) E(element);
            return m_nSize++;
        }
        size_t nMax = NextCapacity(m_nSize + 1);
        E* p = AllocateBlock(nMax);
        try {
            ::new (static_cast<void*>(p + m_nSize)) E(element);
        } catch (...) {
            free(p);
            throw;
        }
        MoveInto(p, 0, m_nSize);
        free(m_pData);
        m_pData = p;
        m_nMaxSize = nMax;
        return m_nSize++;
    }

    // Appends copies of src's elements (src may be this array); returns the old count.
    size_t Append(const CAtlArray& src)
    {
        size_t nOld = m_nSize;
        size_t nSrc = src.m_nSize;
        Reserve(AddCounts(m_nSize, nSrc));
        for (size_t i = 0; i < nSrc; ++i) {
            ::new (static_cast<void*>(m_pData + m_nSize)) E(src.m_pData[i]);
            ++m_nSize;
        }
        return nOld;
    }

    void Copy(const CAtlArray& src)
    {
        if (&src == this)
            return;
        RemoveAll();
        Append(src);
    }

    // Inserts nCount copies of element before iElement; an index past the end first
    // fills the gap with default-constructed elements.
    void InsertAt(size_t iElement, INARGTYPE element, size_t nCount = 1)
    {
        if (nCount == 0)
            return;
        E copy(element); // element may be one of ours
        if (iElement > m_nSize && !SetCount(iElement))
            AtlThrow(E_OUTOFMEMORY);
        OpenGap(iElement, nCount);
        for (size_t i = 0; i < nCount; ++i)
            ::new (static_cast<void*>(m_pData + iElement + i)) E(copy);
        m_nSize += nCount;
    }

    void InsertArrayAt(size_t iStart, const CAtlArray* pNewArray)
    {
        if (!pNewArray || pNewArray->IsEmpty())
            return;
        CAtlArray copy;
        copy.Append(*pNewArray); // pNewArray may be this array
        if (iStart > m_nSize && !SetCount(iStart))
            AtlThrow(E_OUTOFMEMORY);
        size_t n = copy.m_nSize;
        OpenGap(iStart, n);
        for (size_t i = 0; i < n; ++i)
            ::new (static_cast<void*>(m_pData + iStart + i)) E(std::move(copy.m_pData[i]));
        m_nSize += n;
    }

    void RemoveAt(size_t iElement, size_t nCount = 1)
    {
        if (iElement >= m_nSize || nCount > m_nSize - iElement)
            AtlThrow(E_INVALIDARG);
        DestroyRange(iElement, iElement + nCount);
        for (size_t i = iElement; i + nCount < m_nSize; ++i) {
            ::new (static_cast<void*>(m_pData + i)) E(std::move(m_pData[i + nCount]));
            m_pData[i + nCount].~E();
        }
        m_nSize -= nCount;
    }

private:
    void CheckIndex(size_t iElement) const
    {
        if (iElement >= m_nSize)
            AtlThrow(E_INVALIDARG);
    }

    static size_t AddCounts(size_t a, size_t b)
    {
        const size_t limit = static_cast<size_t>(-1) / sizeof(E);
        if (b > limit || a > limit - b)
            AtlThrow(E_OUTOFMEMORY);
        return a + b;
    }

    static E* AllocateBlock(size_t nCount)
    {
        if (nCount > static_cast<size_t>(-1) / sizeof(E))
            AtlThrow(E_OUTOFMEMORY);
        void* p = malloc(nCount * sizeof(E));
        if (!p)
            AtlThrow(E_OUTOFMEMORY);
        return static_cast<E*>(p);
    }

    size_t NextCapacity(size_t nNeeded) const
    {
        size_t step;
        if (m_nGrowBy > 0) {
            step = static_cast<size_t>(m_nGrowBy);
        } else {
            step = m_nSize / 8;
            step = step < 4 ? 4 : step > 1024 ? 1024 : step;
        }
        size_t nMax = m_nMaxSize + step < m_nMaxSize ? nNeeded : m_nMaxSize + step;
        return nMax > nNeeded ? nMax : nNeeded;
    }

    // Moves elements [from, to) of the current block into p at the same indexes.
    void MoveInto(E* p, size_t from, size_t to) noexcept
    {
        for (size_t i = from; i < to; ++i) {
            ::new (static_cast<void*>(p + i)) E(std::move(m_pData[i]));
            m_pData[i].~E();
        }
    }

    bool Grow(size_t nNeeded)
    {
        try {
            Reserve(nNeeded);
        } catch (const CAtlException&) {
            return false;
        }
        return true;
    }

    void Reserve(size_t nNeeded)
    {
        if (nNeeded <= m_nMaxSize)
            return;
        size_t nMax = NextCapacity(nNeeded);
        E* p = AllocateBlock(nMax);
        MoveInto(p, 0, m_nSize);
        free(m_pData);
        m_pData = p;
        m_nMaxSize = nMax;
    }

    // Moves the elements from iAt on nCount places up, leaving raw memory at iAt.
    void OpenGap(size_t iAt, size_t nCount)
    {
        Reserve(AddCounts(m_nSize, nCount));
        for (size_t i = m_nSize; i > iAt; --i) {
            ::new (static_cast<void*>(m_pData + i - 1 + nCount)) E(std::move(m_pData[i - 1]));
            m_pData[i - 1].~E();
        }
    }

    void DestroyRange(size_t from, size_t to) noexcept
    {
        for (size_t i = from; i < to; ++i)
            m_pData[i].~E();
    }

    E* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nMaxSize = 0;
    int m_nGrowBy = -1;
};

} // namespace ATL
