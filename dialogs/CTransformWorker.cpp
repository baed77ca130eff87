/*
 * Loads, rotates, scales and saves pictures on a worker thread for the batch conversion dialog.
 * The owner's calls store a path, options or a file list under m_csData and post a message;
 * OnMessage then runs the matching step, which copies what it needs under the lock and does the
 * slow work outside it. The decoded picture stays in bmpSource, and the finished one goes to
 * bmpResult, which the owner fetches with CopyResult. A batch file takes the same way as a
 * preview, through LoadSourceImage and MakePreview, and is then saved from bmpResult.
 */
#include "dialogs/CTransformWorker.h"

#include "engine/CVorLib.h"
#include "foundation/XAppPaths.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XWindowHelpers.h"
#include "foundation/XWindowMessages.h"
#include "image/XBitmapAutoPtr.h"
#include "image/XBitmapCodec.h"
#include "image/XBitmapLoadContext.h"
#include "image/XCmykConverter.h"

#include <climits>
#include <cstdlib>
#include <cwchar>

namespace {

// An entry folder name that would leave the folder it is written below, or name a drive or
// a stream: empty, ".", ".." (also as Windows reads them once trailing dots and spaces are
// dropped) or anything holding ":".
bool IsUnsafeFolderPart(const CStringW& part)
{
    if (part.Find(L':') >= 0)
        return true;
    // The length left without trailing dots and spaces: ".. ." shrinks to 0 and is refused, "v1."
    // shrinks to 2 and passes. An empty part, as between two slashes, starts at 0.
    int n = part.GetLength();
    while (n > 0 && (part[n - 1] == L'.' || part[n - 1] == L' '))
        n--;
    return n == 0;
}

} // namespace

CTransformWorker::CTransformWorker() : pCmykConverter(new XCmykConverter())
{
    exifReader.Reset();
    fileList.SetCount(0, 10);
    // Without a usable profile the pointer becomes null, and LoadSourceImage hands that null to
    // the load context.
    if (!pCmykConverter->CreateFromFile(GetAppFolder() + L"data\\cmyk.icc")) {
        delete pCmykConverter;
        pCmykConverter = nullptr;
    }
}

// The worker thread must be done with these objects by now, since it uses them without a lock.
CTransformWorker::~CTransformWorker()
{
    if (pCmykConverter) {
        pCmykConverter->Free();
        delete pCmykConverter;
    }
    exifReader.FreeInfo();
}

// ---- owner side ----

void CTransformWorker::RequestLoad(const wchar_t* path, const wchar_t* password)
{
    {
        // Path and password change under one lock, so OnLoadSource cannot pair a new path with an
        // old password.
        XAutoLock lock(&m_csData);
        sPreviewPath = path;
        sArchivePassword = password;
    }
    PostMsg(TRANSFORM_MSG_LOAD);
}

// Each queued request runs on its own but reads the option held at that moment, so the newest
// settings win.
void CTransformWorker::RequestPreview(const CTransformOption& options)
{
    {
        XAutoLock lock(&m_csData);
        option = options;
    }
    PostMsg(TRANSFORM_MSG_PREVIEW);
}

// Replaces the former list. No password is passed in: ConvertFile uses the one from the last
// RequestLoad for every archive entry.
void CTransformWorker::StartBatch(const CTransformOption& options, const CAtlArray<CStringW>& paths)
{
    {
        XAutoLock lock(&m_csData);
        option = options;
        fileList.RemoveAll();
        for (size_t i = 0; i < paths.GetCount(); i++)
            fileList.Add(paths[i]);
    }
    PostMsg(TRANSFORM_MSG_BATCH);
}

// The folder of the file converted last, with variables expanded; empty if that file had no folder
// to go to.
CStringW CTransformWorker::GetLastOutputFolder()
{
    XAutoLock lock(&m_csData);
    return sOutputFolder;
}

// Copies under the lock because the worker may replace bmpResult at any time. On false, out is
// left empty, so no older picture stays in it.
bool CTransformWorker::CopyResult(XBitmap& out)
{
    XAutoLock lock(&m_csData);
    if (!bmpResult.bits) {
        out.Destroy();
        return false;
    }
    if (!out.CopyFrom(bmpResult)) {
        out.Destroy();
        return false;
    }
    return true;
}

// ---- worker thread ----

void CTransformWorker::OnMessage(UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case TRANSFORM_MSG_LOAD:
        OnLoadSource();
        break;
    case TRANSFORM_MSG_PREVIEW:
        MakePreview();
        break;
    case TRANSFORM_MSG_BATCH:
        RunBatch();
        break;
    default:
        break;
    }
}

// The path is a plain file or "archive|entry". The reader is replaced on failure too, so it never
// keeps the Exif data of the picture before.
bool CTransformWorker::LoadSourceImage(XBitmap& bitmap, XExifReader& reader, const wchar_t* path,
                                       const wchar_t* password)
{
    XBitmapLoadContext context;
    context.cmykConverter = pCmykConverter;
    context.readIcc = 1;
    context.applyIcc = g_settings.bApplyICC;
    context.exifReader = new XExifReader();
    context.exifReader->Reset();

    int loaded = 0;
    const CStringW text = path;
    // A Windows file name cannot contain "|", so the first one separates the parts:
    // "C:\a.zip|dir/b.jpg" gives the archive "C:\a.zip" and the entry "dir/b.jpg".
    const int bar = text.Find(L'|');
    if (bar >= 0) {
        const CStringW archive = text.Left(bar);
        const CStringW entry = text.Mid(bar + 1);
        CVorLib vor;
        // Load reports success with 0. The order matters: each test runs only if the one before it
        // passed.
        if (vor.Load(GetAppFolder() + L"dll\\Vor32.dll") == 0 && vor.HasObject() &&
            vor.Open(archive, password ? password : L"")) {
            const int index = vor.FindFileIndex(entry, nullptr, 0);
            CVorFileItem* item = index >= 0 ? vor.GetFileItem(index) : nullptr;
            // LoadFromMemory takes an int size: a larger entry cannot be decoded from
            // memory and fails like an entry that cannot be read.
            if (item && item->size > 0 && item->size <= INT_MAX) {
                const int size = static_cast<int>(item->size);
                XBitmapAutoByte buffer;
                if (buffer.Alloc(size) && vor.ExtractToBuffer(index, buffer.data, UINT(size)))
                    loaded = bitmap.LoadFromMemory(&context, buffer.data, size);
            }
        }
        // Reached whether or not the entry could be read.
        vor.Release();
    } else {
        loaded = bitmap.LoadFromFile(&context, path);
    }

    // The Exif data must be copied out before context.Free().
    reader.Reset();
    reader.CopyFrom(*context.exifReader);
    context.Free();
    return loaded != 0;
}

void CTransformWorker::OnLoadSource()
{
    CStringW path, password;
    {
        XAutoLock lock(&m_csData);
        path = sPreviewPath;
        password = sArchivePassword;
    }
    // Success sends the owner nothing; the picture reaches bmpResult only when a preview message
    // is handled.
    if (LoadSourceImage(bmpSource, exifReader, path, password))
        return;

    bmpSource.Destroy();
    // A grey picture with the error text takes the source's place, so a later preview shows the
    // message and not the former picture.
    if (bmpSource.Create(640, 480, 24)) {
        bmpSource.Fill(RGB(200, 200, 200));
        HDC dc = bmpSource.GetDC();
        if (dc) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            const RECT rect = {0, 0, 640, 480};
            DrawCenteredText(&rect, dc, g_language.GetText(L"TEXT_MSG_CANT_OPEN_IMAGE", L"TEXT"));
            bmpSource.ReleaseDC();
        }
    }
    PostToOwner(WM_EDIT_WORKER_NOTIFY_OPENFAIL, 0, 0);
}

// Works on a copy, so bmpSource stays unrotated and at full size for the next preview. A result is
// stored even when it is empty, so the owner gets its completion message each time.
void CTransformWorker::MakePreview()
{
    CTransformOption options;
    {
        XAutoLock lock(&m_csData);
        options = option;
    }
    XBitmap work;
    if (bmpSource.bits && !work.CopyFrom(bmpSource))
        work.Destroy(); // out of memory: the preview shows nothing
    // The option and Rotate number the turns differently: 1 (left) becomes Rotate(1), 2 (right)
    // Rotate(0) and 3 (half turn) Rotate(2).
    switch (options.rotate) {
    case 1:
        work.Rotate(1);
        break;
    case 2:
        work.Rotate(0);
        break;
    case 3:
        work.Rotate(2);
        break;
    case 4:
        ApplyExifOrientation(&exifReader, &work);
        break;
    default:
        break;
    }
    // Resizing comes after the turn, so the size applies to the turned picture: 4000x3000 turned
    // left is 3000x4000, and fitting it to width 600 gives 600x800.
    ResizeImage(work, options);
    StorePreviewResult(work);
}

// Takes the pixels away from the caller's bitmap. The owner is notified after the lock is
// released, so its CopyResult need not wait for this block.
void CTransformWorker::StorePreviewResult(XBitmap& bitmap)
{
    {
        XAutoLock lock(&m_csData);
        // The working bitmap is not needed afterwards: its pixels move into the result.
        bmpResult.Destroy();
        bmpResult.Swap(bitmap, true);
    }
    PostToOwner(WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED, 0, 0);
}

// Leaves the bitmap as it is when there are no pixels, both sizes are 0, the mode is 0 or unknown,
// or memory runs out.
void CTransformWorker::ResizeImage(XBitmap& bitmap, const CTransformOption& options)
{
    const int w = bitmap.width, h = bitmap.height;
    const int cx = options.resize_cx, cy = options.resize_cy;
    if (!bitmap.bits || w <= 0 || h <= 0 || (cx == 0 && cy == 0))
        return;
    const double aspect = double(w) / double(h);
    int nw = 0, nh = 0;
    switch (options.resize) {
    case 1: {
        // Compares the box's proportions with the picture's to find the limiting side. For
        // 4000x3000 (1.33), a box of 1920x1080 (1.78) is limited by height and gives 1440x1080;
        // 800x800 (1.0) is limited by width and gives 800x600. A cy of 0 counts as ratio 0, so the
        // width alone decides.
        const double box = cy != 0 ? double(cx) / double(cy) : 0.0;
        if (box >= aspect) {
            nw = int(aspect * cy);
            nh = cy;
        } else {
            nw = cx;
            nh = aspect != 0.0 ? int(cx / aspect) : 0;
        }
        break;
    }
    case 2:
        if (cx == 0)
            return;
        nw = cx;
        nh = int(cx / aspect);
        break;
    case 3:
    case 4:
    case 5:
        nw = cx;
        nh = cy;
        break;
    default:
        return;
    }
    // Truncation can reach 0: a 5000x10 picture fitted to width 100 would be 0.2 high, and so
    // keeps its size.
    if (nw <= 0 || nh <= 0)
        return;

    XBitmap scaled;
    if (!scaled.Recreate(nw, nh, bitmap.bitsPerPixel))
        return;
    switch (options.resize) {
    case 3:
        // The bars are the chosen colour, opaque also in a bitmap with alpha.
        if (scaled.bitsPerPixel == 32)
            scaled.FillWithAlpha(options.clrBkgnd, 255);
        else
            scaled.Fill(options.clrBkgnd);
        bitmap.StretchToFit(scaled);
        break;
    case 4:
        FitCropRect(bitmap, scaled);
        break;
    default:
        // Modes 1, 2 and 5 stretch the whole picture over the whole target; for 1 and 2, nw and nh
        // already have its proportions.
        bitmap.StretchTo(scaled, 4, 0, 0, nw, nh, 0, 0, w, h, true);
        break;
    }
    scaled.CopyProperties(bitmap);
    scaled.hasClipRect = 0;
    bitmap.Swap(scaled, true);
}

// Scales the picture to cover the target and centres it, so the overhang is cut off by a negative
// offset. Source 400x300 into 300x300: fx is 0.75 and fy is 1, so the width becomes 400 and x is
// -50, which cuts 50 columns on each side.
bool CTransformWorker::FitCropRect(const XBitmap& source, XBitmap& target)
{
    const int sw = source.width, sh = source.height, tw = target.width, th = target.height;
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return false;
    const double fx = double(tw) / double(sw);
    const double fy = double(th) / double(sh);
    const double r = fx / fy;
    int x = 0, y = 0, width = tw, height = th;
    // Scales that differ by less than 0.1 percent count as equal, and the picture then fills the
    // target without a crop.
    if (!(r > 0.999 && r < 1.001)) {
        if (fx > fy) {
            height = int(double(tw) / (double(sw) / double(sh)));
            y = (th - height) / 2;
        } else {
            width = int(double(th) / (double(sh) / double(sw)));
            x = (tw - width) / 2;
        }
    }
    source.StretchTo(target, 4, x, y, width, height, 0, 0, sw, sh, true);
    return true;
}

// Auto keeps PNG, BMP, WEBP and BPG and turns other types into JPEG, as does a format outside 0 to
// 5. extension may be null; otherwise it receives a string literal that must not be freed.
XBitmapFileType CTransformWorker::GetOutputType(int format, XBitmapFileType sourceType,
                                                const wchar_t** extension)
{
    XBitmapFileType type = XBFT_JPEG;
    switch (format) {
    case 0:
        if (sourceType == XBFT_PNG || sourceType == XBFT_BMP || sourceType == XBFT_WEBP ||
            sourceType == XBFT_BPG)
            type = sourceType;
        break;
    case 2:
        type = XBFT_PNG;
        break;
    case 3:
        type = XBFT_WEBP;
        break;
    case 4:
        type = XBFT_BPG;
        break;
    case 5:
        type = XBFT_BMP;
        break;
    default:
        break;
    }
    if (extension) {
        switch (type) {
        case XBFT_PNG:
            *extension = L".png";
            break;
        case XBFT_BMP:
            *extension = L".bmp";
            break;
        case XBFT_WEBP:
            *extension = L".webp";
            break;
        case XBFT_BPG:
            *extension = L".bpg";
            break;
        default:
            *extension = L".jpg";
            break;
        }
    }
    return type;
}

// An empty result means there is no folder, and ConvertFile then reports an error and does not
// save. Variables in the folder are still unexpanded here.
CStringW CTransformWorker::GetTargetFolder(const wchar_t* path, const CTransformOption& options)
{
    switch (options.target_folder) {
    case 0:
        break;
    case 1:
        return g_settings.sStoreFilePath;
    case 2:
        return options.sTargetFolder;
    default:
        return CStringW();
    }
    const CStringW text = path;
    const int bar = text.Find(L'|');
    if (bar < 0)
        return GetParentFolder(path);

    // The entry's folders below "archive|", every part that could lead elsewhere dropped.
    const CStringW archive = text.Left(bar);
    // Only parts followed by a separator are added, which leaves out the file name.
    // "C:\x.zip|p/../q/b.jpg" gives "C:\x.zip|p\q\", and MakeOutputPath later turns the bar into
    // "^", so the files land in "C:\x.zip^p\q".
    const CStringW entry = text.Mid(bar + 1);
    CStringW folders;
    int start = 0;
    for (int i = 0; i < entry.GetLength(); i++) {
        if (entry[i] != L'\\' && entry[i] != L'/')
            continue;
        const CStringW part = entry.Mid(start, i - start);
        // Moved on before the check, so a dropped part is not joined to the next one.
        start = i + 1;
        if (IsUnsafeFolderPart(part))
            continue;
        folders += part;
        folders += L'\\';
    }
    // An entry without usable folders goes next to the archive.
    if (folders.IsEmpty())
        return GetParentFolder(archive);
    return archive + L"|" + folders;
}

// The folder must already end in a backslash, since the parts are simply joined. For folder
// "D:\out\", prefix "new_" and source "cat.png" as JPEG, the result is "D:\out\new_cat.jpg".
CStringW CTransformWorker::MakeOutputPath(const wchar_t* folder, const wchar_t* path,
                                          const CTransformOption& options,
                                          const wchar_t* extension)
{
    CStringW base = GetFileBaseName(GetFileName(path));
    if (wcschr(path, L'|'))
        base.Replace(L':', L'-'); // an entry's name never names a stream of another file
    CStringW output = CStringW(folder) + options.sFileNameHeader + base + extension;
    output.Replace(L'|', L'^');
    return output;
}

// Posting returns before the owner reads the strings, so they are sent as heap copies. Once posted
// they belong to the receiver, which has to free() them; if posting fails, they are freed here.
void CTransformWorker::PostStrings(UINT message, const wchar_t* first, const wchar_t* second)
{
    wchar_t* a = _wcsdup(first);
    wchar_t* b = _wcsdup(second);
    if (!PostToOwner(message, (WPARAM)a, (LPARAM)b)) {
        free(a);
        free(b);
    }
}

// The path copy changes hands as in PostStrings.
void CTransformWorker::PostError(int kind, const wchar_t* path)
{
    wchar_t* copy = _wcsdup(path);
    if (!PostToOwner(WM_EDIT_WORKER_NOTIFY_ERROR, (WPARAM)kind, (LPARAM)copy))
        free(copy);
}

void CTransformWorker::RunBatch()
{
    // A private copy lets StartBatch refill fileList while these files are being converted.
    CAtlArray<CStringW> paths;
    {
        XAutoLock lock(&m_csData);
        for (size_t i = 0; i < fileList.GetCount(); i++)
            paths.Add(fileList[i]);
    }
    for (size_t i = 0; i < paths.GetCount(); i++) {
        ConvertFile(paths[i]);
        // Checked between files, so a file already begun is finished first. A file that fails does
        // not end the batch, and the completion message is posted after an early stop as well.
        if (m_bQuit)
            break;
    }
    PostToOwner(WM_EDIT_WORKER_NOTIFY_COMPLETED_BATCHJOB, 0, 0);
}

// Every call ends with either a saved file or exactly one error message.
void CTransformWorker::ConvertFile(const CStringW& path)
{
    CStringW password;
    {
        XAutoLock lock(&m_csData);
        password = sArchivePassword;
    }
    if (!LoadSourceImage(bmpSource, exifReader, path, password)) {
        PostError(ERROR_LOAD, path);
        return;
    }
    // Also puts each file of the batch into the owner's preview, because it stores bmpResult and
    // posts the notice.
    MakePreview();

    CTransformOption options;
    {
        XAutoLock lock(&m_csData);
        options = option;
    }
    const wchar_t* extension = L".jpg";
    const XBitmapFileType type = GetOutputType(options.format, bmpSource.fileType, &extension);

    // bmpResult is written by this thread alone, so reading it here needs no lock.
    if (!bmpResult.bits) {
        PostError(ERROR_LOAD, path); // no memory for the working copy
        return;
    }
    // JPEG has no alpha channel, so a 32-bit picture is drawn onto white first; BMP output is
    // treated the same way.
    if (bmpResult.bitsPerPixel == 32 && (type == XBFT_JPEG || type == XBFT_BMP)) {
        XBitmap flat;
        if (!flat.Create(bmpResult.width, bmpResult.height, 24)) {
            PostError(ERROR_LOAD, path);
            return;
        }
        flat.Fill(RGB(255, 255, 255));
        flat.Blit(bmpResult, 0, 0, 0, 0, -1, -1, true);
        flat.CopyProperties(bmpResult);
        // The owner may be copying bmpResult just now. The lock is taken only for the swap, after
        // the slow drawing.
        XAutoLock lock(&m_csData);
        bmpResult.Swap(flat, true);
    }

    CStringW folder = GetTargetFolder(path, options);
    // An empty folder has to stay empty, because the test below uses that to refuse the save.
    if (!folder.IsEmpty()) {
        AddTrailingBackslash(folder);
        ExpandPathVariables(folder);
    }
    {
        XAutoLock lock(&m_csData);
        // Set before the save, so it names this folder even if saving then fails.
        sOutputFolder = folder;
    }
    CStringW output = MakeOutputPath(folder, path, options, extension);
    // No folder to write into (an empty photo or custom folder): the file is not saved
    // rather than written relative to wherever the process stands.
    bool nameFree = !folder.IsEmpty();
    // MakeUniquePath returning an empty string counts as no free name; output then keeps the first
    // choice for the error message.
    if (nameFree && FileExists(output)) {
        const CStringW unique = MakeUniquePath(output);
        nameFree = !unique.IsEmpty();
        if (nameFree)
            output = unique;
    }
    PostStrings(WM_EDIT_WORKER_NOTIFY_WORKING, path, output);
    if (!nameFree) {
        PostError(ERROR_SAVE, output);
        return;
    }

    XBitmapSaveOptions save = {};
    // Clamped to 0..100, as the field takes any number: 150 becomes 100 and -5 becomes 0.
    save.quality = options.format_quality < 0 ? 0 : options.format_quality > 100 ? 100 : options.format_quality;
    save.lossless = 0;
    save.method = 4;
    save.fileType = type;
    // Never over an existing file: a name taken since it was chosen fails the save.
    if (bmpResult.SaveToNewFile(output, &save))
        return;
    // The usual reason for a retry is a missing folder, so the tree is created and the save tried
    // once more. A name already taken would only fail again. GetLastError comes first, before
    // another call can change it.
    if (GetLastError() != ERROR_FILE_EXISTS && CreateFolderTree(GetParentFolder(output)) &&
        bmpResult.SaveToNewFile(output, &save))
        return;
    PostError(ERROR_SAVE, output);
}
