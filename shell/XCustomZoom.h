// XCustomZoom: the zoom navigator, the skin element "CustomZoomControl" that the main
// window registers before each skin load. It shows the whole page scaled on black with
// a frame around the part the canvas shows; a click or drag in it posts
// WM_XCustomZoom_MOVEPOS to the host window, which reads offsetX and offsetY (how far the
// page must move from its centred position, in page pixels at 100 %).
//
// Owns its two bitmaps. User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

class XBitmap;

class XCustomZoom : public XSkinControl
{
public:
    XCustomZoom();
    ~XCustomZoom() override;
    XCustomZoom(const XCustomZoom&) = delete;
    XCustomZoom& operator=(const XCustomZoom&) = delete;

    // The creator registered for "CustomZoomControl" (parameter unused).
    static XSkinControl* Create(void* param);

    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int Render() override;

    // Builds the preview of the page (pageWidth x pageHeight pixels at 100 %) from source,
    // sized from the declared size and margins of the control's layout. 1 built; 0 when
    // the source is null, a page side or a navigator side is 0, or a bitmap cannot be
    // made (both bitmaps are then freed).
    int SetImage(const XBitmap* source, int pageWidth, int pageHeight);
    // Frames the visible rectangle (page pixels at 100 %) and repaints; nothing without a
    // preview.
    void SetViewRect(const RECT& view);
    // The mouse's effect at a point relative to the control.
    void MoveTo(int x, int y);
    void ComputeOffsets(int x, int y);

    HWND hostWindow; // receives WM_XCustomZoom_MOVEPOS
    int offsetX;
    int offsetY;

    const XBitmap* GetPreview() const { return preview; }
    const XBitmap* GetFramed() const { return framed; }
    const RECT& GetPageRect() const { return pageRect; }
    int FitsWidth() const { return fitsWidth; }
    int FitsHeight() const { return fitsHeight; }
    int IsTracking() const { return tracking; }

private:
    void FreeBitmaps();
    void RepaintSelf();

    XBitmap* preview;
    XBitmap* framed;
    RECT pageRect;
    int pageWidth;
    int pageHeight;
    int fitsWidth;
    int fitsHeight;
    int tracking;
};

// out = each coordinate of rect as MulDiv(coordinate, numerator, denominator).
RECT* ScaleRect(RECT* out, int denominator, const RECT& rect, int numerator);
