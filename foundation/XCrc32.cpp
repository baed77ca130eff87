#include "foundation/XCrc32.h"
#include "foundation/XAutoHandle.h"

#include <array>

namespace {

constexpr std::array<UINT, 256> MakeTable()
{
    std::array<UINT, 256> table{};
    for (UINT n = 0; n < 256; ++n) {
        UINT c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<UINT, 256> kTable = MakeTable();

} // namespace

UINT UpdateCrc32(const void* bytes, UINT length, UINT crc)
{
    if (!bytes)
        return crc;
    const auto* p = static_cast<const unsigned char*>(bytes);
    UINT c = ~crc;
    for (UINT i = 0; i < length; ++i)
        c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

bool GetFileCrc32(const wchar_t* path, UINT* crc)
{
    if (crc)
        *crc = 0;
    if (!path)
        return false;
    XAutoFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return false;
    UINT sum = 0;
    unsigned char block[4096];
    DWORD got = 0;
    while (ReadFile(file.Get(), block, sizeof(block), &got, nullptr) && got != 0)
        sum = UpdateCrc32(block, got, sum);
    if (crc)
        *crc = sum;
    return true;
}
