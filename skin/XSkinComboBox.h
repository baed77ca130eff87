// XSkinComboBox: the skin element "ComboBox": a skin button whose face shows the chosen
// item's text and whose release opens a drop-down list (XSkinListWnd) of the texts of the
// element's "Data" children. Choosing an item with a click closes the list, puts its text
// on the face and posts WM_XSKINNOTIFY_COMBOBOX_CHANGED (wParam the ID, lParam 0) to the
// host; a second release on the face, Esc, a right click or the loss of the focus close
// it without a choice. The items are fixed once the skin is loaded.
//
// Owns its list window (made at the first drop-down). User-interface thread.
#pragma once

#include "skin/XSkinButton.h"

class XSkinListWnd;

class XSkinComboBox : public XSkinButton
{
public:
    XSkinComboBox();
    ~XSkinComboBox() override;

    int LoadFromXml(const XXmlNode* element, XAlignInfo* align) override;
    void Reset() override;
    // Opens the drop-down below the face, or closes an open one; never fires a command.
    int OnLButtonUp(int x, int y) override;
    void OnDataElement(const XXmlNode* element) override;

    // Hides the list and chooses its highlighted item (the index is not used).
    virtual void CloseDropDown(int index);

    // The item's text; empty for an index out of range.
    CStringW GetItemText(int index) const;
    // Puts the item's text on the face and posts COMBOBOX_CHANGED.
    void SelectItem(int index);

    int GetItemCount() const { return static_cast<int>(m_items.GetCount()); }
    int GetListHeight() const { return m_listHeight; }
    XSkinListWnd* GetListWindow() const { return m_list; }

private:
    void ResetComboBox();

    XSkinListWnd* m_list; // owned
    int m_listHeight;     // pixels, not scaled with the skin DPI
    CAtlArray<CStringW> m_items;
};
