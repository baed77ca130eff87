// XSkinRegion ("Region"): an invisible control that cuts a hole into the host window's
// region: the fully transparent pixels of its image ("Image"; the control takes the
// image's size), or without an image its whole rectangle. The hole follows the control
// on every layout pass; where two region controls overlap, the overlap is restored
// (the regions are combined by XOR).
//
// Owns its region (root coordinates). User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

class XSkinRegion : public XSkinControl
{
public:
    XSkinRegion();
    ~XSkinRegion() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;

    HRGN GetRegion() const { return m_region; }

private:
    void ResetRegion();

    HRGN m_region; // root coordinates
    int m_lastLeft;
    int m_lastTop;
    int m_rectangleMode; // no image: the region is the rectangle
};
