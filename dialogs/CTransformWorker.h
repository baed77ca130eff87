// CTransformWorker: the background thread of the batch conversion. It loads the file chosen
// for the preview (a plain file or "archive|entry"), makes the preview with the current
// options (rotation and resize), and runs the batch: every input file is loaded, rotated,
// resized, flattened where the output format has no alpha, named and saved under a name
// that no existing file has. It reports to its owner window with the five registered
// WM_EDIT_WORKER_NOTIFY_* messages; the path strings they carry are _wcsdup copies that the
// receiver frees with free().
//
// Threads: the owner (user-interface thread) calls the public requests; the handlers run on
// the worker thread one message at a time, in posting order. The worker's lock (m_csData)
// guards sPreviewPath, sArchivePassword, option, fileList, bmpResult and sOutputFolder;
// bmpSource and exifReader belong to the worker thread alone. Made as
// XWinThreadObject<CTransformWorker>; the owner stops it (Stop) before it goes.
#pragma once

#include "atl/XAtl.h"
#include "engine/CSettings.h"
#include "foundation/XWinThread.h"
#include "image/XBitmap.h"
#include "image/XExifReader.h"

class XCmykConverter;

class CTransformWorker : public XWinThread
{
public:
    // The messages the owner posts.
    enum
    {
        TRANSFORM_MSG_LOAD = 1,
        TRANSFORM_MSG_PREVIEW = 2,
        TRANSFORM_MSG_BATCH = 3,
    };
    // wParam of WM_EDIT_WORKER_NOTIFY_ERROR.
    enum
    {
        ERROR_LOAD = 0,
        ERROR_SAVE = 1,
    };

    ~CTransformWorker() override;

    // ---- owner (user-interface thread) ----

    // Stores the path and password under the lock and posts TRANSFORM_MSG_LOAD.
    void RequestLoad(const wchar_t* path, const wchar_t* password);
    // Takes the options under the lock and posts TRANSFORM_MSG_PREVIEW.
    void RequestPreview(const CTransformOption& options);
    // Takes the options and the paths (in order) under the lock and posts
    // TRANSFORM_MSG_BATCH. The owner starts no second batch while one runs.
    void StartBatch(const CTransformOption& options, const CAtlArray<CStringW>& paths);
    // The output folder of the file converted last (trailing "\", variables expanded).
    CStringW GetLastOutputFolder();
    // Copies the last result into out under the lock; false (out emptied) when there is
    // none or memory runs out.
    bool CopyResult(XBitmap& out);

    // ---- pure parts, any thread ----

    // Scales the bitmap in place by options.resize and the target size: 1 keep ratio (cy 0
    // sizes by cx alone), 2 fit width, 3 add (bars of clrBkgnd), 4 cut, 5 stretch; 0 and
    // other values, an empty bitmap, both sizes 0 or a result of no pixels leave it as it
    // is, and so does a lack of memory.
    static void ResizeImage(XBitmap& bitmap, const CTransformOption& options);
    // Draws the source scaled to cover the target, centred, the overflow cut evenly; a ratio
    // within 0.1 % of the target's stretches the whole source. False, nothing drawn, when
    // either has no pixels.
    static bool FitCropRect(const XBitmap& source, XBitmap& target);
    // The output file type and extension for a format choice (0 AUTO keeps JPEG, PNG, BMP,
    // WebP and BPG sources, else JPEG).
    static XBitmapFileType GetOutputType(int format, XBitmapFileType sourceType,
                                         const wchar_t** extension);
    // The folder the output of the path goes to by options.target_folder, unexpanded, as
    // the path gives it: 0 the path's folder (for an archive entry in a folder of the
    // archive: the archive path, "|" and the entry's folders, with "..", ".", empty, drive
    // and ":" parts dropped, "\" and "/" both separators; an entry at the root, or one whose
    // folders are all dropped, goes beside the archive); 1 the photo folder; 2
    // sTargetFolder; other values empty.
    static CStringW GetTargetFolder(const wchar_t* path, const CTransformOption& options);
    // The output path in the (expanded, "\"-terminated) folder: folder + prefix + the base
    // name of the path's file (for an archive entry: of the entry) + extension, with every
    // "|" turned into "^". A ":" in an entry's name becomes "-".
    static CStringW MakeOutputPath(const wchar_t* folder, const wchar_t* path,
                                   const CTransformOption& options, const wchar_t* extension);

    // ---- fields ----

    CStringW sPreviewPath;     // lock
    CStringW sArchivePassword; // lock
    XBitmap bmpSource;         // worker thread
    CStringW sOutputFolder;    // lock
    CTransformOption option;   // lock
    XBitmap bmpResult;         // lock
    XExifReader exifReader;    // worker thread
    CAtlArray<CStringW> fileList; // lock
    XCmykConverter* pCmykConverter; // owned; null without "data\cmyk.icc"

protected:
    // The converter from the program folder's "data\cmyk.icc" (null when it cannot be made).
    CTransformWorker();

    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnLoadSource();
    void MakePreview();
    void RunBatch();
    void ConvertFile(const CStringW& path);
    // Decodes the path (a plain file, or "archive|entry" through the archive library) into
    // bitmap, the file's EXIF facts into reader. False when it could not be loaded.
    bool LoadSourceImage(XBitmap& bitmap, XExifReader& reader, const wchar_t* path,
                         const wchar_t* password);
    // bmpResult := bitmap under the lock; then WM_EDIT_WORKER_NOTIFY_PREVIEW_COMPLETED.
    void StorePreviewResult(XBitmap& bitmap);
    // Posts a notice with two _wcsdup copies; frees them when the post fails.
    void PostStrings(UINT message, const wchar_t* first, const wchar_t* second);
    void PostError(int kind, const wchar_t* path);
};
