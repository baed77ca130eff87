// The batch conversion worker: its size and name rules as tables, and batches run on the
// real thread against a message-only owner window, with inputs made here and outputs
// decoded and compared by their pixels.
#include "dialogs/CTransformWorker.h"

#include "foundation/XPath.h"
#include "foundation/XWindowMessages.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "image/XExifReader.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/foundation/ZipBuilder.h"
#include "tests/image/CodecFixtures.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace dialogtest;
using namespace codectest;
using namespace imagetest;

namespace {

// ---- pure rules ----

TEST(CTransformWorker, ResizeSizesByMode)
{
    struct Row
    {
        int mode, cx, cy, w, h; // options and source size
        int ew, eh;             // the size afterwards
    };
    // The keep ratio rows apply the smaller of two factors. For a 300 x 100 box and a 400 x 200
    // source these are 0.75 and 0.5, so the height decides and the result is 200 x 100.
    const Row rows[] = {
        {0, 100, 100, 400, 200, 400, 200}, // none
        {1, 100, 100, 400, 200, 100, 50},  // keep ratio: width decides
        {1, 300, 100, 400, 200, 200, 100}, // keep ratio: height decides
        {1, 100, 0, 400, 200, 100, 50},    // cy 0: sized by cx alone
        {1, 0, 100, 400, 200, 400, 200},   // cx 0: nothing
        {1, 0, 0, 400, 200, 400, 200},     // both 0: nothing
        {2, 100, 999, 400, 200, 100, 50},  // fit width ignores cy
        {2, 0, 100, 400, 200, 400, 200},   // fit width without cx: nothing
        {3, 120, 80, 400, 200, 120, 80},   // add: exactly the box
        {4, 120, 80, 400, 200, 120, 80},   // cut: exactly the box
        {5, 30, 90, 400, 200, 30, 90},     // stretch
        {5, 0, 90, 400, 200, 400, 200},    // a zero side: nothing
        {6, 30, 90, 400, 200, 400, 200},   // unknown mode: nothing
    };
    for (const Row& r : rows) {
        XBitmap bmp;
        // ResizeImage changes the bitmap in place, so every row needs a new source.
        ASSERT_TRUE(bmp.Create(r.w, r.h, 24));
        CTransformOption options;
        options.resize = r.mode;
        options.resize_cx = r.cx;
        options.resize_cy = r.cy;
        CTransformWorker::ResizeImage(bmp, options);
        EXPECT_EQ(bmp.width, r.ew) << "mode " << r.mode << " " << r.cx << "x" << r.cy;
        EXPECT_EQ(bmp.height, r.eh) << "mode " << r.mode << " " << r.cx << "x" << r.cy;
    }
}

// A source of three vertical bands: red, green, blue.
void MakeBands(XBitmap& bmp, int w, int h)
{
    // The ASSERT macros return without a value and so need a void function; that is why this
    // helper fills a reference instead of returning a bitmap.
    ASSERT_TRUE(bmp.Create(w, h, 24));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            bmp.SetPixel(x, y, x < w / 3 ? RGB(255, 0, 0) : x < 2 * w / 3 ? RGB(0, 255, 0) : RGB(0, 0, 255));
}

TEST(CTransformWorker, FitCropRectCutsOnlyBeyondATenthOfAPercent)
{
    XBitmap source;
    MakeBands(source, 3000, 1000);
    struct Row
    {
        int tw, th;
        bool cut; // the outer bands are cut away at the edges
    };
    // 300 x 100 is the source's ratio; 300 x 100.05 differs by 0.05 %, 300 x 101 by 1 %.
    const Row rows[] = {{300, 100, false}, {2999, 1000, false}, {300, 101, true}, {200, 100, true}};
    // The ratios are compared with 3. 2999 x 1000 gives 2.999, about 0.03 % off, and is stretched
    // to fit; 300 x 101 gives 2.970, about 1 % off, and is cropped.
    for (const Row& r : rows) {
        XBitmap target;
        ASSERT_TRUE(target.Create(r.tw, r.th, 24));
        // A colour that the source does not contain, so a corner that was never painted can be
        // recognised.
        target.Fill(RGB(9, 9, 9));
        ASSERT_TRUE(CTransformWorker::FitCropRect(source, target));
        // The centre always shows the middle band, and nothing is left unpainted.
        EXPECT_EQ(target.GetPixel(r.tw / 2, r.th / 2), RGB(0, 255, 0));
        EXPECT_NE(target.GetPixel(0, 0), RGB(9, 9, 9));
        EXPECT_NE(target.GetPixel(r.tw - 1, r.th - 1), RGB(9, 9, 9));
        // Without a cut the outer bands must reach both edges. How much a real cut removes is
        // measured below on 200 x 100.
        if (!r.cut) {
            EXPECT_EQ(target.GetPixel(0, r.th / 2), RGB(255, 0, 0)) << r.tw << "x" << r.th;
            EXPECT_EQ(target.GetPixel(r.tw - 1, r.th / 2), RGB(0, 0, 255));
        }
    }
    // 200 x 100 covers by height: a sixth of the source's width is cut on each side, so
    // the red band fills only the left quarter of the target.
    XBitmap target;
    // At a scale of 0.1 the source would be 300 x 100, so 50 target pixels are lost on each side.
    // Red then ends at x = 50, and 40 and 60 lie on either side of that edge. Squeezing the full
    // width instead would put the edge near 66 and make x = 60 red.
    ASSERT_TRUE(target.Create(200, 100, 24));
    CTransformWorker::FitCropRect(source, target);
    EXPECT_EQ(target.GetPixel(40, 50), RGB(255, 0, 0));
    EXPECT_EQ(target.GetPixel(60, 50), RGB(0, 255, 0));

    // A bitmap without pixels on either side makes the call return false.
    XBitmap empty;
    EXPECT_FALSE(CTransformWorker::FitCropRect(empty, target));
    EXPECT_FALSE(CTransformWorker::FitCropRect(source, empty));
}

TEST(CTransformWorker, OutputTypeAndExtension)
{
    struct Row
    {
        int format;
        XBitmapFileType source, type;
        const wchar_t* extension;
    };
    // Format 0 keeps the source's type where the program offers it as an output and otherwise
    // falls back to JPEG, as for GIF and TIFF. The formats 1 to 5 ignore the source, and an
    // unknown number such as 9 also gives JPEG.
    const Row rows[] = {
        {0, XBFT_JPEG, XBFT_JPEG, L".jpg"}, {0, XBFT_PNG, XBFT_PNG, L".png"},
        {0, XBFT_BMP, XBFT_BMP, L".bmp"},   {0, XBFT_WEBP, XBFT_WEBP, L".webp"},
        {0, XBFT_BPG, XBFT_BPG, L".bpg"},   {0, XBFT_GIF, XBFT_JPEG, L".jpg"},
        {0, XBFT_TIFF, XBFT_JPEG, L".jpg"}, {1, XBFT_PNG, XBFT_JPEG, L".jpg"},
        {2, XBFT_JPEG, XBFT_PNG, L".png"},  {3, XBFT_JPEG, XBFT_WEBP, L".webp"},
        {4, XBFT_JPEG, XBFT_BPG, L".bpg"},  {5, XBFT_PNG, XBFT_BMP, L".bmp"},
        {9, XBFT_PNG, XBFT_JPEG, L".jpg"},
    };
    for (const Row& r : rows) {
        // Starts as null for each row, so a pointer left from the previous row cannot satisfy the
        // comparison.
        const wchar_t* extension = nullptr;
        EXPECT_EQ(CTransformWorker::GetOutputType(r.format, r.source, &extension), r.type)
            << r.format << " " << r.source;
        EXPECT_STREQ(extension, r.extension);
    }
}

TEST(CTransformWorker, OutputNamesStayInsideTheirFolder)
{
    const CStringW savedPhotoFolder = g_settings.sStoreFilePath;
    // Target 1 reads the photo folder from the global settings and not from the options, so the
    // test sets a known one and puts the old one back at the end.
    g_settings.sStoreFilePath = L"D:\\photos";
    struct Row
    {
        int target;
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Row rows[] = {
        {0, L"C:\\a\\x.png", L"C:\\a\\p_x.jpg"},
        {1, L"C:\\a\\x.png", L"D:\\photos\\p_x.jpg"},
        {2, L"C:\\a\\x.png", L"E:\\out\\p_x.jpg"},
        // entries: at the root beside the archive, in a folder below "archive^"
        {0, L"C:\\a\\b.zip|x.png", L"C:\\a\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|sub\\x.png", L"C:\\a\\b.zip^sub\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|sub/deeper/x.png", L"C:\\a\\b.zip^sub\\deeper\\p_x.jpg"},
        {2, L"C:\\a\\b.zip|sub\\x.png", L"E:\\out\\p_x.jpg"},
        // entry names that would lead elsewhere keep only their harmless folders
        {0, L"C:\\a\\b.zip|..\\..\\x.png", L"C:\\a\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|../w/./../x.png", L"C:\\a\\b.zip^w\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|C:\\w\\x.png", L"C:\\a\\b.zip^w\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|\\\\srv\\x.png", L"C:\\a\\b.zip^srv\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|.. \\...\\x.png", L"C:\\a\\p_x.jpg"},
        {0, L"C:\\a\\b.zip|s:t\\x:y.png", L"C:\\a\\p_y.jpg"},
        {0, L"C:\\a\\b.zip|x:y:z.png", L"C:\\a\\p_y-z.jpg"}, // never a stream name
    };
    for (const Row& r : rows) {
        CTransformOption options;
        options.target_folder = r.target;
        options.sTargetFolder = L"E:\\out";
        options.sFileNameHeader = L"p_";
        CStringW folder = CTransformWorker::GetTargetFolder(r.path, options);
        // MakeOutputPath is given the folder with its closing backslash, so the separator is added
        // here when GetTargetFolder leaves it out.
        AddTrailingBackslash(folder);
        // Parts that are dots or contain a colon are dropped one by one; they are not resolved. In
        // "../w/./../x.png" only "w" remains, and the later ".." does not cancel it, so the result
        // is below "b.zip^w". In a file name the text up to the first colon goes and a further
        // colon becomes "-", as in "x:y:z" to "y-z".
        EXPECT_STREQ(CTransformWorker::MakeOutputPath(folder, r.path, options, L".jpg"), r.expected)
            << "target " << r.target;
    }
    CTransformOption other;
    // An unknown target gives an empty folder and not some default place.
    other.target_folder = 3;
    EXPECT_STREQ(CTransformWorker::GetTargetFolder(L"C:\\a\\x.png", other), L"");
    g_settings.sStoreFilePath = savedPhotoFolder;
}

// ---- batches on the worker thread ----

struct Notice
{
    UINT message;
    // Holds the message's wParam, except for a working notice, where wParam is a string pointer
    // and 0 is stored instead.
    WPARAM kind; // the error kind
    // A working notice has the source path and then the output path, an error has only the path of
    // the file concerned, and the other notices leave both empty.
    std::wstring first, second;
};

// A message-only window that records the worker's notices and frees their strings.
class NoticeOwner
{
public:
    NoticeOwner()
    {
        // A window class can be registered only once per process, so the atom is static and later
        // owners reuse the class.
        static ATOM atom = 0;
        if (!atom) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PnTransformNoticeOwner";
            atom = RegisterClassW(&wc);
        }
        hwnd = CreateWindowExW(0, L"PnTransformNoticeOwner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        // Set after creation, so messages sent during CreateWindowExW find no object and go to the
        // default procedure. The window keeps this address, so the owner must stay where it is
        // while the window lives.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~NoticeOwner() { DestroyWindow(hwnd); }

    size_t Count(UINT message) const
    {
        size_t n = 0;
        for (const Notice& notice : notices)
            n += notice.message == message;
        return n;
    }
    // The batch notices in order, as letters: W working, E0/E1 errors, C completed.
    std::string BatchSequence() const
    {
        std::string s;
        // Preview and open-failure notices are left out, so a test can compare the course of a
        // batch without counting previews.
        for (const Notice& n : notices) {
            if (n.message == WM_EDIT_WORKER_NOTIFY_WORKING)
                s += "W";
            else if (n.message == WM_EDIT_WORKER_NOTIFY_ERROR)
                s += n.kind ? "E1" : "E0";
            else if (n.message == WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB)
                s += "C";
        }
        return s;
    }

    HWND hwnd;
    std::vector<Notice> notices;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        NoticeOwner* self = (NoticeOwner*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (self && message == WM_EDIT_WORKER_NOTIFY_WORKING) {
            // The strings are copied into the notice first and freed afterwards. The receiver owns
            // them, so a notice that is not handled here would leak both.
            self->notices.push_back({message, 0, (const wchar_t*)wParam, (const wchar_t*)lParam});
            free((void*)wParam);
            free((void*)lParam);
            return 0;
        }
        if (self && message == WM_EDIT_WORKER_NOTIFY_ERROR) {
            self->notices.push_back({message, wParam, (const wchar_t*)lParam, L""});
            free((void*)lParam);
            return 0;
        }
        // These notices carry no strings, so nothing is freed for them.
        if (self && (message == WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED ||
                     message == WM_EDIT_WORKER_NOTIFY_OPENFAIL ||
                     message == WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB)) {
            self->notices.push_back({message, wParam, L"", L""});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

// Saves the bitmap as a file of the type; the path.
std::wstring SaveImage(XBitmap& bmp, const std::wstring& path, XBitmapFileType type)
{
    // The type is passed separately from the path, so the caller has to keep the extension and the
    // type in step.
    const XBitmapSaveOptions options = {95, 0, 4, type};
    EXPECT_TRUE(bmp.SaveToFile(path.c_str(), &options)) << std::string(path.begin(), path.end());
    return path;
}

// Four quadrants: red, green above; blue, yellow below.
const COLORREF kQuadrants[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

void MakeQuadrants(XBitmap& bmp, int w, int h)
{
    ASSERT_TRUE(bmp.Create(w, h, 24));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            bmp.SetPixel(x, y, kQuadrants[(y >= h / 2) * 2 + (x >= w / 2)]);
}

// Compares each channel on its own with some room, because lossy formats and scaling shift the
// colours a little.
bool Near(COLORREF a, COLORREF b, int tolerance = 40)
{
    return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

bool LoadImage(XBitmap& bmp, const std::wstring& path)
{
    XBitmapLoadContext context;
    return bmp.LoadFromFile(&context, path.c_str()) != 0;
}

// A worker started on a fresh owner, with a batch helper.
struct WorkerRun
{
    // Declared before the worker, so it is destroyed after it; the window that receives the
    // notices exists for the worker's whole life.
    NoticeOwner owner;
    XWinThreadObject<CTransformWorker> worker;
    WorkerRun() { worker.Start(owner.hwnd); }
    bool Batch(const CTransformOption& options, const std::vector<std::wstring>& files)
    {
        CAtlArray<CStringW> paths;
        for (const std::wstring& f : files)
            paths.Add(CStringW(f.c_str()));
        // Counts the earlier completions so that the wait ends on this batch's own notice. One run
        // can therefore do several batches without clearing the list.
        const size_t before = owner.Count(WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB);
        worker.StartBatch(options, paths);
        // The owner's window belongs to this thread, so the notices are recorded only while
        // messages are being pumped; a plain wait would see none.
        return PumpUntil(
            [&] { return owner.Count(WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB) > before; }, 60000);
    }
};

// Format 2 is PNG and target 2 the custom folder. PNG is lossless, so differences in the pixels
// come from the conversion or from a lossy input.
CTransformOption PngToFolder(const std::wstring& folder)
{
    CTransformOption options;
    options.format = 2;
    options.target_folder = 2;
    options.sTargetFolder = folder.c_str();
    options.sFileNameHeader = L"out_";
    return options;
}

TEST(CTransformWorker, NoticeOrderAndAnUnreadableInput)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    MakeQuadrants(bmp, 40, 30);
    const std::wstring a = SaveImage(bmp, folder / L"a.png", XBFT_PNG);
    const std::wstring b = SaveImage(bmp, folder / L"b.bmp", XBFT_BMP);
    const std::wstring missing = folder / L"missing.jpg";

    WorkerRun run;
    // The missing file sits between two good ones to show that a failure to open is reported as
    // E0, without a W, and does not end the batch.
    ASSERT_TRUE(run.Batch(PngToFolder(folder / L"out"), {a, missing, b}));
    EXPECT_EQ(run.owner.BatchSequence(), "WE0WC");
    // each converted file passed through the preview before it was announced
    ASSERT_GE(run.owner.notices.size(), 2u);
    // Index 0 is the preview notice of the first file and index 1 its working notice, so both the
    // order and the paths are fixed here.
    EXPECT_EQ(run.owner.notices[0].message, WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED);
    EXPECT_EQ(run.owner.notices[1].first, a);
    EXPECT_EQ(run.owner.notices[1].second, folder / L"out\\out_a.png");
    const Notice* error = nullptr;
    for (const Notice& n : run.owner.notices)
        if (n.message == WM_EDIT_WORKER_NOTIFY_ERROR)
            error = &n;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, missing);
    // the output folder was created for the first file; both outputs decode
    XBitmap out;
    EXPECT_TRUE(LoadImage(out, folder / L"out\\out_a.png"));
    EXPECT_TRUE(LoadImage(out, folder / L"out\\out_b.png"));
    // The worker reports the folder with a closing backslash.
    EXPECT_STREQ(run.worker.GetLastOutputFolder(), (folder / L"out\\").c_str());

    // an empty list completes at once
    run.owner.notices.clear();
    ASSERT_TRUE(run.Batch(PngToFolder(folder.Path()), {}));
    EXPECT_EQ(run.owner.BatchSequence(), "C");
}

TEST(CTransformWorker, ExistingOutputsAreNeverOverwritten)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    MakeQuadrants(bmp, 40, 30);
    const std::wstring source = SaveImage(bmp, folder / L"photo.png", XBFT_PNG);
    CTransformOption options = PngToFolder(folder.Path());
    options.sFileNameHeader = L"";
    // Target 0 is the folder of the source, so the name "photo.png" is already taken when the
    // first batch starts.
    options.target_folder = 0;

    WorkerRun run;
    // the first output would be the source itself
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(run.Batch(options, {source}));
    std::vector<std::wstring> outputs;
    for (const Notice& n : run.owner.notices)
        if (n.message == WM_EDIT_WORKER_NOTIFY_WORKING)
            outputs.push_back(n.second);
    // Numbering starts at 2 and takes the next free number. Each batch leaves its file behind, so
    // the same request gives 2, 3 and 4 in turn.
    const std::vector<std::wstring> expected = {folder / L"photo (2).png", folder / L"photo (3).png",
                                                folder / L"photo (4).png"};
    EXPECT_EQ(outputs, expected);
    EXPECT_EQ(run.owner.BatchSequence(), "WCWCWC");
    XBitmap out;
    for (const std::wstring& path : expected)
        EXPECT_TRUE(LoadImage(out, path));
}

// The JPEG bytes of the bitmap with an EXIF orientation segment after the SOI marker.
Bytes JpegWithOrientation(XBitmap& bmp, int orientation)
{
    ScratchFolder folder;
    // The file is read into memory here, so the result does not depend on the scratch folder after
    // the function returns.
    const Bytes plain = ReadWholeFile(SaveImage(bmp, folder / L"plain.jpg", XBFT_JPEG));
    const Bytes exif = MakeExif(orientation);
    // The first two bytes are the SOI marker, which must stay in front. The new segment goes
    // directly after it and the rest of the file follows unchanged.
    Bytes jpeg(plain.begin(), plain.begin() + 2);
    jpeg.push_back(0xFF);
    jpeg.push_back(0xE1);
    // The segment length is stored high byte first and counts its own two bytes but not the marker
    // FF E1. For 300 bytes of EXIF data it is 302, written as 01 2E.
    jpeg.push_back(static_cast<uint8_t>((exif.size() + 2) >> 8));
    jpeg.push_back(static_cast<uint8_t>(exif.size() + 2));
    jpeg.insert(jpeg.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.end(), plain.begin() + 2, plain.end());
    return jpeg;
}

TEST(CTransformWorker, RotationByOptionAndByExifOrientation)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    // The sides differ, so a quarter turn shows in the width alone: 64 becomes 48.
    MakeQuadrants(bmp, 64, 48);
    // The quadrants afterwards (top-left, top-right, bottom-left, bottom-right) as indices
    // into the source's, and whether the sides swap.
    struct Row
    {
        int rotate, orientation;
        int quadrant[4];
        bool swapped;
    };
    // Rotate 4 follows the file's orientation. In {2, 0, 3, 1} the top left shows what was at the
    // bottom left, a quarter turn clockwise; rotate 2 gives the same order as orientation 6, and
    // rotate 1, counterclockwise, the same as orientation 8. Rotate 0 leaves the picture alone
    // even when the file has an orientation.
    const Row rows[] = {
        {4, 1, {0, 1, 2, 3}, false}, {4, 2, {1, 0, 3, 2}, false}, {4, 3, {3, 2, 1, 0}, false},
        {4, 4, {2, 3, 0, 1}, false}, {4, 5, {0, 2, 1, 3}, true},  {4, 6, {2, 0, 3, 1}, true},
        {4, 7, {3, 1, 2, 0}, true},  {4, 8, {1, 3, 0, 2}, true},
        // the fixed turns ignore the file's orientation
        {1, 6, {1, 3, 0, 2}, true},  {2, 8, {2, 0, 3, 1}, true},  {3, 1, {3, 2, 1, 0}, false},
        {0, 6, {0, 1, 2, 3}, false},
    };
    WorkerRun run;
    for (const Row& r : rows) {
        // Every row gets its own name. With a repeated name the output would be numbered, and the
        // path loaded below would be that of an older picture.
        const std::wstring name = L"r" + std::to_wstring(r.rotate) + L"o" + std::to_wstring(r.orientation);
        Bytes jpeg = JpegWithOrientation(bmp, r.orientation);
        const std::wstring source =
            folder.WriteFile(name + L".jpg", std::string(jpeg.begin(), jpeg.end()));
        CTransformOption options = PngToFolder(folder.Path());
        options.rotate = r.rotate;
        ASSERT_TRUE(run.Batch(options, {source}));
        XBitmap out;
        ASSERT_TRUE(LoadImage(out, folder / (L"out_" + name + L".png")));
        EXPECT_EQ(out.width, r.swapped ? 48 : 64) << "rotate " << r.rotate << " orientation " << r.orientation;
        const int w = out.width, h = out.height;
        // Sampled in the middle of each quadrant, computed from the output's own size, so that
        // JPEG blur along the colour edges does not matter.
        const POINT centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (int q = 0; q < 4; q++)
            EXPECT_TRUE(Near(out.GetPixel(centres[q].x, centres[q].y), kQuadrants[r.quadrant[q]]))
                << "rotate " << r.rotate << " orientation " << r.orientation << " quadrant " << q;
        run.owner.notices.clear();
    }
}

TEST(CTransformWorker, ResizeAddsBarsOfTheChosenColour)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    MakeQuadrants(bmp, 80, 40);
    const std::wstring source = SaveImage(bmp, folder / L"wide.png", XBFT_PNG);
    CTransformOption options = PngToFolder(folder.Path());
    // The 80 x 40 source scaled by 0.75 is 60 x 30, which leaves bars of 15 rows above and below.
    // Rows 3 and 56 are in the bars, while (10, 20) and (50, 40) fall into the red and the yellow
    // quadrant.
    options.resize = 3;
    options.resize_cx = 60;
    options.resize_cy = 60;
    options.clrBkgnd = RGB(10, 200, 30);
    WorkerRun run;
    ASSERT_TRUE(run.Batch(options, {source}));
    XBitmap out;
    ASSERT_TRUE(LoadImage(out, folder / L"out_wide.png"));
    EXPECT_EQ(out.width, 60);
    EXPECT_EQ(out.height, 60);
    // the 60 x 30 picture in the middle, bars above and below
    EXPECT_EQ(out.GetPixel(30, 3), RGB(10, 200, 30));
    EXPECT_EQ(out.GetPixel(30, 56), RGB(10, 200, 30));
    EXPECT_TRUE(Near(out.GetPixel(10, 20), kQuadrants[0]));
    EXPECT_TRUE(Near(out.GetPixel(50, 40), kQuadrants[3]));

    // cut: the centre of a square crop of the same source
    options.resize = 4;
    // A different prefix keeps this output apart from the first one, which would otherwise push it
    // to a numbered name.
    options.sFileNameHeader = L"cut_";
    ASSERT_TRUE(run.Batch(options, {source}));
    ASSERT_TRUE(LoadImage(out, folder / L"cut_wide.png"));
    // The crop takes the source's columns 20 to 59 and enlarges them by 1.5. Target (5, 5) comes
    // from about (23, 3), still red, and (54, 54) from about (56, 36), yellow.
    EXPECT_TRUE(Near(out.GetPixel(5, 5), kQuadrants[0]));
    EXPECT_TRUE(Near(out.GetPixel(54, 54), kQuadrants[3]));
}

TEST(CTransformWorker, AlphaIsFlattenedOnlyWhereTheFormatHasNone)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    ASSERT_TRUE(bmp.Create(40, 20, 32));
    // The top byte is alpha and the lowest is red. The left half therefore keeps red in its colour
    // bytes while being fully transparent, which shows whether a conversion ignores alpha.
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++)
            bmp.SetPixel(x, y, x < 20 ? 0x000000FFu : 0xFFFF0000u); // clear red | opaque blue
    const std::wstring source = SaveImage(bmp, folder / L"alpha.png", XBFT_PNG);

    struct Row
    {
        int format;
        const wchar_t* extension;
        bool keepsAlpha;
    };
    // All four outputs share one base name and differ in the extension, so no row meets an
    // existing file.
    const Row rows[] = {{1, L".jpg", false}, {5, L".bmp", false}, {2, L".png", true}, {3, L".webp", true}};
    WorkerRun run;
    for (const Row& r : rows) {
        CTransformOption options = PngToFolder(folder.Path());
        options.format = r.format;
        ASSERT_TRUE(run.Batch(options, {source}));
        XBitmap out;
        ASSERT_TRUE(LoadImage(out, folder / (std::wstring(L"out_alpha") + r.extension)));
        if (r.keepsAlpha) {
            // The depth is checked first, because alpha can be read back only from a 32-bit
            // picture.
            ASSERT_EQ(out.bitsPerPixel, 32) << r.format;
            EXPECT_EQ(out.GetPixelWithAlpha(5, 10) >> 24, 0u) << r.format;
            EXPECT_EQ(out.GetPixelWithAlpha(35, 10) >> 24, 255u) << r.format;
        } else {
            // The clear half must come out white. Red here would mean that alpha had been dropped
            // without blending.
            EXPECT_TRUE(Near(out.GetPixel(5, 10), RGB(255, 255, 255))) << r.format;
        }
        EXPECT_TRUE(Near(out.GetPixel(35, 10), RGB(0, 0, 255))) << r.format;
    }
}

TEST(CTransformWorker, AnUnwritableFolderFailsTheSaveAndKeepsTheSource)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    MakeQuadrants(bmp, 40, 30);
    const std::wstring source = SaveImage(bmp, folder / L"keep.png", XBFT_PNG);
    const Bytes before = ReadWholeFile(source);
    // A file stands where the output path needs a folder, so "blocker\sub" cannot be created.
    const std::wstring blocker = folder.WriteFile(L"blocker", "a file, not a folder");

    WorkerRun run;
    ASSERT_TRUE(run.Batch(PngToFolder(blocker + L"\\sub"), {source}));
    // The W comes before the E1: the file is announced before it is saved, so a working notice
    // alone does not prove that an output exists. E1 is a failed save and E0 an input that could
    // not be opened.
    EXPECT_EQ(run.owner.BatchSequence(), "WE1C");
    EXPECT_EQ(run.owner.notices.back().message, WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB);
    EXPECT_EQ(ReadWholeFile(source), before);

    // no photo folder or custom folder at all: not saved either
    run.owner.notices.clear();
    CTransformOption options = PngToFolder(L"");
    ASSERT_TRUE(run.Batch(options, {source}));
    EXPECT_EQ(run.owner.BatchSequence(), "WE1C");
}

TEST(CTransformWorker, StoppingEndsAfterTheCurrentFileAndStillCompletes)
{
    LoadLanguage();
    ScratchFolder folder;
    XBitmap bmp;
    MakeQuadrants(bmp, 1600, 1200);
    const std::wstring source = SaveImage(bmp, folder / L"big.png", XBFT_PNG);
    // Forty large files make it very likely that most of the batch is still ahead when Stop is
    // called.
    std::vector<std::wstring> files(40, source);

    WorkerRun run;
    CAtlArray<CStringW> paths;
    for (const std::wstring& f : files)
        paths.Add(CStringW(f.c_str()));
    CTransformOption options = PngToFolder(folder.Path());
    // Started directly and not through the Batch helper, which would wait for the completion that
    // this test wants to interrupt.
    run.worker.StartBatch(options, paths);
    ASSERT_TRUE(PumpUntil([&] { return run.owner.Count(WM_EDIT_WORKER_NOTIFY_WORKING) > 0; }, 60000));
    run.worker.Stop();
    // Notices that were still queued when Stop returned reach the owner only here; without this
    // step the closing C could be absent from the sequence.
    PumpPending();
    const std::string sequence = run.owner.BatchSequence();
    ASSERT_FALSE(sequence.empty());
    EXPECT_EQ(sequence.back(), 'C');
    // Fewer announcements than files shows that the batch was cut short and did not simply finish
    // before Stop.
    EXPECT_LT(run.owner.Count(WM_EDIT_WORKER_NOTIFY_WORKING), files.size());
}

TEST(CTransformWorker, ArchiveEntriesGoBelowTheArchiveAndNeverOutside)
{
    LoadLanguage();
    ScratchFolder outer;
    // The archive's folder lies inside a second scratch folder, so an entry that climbed one level
    // up would land in "outer", where the test can look for it.
    ScratchFolder folder(outer.Path() + L"\\");
    XBitmap bmp;
    MakeQuadrants(bmp, 40, 30);
    const Bytes png = ReadWholeFile(SaveImage(bmp, outer / L"entry.png", XBFT_PNG));
    ZipBuilder zip;
    zip.Add({"root.png", png}).Add({"sub/inner.png", png}).Add({"../escape.png", png});
    const Bytes archive = zip.Build();
    const std::wstring zipPath = folder.WriteFile(L"a.zip", std::string(archive.begin(), archive.end()));

    CTransformOption options = PngToFolder(L"");
    options.target_folder = 0;
    WorkerRun run;
    // The requests use backslashes although the archive stores forward slashes, and the entries
    // are still found. The last name is not in the archive and gives the E0.
    ASSERT_TRUE(run.Batch(options, {zipPath + L"|root.png", zipPath + L"|sub\\inner.png",
                                    zipPath + L"|..\\escape.png", zipPath + L"|none.png"}));
    EXPECT_EQ(run.owner.BatchSequence(), "WWWE0C");
    XBitmap out;
    EXPECT_TRUE(LoadImage(out, folder / L"out_root.png"));
    EXPECT_TRUE(LoadImage(out, folder / L"a.zip^sub\\out_inner.png"));
    EXPECT_TRUE(LoadImage(out, folder / L"out_escape.png"));
    EXPECT_FALSE(FileExistsAt(outer / L"out_escape.png"));
    // The bitmap still holds the picture loaded last, out_escape.png, so its contents are checked
    // and not only its place.
    EXPECT_TRUE(Near(out.GetPixel(5, 5), kQuadrants[0]));
}

TEST(CTransformWorker, APreviewOfAnUnreadableFileIsThePlaceholder)
{
    LoadLanguage();
    ScratchFolder folder;
    WorkerRun run;
    // The load is requested before the preview, which is made from whatever that load left behind,
    // here the placeholder.
    run.worker.RequestLoad((folder / L"nothing.jpg").c_str(), L"");
    CTransformOption options;
    // A quarter turn makes the placeholder's sides swap, which shows that the options are applied
    // to it as to a real picture.
    options.rotate = 2;
    run.worker.RequestPreview(options);
    ASSERT_TRUE(PumpUntil([&] { return run.owner.Count(WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED) > 0; }));
    // The open failure has been recorded by the time the preview is complete, and exactly once.
    EXPECT_EQ(run.owner.Count(WM_EDIT_WORKER_NOTIFY_OPENFAIL), 1u);
    XBitmap result;
    ASSERT_TRUE(run.worker.CopyResult(result));
    // the grey 640 x 480 placeholder, turned like an image
    EXPECT_EQ(result.width, 480);
    EXPECT_EQ(result.height, 640);
    EXPECT_EQ(result.GetPixel(2, 2), RGB(200, 200, 200));
}

} // namespace
