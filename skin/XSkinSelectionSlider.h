// XSkinSelectionSlider: the skin element "SelectionSlider": a slider with a left and a
// right thumb ("ThumbImageLeft", "ThumbImageRight", both required) that delimit a
// selection, the fill drawn between them, an optional main thumb ("ThumbImage") and a
// minimum distance between the two ends ("MinimumSelectionLength"). Notifications carry
// the moving part in lParam: 0 main, 1 left, 2 right.
//
// Images belong to the root's resource store. User-interface thread.
#pragma once

#include "skin/XSkinSlider.h"

class XSkinSelectionSlider : public XSkinSlider
{
public:
    XSkinSelectionSlider();
    ~XSkinSelectionSlider() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int Render() override;
    int Enable(int enabled) override;

    // The part under the point (control coordinates): 0 none, 1 left, 2 right, 3 main.
    int HitTestPart(int x, int y) const;
    // Top-left and centre (along the track) of a part's thumb for a value.
    struct PartPosition
    {
        int x;
        int y;
        int centre;
    };
    PartPosition GetPartPosition(const XBitmap* thumb, int part, int value) const;

    int GetSelectionStart() const { return m_selStart; }
    int GetSelectionEnd() const { return m_selEnd; }
    int GetDraggedPart() const { return m_draggedPart; }
    int GetLeftLook() const { return m_leftLook; }
    int GetRightLook() const { return m_rightLook; }
    const RECT& GetLeftRect() const { return m_leftRect; }
    const RECT& GetRightRect() const { return m_rightRect; }
    const RECT& GetMainRect() const { return m_mainRect; }

protected:
    void ResetSelection();
    // The value of a part's thumb under the point within low..high; whether it changed.
    bool DragPart(const XBitmap* thumb, int part, int low, int high, int& value, int x, int y);

    XBitmap* m_leftThumb;
    XBitmap* m_rightThumb;
    int m_selStart;
    int m_selEnd;
    POINT m_press;
    int m_leftLook;
    int m_rightLook;
    RECT m_leftRect;
    RECT m_rightRect;
    RECT m_mainRect;
    int m_draggedPart;
    int m_minSelection;
    int m_centerThumbTop;
};
