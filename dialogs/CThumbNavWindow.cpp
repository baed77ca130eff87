// The thumbnail strip of the page chooser (see CThumbNavWindow.h).
#include "dialogs/CThumbNavWindow.h"

#include "engine/CViewState.h"
#include "engine/CWorkerHost.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

// The larger of the two ratios decides the scale, so the other side falls short of the cell and is
// centred. A 400 x 200 thumbnail in a 100 x 100 cell gives r = 4, size 100 x 50 and top 25. A very
// thin picture can truncate to nothing: 1000 x 5 gives r = 10 and height 0, an empty rectangle
// that UpdateThumbnail treats as no thumbnail.
RECT FitThumbnailInCell(int tw, int th, int cw, int ch)
{
    RECT place = {0, 0, 0, 0};
    if (tw <= 0 || th <= 0 || cw <= 0 || ch <= 0)
        return place;
    const double r = std::max(double(tw) / cw, double(th) / ch);
    const int w = static_cast<int>(tw / r);
    const int h = static_cast<int>(th / r);
    place.left = (cw - w) / 2;
    place.top = (ch - h) / 2;
    place.right = place.left + w;
    place.bottom = place.top + h;
    return place;
}

CThumbNavWindow::CThumbNavWindow()
    : pViewState(nullptr), pWorkerHost(nullptr), nCurrent(-1), nPageCount(0), nCellWidth(100),
      nCellHeight(100), nNeighbours(5), bFillInBackground(1)
{
}

CThumbNavWindow::~CThumbNavWindow() = default;

void CThumbNavWindow::AttachFileList(CViewState* viewState)
{
    pViewState = viewState;
    // Emptied before the null test, so attaching null leaves a strip without pages.
    thumbs.clear();
    nPageCount = 0;
    nCurrent = -1;
    if (!viewState)
        return;
    {
        // Index and count are read under one lock so that they belong to the same state of the
        // list; the entries are allocated after it is released.
        XAutoLock hold(viewState->lock);
        nCurrent = viewState->fileList.GetCurrentIndex();
        nPageCount = viewState->fileList.GetCount();
    }
    thumbs.reserve(static_cast<size_t>(nPageCount));
    for (int i = 0; i < nPageCount; i++)
        thumbs.push_back(std::make_unique<XBitmap>());
}

const XBitmap* CThumbNavWindow::GetEntry(int index) const
{
    if (index < 0 || index >= nPageCount)
        return nullptr;
    return thumbs[static_cast<size_t>(index)].get();
}

bool CThumbNavWindow::HasThumbnail(int index) const
{
    // The red marker has pixels too, so a page without a picture counts as done here and is not
    // requested again.
    const XBitmap* entry = GetEntry(index);
    return entry && entry->bits;
}

// An answer of 1 leaves the entry empty, so the page still counts as missing and the timer armed
// below asks for it again. The redraw and the timer follow for every index, even one outside the
// list.
void CThumbNavWindow::UpdateThumbnail(int index)
{
    if (index >= 0 && index < nPageCount && !HasThumbnail(index) && pWorkerHost) {
        XBitmap thumbnail;
        // Cache only: the page is decoded by the engine's background request, never here.
        const int result = pWorkerHost->GetThumbnail(&thumbnail, index, nCellWidth, nCellHeight);
        XBitmap& entry = *thumbs[static_cast<size_t>(index)];
        if (result != 1) {
            const RECT place = result < 0 ? RECT{} :
                FitThumbnailInCell(thumbnail.width, thumbnail.height, nCellWidth, nCellHeight);
            // An empty place also covers a negative answer, and the conversion is tried only when
            // there is something to draw.
            const bool drawable = !IsRectEmpty(&place) && thumbnail.ConvertBpp(32);
            // A page the engine cannot give (gone from the list, no picture) is marked red
            // and never asked for again.
            if (entry.Create(nCellWidth, nCellHeight, 32)) {
                // The whole cell is filled first because the picture covers only its fitted
                // rectangle.
                entry.Fill(drawable ? THUMBNAV_THUMB_BACKGROUND : THUMBNAV_NO_THUMBNAIL);
                if (drawable)
                    thumbnail.StretchTo(entry, 2, place.left, place.top, place.right - place.left,
                                        place.bottom - place.top, 0, 0, -1, -1, false);
            }
        }
    }
    RenderStrip();
    if (m_hWnd)
        SetTimer(kFillTimer, 100);
}

void CThumbNavWindow::RemoveItem(int index)
{
    if (index < 0 || index >= nPageCount)
        return;
    thumbs.erase(thumbs.begin() + index);
    nPageCount--;
    // Deleting the last of five pages while it is current gives min(4, 3) = 3; deleting the only
    // page gives -1, and the strip is redrawn as bare background.
    nCurrent = std::min(nCurrent, nPageCount - 1);
    UpdateThumbnail(nCurrent);
}

int CThumbNavWindow::NextMissingThumbnail() const
{
    if (nNeighbours < 0 || nCurrent < 0)
        return -1;
    // With five neighbours the search reaches 25 pages each way. The bounds are tested on both
    // sides because the owner writes nCurrent directly.
    for (int d = 0; d <= 5 * nNeighbours; d++) {
        if (nCurrent + d < nPageCount && !HasThumbnail(nCurrent + d))
            return nCurrent + d;
        if (nCurrent - d >= 0 && nCurrent - d < nPageCount && !HasThumbnail(nCurrent - d))
            return nCurrent - d;
    }
    return -1;
}

void CThumbNavWindow::RequestMissingThumbnail()
{
    const int index = NextMissingThumbnail();
    if (index >= 0 && pWorkerHost && m_hWnd)
        pWorkerHost->worker.PostCommand(static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(m_hWnd));
}

void CThumbNavWindow::DrawCell(XBitmap& work, int index) const
{
    work.Fill(THUMBNAV_CELL);
    const XBitmap* entry = GetEntry(index);
    // A 3-pixel margin on each side needs more than 6 pixels, or nothing would be left for the
    // picture.
    if (entry && entry->bits && work.width > 6 && work.height > 6)
        entry->StretchTo(work, 2, 3, 3, work.width - 6, work.height - 6, 0, 0, -1, -1, false);
}

void CThumbNavWindow::RenderStrip()
{
    // There is no bitmap until the first WM_SIZE, so earlier calls draw nothing.
    if (!strip.bits)
        return;
    strip.Fill(THUMBNAV_BACKGROUND);
    const int W = nCellWidth;
    const int H = nCellHeight;
    XBitmap work;
    if (nCurrent >= 0 && work.Create(W, H, 32)) {
        const int x0 = (strip.width - W) / 2;
        // The farthest pair first, so that nearer pages cover farther ones.
        for (int k = nNeighbours; k >= 1; k--) {
            // Each step outwards turns a page 5 degrees further. For W = 100 and k = 2 the angle
            // is 10 degrees, dx = 98 and dy = 17 / 4 = 4, so the edge towards the middle is 8
            // pixels shorter than the outer one.
            const double angle = 5.0 * k * kPi / 180.0;
            const int top = k + 5;
            const int bottom = H - k - 5;
            const int dx = static_cast<int>(std::cos(angle) * W);
            const int dy = static_cast<int>(std::sin(angle) * W) / 4;
            if (nCurrent + k < nPageCount) {
                DrawCell(work, nCurrent + k);
                // Cells advance by W - 25 and so overlap. With W = 100 the first right neighbour
                // spans x0 + 76 to x0 + 175, and its first 24 pixels lie under the current cell,
                // which is drawn last.
                const int xr = x0 + W + k * (W - 25);
                strip.DrawWarped(work, xr - dx, top + dy, xr, top, xr, bottom, xr - dx,
                                 bottom - dy);
            }
            if (nCurrent - k >= 0) {
                DrawCell(work, nCurrent - k);
                const int xl = x0 - k * (W - 25);
                strip.DrawWarped(work, xl, top, xl + dx, top + dy, xl + dx, bottom - dy, xl,
                                 bottom);
            }
        }
        DrawCell(work, nCurrent);
        const RECT outer = {2, 2, W - 3, H - 3};
        const RECT middle = {3, 3, W - 4, H - 4};
        const RECT inner = {4, 4, W - 5, H - 5};
        work.DrawRoundRect(2, &outer, THUMBNAV_FRAME);
        work.DrawRoundRect(1, &middle, THUMBNAV_FRAME);
        work.DrawRoundRect(0, &inner, THUMBNAV_FRAME);
        strip.Blit(work, x0, 0, 0, 0, W, H, false);
    }
    if (m_hWnd)
        strip.DrawToWindow(m_hWnd, 0, 0);
}

LRESULT CThumbNavWindow::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    SetTimer(kFillTimer, 100);
    return 0;
}

LRESULT CThumbNavWindow::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int w = static_cast<short>(LOWORD(lParam));
    const int h = static_cast<short>(HIWORD(lParam));
    // An empty client area keeps the old bitmap and cell size, which also keeps h from being a
    // zero divisor below.
    if (w <= 0 || h <= 0)
        return 0;
    strip.Recreate(w, h, 32);
    nCellWidth = h;
    nCellHeight = h;
    // The inner division truncates first: 950 x 100 gives 9, then 18 / 3 = 6 neighbours. Entries
    // already filled keep their old size and are stretched by DrawCell.
    nNeighbours = (2 * (w / h)) / 3;
    RenderStrip();
    return 0;
}

LRESULT CThumbNavWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc)
        strip.Draw(dc, 0, 0, -1, -1, 0, 0);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CThumbNavWindow::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    if (wParam != kFillTimer) {
        bHandled = FALSE;
        return 0;
    }
    if (bFillInBackground) {
        RequestMissingThumbnail();
        // The timer works as a one-shot: the next request waits until UpdateThumbnail or
        // OnThumbnailReady arms it again.
        KillTimer(kFillTimer);
    }
    return 0;
}

LRESULT CThumbNavWindow::OnThumbnailReady(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    UpdateThumbnail(static_cast<int>(wParam));
    // Same timer id, so this replaces the 100 ms that UpdateThumbnail has just set.
    SetTimer(kFillTimer, 20);
    return 0;
}
