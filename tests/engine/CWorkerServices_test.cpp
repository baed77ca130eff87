// The engine's services around the current page, driven through its channel as the main
// window drives them: thumbnails on request with their notice, the current image copied
// out and onto the clipboard, storing a page into a photo folder with the overwrite
// question, and opening it in another program; the name rules of written-out entries.
#include "engine/CStoreFileRequest.h"
#include "engine/CWorkerThread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/XPath.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/foundation/ZipBuilder.h"

using namespace enginetest;

namespace {

const uint32_t kRed = 0xFFC01010;
const uint32_t kGreen = 0xFF10C010;
const uint32_t kBlue = 0xFF1010C0;

std::wstring Text(const CStringW& s)
{
    return std::wstring(static_cast<const wchar_t*>(s));
}

// The scratch folder's path (ScratchDir's own Path takes a name).
const std::wstring& FolderOf(const ScratchFolder& dir)
{
    return dir.Path();
}

Bytes BmpPage(uint32_t rgb)
{
    return imagetest::MakeBmp24(30, 20, [rgb](int, int) { return rgb; });
}

int Store(RunningEngine& e, CStoreFileRequest& request)
{
    return e.Send(WORKER_CMD_STORE_FILE, &request);
}

} // namespace

TEST(StoreNames, EntryAndExternalCopyNames)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* stored;
    } const stored[] = {
        {L"D:\\x\\a.zip|dir\\b.jpg", L"a.zip-dir-b.jpg"},
        {L"D:\\x\\a.zip|dir/sub/b.jpg", L"a.zip-dir-sub-b.jpg"},
        {L"D:\\x\\a.zip?in.zip|c.png", L"a.zip-in.zip-c.png"},
        {L"D:\\x\\a.zip|..\\..\\evil.jpg", L"a.zip-..-..-evil.jpg"},
        {L"D:\\x\\a.zip|b:c.jpg", L"a.zip-b-c.jpg"}, // never a stream of another file
        {L"D:\\x\\a.zip|q\"<*>.jpg", L"a.zip-q----.jpg"},
    };
    for (const Case& c : stored)
        EXPECT_EQ(Text(MakeStoredEntryName(c.path)), c.stored) << Text(c.path);

    EXPECT_EQ(Text(MakeExternalCopyName(L"b.jpg")), L"b.jpg");
    EXPECT_EQ(Text(MakeExternalCopyName(L"in.zip?c.jpg")), L"PixelNestTemp..jpg");
    EXPECT_EQ(Text(MakeExternalCopyName(L"a:b.jpg")), L"a-b.jpg");
}

TEST(StoreNames, UniqueFilesNeverOverwrite)
{
    imagetest::ScratchDir dir;
    const BYTE one[] = {1, 2, 3};
    const BYTE two[] = {4, 5};
    CStringW first, second;
    ASSERT_TRUE(WriteUniqueFile(FolderOf(dir).c_str(), L"b.jpg", one, 3, &first));
    ASSERT_TRUE(WriteUniqueFile(FolderOf(dir).c_str(), L"b.jpg", two, 2, &second));
    EXPECT_EQ(Text(first), dir / L"b.jpg");
    EXPECT_EQ(Text(second), dir / L"b (2).jpg");
    EXPECT_EQ(imagetest::ReadWholeFile(dir / L"b.jpg"), (Bytes{1, 2, 3}));
    EXPECT_EQ(imagetest::ReadWholeFile(dir / L"b (2).jpg"), (Bytes{4, 5}));
}

// Requests posted before the engine runs: the queue takes ten, the 11th is refused; a
// request for a page outside the list is dropped without a notice.
TEST(CWorkerServices, ThumbnailsOnRequestWithTheirNotice)
{
    cachetest::CacheSettingsScope cacheSettings;
    EngineSettingsScope engineSettings;
    cachetest::RegisterTestCodec();
    imagetest::ScratchDir dir;
    WindowHolder strip(CreateTestWindow(0, 0, 100, 100));
    CViewState state;
    CWorkerThread engine;
    {
        XAutoLock hold(state.lock);
        for (int i = 0; i < 12; i++) {
            const std::wstring name = L"p" + std::to_wstring(i) + L".hcs";
            state.fileList.AddFile(WritePage(dir, name.c_str(), 300, 200, kGreen).c_str(),
                                   nullptr, -1);
        }
    }
    const LPARAM window = reinterpret_cast<LPARAM>(strip.get());
    for (int i = 0; i < 9; i++)
        ASSERT_TRUE(engine.PostCommand(i, window));
    ASSERT_TRUE(engine.PostCommand(50, window));
    EXPECT_FALSE(engine.PostCommand(10, window)) << "the 11th request";
    ASSERT_TRUE(engine.Start(reinterpret_cast<INT_PTR>(&state)));

    std::vector<int> ready;
    const DWORD start = GetTickCount();
    while (ready.size() < 9 && GetTickCount() - start < 30000) {
        MSG msg;
        if (PeekMessageW(&msg, strip.get(), WM_THUMBNAIL_READY, WM_THUMBNAIL_READY, PM_REMOVE)) {
            EXPECT_EQ(0, msg.lParam);
            ready.push_back(static_cast<int>(msg.wParam));
        } else {
            Sleep(5);
        }
    }
    EXPECT_EQ(ready, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // The strip copies a ready thumbnail out without decoding; page 11 was never asked for.
    XBitmap thumb;
    CThumbnailRequest request;
    request.pageIndex = 4;
    request.target = &thumb;
    request.cacheOnly = 1;
    EXPECT_EQ(0, engine.SendCommand(WORKER_CMD_GET_THUMBNAIL, &request, 0, INFINITE, nullptr));
    EXPECT_EQ(0x10C010u, At(thumb, 1, 1));
    request.pageIndex = 11;
    EXPECT_EQ(1, engine.SendCommand(WORKER_CMD_GET_THUMBNAIL, &request, 0, INFINITE, nullptr));
    engine.Stop();
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, strip.get(), WM_THUMBNAIL_READY, WM_THUMBNAIL_READY,
                              PM_REMOVE));
}

TEST(CWorkerServices, CurrentImageIntoABitmapAndOntoTheClipboard)
{
    imagetest::ScratchDir dir;
    RunningEngine e;
    e.SetOptions([](CViewOption& o) {
        o.nCanvasWidth = 400;
        o.nCanvasHeight = 400;
        o.nStretchMode = SHOWMODE_FIT;
        o.bStretchWhenSmall = 1;
    });
    XBitmap copy;
    EXPECT_EQ(E_FAIL, e.Send(WORKER_CMD_GET_IMAGE, &copy)) << "no page";
    e.SetPages({WritePage(dir, L"a.hcs", 200, 100, kBlue)});
    ASSERT_EQ(0, e.Send(WORKER_CMD_GET_IMAGE, &copy));
    EXPECT_EQ(200, copy.width) << "the full image, not the fitted view";
    EXPECT_EQ(0x1010C0u, At(copy, 199, 99));

    auto clipboardSize = [](SIZE* size, uint32_t* firstPixel) {
        if (!OpenClipboard(nullptr))
            return false;
        HANDLE data = GetClipboardData(CF_DIB);
        bool ok = false;
        if (const BITMAPINFOHEADER* h = data ? static_cast<BITMAPINFOHEADER*>(GlobalLock(data)) : nullptr) {
            size->cx = h->biWidth;
            size->cy = h->biHeight;
            const BYTE* px = reinterpret_cast<const BYTE*>(h + 1);
            *firstPixel = px[2] << 16 | px[1] << 8 | px[0];
            GlobalUnlock(data);
            ok = true;
        }
        CloseClipboard();
        return ok;
    };
    SIZE size = {};
    uint32_t pixel = 0;
    ASSERT_EQ(0, e.Send(WORKER_CMD_COPY_TO_CLIPBOARD, reinterpret_cast<void*>(INT_PTR(5)), 0));
    ASSERT_TRUE(clipboardSize(&size, &pixel));
    EXPECT_EQ(200, size.cx);
    EXPECT_EQ(100, size.cy);
    EXPECT_EQ(0x1010C0u, pixel);

    // The shown view fitted into 400 x 400: only the part that holds the page.
    ASSERT_EQ(0, e.ShowCurrent());
    ASSERT_EQ(0, e.Send(WORKER_CMD_COPY_TO_CLIPBOARD, nullptr, 1));
    ASSERT_TRUE(clipboardSize(&size, &pixel));
    EXPECT_EQ(400, size.cx);
    EXPECT_EQ(200, size.cy);
    EXPECT_EQ(0x1010C0u, pixel);
}

TEST(CWorkerServices, StorePlainFilesWithTheOverwriteQuestion)
{
    imagetest::ScratchDir source, photos;
    RunningEngine e;
    const std::wstring a = WritePage(source, L"a.hcs", 20, 10, kRed);
    e.SetPages({a});

    CStoreFileRequest request;
    request.folder = FolderOf(source).c_str();
    EXPECT_EQ(1, Store(e, request)) << "into the folder it lies in";

    // A new name: copied.
    request.folder = FolderOf(photos).c_str();
    ASSERT_EQ(0, Store(e, request));
    EXPECT_EQ(0, request.bTargetExists);
    EXPECT_EQ(Text(request.targetPath), photos / L"a.hcs");
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a.hcs"), imagetest::ReadWholeFile(a));

    // The same bytes again: nothing to ask, nothing written.
    CStoreFileRequest same;
    same.folder = FolderOf(photos).c_str();
    ASSERT_EQ(0, Store(e, same));
    EXPECT_EQ(0, same.bTargetExists);

    // A different file of that name: the question first, both previews filled.
    WritePage(photos, L"a.hcs", 40, 30, kGreen);
    CStoreFileRequest ask;
    ask.folder = FolderOf(photos).c_str();
    ASSERT_EQ(0, Store(e, ask));
    EXPECT_EQ(1, ask.bTargetExists);
    EXPECT_EQ(20, ask.sourcePreview.width);
    EXPECT_EQ(40, ask.targetPreview.width);
    EXPECT_EQ(Text(ask.suggestedPath), photos / L"a (2).hcs");
    EXPECT_EQ(Text(ask.targetPath), photos / L"a.hcs");
    EXPECT_FALSE(imagetest::FileExistsAt(photos / L"a (2).hcs")) << "nothing written yet";

    // Answer: keep both.
    ask.nOverwriteChoice = CStoreFileRequest::CHOICE_NUMBERED;
    ASSERT_EQ(0, Store(e, ask));
    EXPECT_EQ(Text(ask.targetPath), photos / L"a (2).hcs");
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a (2).hcs"), imagetest::ReadWholeFile(a));

    // Answer: replace, with a move: the old file really goes (a plain move would fail).
    CStoreFileRequest replace;
    replace.folder = FolderOf(photos).c_str();
    replace.bMove = 1;
    replace.nOverwriteChoice = CStoreFileRequest::CHOICE_REPLACE;
    const Bytes moved = imagetest::ReadWholeFile(a);
    ASSERT_EQ(0, Store(e, replace));
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a.hcs"), moved);
    EXPECT_FALSE(imagetest::FileExistsAt(a));

    // The source is gone now: storing it again fails, and says so.
    CStoreFileRequest gone;
    gone.folder = (photos / L"sub").c_str();
    EXPECT_EQ(E_FAIL, Store(e, gone));
}

TEST(CWorkerServices, StoreAZipEntryUnderItsFlatName)
{
    imagetest::ScratchDir dir, photos;
    const Bytes zip = ZipBuilder()
                          .Add({"one.bmp", BmpPage(0x00102030), 8})
                          .Add({"dir/b.bmp", BmpPage(0x00405060), 8})
                          .Build();
    const std::wstring archive = dir.Write(L"a.zip", zip);
    RunningEngine e;
    e.AddArchivePage(archive, "dir\\b.bmp");
    e.SetCurrent(0);

    CStoreFileRequest request;
    request.folder = FolderOf(photos).c_str();
    ASSERT_EQ(0, Store(e, request));
    EXPECT_EQ(Text(request.targetPath), photos / L"a.zip-dir-b.bmp");
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a.zip-dir-b.bmp"), BmpPage(0x00405060));

    // Again: the question, with the decoded entry as the source preview.
    CStoreFileRequest again;
    again.folder = FolderOf(photos).c_str();
    WritePage(photos, L"a.zip-dir-b.bmp", 7, 7, kGreen);
    ASSERT_EQ(0, Store(e, again));
    EXPECT_EQ(1, again.bTargetExists);
    EXPECT_EQ(30, again.sourcePreview.width);
    EXPECT_EQ(7, again.targetPreview.width);
    // Replaced on the answer.
    again.nOverwriteChoice = CStoreFileRequest::CHOICE_REPLACE;
    ASSERT_EQ(0, Store(e, again));
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a.zip-dir-b.bmp"), BmpPage(0x00405060));
}

// An entry whose extraction fails is shown as the cache's placeholder; the stream then holds
// another entry's bytes or none: nothing is stored or handed on under its name.
TEST(CWorkerServices, AFailedExtractionIsNeverWrittenOut)
{
    imagetest::ScratchDir dir, photos;
    const Bytes zip = ZipBuilder().Add({"one.bmp", BmpPage(0x00102030), 8}).Build();
    const std::wstring archive = dir.Write(L"a.zip", zip);
    RunningEngine e;
    e.AddArchivePage(archive, "one.bmp");
    e.AddArchivePage(archive, "missing.bmp");
    e.SetCurrent(0);
    ASSERT_EQ(0, e.ShowCurrent()); // the stream holds one.bmp now

    e.SetCurrent(1);
    ASSERT_EQ(0, e.ShowCurrent());
    CStoreFileRequest request;
    request.folder = FolderOf(photos).c_str();
    EXPECT_EQ(E_FAIL, Store(e, request));
    EXPECT_EQ(E_FAIL, e.Send(WORKER_CMD_OPEN_EXTERNAL, const_cast<wchar_t*>(L"C:\\none.exe")));
    EXPECT_FALSE(imagetest::FileExistsAt(photos / L"a.zip-missing.bmp"));
    EXPECT_FALSE(imagetest::FileExistsAt(Text(GetTempFolder()) + L"missing.bmp"));

    // The entry that extracts is stored as before.
    e.SetCurrent(0);
    CStoreFileRequest good;
    good.folder = FolderOf(photos).c_str();
    ASSERT_EQ(0, Store(e, good));
    EXPECT_EQ(imagetest::ReadWholeFile(photos / L"a.zip-one.bmp"), BmpPage(0x00102030));
}

TEST(CWorkerServices, OpenInAnotherProgram)
{
    imagetest::ScratchDir dir;
    const std::wstring recorder = WinePath(PN_ARGS_RECORDER);
    const std::wstring record = dir / L"args.txt";
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", record.c_str());
    auto recordedLines = [&](size_t want) {
        std::vector<std::wstring> lines;
        for (int i = 0; i < 2000 && lines.size() < want; i++) {
            const Bytes bytes = imagetest::ReadWholeFile(record);
            std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
            lines.clear();
            for (size_t at = 0, nl; (nl = text.find(L'\n', at)) != std::wstring::npos; at = nl + 1)
                lines.push_back(text.substr(at, nl - at));
            if (lines.size() < want)
                Sleep(10);
        }
        return lines;
    };

    const Bytes zip = ZipBuilder().Add({"dir/b.bmp", BmpPage(0x00405060), 8}).Build();
    const std::wstring archive = dir.Write(L"a.zip", zip);
    const std::wstring plain = WritePage(dir, L"p.hcs", 10, 10, kRed);
    RunningEngine e;
    e.SetPages({plain});
    e.AddArchivePage(archive, "dir\\b.bmp");

    EXPECT_EQ(E_FAIL, e.Send(WORKER_CMD_OPEN_EXTERNAL, const_cast<wchar_t*>(L"C:\\no\\such.exe")));
    ASSERT_EQ(0, e.Send(WORKER_CMD_OPEN_EXTERNAL, const_cast<wchar_t*>(recorder.c_str())));
    std::vector<std::wstring> lines = recordedLines(1);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(lines[0], L"\"" + recorder + L"\" \"" + plain + L"\"");

    // An entry: a copy in the temporary folder under its own name; a second opening never
    // overwrites the first copy (the program may still have it open).
    const std::wstring temp = Text(GetTempFolder());
    const std::wstring firstCopy = temp + L"b.bmp";
    const bool existedBefore = imagetest::FileExistsAt(firstCopy);
    e.SetCurrent(1);
    ASSERT_EQ(0, e.Send(WORKER_CMD_OPEN_EXTERNAL, const_cast<wchar_t*>(recorder.c_str())));
    ASSERT_EQ(0, e.Send(WORKER_CMD_OPEN_EXTERNAL, const_cast<wchar_t*>(recorder.c_str())));
    lines = recordedLines(3);
    ASSERT_EQ(3u, lines.size());
    std::vector<std::wstring> copies;
    for (int i = 1; i <= 2; i++) {
        const std::wstring prefix = L"\"" + recorder + L"\" \"";
        ASSERT_EQ(0u, lines[i].find(prefix)) << i;
        std::wstring copy = lines[i].substr(prefix.size());
        ASSERT_FALSE(copy.empty());
        copy.pop_back(); // the closing quote
        EXPECT_EQ(0u, copy.find(temp + L"b")) << i;
        EXPECT_EQ(imagetest::ReadWholeFile(copy), BmpPage(0x00405060)) << i;
        copies.push_back(copy);
    }
    EXPECT_NE(copies[0], copies[1]);
    if (!existedBefore) {
        EXPECT_EQ(copies[0], firstCopy);
    }
    for (const std::wstring& copy : copies)
        DeleteFileW(copy.c_str());
    SetEnvironmentVariableW(L"PN_ARGS_RECORD", nullptr);
}
