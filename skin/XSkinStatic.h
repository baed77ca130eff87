// XSkinStatic ("Static"): a rectangle filled with a colour and/or showing one of up to
// nine images ("Image" ... "Image9", chosen with SetState), with optional text. It takes
// no mouse input unless it has "NcHitTest" (the WM_NCHITTEST code it reports for its area,
// such as a caption that drags the window) or a tooltip. Without colour, image, text,
// alpha, blur or border it draws nothing and only takes part in the layout.
//
// XSkinSplitter ("Splitter"): a static inside a docked panel; dragging it changes the
// panel's width (left or right panels) or height (top or bottom panels) within its limits.
//
// Images belong to the root's resource store. User-interface thread.
#pragma once

#include "skin/XSkinControl.h"

class XSkinStatic : public XSkinControl
{
public:
    XSkinStatic();
    ~XSkinStatic() override;

    int SetRect(const RECT* rect) override;
    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    int Render() override;
    // Shows image 0-8; 0 for an index without an image (the size stays).
    int SetState(int index) override;
    int GetState() const override { return m_selected; }

    // The image of the value for the static's image type: 770 when it cannot be loaded,
    // 772 when a frame image cannot be cut; null after recording the error.
    XBitmap* LoadStateImage(const wchar_t* value, const XXmlNode* element);
    // Loads image index; index 0 becomes the current image and, with an align info, gives
    // the default size. false after recording an error.
    bool SetStateImage(int index, const wchar_t* value, XAlignInfo* align,
                       const XXmlNode* element);

    COLORREF GetColor() const { return m_color; }
    // The fill colour from now on (-1 none); the caller renders and redraws.
    void SetColor(COLORREF color) { m_color = color; }
    // The host draws the content: the static keeps a 32-bit buffer of its size, made now
    // and on every resize, and never fills or draws into it itself.
    void KeepOwnContent();
    int KeepsOwnContent() const { return m_ownContent; }

protected:
    void ResetStatic();

    COLORREF m_color; // -1 none; negative: a system colour
    XBitmap* m_current;
    int m_imageType;
    int m_selected;
    XBitmap* m_states[9];
    int m_ownContent;
};

class XSkinSplitter : public XSkinStatic
{
public:
    XSkinSplitter();
    ~XSkinSplitter() override;

    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;

private:
    POINT m_dragStart; // screen
    int m_startWidth;
    int m_startHeight;
};
