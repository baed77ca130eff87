// Commands on the shown page: quarter-turn steps, the sort order, fitting the window to the
// page, the photo's GPS position on a map, the sound block of a sound-and-shot photo, and
// the timing run of the image primitives. Calling thread: the user-interface thread.
#include "shell/CMainWindow.h"

#include "data/resource.h"
#include "engine/CSettings.h"
#include "engine/CStoreFileRequest.h"
#include "engine/CWorkerHost.h"
#include "foundation/XAppGlobals.h"
#include "foundation/XPath.h"
#include "foundation/XPerfTimer.h"
#include "foundation/XTrace.h"
#include "foundation/XWorkArea.h"
#include "skin/XSkinStatic.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>

// The two map services the GPS commands open (the coordinates are appended to the address).
const wchar_t* const MAINWINDOW_MAP_SERVICES[2] = {L"https://www.google.com/maps?z=15&q=",
                                                   L"https://www.bing.com/maps?q="};

// ---- rotation and sorting -------------------------------------------------------------------

int NextRotation(int rotation, UINT id)
{
    static const int left[4] = {1, 3, 0, 2};
    static const int right[4] = {2, 0, 3, 1};
    if (rotation < 0 || rotation > 3)
        return rotation;
    if (id == CMD_ROTATE_TO_LEFT)
        return left[rotation];
    if (id == CMD_ROTATE_TO_RIGHT)
        return right[rotation];
    return rotation;
}

void CMainWindow::RotateStep(UINT id)
{
    g_appState.nRotation = NextRotation(g_appState.nRotation, id);
    RedrawKeepFrame();
}

void CMainWindow::SetSortMethod(int method, int descending)
{
    g_settings.nSortMethod = method;
    g_settings.bSortDescending = descending;
    SortFileList(1);
    ShowImageNow(0, 0, 0, -1);
    FitWindowToImage(0);
    UpdatePanels();
}

// ---- fitting the window to the page --------------------------------------------------------

SIZE ComputeFitImageSize(SIZE page, int twoPages, int zoomActive, int zoomPercent)
{
    SIZE size = page;
    if (zoomActive) {
        size.cx = MulDiv(size.cx, zoomPercent, 100);
        size.cy = MulDiv(size.cy, zoomPercent, 100);
    } else if (twoPages) {
        size.cx *= 2;
    }
    return size;
}

RECT ComputeFitWindowRect(const RECT& window, const RECT& canvas, const RECT& margins, SIZE image)
{
    const int oldWidth = window.right - window.left;
    const int oldHeight = window.bottom - window.top;
    // The bars that stay over the canvas take their room from it: the window grows by them.
    int width = image.cx + (oldWidth - (canvas.right - canvas.left)) + margins.left + margins.right;
    int height =
        image.cy + (oldHeight - (canvas.bottom - canvas.top)) + margins.top + margins.bottom;
    if (width <= MAINWINDOW_MIN_WIDTH)
        width = MAINWINDOW_MIN_WIDTH;
    if (height <= MAINWINDOW_MIN_HEIGHT)
        height = MAINWINDOW_MIN_HEIGHT;
    RECT rect;
    rect.left = window.left - (width - oldWidth) / 2;
    rect.top = window.top - (height - oldHeight) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

void CMainWindow::FitWindowToImage(int force)
{
    if (!force && !g_settings.bResizeImageToFitImge)
        return;
    if (!workerHost || currentPath.IsEmpty())
        return;
    if (windowMode != WINDOWMODE_NORMAL) {
        if (!force)
            return;
        RestoreNormalMode();
    }
    SIZE page;
    int twoPages;
    {
        XAutoLock hold(workerHost->viewState.lock);
        page.cx = workerHost->viewState.bucketInfo.fullWidth;
        page.cy = workerHost->viewState.bucketInfo.fullHeight;
        twoPages = workerHost->viewState.fileList.showingTwoPages;
    }
    if (page.cx <= 0 || page.cy <= 0)
        return;
    const SIZE image = ComputeFitImageSize(page, twoPages, zoomActive, zoomPercent);
    RECT window = {};
    GetWindowRect(&window);
    RECT canvasRect = {};
    if (canvas)
        canvasRect = canvas->GetRect();
    else
        GetClientRect(&canvasRect);
    const RECT rect = ComputeFitWindowRect(window, canvasRect, GetBarMargins(), image);
    RECT fitted;
    FitRectToWorkArea(rect, nullptr, &fitted);
    MoveWindow(&fitted, TRUE);
}

// ---- the GPS position ---------------------------------------------------------------------

namespace {

// "%.6f" of the value with a decimal point: the C run-time writes the locale's radix
// character, which another thread may have changed; any radix text becomes ".".
CStringW FormatFixed6(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%.6f", value);
    CStringW text;
    for (const char* p = buffer; *p;) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            text += static_cast<wchar_t>(*p++);
            continue;
        }
        text += L'.';
        while (*p && !(*p >= '0' && *p <= '9'))
            p++;
    }
    return text;
}

} // namespace

CStringW FormatMapCoordinates(double latitude, double longitude)
{
    return FormatFixed6(latitude) + L"," + FormatFixed6(longitude);
}

void CMainWindow::SetMapServices(const wchar_t* first, const wchar_t* second)
{
    mapServices[0] = first ? first : L"";
    mapServices[1] = second ? second : L"";
}

void CMainWindow::LaunchGpsLocation()
{
    if (gpsLatitude == 0.0 && gpsLongitude == 0.0)
        return;
    if (g_settings.langFileName.CompareNoCase(L"korean.ini") == 0) {
        // The user picks one of the two services from the button's menu.
        ShowPopupMenu(CMD_LAUNCH_GPSLOCATION, GetTickCount(), 97);
        return;
    }
    OpenMapUrl(CMD_MAP_SERVICE1);
}

void CMainWindow::OpenMapUrl(UINT id)
{
    if (gpsLatitude == 0.0 && gpsLongitude == 0.0)
        return;
    const CStringW& base = mapServices[id == CMD_MAP_SERVICE2 ? 1 : 0];
    if (base.IsEmpty())
        return;
    const CStringW url = base + FormatMapCoordinates(gpsLatitude, gpsLongitude);
    if (!TracedText(L"OpenUrl", url))
        ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

// ---- sound and shot ------------------------------------------------------------------------

void CMainWindow::PlaySoundAndShot()
{
    if (!workerHost)
        return;
    const CStringW folder = GetTempFolder();
    if (folder.IsEmpty())
        return;
    const CStringW file = folder + L"pn_playnshot.wav";
    bool written = false;
    {
        XAutoLock hold(workerHost->viewState.lock);
        const CBucketInfo& info = workerHost->viewState.bucketInfo;
        if (info.trailerSize > 0 && info.trailerData)
            written = WriteBytesToFile(file, info.trailerData, info.trailerSize);
    }
    if (written)
        PlaySoundW(file, nullptr, SND_FILENAME | SND_ASYNC);
}

// ---- the timing run ----------------------------------------------------------------------

namespace {

// One timing of work on a bitmap of the size and depth; a bitmap the process cannot have
// (the 32-bit build's address space) skips it with a trace line.
template <typename Work>
void TimeOnBitmap(const wchar_t* name, int width, int height, int bitsPerPixel, Work work)
{
    XBitmap bitmap;
    if (!bitmap.Create(width, height, bitsPerPixel)) {
        XTrace(L"%s: skipped, no memory for %d x %d x %d", name, width, height, bitsPerPixel);
        return;
    }
    XPerfTimer timer;
    work(bitmap);
    XTrace(L"%s:%dms", name, static_cast<int>(timer.GetElapsedMs()));
}

} // namespace

void CMainWindow::RunBenchmark()
{
    TimeOnBitmap(L"sharpen-32", 10000, 10000, 32, [](XBitmap& bitmap) { bitmap.SharpenStrong(); });
    TimeOnBitmap(L"sharpen-24", 10000, 10000, 24, [](XBitmap& bitmap) { bitmap.SharpenStrong(); });
    XBitmap source;
    if (!source.Create(800, 600, 32)) {
        XTrace(L"ippbicubic-32: skipped, no memory for the source");
        return;
    }
    TimeOnBitmap(L"ippbicubic-32", 10000, 10000, 32, [&source](XBitmap& target) {
        source.StretchTo(target, 4, 0, 0, -1, -1, 0, 0, -1, -1, false);
    });
}
