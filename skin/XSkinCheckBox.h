// XSkinCheckBox: the skin element "CheckBox": a button with two four-frame strips, off
// ("ImageOff") and on ("ImageOn"). A completed left click delivers its command (or its
// ID) and toggles; check boxes sharing a "RadioGroup" name behave as radio buttons (a
// member that is on ignores clicks; turning one on turns the others off without
// commands). Hosts read the state with GetState (0 off, 1 on) and set it with SetState,
// which sends nothing. The caption starts to the right of the box.
//
// User-interface thread.
#pragma once

#include "skin/XSkinButton.h"

class XSkinCheckBox : public XSkinButton
{
public:
    XSkinCheckBox();
    ~XSkinCheckBox() override;

    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int OnLButtonUp(int x, int y) override;
    int Render() override;

    // Joins the root's radio group of the name.
    void JoinRadioGroup(const wchar_t* name);
    // Turns every other member of the group off (SetState 0), without commands.
    void UncheckOthers();
    const CStringW& GetRadioGroup() const { return m_radioGroup; }

private:
    CStringW m_radioGroup;
    int m_imageAlign; // 0 none, 1 "leftcenter", 2 "lefttop"
};
