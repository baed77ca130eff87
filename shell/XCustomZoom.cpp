// The zoom navigator (see XCustomZoom.h).
#include "shell/XCustomZoom.h"

#include "foundation/XWindowMessages.h"
#include "image/XBitmap.h"
#include "skin/XAlignLayout.h"
#include "skin/XSkinRoot.h"

namespace {

// The super-sampling mode of XBitmap::StretchTo.
constexpr int kStretchSuperSampling = 8;
constexpr COLORREF kOuterFrame = 0xFF0000C8;
constexpr COLORREF kInnerFrame = 0xFFC8FFC8;
constexpr COLORREF kOutline = 0x64646464;

} // namespace

// MulDiv uses a 64-bit product and rounds to the nearest whole number: 1000 scaled by 199 / 2000
// is 99.5 and gives 100. The denominator must not be 0, for which MulDiv returns -1.
RECT* ScaleRect(RECT* out, int denominator, const RECT& rect, int numerator)
{
    out->left = MulDiv(rect.left, numerator, denominator);
    out->top = MulDiv(rect.top, numerator, denominator);
    out->right = MulDiv(rect.right, numerator, denominator);
    out->bottom = MulDiv(rect.bottom, numerator, denominator);
    return out;
}

XCustomZoom::XCustomZoom()
    : hostWindow(nullptr), offsetX(0), offsetY(0), preview(nullptr), framed(nullptr),
      pageRect(), pageWidth(0), pageHeight(0), fitsWidth(0), fitsHeight(0), tracking(0)
{
}

XCustomZoom::~XCustomZoom()
{
    FreeBitmaps();
}

XSkinControl* XCustomZoom::Create(void* param)
{
    (void)param;
    return new XCustomZoom();
}

// Both pointers are nulled because a null preview is how the other methods know that there is no
// image, and because SetImage and the destructor may free again.
void XCustomZoom::FreeBitmaps()
{
    delete preview;
    delete framed;
    preview = nullptr;
    framed = nullptr;
}

int XCustomZoom::LoadFromXml(const XXmlNode* element, XAlignInfo* align)
{
    if (!XSkinControl::LoadFromXml(element, align))
        return 0;
    m_debug = 1; // the layout outlines are always drawn around the navigator
    return 1;
}

int XCustomZoom::SetImage(const XBitmap* source, int width, int height)
{
    // The old preview goes before the arguments are checked, so a refused call leaves the
    // navigator empty and not showing the previous page.
    FreeBitmaps();
    fitsWidth = fitsHeight = 0;
    SetRectEmpty(&pageRect);
    const XAlignInfo* align = GetAlignInfo();
    if (!source || height <= 0 || width <= 0 || !align)
        return 0;
    const int W = align->width + align->margin.left + align->margin.right;
    const int H = align->height + align->margin.top + align->margin.bottom;
    // A navigator without a size (or a page too narrow for the ratio) has no preview:
    // the ratios below would divide by zero.
    const int r = static_cast<int>(static_cast<long long>(width) * 1000 / height);
    if (W <= 0 || H <= 0 || r <= 0)
        return 0;

    preview = new XBitmap();
    framed = new XBitmap();
    if (!preview->Create(W, H, 32)) {
        FreeBitmaps();
        return 0;
    }
    // Opaque black over the whole bitmap; what the page does not cover keeps this colour.
    preview->FillWithAlpha(0, 0xFF);
    // Compares width to height in thousandths: a 1000 x 2000 page has 500 and counts as narrower
    // than a square navigator with 1000. The flag set in each branch later picks the side that
    // gives the scale for the frame and the offsets.
    if (r < static_cast<int>(static_cast<long long>(W) * 1000 / H)) {
        const int w = static_cast<int>(static_cast<long long>(W) * r / 1000);
        pageRect.left = (W - w) / 2;
        pageRect.top = 0;
        pageRect.right = pageRect.left + w;
        pageRect.bottom = H;
        fitsHeight = 1;
    } else {
        const int h = static_cast<int>(static_cast<long long>(H) * 1000 / r);
        pageRect.left = 0;
        pageRect.top = (H - h) / 2;
        pageRect.right = W;
        pageRect.bottom = pageRect.top + h;
        fitsWidth = 1;
    }
    source->StretchTo(*preview, kStretchSuperSampling, pageRect.left, pageRect.top,
                      pageRect.right - pageRect.left, pageRect.bottom - pageRect.top, 0, 0,
                      width, height, false);
    pageWidth = width;
    pageHeight = height;
    // The copy also gives framed its size. From here on preview and framed exist together, which
    // is why the other methods test preview alone.
    if (!framed->CopyFrom(*preview)) {
        FreeBitmaps();
        fitsWidth = fitsHeight = 0;
        return 0;
    }
    return 1;
}

void XCustomZoom::SetViewRect(const RECT& view)
{
    if (!preview)
        return;
    // Starts again from the clean preview, which wipes the frame of the previous call.
    framed->Blit(*preview, 0, 0, 0, 0, preview->width, preview->height, false);
    const int n = fitsWidth ? preview->width : preview->height;
    const int d = fitsWidth ? pageWidth : pageHeight;
    RECT f;
    // Scales to n - 1, the last pixel: with a 2000 pixel page on a 200 pixel preview, a view that
    // ends at 2000 ends at 199 and still passes the test below.
    ScaleRect(&f, d, view, n - 1);
    OffsetRect(&f, pageRect.left, pageRect.top);
    if (f.right < framed->width && f.bottom < framed->height) {
        framed->DrawRect(&f, kOuterFrame);
        InflateRect(&f, -1, -1);
        framed->DrawRect(&f, kInnerFrame);
    }
    RepaintSelf();
}

void XCustomZoom::RepaintSelf()
{
    Render();
    if (m_root)
        m_root->InvalidateRect(m_rect);
}

int XCustomZoom::Render()
{
    const XAlignInfo* align = GetAlignInfo();
    // Without a preview, a visible layout or pixels to draw on there is nothing to do, and this
    // still counts as success.
    if (!preview || !align || align->show == 0 || !m_image.bits)
        return 1;
    m_image.Blit(*framed, 0, 0, 0, 0, framed->width, framed->height, false);
    const RECT outline = {0, 0, framed->width - 1, framed->height - 1};
    m_image.DrawRect(&outline, kOutline);
    return 1;
}

void XCustomZoom::ComputeOffsets(int x, int y)
{
    if (!preview)
        return;
    const int g = fitsWidth ? pageWidth : pageHeight;
    const int h = fitsWidth ? preview->width : preview->height;
    const int dx = x - pageRect.left - (pageRect.right - pageRect.left) / 2;
    const int dy = y - pageRect.top - (pageRect.bottom - pageRect.top) / 2;
    // Page pixels per navigator pixel times the distance from the page's centre, negated because
    // the page moves against the click. With 2000 page pixels on 200, a click 30 right of the
    // centre gives -300. The product is 64-bit and taken before the division, to keep precision
    // without overflow.
    offsetX = -static_cast<int>(static_cast<long long>(dx) * g / h);
    offsetY = -static_cast<int>(static_cast<long long>(dy) * g / h);
}

void XCustomZoom::MoveTo(int x, int y)
{
    if (!preview)
        return;
    // The offsets must be stored before the message is posted: it carries no position, and the
    // host reads them from here when it handles it.
    ComputeOffsets(x, y);
    if (hostWindow)
        PostMessageW(hostWindow, WM_XCustomZoom_MOVEPOS, 0, 0);
    RepaintSelf();
}

int XCustomZoom::OnLButtonDown(int x, int y)
{
    // The press itself already moves the page, so a plain click works without any mouse movement.
    MoveTo(x, y);
    if (m_root)
        m_root->AddHoverControl(this);
    tracking = 1;
    return 1;
}

int XCustomZoom::OnMouseMove(int x, int y)
{
    if (!tracking)
        return 0;
    MoveTo(x, y);
    return 1;
}

int XCustomZoom::OnLButtonUp(int x, int y)
{
    (void)x;
    (void)y;
    tracking = 0;
    return 1;
}

void XCustomZoom::OnMouseLeave()
{
    // Leaving the control ends the drag; coming back with the button still down does not resume
    // it, a new press is needed.
    tracking = 0;
}
