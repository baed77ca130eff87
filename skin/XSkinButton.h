// XSkinButton: the skin element "Button": an image button drawn from a strip of four
// frames side by side (normal, hovered, pressed, disabled). It holds up to four strips
// ("Image" ... "Image4") and shows one of them (SetState). A completed left click
// delivers its command (or its ID) to the host through the root's command queue; right
// and middle clicks their own commands; a menu button sends its command synchronously so
// that the host can open a popup menu under it. A button can follow the hover state of a
// partner ("Link") and restrict its hit area to the opaque pixels of its image
// ("UseAlphaRegion").
//
// Images belong to the root's resource store. User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

class XSkinButton : public XSkinControl
{
public:
    XSkinButton();
    ~XSkinButton() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    int OnRButtonDown(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    int OnMButtonDown(int x, int y) override;
    int OnMButtonUp(int x, int y) override;
    int Render() override;
    // Shows strip 0-3; 0 for an index without a strip. A host's way to switch looks.
    int SetState(int index) override;
    int GetState() const override { return m_selected; }
    int Enable(int enabled) override;
    int HitTest(int x, int y) const override;

    // Clears the buffer and draws the current frame into the destination (buffer
    // coordinates) by the image type, then the border. 1.
    int DrawFrame(const RECT& dest);
    // Shows the hovered frame (not pressed); 0 when disabled or already hovered.
    int SetHovered();
    // Ends a press: hovered again; when the look was pressed, fires the command of the
    // kind (0 left: the command or the ID; 1 middle; 2 right). out is the command fired or
    // 0. 0 when SetHovered refused.
    int ReleaseAndFire(UINT& out, int kind);
    // A menu button sends the command to the host at once (SendMessageW) and returns to
    // normal afterwards; any other button queues it in the root.
    void FireCommand(UINT command);
    // The button the "Link" names, when it is a button other than this one.
    XSkinButton* GetLinkPartner() const;
    // Shows the partner hovered while this button is hovered or pressed.
    void HoverLinkPartner(int x, int y);

    // The frame drawn: 3 disabled, 2 pressed, else the frame index (0 normal, 1 hovered).
    int GetFrame() const;
    int IsPressed() const { return m_pressed; }
    int IsMenuButton() const { return m_menuButton; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }

protected:
    // The look used by the handlers: 2 while pressed, else the frame index.
    int Look() const { return m_pressed ? 2 : m_frameIndex; }
    // The button's own defaults (not the base's).
    void ResetButton();
    // Makes image the current strip: frame size, selected index 0 and, with an align
    // info, the default width and height.
    void UseFirstStrip(XBitmap* image, XAlignInfo* align);

    XBitmap* m_current;   // one of the state images
    XBitmap* m_states[4]; // "Image" ... "Image4"
    int m_selected;
    int m_imageType;
    int m_frameIndex;
    int m_frameWidth;
    int m_frameHeight;
    int m_pressed;
    int m_sizesDiffer;
    int m_menuButton;
    int m_menuOpen; // while the host handles a menu button's command
    int m_useAlphaRegion;
};
