// Element traits of the containers: how CAtlMap hashes and compares keys, and how
// CAtlList::Find compares elements. CElementTraits<CStringW> compares case-sensitively;
// CStringElementTraitsI<CStringW> ignores case (the run-time's upper-casing).
#pragma once

#include "atl/XString.h"

#include <cstring>
#include <cwctype>
#include <type_traits>

namespace ATL {

template <typename T> class CElementTraits
{
public:
    typedef const T& INARGTYPE;
    typedef T& OUTARGTYPE;

    static ULONG Hash(const T& element)
    {
        static_assert(std::is_scalar<T>::value,
                      "no default hash for this key type: give the map key traits");
        if constexpr (std::is_pointer<T>::value || std::is_null_pointer<T>::value) {
            return FoldHash(reinterpret_cast<UINT_PTR>(element));
        } else if constexpr (std::is_floating_point<T>::value) {
            // equal values must hash alike: 0.0 and -0.0 compare equal
            if (element == 0)
                return 0;
            unsigned long long bits = 0;
            double d = static_cast<double>(element);
            memcpy(&bits, &d, sizeof(bits));
            return FoldHash(bits);
        } else {
            return FoldHash(static_cast<unsigned long long>(element));
        }
    }
    static bool CompareElements(const T& element1, const T& element2)
    {
        return element1 == element2;
    }
    static int CompareElementsOrdered(const T& element1, const T& element2)
    {
        return element1 < element2 ? -1 : element2 < element1 ? 1 : 0;
    }

private:
    static ULONG FoldHash(unsigned long long v) { return static_cast<ULONG>(v ^ (v >> 32)); }
};

template <typename T> class CPrimitiveElementTraits : public CElementTraits<T>
{
};

template <typename T = CStringW> class CStringElementTraits
{
public:
    typedef const T& INARGTYPE;
    typedef T& OUTARGTYPE;

    static ULONG Hash(const T& str)
    {
        ULONG nHash = 0;
        for (const wchar_t* pch = str.GetString(); *pch != 0; ++pch)
            nHash = (nHash << 5) + nHash + static_cast<ULONG>(*pch);
        return nHash;
    }
    static bool CompareElements(const T& str1, const T& str2) { return str1.Compare(str2) == 0; }
    static int CompareElementsOrdered(const T& str1, const T& str2) { return str1.Compare(str2); }
};

template <typename T = CStringW> class CStringElementTraitsI
{
public:
    typedef const T& INARGTYPE;
    typedef T& OUTARGTYPE;

    static ULONG Hash(const T& str)
    {
        ULONG nHash = 0;
        for (const wchar_t* pch = str.GetString(); *pch != 0; ++pch)
            nHash = (nHash << 5) + nHash + static_cast<ULONG>(towupper(*pch));
        return nHash;
    }
    // Folds case exactly as Hash does, so equal keys always share a bin.
    static bool CompareElements(const T& str1, const T& str2)
    {
        const wchar_t* a = str1.GetString();
        const wchar_t* b = str2.GetString();
        for (; *a && *b; ++a, ++b) {
            if (towupper(*a) != towupper(*b))
                return false;
        }
        return *a == *b;
    }
    static int CompareElementsOrdered(const T& str1, const T& str2)
    {
        return str1.CompareNoCase(str2);
    }
};

template <> class CElementTraits<CStringW> : public CStringElementTraits<CStringW>
{
};

} // namespace ATL
