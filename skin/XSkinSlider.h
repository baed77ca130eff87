// XSkinSlider: the skin element "Slider": a horizontal or vertical track ("Image") with an
// optional fill ("ImageFill", shown from the track's start to the thumb's centre) and a
// thumb ("ThumbImage", a strip of four frames: normal, hovered, pressed, disabled) that
// the user drags or clicks to a position between Min and Max. While the position moves
// the host gets WM_XSKINNOTIFY_SLIDER_CHANGING (wParam the ID, lParam 0); when a press
// ends, WM_XSKINNOTIFY_SLIDER_CHANGED. Hosts then read GetPos. A list box uses a slider as
// its scroll bar and hears of its moves through XSkinSliderNotifier.
//
// Images belong to the root's resource store. User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

// Told by a slider after each WM_XSKINNOTIFY_SLIDER_CHANGING it posted (the owning list
// box, which is not owned by the slider and outlives it as its parent).
class XSkinSliderNotifier
{
public:
    virtual void OnSliderChanging(UINT sliderId) = 0;

protected:
    ~XSkinSliderNotifier() {}
};

class XSkinSlider : public XSkinControl
{
public:
    XSkinSlider();
    ~XSkinSlider() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int Render() override;
    int Enable(int enabled) override;

    // New range (max below min becomes min); the position is clamped into it, redrawn and,
    // when it moved, announced as CHANGING.
    virtual void SetRange(int min, int max);
    // The page size is taken only for a thumb image type other than "default"; then
    // SetRange.
    virtual void SetRangeAndPos(int min, int max, int pageSize);
    // Called by Render after the fill; 1.
    virtual int RenderHook();

    // Moves the thumb without a notification; refused (the position returned unchanged)
    // while the user holds the thumb. The position.
    int SetPos(int value);
    // The value a press at the point (control coordinates) would give, or -1 when the
    // range is empty or the track has no room for the thumb.
    int GetPosFromPoint(int x, int y);

    int GetPos() const { return m_pos; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPageSize() const { return m_pageSize; }
    int GetLook() const { return m_look; }
    int IsVertical() const { return m_vertical; }
    int IsThumbPressed() const { return m_look == 2; }
    void SetStep(int step) { m_step = step; }
    void SetThumbHidden(int hidden) { m_thumbHidden = hidden; }
    void SetNotifier(XSkinSliderNotifier* notifier) { m_notifier = notifier; }
    void SetFocusable(int focusable) { m_focusable = focusable; }

    // Thumb size, top-left and centre along the track for a value.
    struct ThumbGeometry
    {
        int width;
        int height;
        int x;
        int y;
        int centre;
    };
    ThumbGeometry GetThumbGeometry(const XBitmap* thumb, int value) const;

protected:
    void ResetSlider();
    // Posts CHANGING (ID, 0) and tells the notifier.
    void NotifyChanging();
    // The value under the point, the thumb centred on it, clamped to low..high and rounded
    // to the step; whether it differs from value (which takes it).
    bool PosFromPoint(const XBitmap* thumb, int low, int high, int& value, int x, int y);
    // Rounds to a multiple of the step (when above 1) and clamps again.
    void ApplyStep(int low, int high, int& value) const;
    // Copies the band (start, length along the track, the whole width across) of the fill
    // image drawn over the whole control into the image buffer, without blending.
    void DrawFill(const XBitmap* fill, int startX, int startY, int length);
    // Clears the image buffer and draws the track.
    void DrawTrack();
    // Blends frame `look` of a four-frame strip at (x, y), w x h, by the thumb image type.
    void DrawThumbFrame(const XBitmap* strip, int look, int x, int y, int w, int h, int type);
    int ClampPos(int value) const;
    int Width() const { return m_rect.right - m_rect.left; }
    int Height() const { return m_rect.bottom - m_rect.top; }

    int m_look; // 0 normal, 1 hovered, 2 pressed, 3 disabled
    int m_step;
    int m_valueUnderCursor;
    int m_pos;
    XBitmap* m_thumb;
    int m_thumbType;
    int m_pageSize;
    int m_edgeLeft;
    int m_edgeRight;
    XBitmap* m_track;
    XBitmap* m_fill;
    int m_imageType;
    XBitmap m_scratch; // 32 bits, the control's size: the fill drawn whole
    int m_vertical;
    int m_min;
    int m_max;
    int m_noThumbAttributes;
    int m_thumbHidden;
    XSkinSliderNotifier* m_notifier;
};
