// The archive manager against an in-process mock of the archive library (MockVor), and the
// wrapper CVorLib on its own.
#include "engine/CArchiveManager.h"
#include "engine/CMemVorOutStrea.h"
#include "engine/CVorLib.h"
#include "foundation/XFileSystem.h"
#include "foundation/XPath.h"
#include "tests/engine/MockVor.h"
#include "tests/vor/VorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// A world with three plain archives X, Y, Z as real files of the scratch folder.
struct ManagerWorld
{
    ManagerWorld() : use(world)
    {
        for (const wchar_t* name : {L"X.zip", L"Y.zip", L"Z.zip"}) {
            std::wstring path = scratch.WriteFile(name, "archive");
            MockVorArchive archive;
            archive.entries.push_back({L"a.jpg", std::string("page of ") + char(name[0])});
            archive.entries.push_back({L"b.jpg", "second"});
            world.archives[path] = archive;
        }
    }
    std::wstring Path(const wchar_t* name) { return scratch / name; }
    int Opens(const wchar_t* name) { return world.opens[Path(name)]; }

    ScratchFolder scratch;
    MockVorWorld world;
    MockVorWorld::Use use;
};

// The user's temporary folder ("TMP" and "TEMP") points at a scratch folder while it lives.
// What other processes keep in the real one (a viewer still running, or one that was ended
// before it could delete its folder) is theirs: a test that counts the folders of "PN" must
// not meet it.
class OwnTempFolder
{
public:
    OwnTempFolder()
    {
        for (int i = 0; i < 2; i++) {
            wchar_t value[MAX_PATH + 1] = L"";
            const DWORD n = GetEnvironmentVariableW(kNames[i], value, MAX_PATH + 1);
            m_had[i] = n > 0 && n <= MAX_PATH;
            m_saved[i] = value;
            SetEnvironmentVariableW(kNames[i], (m_scratch.Path() + L"\\").c_str());
        }
    }
    ~OwnTempFolder()
    {
        for (int i = 0; i < 2; i++)
            SetEnvironmentVariableW(kNames[i], m_had[i] ? m_saved[i].c_str() : nullptr);
    }
    OwnTempFolder(const OwnTempFolder&) = delete;
    OwnTempFolder& operator=(const OwnTempFolder&) = delete;

private:
    static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
    ScratchFolder m_scratch;
    bool m_had[2];
    std::wstring m_saved[2];
};

std::string Written(const CMemVorOutStrea& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetWritten());
}

} // namespace

TEST(CArchiveManager, ReusesAndAlternatesTheTwoObjects)
{
    ManagerWorld w;
    CArchiveManager manager(MockVorFactory);
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    CVorLib* first = manager.Current();
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(manager.Current(), first);
    EXPECT_EQ(w.Opens(L"X.zip"), 1) << "the same path twice opens it once";

    ASSERT_TRUE(manager.Open(w.Path(L"Y.zip").c_str(), nullptr, nullptr, false));
    CVorLib* second = manager.Current();
    EXPECT_NE(second, first);
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(manager.Current(), first) << "the archive before stays open beside the new one";
    EXPECT_EQ(w.Opens(L"X.zip"), 1);
    ASSERT_TRUE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), "page of X");

    // X is current in the first object: Z replaces Y in the second
    ASSERT_TRUE(manager.Open(w.Path(L"Z.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(manager.Current(), second);
    ASSERT_TRUE(manager.Open(w.Path(L"Y.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.Opens(L"Y.zip"), 2) << "Y was closed for Z";
    EXPECT_EQ(manager.Current(), first);

    // reopen opens again even when held
    ASSERT_TRUE(manager.Open(w.Path(L"Y.zip").c_str(), nullptr, nullptr, true));
    EXPECT_EQ(w.Opens(L"Y.zip"), 3);

    CAtlArray<CStringW> volumes;
    EXPECT_EQ(manager.GetVolumes(volumes), 1);
    ASSERT_EQ(volumes.GetCount(), 1u);
    EXPECT_STREQ(volumes[0], w.Path(L"Y.zip").c_str());
    EXPECT_EQ(manager.Current(), nullptr) << "the volumes are listed, then closed";
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.Opens(L"X.zip"), 2);
}

TEST(CArchiveManager, ASizeChangeOpensAgain)
{
    ManagerWorld w;
    CArchiveManager manager(MockVorFactory);
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    w.scratch.WriteFile(L"X.zip", "archive, grown");
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.Opens(L"X.zip"), 2);
    ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.Opens(L"X.zip"), 2);
}

TEST(CArchiveManager, WrongPasswordIsTriedOnceWithout)
{
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    w.world.archives[path].password = L"pw";
    vortest::TestEventSink sink;
    sink.password = L"pw";

    CArchiveManager manager(MockVorFactory);
    manager.SetPassword(L"bad");
    CArchiveInfo info;
    ASSERT_TRUE(manager.Open(path.c_str(), &info, &sink, false));
    EXPECT_EQ(sink.passwordRequests, 1) << "asked through the sink on the retry";
    EXPECT_TRUE(manager.Password().IsEmpty()) << "the wrong password is forgotten";
    EXPECT_EQ(info.passwordNeeded, 1);
    EXPECT_EQ(info.format, VOR_FORMAT_ZIP);

    // without a sink the retry cannot get one
    CArchiveManager other(MockVorFactory);
    other.SetPassword(L"bad");
    EXPECT_FALSE(other.Open(path.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(other.LastError(), VOR_ERR_NEED_PASSWORD);
    other.SetPassword(L"pw");
    EXPECT_TRUE(other.Open(path.c_str(), nullptr, nullptr, false));
}

// "outer?inner": the outer archive is extracted whole into its folder once; later opens
// (of this manager or another) take the extracted file.
TEST(CArchiveManager, NestedAddresses)
{
    ManagerWorld w;
    std::wstring outer = w.Path(L"X.zip");
    w.world.archives[outer].entries.push_back({L"sub\\inner.zip", "MOCK:inner"});
    MockVorArchive inner;
    inner.entries.push_back({L"c.jpg", "inside"});
    w.world.archives[L"inner"] = inner;
    std::wstring nested = outer + L"?sub\\inner.zip";

    CArchiveManager manager(MockVorFactory);
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(nested.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.world.extractAll, 1);
    CStringW file =
        JoinPath(CArchiveManager::GetTempFolder(outer.c_str()), L"sub\\inner.zip", L"\\");
    EXPECT_TRUE(FileExists(file));
    EXPECT_STREQ(manager.Current()->GetLogicalPath(), nested.c_str());
    ASSERT_TRUE(manager.ExtractToMemory(L"c.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), "inside");
    ASSERT_TRUE(manager.Open(nested.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.world.opens[std::wstring(file)], 1) << "reused";

    CArchiveManager later(MockVorFactory);
    ASSERT_TRUE(later.Open(nested.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.world.extractAll, 1) << "the extracted file serves later opens";
    EXPECT_EQ(w.world.opens[outer], 1);

    // an inner name that would leave the folder opens nothing and writes nothing
    std::wstring evil = outer + L"?..\\..\\evil.zip";
    EXPECT_FALSE(later.Open(evil.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.world.opens[outer], 1);
    EXPECT_FALSE(later.Open((outer + L"?missing.zip").c_str(), nullptr, nullptr, false));
    EXPECT_EQ(w.world.extractAll, 2) << "a missing inner file extracts the outer again";
    CArchiveManager::DeleteProcessTempFolder();
}

TEST(CArchiveManager, SolidArchivesAreExtractedOnce)
{
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    MockVorArchive& archive = w.world.archives[path];
    archive.solid = true;
    archive.entries[0].data = std::string(5000, 'L');
    CArchiveManager manager(MockVorFactory);
    manager.SetPassOverLimit(-1); // never an entry from the archive while it fits whole
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    ASSERT_TRUE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), std::string(5000, 'L'));
    ASSERT_TRUE(manager.ExtractToMemory(L"b.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), "second");
    EXPECT_EQ(stream.GetCapacity(), 5000) << "the block only grows";
    EXPECT_EQ(w.world.extractAll, 1);
    EXPECT_EQ(w.world.extractToStream, 0);

    // the memory stream refusing the size: a failure with a code, nothing read
    vortest::StringOutStream refusing;
    refusing.refuseSize = true;
    EXPECT_FALSE(manager.ExtractToMemory(L"a.jpg", nullptr, &refusing));
    EXPECT_EQ(manager.LastError(), VOR_ERR_NO_MEMORY);
    EXPECT_EQ(refusing.data, "");

    CStringW target;
    ASSERT_TRUE(manager.ExtractToFile(L"b.jpg", nullptr, target));
    EXPECT_EQ(ReadFileBytes(std::wstring(target)), "second");
    EXPECT_EQ(w.world.extractAll, 1) << "the extracted file is taken as it is";
    CArchiveManager::DeleteProcessTempFolder();
}

// Entries of a solid archive that the reader reaches by decoding at most the pass-over limit
// of other entries come from the archive (the first page is never kept waiting for the
// whole extraction); one farther away extracts the archive whole, once, and from then on
// the files serve.
TEST(CArchiveManager, SolidEntriesNearTheReaderComeFromTheArchive)
{
    OwnTempFolder temp;
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    MockVorArchive& archive = w.world.archives[path];
    archive.solid = true;
    archive.entries[0].data = std::string(5000, 'L');
    archive.entries.push_back({L"c.jpg", std::string(100, 'c')});
    archive.entries.push_back({L"d.jpg", "fourth"});
    CArchiveManager manager(MockVorFactory);
    manager.SetPassOverLimit(100);
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    const CStringW folder = CArchiveManager::GetTempFolder(path.c_str());
    const struct
    {
        const wchar_t* name;
        bool whole; // whether the archive is in its folder afterwards
        int streams; // entries read from the archive so far
    } steps[] = {
        {L"a.jpg", false, 1}, // the first entry: nothing to pass over
        {L"b.jpg", false, 2}, // the next one
        {L"d.jpg", false, 3}, // 100 bytes of c.jpg passed over: within the limit
        {L"a.jpg", false, 4}, // back to the start: nothing before it
        {L"d.jpg", true, 4},  // 106 bytes of b.jpg and c.jpg: extracted whole
        {L"c.jpg", true, 5},  // 6 bytes after a.jpg: from the archive, files or not
        {L"b.jpg", true, 5},  // 5000 bytes from the start: from the files
        {L"a.jpg", true, 6},  // nothing before it
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.name);
        ASSERT_TRUE(manager.ExtractToMemory(step.name, nullptr, &stream));
        const MockVorEntry& entry = *std::find_if(
            archive.entries.begin(), archive.entries.end(),
            [&](const MockVorEntry& e) { return e.name == step.name; });
        EXPECT_EQ(Written(stream), entry.data);
        EXPECT_EQ(PathExists(folder), step.whole);
        EXPECT_EQ(w.world.extractToStream, step.streams);
    }
    EXPECT_EQ(w.world.extractAll, 1);

    // the archive opened again reads from its start: c.jpg (near a.jpg, the entry read
    // last) now lies 5006 bytes away
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, true));
    DeleteFolderTree(folder, true);
    ASSERT_TRUE(manager.ExtractToMemory(L"c.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), std::string(100, 'c'));
    EXPECT_EQ(w.world.extractAll, 2);
    EXPECT_EQ(w.world.extractToStream, 6);
    CArchiveManager::DeleteProcessTempFolder();
}

// A solid archive larger than the manager's bound is never extracted whole: each entry is
// read from the archive, nothing goes into the temporary folder.
TEST(CArchiveManager, SolidArchiveOverTheBoundIsReadEntryByEntry)
{
    OwnTempFolder temp;
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    MockVorArchive& archive = w.world.archives[path];
    archive.solid = true;
    archive.entries[0].data = std::string(5000, 'L');
    CArchiveManager manager(MockVorFactory);
    manager.SetExtractLimit(5005); // 5000 + 6 bytes: one over
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    ASSERT_TRUE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), std::string(5000, 'L'));
    ASSERT_TRUE(manager.ExtractToMemory(L"b.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), "second");
    EXPECT_EQ(w.world.extractAll, 0);
    EXPECT_EQ(w.world.extractToStream, 2);
    CStringW target;
    EXPECT_FALSE(manager.ExtractToFile(L"b.jpg", nullptr, target));
    EXPECT_FALSE(PathExists(CArchiveManager::GetProcessTempFolder()));

    manager.SetExtractLimit(5006); // within the bound: extracted whole once
    manager.SetPassOverLimit(-1);
    ASSERT_TRUE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(w.world.extractAll, 1);
    CArchiveManager::DeleteProcessTempFolder();
}

// A failure never leaves an earlier entry's bytes or code behind: the engine decodes the
// written bytes only when the last error says damaged data.
TEST(CArchiveManager, NoStaleErrorOrBytes)
{
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    w.world.archives[path].entries[0].damaged = true;
    CArchiveManager manager(MockVorFactory);
    CMemVorOutStrea stream;
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    EXPECT_FALSE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(manager.LastError(), VOR_ERR_DAMAGED);
    EXPECT_EQ(Written(stream), "page");

    EXPECT_FALSE(manager.ExtractToMemory(L"missing.jpg", nullptr, &stream));
    EXPECT_EQ(manager.LastError(), 0u);
    EXPECT_EQ(stream.GetWritten(), 0);

    // the solid road failing to extract: its own code, and still no old bytes
    manager.SetPassOverLimit(-1);
    w.world.archives[path].solid = true;
    w.world.archives[path].extractAllFails = true;
    ASSERT_TRUE(manager.ExtractToMemory(L"b.jpg", nullptr, &stream) == false);
    EXPECT_EQ(manager.LastError(), VOR_ERR_DAMAGED);
    EXPECT_EQ(stream.GetWritten(), 0);
}

TEST(CArchiveManager, ExtractToFileRefusesNamesOutsideItsFolder)
{
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    w.world.archives[path].entries.push_back({L"..\\..\\evil.jpg", "evil"});
    CArchiveManager manager(MockVorFactory);
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    CStringW target;
    EXPECT_FALSE(manager.ExtractToFile(L"..\\..\\evil.jpg", nullptr, target));
    EXPECT_EQ(w.world.extractToFolder, 0);
    ASSERT_TRUE(manager.ExtractToFile(L"a.jpg", nullptr, target));
    EXPECT_STREQ(target, JoinPath(CArchiveManager::GetTempFolder(path.c_str()), L"a.jpg", L"\\"));
    ASSERT_TRUE(manager.ExtractToFile(L"a.jpg", nullptr, target));
    EXPECT_EQ(w.world.extractToFolder, 1) << "an existing target is taken";
    CArchiveManager::DeleteProcessTempFolder();
}

TEST(CArchiveManager, OptionsAndNoLibrary)
{
    {
        // The library is loaded by the first opening, on the thread that uses the manager,
        // not by the constructor (the window's thread, while the program starts).
        ManagerWorld w;
        CArchiveManager manager(MockVorFactory);
        EXPECT_EQ(manager.CloseAll(), 1);
        EXPECT_EQ(w.world.objects, 0);
        EXPECT_TRUE(w.world.options.empty());
        ASSERT_TRUE(manager.Open(w.Path(L"X.zip").c_str(), nullptr, nullptr, false));
        EXPECT_EQ(w.world.objects, 2);
        EXPECT_EQ(w.world.options, (std::vector<int>{1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0}));
        ASSERT_TRUE(manager.Open(w.Path(L"Y.zip").c_str(), nullptr, nullptr, false));
        EXPECT_EQ(w.world.objects, 2);
    }
    // no object: every open fails with the wrapper's code, nothing crashes
    CArchiveManager manager(MockVorFactory);
    CMemVorOutStrea stream;
    CArchiveInfo info;
    EXPECT_FALSE(manager.Open(L"C:\\no\\archive.zip", &info, nullptr, false));
    EXPECT_EQ(manager.LastError(), VOR_ERR_NO_LIBRARY);
    EXPECT_EQ(info.format, VOR_FORMAT_NONE);
    EXPECT_FALSE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream));
    EXPECT_EQ(manager.CloseAll(), 1);

    CVorLib lib;
    EXPECT_FALSE(lib.HasObject());
    EXPECT_EQ(lib.GetArchiveFormat(), 255);
    EXPECT_EQ(lib.Reserved8(), 255);
    EXPECT_EQ(lib.Reserved10(), 255);
    EXPECT_EQ(lib.Reserved1(), 0);
    EXPECT_EQ(lib.GetLastErrorCode(), VOR_ERR_NO_LIBRARY);
    EXPECT_EQ(lib.FindFileIndex(L"a", nullptr, 0), -1);
    EXPECT_EQ(lib.Open(L"a.zip", L""), 0);
    EXPECT_EQ(lib.GetFileItem(0), nullptr);
    EXPECT_EQ(lib.Load(L"C:\\no\\such\\Vor32.dll"), VOR_ERR_LOAD_LIBRARY);
    EXPECT_EQ(lib.Load(L"kernel32.dll"), VOR_ERR_NO_FACTORY);
    EXPECT_FALSE(lib.HasObject());
}

TEST(CArchiveManager, TempFolders)
{
    OwnTempFolder temp;
    CStringW a = CArchiveManager::GetTempFolder(L"C:\\comics\\a.zip");
    EXPECT_STREQ(a, CArchiveManager::GetTempFolder(L"C:\\comics\\a.zip"));
    EXPECT_STRNE(a, CArchiveManager::GetTempFolder(L"C:\\Comics\\a.zip")) << "letter case counts";
    CStringW own = CArchiveManager::GetProcessTempFolder();
    EXPECT_EQ(a.Find(own), 0);
    EXPECT_EQ(a.GetLength(), own.GetLength() + 33) << "\\ and 32 hex digits";
    EXPECT_EQ(own.Find(GetTempFolder() + L"PN\\"), 0);

    // deleting this process's folder leaves another instance's folder alone
    CStringW root = GetTempFolder() + L"PN";
    CStringW other = root + L"\\1-other";
    ASSERT_TRUE(CreateFolderTree(other));
    ASSERT_TRUE(CreateFolderTree(a));
    CArchiveManager::DeleteProcessTempFolder();
    EXPECT_FALSE(PathExists(own));
    EXPECT_TRUE(PathExists(other));
    RemoveDirectoryW(other);
    CArchiveManager::DeleteProcessTempFolder();
    EXPECT_FALSE(PathExists(root)) << "an empty PN goes too";
}

// At start the folders of ended processes go: one whose process has ended, one whose id a
// later process took; the folders of running processes and names of another form stay.
TEST(CArchiveManager, FoldersOfEndedProcessesGo)
{
    OwnTempFolder temp;
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &si, &pi))
        << "error " << GetLastError();
    const CStringW running = CArchiveManager::GetProcessTempFolder(pi.hProcess);
    const CStringW own = CArchiveManager::GetProcessTempFolder();
    const CStringW root = GetParentFolder(own);
    CStringW reused;
    reused.Format(L"%lu-%08lx%08lx", GetCurrentProcessId(), 1ul, 2ul); // our id, not our start
    for (const CStringW& folder :
         {own, running, root + reused, root + L"notours", root + L"12-abc"})
        ASSERT_TRUE(CreateFolderTree(folder + L"\\sub")) << folder.GetString();
    // the ended one holds a name the plain path form cannot reach
    STARTUPINFOW si2 = {sizeof(si2)};
    PROCESS_INFORMATION ended = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &si2, &ended))
        << "error " << GetLastError();
    const CStringW endedFolder = CArchiveManager::GetProcessTempFolder(ended.hProcess);
    TerminateProcess(ended.hProcess, 1);
    WaitForSingleObject(ended.hProcess, INFINITE);
    CloseHandle(ended.hThread);
    CloseHandle(ended.hProcess);
    ASSERT_TRUE(CreateFolderTree(MakeLongPath(endedFolder + L"\\dot.")));
    WriteWholeFile(std::wstring(MakeLongPath(endedFolder + L"\\dot.\\page.")), "x");

    EXPECT_FALSE(CArchiveManager::IsOfEndedProcess(GetFileName(own)));
    EXPECT_FALSE(CArchiveManager::IsOfEndedProcess(GetFileName(running)));
    EXPECT_TRUE(CArchiveManager::IsOfEndedProcess(reused));
    EXPECT_TRUE(CArchiveManager::IsOfEndedProcess(GetFileName(endedFolder)));
    CArchiveManager::DeleteEndedProcessTempFolders();
    EXPECT_TRUE(PathExists(own));
    EXPECT_TRUE(PathExists(running));
    EXPECT_TRUE(PathExists(root + L"notours"));
    EXPECT_TRUE(PathExists(root + L"12-abc"));
    EXPECT_FALSE(PathExists(root + reused));
    EXPECT_FALSE(PathExists(MakeLongPath(endedFolder)));

    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CArchiveManager::DeleteEndedProcessTempFolders();
    EXPECT_FALSE(PathExists(running)) << "its process has ended now";
    for (const wchar_t* name : {L"notours", L"12-abc"})
        DeleteFolderTree(root + name, false);
    CArchiveManager::DeleteProcessTempFolder();
    EXPECT_FALSE(PathExists(root.Left(root.GetLength() - 1))) << "an empty PN goes too";
}

TEST(CMemVorOutStrea, GrowsAndRestarts)
{
    CMemVorOutStrea stream;
    EXPECT_EQ(stream.Open(nullptr), 1);
    ASSERT_TRUE(stream.SetSize(10));
    EXPECT_TRUE(stream.Write("0123456789", 10));
    EXPECT_FALSE(stream.Write("x", 1)) << "nothing beyond the capacity";
    EXPECT_EQ(stream.GetWritten(), 10);
    // a smaller entry keeps the block and writes from 0 after Open
    const BYTE* block = stream.GetBuffer();
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(4));
    EXPECT_TRUE(stream.Write("abcd", 4));
    EXPECT_EQ(stream.GetBuffer(), block);
    EXPECT_EQ(stream.GetCapacity(), 10);
    EXPECT_EQ(Written(stream), "abcd");
    // sizes the int capacity cannot hold are refused, never cut
    EXPECT_FALSE(stream.SetSize(0x100000004LL));
    EXPECT_FALSE(stream.SetSize(-1));
    EXPECT_EQ(stream.GetCapacity(), 10);
    EXPECT_EQ(stream.Flush(), 1);
    EXPECT_EQ(stream.Close(0), 1);
}

// An entry of unknown size is announced again as it grows: the bytes so far stay. A block
// that a decode still holds (Share) is never written again: the next entry gets its own.
TEST(CMemVorOutStrea, GrowingKeepsTheBytesASharedBlockIsLeftAlone)
{
    CMemVorOutStrea stream;
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(4));
    EXPECT_TRUE(stream.Write("abcd", 4));
    ASSERT_TRUE(stream.SetSize(10));
    EXPECT_TRUE(stream.Write("ef", 2));
    EXPECT_EQ(Written(stream), "abcdef");
    EXPECT_FALSE(stream.SetSize(5)) << "less than is written";

    std::shared_ptr<const BYTE> held = stream.Share();
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(6));
    EXPECT_TRUE(stream.Write("XYZ", 3));
    EXPECT_NE(stream.GetBuffer(), held.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.get()), 6), "abcdef");
    held.reset();
    const BYTE* block = stream.GetBuffer();
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(2));
    EXPECT_EQ(stream.GetBuffer(), block) << "no longer shared: kept";
}

// An entry over the limit is refused before its block is asked for; a block far larger than
// the next entry needs is given back for one of that entry's size.
TEST(CMemVorOutStrea, LimitAndGivingBackALargeBlock)
{
    CMemVorOutStrea stream;
    stream.SetLimit(1000);
    EXPECT_FALSE(stream.SetSize(1001));
    EXPECT_EQ(stream.GetCapacity(), 0);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_TRUE(stream.SetSize(1000));
    stream.SetLimit(INT_MAX);

    const int large = CMemVorOutStrea::kKeptBytes + 4096;
    ASSERT_TRUE(stream.SetSize(large));
    const int block = stream.GetCapacity();
    EXPECT_EQ(block, large + large / 8) << "room for a larger entry after it";
    ASSERT_TRUE(stream.SetSize(block / 2 + 1)); // half of the block or more: kept
    EXPECT_EQ(stream.GetCapacity(), block);
    ASSERT_TRUE(stream.SetSize(5000)); // far smaller: the block goes back
    EXPECT_EQ(stream.GetCapacity(), 5000) << "below 1 MiB: no room added";
    ASSERT_TRUE(stream.SetSize(100)); // within kKeptBytes: kept
    EXPECT_EQ(stream.GetCapacity(), 5000);
    // the added room stops at the limit
    stream.SetLimit(3 << 20);
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(3 << 20));
    EXPECT_EQ(stream.GetCapacity(), 3 << 20);
}

// Paging on: the block a decode still reads is left alone and kept as the spare; once the
// decode lets it go, the entry after the next is written into it again (no new memory),
// while the other block is held by its own decode. A spare still held is not taken, and
// an entry a little larger than the last fits its block.
TEST(CMemVorOutStrea, BlocksTakeTurnsWhileDecodesHoldThem)
{
    const int page = 8 << 20;
    CMemVorOutStrea stream;
    const auto entry = [&stream](int size, char fill) {
        stream.Open(nullptr);
        EXPECT_TRUE(stream.SetSize(size));
        const std::string bytes(static_cast<size_t>(size), fill);
        EXPECT_TRUE(stream.Write(bytes.data(), static_cast<UINT>(size)));
        return stream.Share();
    };
    std::shared_ptr<const BYTE> first = entry(page, 'a');
    const BYTE* firstBlock = first.get();
    std::shared_ptr<const BYTE> second = entry(page + page / 8, 'b'); // the first still read
    const BYTE* secondBlock = second.get();
    EXPECT_NE(secondBlock, firstBlock);
    EXPECT_EQ(first.get()[page - 1], 'a') << "a block a decode reads is not written";
    std::shared_ptr<const BYTE> third = entry(page, 'c'); // both still read: a third block
    EXPECT_NE(third.get(), firstBlock);
    EXPECT_NE(third.get(), second.get());

    second.reset(); // that decode ends: its block is the spare now
    stream.Open(nullptr);
    ASSERT_TRUE(stream.SetSize(page + 1000));
    // (a block that was freed and made anew, even at the same address, no longer holds
    // the second entry's bytes)
    ASSERT_GE(stream.GetCapacity(), page + page / 8);
    EXPECT_EQ(stream.GetBuffer(), secondBlock);
    EXPECT_EQ(stream.GetBuffer()[page + page / 8 - 1], 'b') << "the spare, written before";
    std::shared_ptr<const BYTE> fourth = entry(page + 1000, 'd');
    const BYTE* reused = fourth.get();
    first.reset();
    third.reset();
    fourth.reset();
    std::shared_ptr<const BYTE> fifth = entry(page, 'e'); // nothing read: the block stays
    EXPECT_EQ(fifth.get(), reused);
    EXPECT_EQ(Written(stream), std::string(static_cast<size_t>(page), 'e'));
}

// The manager hands the limit through: an entry over it fails with the memory code and
// leaves no block behind.
TEST(CArchiveManager, EntryOverTheStreamsLimitIsRefused)
{
    ManagerWorld w;
    std::wstring path = w.Path(L"X.zip");
    w.world.archives[path].entries[0].data = std::string(5000, 'L');
    for (bool solid : {false, true}) {
        w.world.archives[path].solid = solid;
        CArchiveManager manager(MockVorFactory);
        CMemVorOutStrea stream;
        stream.SetLimit(4999);
        ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, true));
        EXPECT_FALSE(manager.ExtractToMemory(L"a.jpg", nullptr, &stream)) << solid;
        EXPECT_EQ(manager.LastError(), VOR_ERR_NO_MEMORY) << solid;
        EXPECT_EQ(stream.GetCapacity(), 0) << solid;
        ASSERT_TRUE(manager.ExtractToMemory(L"b.jpg", nullptr, &stream)) << solid;
        EXPECT_EQ(Written(stream), "second");
    }
    CArchiveManager::DeleteProcessTempFolder();
}

// The manager over the real library (dll\Vor32.dll beside the test program) and the
// archives of dlls/vor/make-fixtures.sh.

TEST(CArchiveManagerWithLibrary, PagesOfZipAndSolidArchives)
{
    CMemVorOutStrea stream;
    CArchiveManager manager;
    manager.SetPassOverLimit(0); // from the last entry backwards: every jump extracts whole
    for (const char* archive : {"pages.zip", "nonsolid.7z", "solid.7z", "pages.tar.gz"}) {
        SCOPED_TRACE(archive);
        std::wstring path = vortest::Fixture(archive);
        ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
        CVorLib* lib = manager.Current();
        std::vector<int> order;
        for (int i = lib->GetFileItemCount() - 1; i >= 0; i -= 3)
            order.push_back(i);
        order.push_back(0);
        for (int index : order) {
            CVorFileItem* item = lib->GetFileItem(index);
            ASSERT_NE(item, nullptr);
            std::string name;
            for (const wchar_t* p = item->name; *p; ++p)
                name += *p == L'\\' ? '/' : static_cast<char>(*p);
            ASSERT_TRUE(manager.ExtractToMemory(item->name, item->name8, &stream)) << name;
            EXPECT_EQ(Written(stream), vortest::Source(name)) << name;
        }
    }
    // the solid ones went to their folders whole, once: a file changed there is what the
    // next extraction reads (p3.jpg: p2.jpg lies between it and p1.jpg, the entry read last)
    CStringW folder = CArchiveManager::GetTempFolder(vortest::Fixture("solid.7z").c_str());
    EXPECT_EQ(ReadFileBytes(std::wstring(folder + L"\\big.jpg")), vortest::Source("big.jpg"));
    WriteWholeFile(std::wstring(folder + L"\\p3.jpg"), "changed");
    ASSERT_TRUE(manager.Open(vortest::Fixture("solid.7z").c_str(), nullptr, nullptr, false));
    ASSERT_TRUE(manager.ExtractToMemory(L"p3.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), "changed");
    EXPECT_FALSE(PathExists(CArchiveManager::GetTempFolder(vortest::Fixture("pages.zip").c_str())))
        << "a zip is read entry by entry, never extracted to files";
    CArchiveManager::DeleteProcessTempFolder();
}

// Pages turned forwards, as a reader of a book does, come from the archive into memory: no
// file goes into the temporary folder, solid or not, each page's own bytes. A jump back in a
// solid archive past the pass-over limit extracts it whole, and the files serve from then on.
TEST(CArchiveManagerWithLibrary, PagesTurnedForwardsLeaveNoFiles)
{
    OwnTempFolder temp;
    CMemVorOutStrea stream;
    CArchiveManager manager;
    const CStringW own = CArchiveManager::GetProcessTempFolder();
    for (const char* archive : {"pages.zip", "nonsolid.7z", "solid.7z", "pages.tar.gz"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(manager.Open(vortest::Fixture(archive).c_str(), nullptr, nullptr, false));
        CVorLib* lib = manager.Current();
        for (int i = 0; i < lib->GetFileItemCount(); ++i) {
            CVorFileItem* item = lib->GetFileItem(i);
            ASSERT_NE(item, nullptr);
            const std::string name = item->name8;
            ASSERT_TRUE(manager.ExtractToMemory(item->name, item->name8, &stream, i)) << name;
            EXPECT_EQ(Written(stream), vortest::Source(name)) << name;
        }
        EXPECT_FALSE(PathExists(own)) << "nothing was written to files";
    }
    const std::wstring path = vortest::Fixture("solid.7z");
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    CVorLib* lib = manager.Current();
    const int last = lib->GetFileItemCount() - 1;
    ASSERT_GE(last, 2);
    manager.SetPassOverLimit(lib->GetFileItem(0)->size); // less than the first two entries
    for (int index : {last, last - 1, 0}) {
        CVorFileItem* item = lib->GetFileItem(index);
        ASSERT_TRUE(manager.ExtractToMemory(item->name, item->name8, &stream, index));
        EXPECT_EQ(Written(stream), vortest::Source(item->name8)) << item->name8;
        EXPECT_TRUE(PathExists(CArchiveManager::GetTempFolder(path.c_str()))) << item->name8;
    }
    manager.CloseAll();
    CArchiveManager::DeleteProcessTempFolder();
}

TEST(CArchiveManagerWithLibrary, Passwords)
{
    for (const char* archive : {"zipcrypto.zip", "zipcrypto7.zip", "aes.zip"}) {
        SCOPED_TRACE(archive);
        std::wstring path = vortest::Fixture(archive);
        CMemVorOutStrea stream;
        CArchiveManager manager;
        manager.SetPassword(L"secret");
        CArchiveInfo info;
        ASSERT_TRUE(manager.Open(path.c_str(), &info, nullptr, false));
        EXPECT_EQ(info.passwordNeeded, 1);
        CVorFileItem* item = manager.Current()->GetFileItem(1);
        ASSERT_TRUE(manager.ExtractToMemory(item->name, item->name8, &stream));
        EXPECT_EQ(Written(stream), vortest::Source(std::string(item->name8)));

        // a wrong password: once more without, which needs a password from somewhere
        CArchiveManager wrong;
        wrong.SetPassword(L"wrong");
        EXPECT_FALSE(wrong.Open(path.c_str(), nullptr, nullptr, false));
        EXPECT_EQ(wrong.LastError(), VOR_ERR_NEED_PASSWORD);
        EXPECT_TRUE(wrong.Password().IsEmpty());
        vortest::TestEventSink sink;
        sink.password = L"secret";
        wrong.SetPassword(L"wrong");
        ASSERT_TRUE(wrong.Open(path.c_str(), nullptr, &sink, false));
        EXPECT_EQ(sink.passwordRequests, 1);
    }
}

TEST(CArchiveManagerWithLibrary, NestedAndDamagedArchives)
{
    CMemVorOutStrea stream;
    CArchiveManager manager;
    std::wstring nested = vortest::Fixture("nested3.zip") + L"?level2.zip";
    ASSERT_TRUE(manager.Open(nested.c_str(), nullptr, nullptr, false));
    ASSERT_TRUE(manager.ExtractToMemory(L"p2.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), vortest::Source("p2.jpg"));
    EXPECT_FALSE(manager.Open((nested + L"?level3.zip").c_str(), nullptr, nullptr, false))
        << "one level of nesting";

    // a zip cut inside its last entry: the bytes before the cut, with the damaged-data
    // code; the next failure has neither
    ASSERT_TRUE(manager.Open(vortest::Fixture("truncated.zip").c_str(), nullptr, nullptr, false));
    EXPECT_FALSE(manager.ExtractToMemory(L"noise.jpg", nullptr, &stream));
    EXPECT_EQ(manager.LastError(), VOR_ERR_DAMAGED);
    ASSERT_GT(stream.GetWritten(), 0);
    EXPECT_EQ(Written(stream), vortest::Source("noise.jpg").substr(0, stream.GetWritten()));
    EXPECT_FALSE(manager.ExtractToMemory(L"nothere.jpg", nullptr, &stream));
    EXPECT_EQ(manager.LastError(), 0u);
    EXPECT_EQ(stream.GetWritten(), 0);
    ASSERT_TRUE(manager.ExtractToMemory(L"p1.jpg", nullptr, &stream));
    EXPECT_EQ(Written(stream), vortest::Source("p1.jpg"));
    CArchiveManager::DeleteProcessTempFolder();
}

TEST(CArchiveManagerWithLibrary, NothingIsWrittenOutsideTheTempFolder)
{
    CArchiveManager manager;
    std::wstring path = vortest::Fixture("evil.zip");
    ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, false));
    CVorLib* lib = manager.Current();
    CStringW target;
    for (int i = 0; i < lib->GetFileItemCount(); ++i) {
        CVorFileItem* item = lib->GetFileItem(i);
        bool ok = manager.ExtractToFile(item->name, item->name8, target);
        EXPECT_EQ(ok, wcscmp(item->name, L"ok.jpg") == 0) << item->name8;
    }
    CStringW own = CArchiveManager::GetProcessTempFolder();
    for (const CStringW& folder : {GetParentFolder(own), GetTempFolder(), CStringW(L"C:\\")}) {
        for (const wchar_t* name : {L"evil.txt", L"evil2.txt", L"up.txt", L"abs.txt", L"drive.txt"})
            EXPECT_FALSE(FileExists(JoinPath(folder, name, L"\\"))) << name;
    }
    EXPECT_EQ(ReadFileBytes(std::wstring(target)), vortest::Source("p1.jpg"));
    CArchiveManager::DeleteProcessTempFolder();
}

// Names ending in "." or " " are written in the long path form: they are read from there and
// deleted with the folder (the plain form strips the dot or space and finds nothing).
TEST(CArchiveManagerWithLibrary, NamesThePlainPathFormChangesAreReadAndDeleted)
{
    OwnTempFolder temp;
    CMemVorOutStrea stream;
    CArchiveManager manager;
    ASSERT_TRUE(manager.Open(vortest::Fixture("dots.tar.gz").c_str(), nullptr, nullptr, false));
    const struct
    {
        const wchar_t* name;
        const char* source;
    } pages[] = {{L"trail.", "p1.jpg"}, {L"space ", "p2.jpg"}, {L"dir.\\p3.jpg", "p3.jpg"}};
    for (const auto& page : pages) {
        ASSERT_TRUE(manager.ExtractToMemory(page.name, nullptr, &stream)) << page.source;
        EXPECT_EQ(Written(stream), vortest::Source(page.source)) << page.source;
        CStringW target;
        ASSERT_TRUE(manager.ExtractToFile(page.name, nullptr, target)) << page.source;
        EXPECT_EQ(ReadFileBytes(std::wstring(target)), vortest::Source(page.source));
    }
    manager.CloseAll();
    const CStringW own = CArchiveManager::GetProcessTempFolder();
    ASSERT_TRUE(PathExists(own));
    CArchiveManager::DeleteProcessTempFolder();
    EXPECT_FALSE(PathExists(MakeLongPath(own)));
}

// A set stop flag ends the manager's work as soon as the library reports: a listing without
// a sink of its own, a solid archive extracted whole (nothing is left in its folder: a
// part-written file would later pass for the entry) and an entry read on its own. Cleared,
// the same calls work.
TEST(CArchiveManagerWithLibrary, TheStopFlagEndsListingsAndExtractions)
{
    OwnTempFolder temp;
    const std::wstring path = vortest::Fixture("zeros.tar.gz"); // 64 MiB of zeros, p1.jpg
    const CStringW folder = CArchiveManager::GetTempFolder(path.c_str());
    std::atomic<bool> stop(true);
    CMemVorOutStrea stream;
    CArchiveManager manager;
    manager.SetStopFlag(&stop);
    EXPECT_FALSE(manager.Open(path.c_str(), nullptr, nullptr, false));
    EXPECT_EQ(VOR_ERR_CANCELLED, manager.LastError());

    for (INT64 limit : {INT64(1), CArchiveManager::kDefaultExtractLimit}) {
        SCOPED_TRACE(limit == 1 ? "entry by entry" : "whole");
        manager.SetExtractLimit(limit);
        stop = false;
        ASSERT_TRUE(manager.Open(path.c_str(), nullptr, nullptr, true));
        stop = true;
        EXPECT_FALSE(manager.ExtractToMemory(L"p1.jpg", nullptr, &stream));
        EXPECT_EQ(VOR_ERR_CANCELLED, manager.LastError());
        EXPECT_FALSE(PathExists(folder)) << "nothing part-written stays";
        stop = false;
        ASSERT_TRUE(manager.ExtractToMemory(L"p1.jpg", nullptr, &stream));
        EXPECT_EQ(Written(stream), vortest::Source("p1.jpg"));
    }
    manager.CloseAll();
    CArchiveManager::DeleteProcessTempFolder();
}

// Release frees the object and the module; the destructor then has nothing left to free,
// so the module is freed once: a reference the test holds keeps it loaded until the test
// lets it go.
TEST(CVorLib, FreesTheModuleOnce)
{
    CStringW path = GetAppFolder() + L"dll\\Vor32.dll";
    HMODULE held = LoadLibraryW(path);
    ASSERT_NE(held, nullptr);
    CVorLib* lib = new CVorLib;
    ASSERT_EQ(lib->Load(path), 0u);
    EXPECT_TRUE(lib->HasObject());
    EXPECT_EQ(lib->Load(path), VOR_ERR_ALREADY_LOADED);
    lib->Release();
    EXPECT_FALSE(lib->HasObject());
    EXPECT_EQ(lib->GetLastErrorCode(), VOR_ERR_NO_LIBRARY);
    lib->Destroy();
    EXPECT_EQ(GetModuleHandleW(L"Vor32.dll"), held);
    FreeLibrary(held);
    EXPECT_EQ(GetModuleHandleW(L"Vor32.dll"), nullptr) << "no reference left behind";
}
