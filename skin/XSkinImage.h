// Drawing skin images into control buffers by image type (XSkinImageType), the three- and
// nine-part frame drawers, the DPI rescale of skin images, the size rule of frame images
// and the window region of an image's transparent pixels.
//
// Every copy is a plain copy of the pixels, alpha included (XBitmap::Blit without
// blending, unless a drawer is asked to blend), clipped to the target and the image.
// Bitmaps belong to the caller. User-interface thread (the rescale reads g_nSkinDpi).
#pragma once

#include "image/XBitmap.h"

#include <windows.h>

// The frame codes of cached skin images: how an image is cut into cells, kept whole when
// it is rescaled.
enum XSkinFrameCode
{
    XSKIN_FRAME_NONE = 0,   // plain images
    XSKIN_FRAME_STRIP4 = 1, // 4-state strips: width a multiple of 4
    XSKIN_FRAME_NINE = 2,   // "frame" and "fillframe": both sides multiples of 3
    XSKIN_FRAME_H3 = 3,     // "hframe": width a multiple of 3
    XSKIN_FRAME_V3 = 4,     // "vframe": height a multiple of 3
};

// 0, or 772 (XSKIN_ERR_IMAGE_SIZE_3) when the image cannot be cut for its type: "frame" or
// "fillframe" with a side, "hframe" with a width, "vframe" with a height that is not a
// multiple of 3.
int XSkinCheckImageSize(const XBitmap* image, int imageType);

// Draws the image into the target at (0, 0) over the rectangle's width and height by the
// image type (see the .cpp for each type's rule); 1.
int XSkinDrawImage(int imageType, const RECT* rect, const XBitmap* image, XBitmap* target);

// Nine-part drawing of the source rectangle of the image into the target rectangle: the
// edge cells repeated along the edges, the corners once, the centre cell repeated over
// the middle when fillCenter is set. Cells are a third of the smaller of the two sizes on
// each axis; nothing is drawn when a cell would be empty.
void XSkinDrawFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                    bool fillCenter, bool blend);
// Three parts side by side from the top of the source rectangle, as high as the target
// rectangle: the left and right cells at the ends and the middle cell repeated between
// (cells (width + 1) / 3 wide); a target at most half as wide as the source gets only
// the left and right width / 2 + 1 columns.
void XSkinDrawHFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                     bool blend);
// The same with rows, from the left of the source rectangle, as wide as the target
// rectangle; the cells are height / 3 high.
void XSkinDrawVFrame(const XBitmap* image, XBitmap* target, const RECT* source, const RECT* dest,
                     bool blend);

// Rescales a skin image for g_nSkinDpi into out (created at the new size with the source's
// depth): MulDiv of each side, rounded down to keep the cells of its frame code whole
// when the source's are; exactly doubled at 192 DPI; otherwise bilinear with edge-aligned
// sampling, each cell of a 4-state strip on its own. 1 on success, 0 when out cannot be
// made or the image cannot be scaled.
int XSkinScaleImage(const XBitmap* source, XBitmap* out, int frameCode);

// The region of the pixels to cut out of a window: those with alpha 0 of a 32-bit image,
// the magenta ones (255, 0, 255) of any other. An empty region when there are none; null
// for an image without pixels or when a region cannot be made. The caller owns it.
HRGN XSkinImageToRegion(const XBitmap* image);
