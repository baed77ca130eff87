// XSkinProgress ("Progress"): a bar drawn from a back image ("BackImage") and a front image
// ("FrontImage"); the front image shows over the share (Pos - Min) / (Max - Min) of the
// width, transparency included, in place of the back image. Min, Max and Pos are fixed by
// the element.
//
// Images belong to the root's resource store. User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

class XSkinProgress : public XSkinControl
{
public:
    XSkinProgress();
    ~XSkinProgress() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int Render() override;

    // The plain image of the value; null after recording 770.
    XBitmap* LoadImage(const wchar_t* value, const XXmlNode* element);

    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPos() const { return m_pos; }

private:
    void ResetProgress();

    XBitmap* m_back;
    XBitmap* m_front;
    XBitmap m_scratch; // 32 bits, the control's size
    int m_imageType;
    int m_min;
    int m_max;
    int m_pos;
};
