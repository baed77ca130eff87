/*
 * Exercises the shell wrapper on real files in a scratch folder. The first test checks the byte
 * layout of the path lists, the second that incomplete requests stop before the shell, and the
 * rest that copies, moves, renames and deletes have their effect on disk. Results are judged by
 * the return value together with the files that exist afterwards.
 */
#include "foundation/XFileOperation.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// True for folders as well as files, as only the failure value is compared.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Keeps the shell from opening windows that would stall an unattended run. FOF_ALLOWUNDO is
// absent, so deletes made with these flags do not ask for the recycle bin.
const FILEOP_FLAGS kQuiet = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;

TEST(XFileOperation, ListLengthAndLayout)
{
    CAtlArray<CStringW> paths;
    paths.Add(CStringW(L"ab"));
    paths.Add(CStringW(L"c"));
    ASSERT_EQ(XFileOperation::GetListLength(paths), 12u);
    // Filled with '?' so that a NUL which BuildList failed to write would show up in the
    // comparison. Six characters are the 12 bytes computed above.
    std::vector<wchar_t> list(6, L'?');
    XFileOperation::BuildList(list.data(), paths);
    const wchar_t expected[] = {L'a', L'b', 0, L'c', 0, 0};
    EXPECT_EQ(memcmp(list.data(), expected, sizeof(expected)), 0);

    CAtlArray<CStringW> none;
    // Without paths only the closing NUL remains, one 2-byte character.
    EXPECT_EQ(XFileOperation::GetListLength(none), 2u);
}

// Incomplete operations are refused before the shell is called: real files stand ready,
// so a call that slipped through would leave copies behind.
TEST(XFileOperation, IncompleteOperationsNeverReachTheShell)
{
    ScratchFolder folder;
    const std::wstring a = folder.WriteFile(L"a.txt", "A");
    const std::wstring b = folder.WriteFile(L"b.txt", "B");
    const std::wstring x = folder / L"x.txt", y = folder / L"y.txt", z = folder / L"z.txt";

    // Each row breaks one rule of Execute. The rows with an empty path keep the counts equal
    // (three and three, two and two), so the count check cannot be what refuses them.
    struct Case
    {
        const char* what;
        BOOL ready;
        UINT func;
        std::vector<std::wstring> sources;
        std::vector<std::wstring> destinations;
    } cases[] = {
        {"not ready", FALSE, FO_COPY, {a}, {x}},
        {"function 0", TRUE, 0, {a}, {x}},
        {"function 5", TRUE, 5, {a}, {x}},
        {"no source", TRUE, FO_COPY, {}, {x}},
        {"no destination", TRUE, FO_COPY, {a}, {}},
        {"two sources, three destinations", TRUE, FO_COPY, {a, b}, {x, y, z}},
        {"three destinations for a move", TRUE, FO_MOVE, {a, b}, {x, y, z}},
        {"empty source path", TRUE, FO_COPY, {a, L"", b}, {x, y, z}},
        {"empty destination path", TRUE, FO_COPY, {a, b}, {x, L""}},
        {"delete without sources", TRUE, FO_DELETE, {}, {}},
    };
    for (const Case& c : cases) {
        XFileOperation op;
        for (const std::wstring& s : c.sources)
            op.AddSource(s.c_str());
        for (const std::wstring& d : c.destinations)
            op.m_destinations.Add(CStringW(d.c_str()));
        op.m_op.wFunc = c.func;
        op.m_op.fFlags = kQuiet;
        op.m_bReady = c.ready;
        bool aborted = true;
        EXPECT_FALSE(op.Execute(&aborted)) << c.what;
        // A false return alone could also come from the shell; the flag still being FALSE shows
        // that the call was never made.
        EXPECT_FALSE(op.m_bExecuted) << c.what;
    }
    EXPECT_FALSE(Exists(x));
    EXPECT_FALSE(Exists(y));
    EXPECT_FALSE(Exists(z));
    // The sources must survive too: the move row would have taken them away had it run.
    EXPECT_TRUE(Exists(a));
    EXPECT_TRUE(Exists(b));
}

TEST(XFileOperation, CopiesToOneDestinationEachOrIntoOneFolder)
{
    ScratchFolder folder;
    const std::wstring a = folder.WriteFile(L"a.txt", "alpha");
    const std::wstring b = folder.WriteFile(L"b.txt", "beta");

    // Two sources and two destinations are paired by index: a.txt becomes a2.txt and b.txt becomes
    // b2.txt.
    XFileOperation pairs;
    pairs.AddSource(a.c_str());
    pairs.AddSource(b.c_str());
    pairs.m_destinations.Add(CStringW((folder / L"a2.txt").c_str()));
    pairs.m_destinations.Add(CStringW((folder / L"b2.txt").c_str()));
    pairs.m_op.wFunc = FO_COPY;
    pairs.m_op.fFlags = kQuiet;
    pairs.m_bReady = TRUE;
    // Starts as true so that the false expected below proves that Execute wrote it.
    bool aborted = true;
    ASSERT_TRUE(pairs.Execute(&aborted));
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(pairs.m_bExecuted);
    // Execute adds the flag to m_op itself, so it can still be read after the call.
    EXPECT_TRUE(pairs.m_op.fFlags & FOF_MULTIDESTFILES);
    EXPECT_EQ(ReadFileBytes(folder / L"a2.txt"), "alpha");
    EXPECT_EQ(ReadFileBytes(folder / L"b2.txt"), "beta");

    // The folder is made first, so the single destination names an existing folder and the copies
    // keep their own file names inside it.
    CreateDirectoryW((folder / L"sub").c_str(), nullptr);
    XFileOperation intoFolder;
    intoFolder.AddSource(a.c_str());
    intoFolder.AddSource(b.c_str());
    intoFolder.m_destinations.Add(CStringW((folder / L"sub").c_str()));
    intoFolder.m_op.wFunc = FO_COPY;
    intoFolder.m_op.fFlags = kQuiet;
    intoFolder.m_bReady = TRUE;
    ASSERT_TRUE(intoFolder.Execute(nullptr));
    EXPECT_FALSE(intoFolder.m_op.fFlags & FOF_MULTIDESTFILES);
    EXPECT_EQ(ReadFileBytes(folder / L"sub\\a.txt"), "alpha");
    EXPECT_EQ(ReadFileBytes(folder / L"sub\\b.txt"), "beta");
}

TEST(XFileOperation, MovesRenamesAndDeletes)
{
    ScratchFolder folder;
    const std::wstring a = folder.WriteFile(L"a.txt", "alpha");
    const std::wstring b = folder.WriteFile(L"b.txt", "beta");

    // Builds a fresh object for each call, as one object serves one operation. An empty target
    // leaves the destination list empty, which is the form a delete takes.
    auto run = [](UINT func, const std::wstring& from, const std::wstring& to) {
        XFileOperation op;
        op.AddSource(from.c_str());
        if (!to.empty())
            op.m_destinations.Add(CStringW(to.c_str()));
        op.m_op.wFunc = func;
        op.m_op.fFlags = kQuiet;
        op.m_bReady = TRUE;
        return op.Execute(nullptr);
    };

    EXPECT_TRUE(run(FO_MOVE, a, folder / L"moved.txt"));
    EXPECT_FALSE(Exists(a));
    EXPECT_EQ(ReadFileBytes(folder / L"moved.txt"), "alpha");

    EXPECT_TRUE(run(FO_RENAME, b, folder / L"renamed.txt"));
    EXPECT_FALSE(Exists(b));
    EXPECT_EQ(ReadFileBytes(folder / L"renamed.txt"), "beta");

    // Works on the file that the rename above produced, so the order of these steps matters.
    EXPECT_TRUE(run(FO_DELETE, folder / L"renamed.txt", L""));
    EXPECT_FALSE(Exists(folder / L"renamed.txt"));

    // A source that is not there is a failure the shell reports, shown to nobody.
    EXPECT_FALSE(run(FO_COPY, folder / L"nothing.txt", folder / L"copy.txt"));
    EXPECT_FALSE(Exists(folder / L"copy.txt"));
}

TEST(XFileOperation, DeleteToRecycleBinOfAMissingFileFails)
{
    ScratchFolder folder;
    // The path is not empty, so it passes the checks in Execute and the failure comes from the
    // shell; the silent flags keep it from showing an error window.
    EXPECT_FALSE(DeleteToRecycleBin((folder / L"missing.jpg").c_str()));
    EXPECT_FALSE(DeleteToRecycleBin(nullptr));
}

} // namespace
