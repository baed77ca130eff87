// Basics shared by our small ATL layer: the exception the string and container classes
// raise, AtlThrow, and the opaque iterator type POSITION of the lists and maps.
#pragma once

#include <windows.h>

#include <cstddef>

// Passing a class object through '...' is only conditionally supported by the language:
// GCC hands over a hidden pointer to a copy, so a CStringW given to a C-style variadic
// function would be read as garbage by "%s". Make that mistake a compile error wherever
// this layer is used. CStringW::Format and the other variadic templates of this layer
// accept CStringW arguments directly (see XFormatArg); C-style variadic functions should
// become templates that pass their arguments through XFormatArg. The same warning flags a
// direct cast between a function pointer and an object pointer (also only conditionally
// supported): convert through UINT_PTR where such a cast is meant.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic error "-Wconditionally-supported"
#endif

#ifndef __ATLDEF_POSITION_DEFINED
#define __ATLDEF_POSITION_DEFINED
struct __POSITION
{
};
typedef __POSITION* POSITION;
#endif

namespace ATL {

// The exception of the string and container classes: E_OUTOFMEMORY when memory runs out,
// E_INVALIDARG for an index out of range or a bad argument, E_FAIL for a position or an
// element that is not there (an empty list's head, a null POSITION).
class CAtlException
{
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    explicit CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] void AtlThrow(HRESULT hr);

// Throws E_FAIL when the condition does not hold (ATL's ATLENSURE).
inline void AtlEnsure(bool condition, HRESULT hr = E_FAIL)
{
    if (!condition)
        AtlThrow(hr);
}

} // namespace ATL

using namespace ATL;
