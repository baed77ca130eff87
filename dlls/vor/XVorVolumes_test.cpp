// Which files make up an archive: split files by number, RAR volume sets by their header.
#include "dlls/vor/XVorVolumes.h"
#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The start of a RAR 4 file: marker block and main header with the given flags.
std::string Rar4(unsigned char flags)
{
    return std::string("Rar!\x1a\x07\x00", 7) + std::string("\x00\x00\x73", 3) +
           std::string(1, static_cast<char>(flags)) + std::string("\x00\x0d\x00", 3) +
           std::string(6, '\0');
}

// The start of a RAR 5 file: signature and main header (CRC, size, type 1, header flags 0,
// archive flags).
std::string Rar5(unsigned char archiveFlags)
{
    return std::string("Rar!\x1a\x07\x01\x00", 8) + std::string(4, '\0') + "\x03\x01" +
           std::string(1, '\0') + std::string(1, static_cast<char>(archiveFlags)) +
           std::string(8, '\0');
}

std::vector<std::wstring> Found(const std::wstring& path, const ScratchFolder& scratch)
{
    CAtlArray<CStringW> volumes;
    FindVolumes(path.c_str(), volumes);
    std::vector<std::wstring> names;
    for (size_t i = 0; i < volumes.GetCount(); ++i)
        names.push_back(std::wstring(volumes[i]).substr(scratch.Path().size() + 1));
    return names;
}

} // namespace

TEST(XVorVolumes, SplitFilesAndRarSets)
{
    ScratchFolder scratch;
    for (const wchar_t* name : {L"a.7z.001", L"a.7z.002", L"a.7z.003", L"a.7z.005"})
        scratch.WriteFile(name, "x");
    EXPECT_EQ(Found(scratch / L"a.7z.001", scratch),
              (std::vector<std::wstring>{L"a.7z.001", L"a.7z.002", L"a.7z.003"}));
    EXPECT_EQ(Found(scratch / L"a.7z.002", scratch),
              (std::vector<std::wstring>{L"a.7z.002", L"a.7z.003"}));

    scratch.WriteFile(L"b.part01.rar", Rar4(0x01));
    scratch.WriteFile(L"b.part02.rar", Rar4(0x01));
    scratch.WriteFile(L"b.part2.rar", Rar4(0x01));
    EXPECT_EQ(Found(scratch / L"b.part01.rar", scratch),
              (std::vector<std::wstring>{L"b.part01.rar", L"b.part02.rar"}));

    scratch.WriteFile(L"c.rar", Rar4(0x01));
    scratch.WriteFile(L"c.r00", "x");
    scratch.WriteFile(L"c.r01", "x");
    EXPECT_EQ(Found(scratch / L"c.rar", scratch),
              (std::vector<std::wstring>{L"c.rar", L"c.r00", L"c.r01"}));

    // a RAR that is no volume keeps a stray file of the same name out
    scratch.WriteFile(L"d.rar", Rar4(0x08));
    scratch.WriteFile(L"d.r00", "x");
    EXPECT_EQ(Found(scratch / L"d.rar", scratch), (std::vector<std::wstring>{L"d.rar"}));

    scratch.WriteFile(L"e.part1.rar", Rar5(0x01));
    scratch.WriteFile(L"e.part2.rar", Rar5(0x01));
    scratch.WriteFile(L"f.part1.rar", Rar5(0x04));
    scratch.WriteFile(L"f.part2.rar", Rar5(0x04));
    EXPECT_TRUE(IsRarVolumeSet((scratch / L"e.part1.rar").c_str()));
    EXPECT_FALSE(IsRarVolumeSet((scratch / L"f.part1.rar").c_str()));
    EXPECT_EQ(Found(scratch / L"e.part1.rar", scratch).size(), 2u);
    EXPECT_EQ(Found(scratch / L"f.part1.rar", scratch).size(), 1u);

    scratch.WriteFile(L"g.jpg", "x");
    scratch.WriteFile(L"g.jpg.002", "x");
    EXPECT_EQ(Found(scratch / L"g.jpg", scratch).size(), 1u);
    EXPECT_FALSE(IsRarVolumeSet((scratch / L"missing.rar").c_str()));
}
