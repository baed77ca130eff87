#include "engine/NaturalCompare.h"

#include "foundation/XSystemFolder.h"

#include <windows.h>

namespace {

typedef int(WINAPI* StrCmpLogicalWFn)(const wchar_t*, const wchar_t*);

// The library and its entry point, found once. The module stays loaded until the process
// ends, so the entry point never outlives its code.
class LogicalCompare
{
public:
    LogicalCompare()
    {
        const CStringW folder = GetSystemFolder();
        if (folder.IsEmpty())
            return; // never a library of that name from anywhere else
        m_module = LoadLibraryW(folder + L"shlwapi.dll");
        if (m_module)
            m_compare =
                reinterpret_cast<StrCmpLogicalWFn>(GetProcAddress(m_module, "StrCmpLogicalW"));
    }
    ~LogicalCompare()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    LogicalCompare(const LogicalCompare&) = delete;
    LogicalCompare& operator=(const LogicalCompare&) = delete;

    StrCmpLogicalWFn Get() const { return m_compare; }

private:
    HMODULE m_module = nullptr;
    StrCmpLogicalWFn m_compare = nullptr;
};

const LogicalCompare& GetLogicalCompare()
{
    static const LogicalCompare s_compare; // built once, safely from any thread
    return s_compare;
}

} // namespace

int NaturalCompare(const wchar_t* a, const wchar_t* b)
{
    if (!a)
        a = L"";
    if (!b)
        b = L"";
    const StrCmpLogicalWFn compare = GetLogicalCompare().Get();
    return compare ? compare(a, b) : CompareTextIgnoreCase(a, b);
}

int CompareTextIgnoreCase(const wchar_t* a, const wchar_t* b)
{
    const int result =
        CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a ? a : L"", -1, b ? b : L"", -1);
    if (result == CSTR_LESS_THAN)
        return -1;
    if (result == CSTR_GREATER_THAN)
        return 1;
    return 0;
}
