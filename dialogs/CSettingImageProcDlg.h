// CSettingImageProcDlg: the settings page "Image processing": EXIF rotation, sharpening,
// the image cache and its size, alignment, previews, colour profiles, transparency,
// interpolation and the page-turn effect. Filled in OnInitDialog; Apply stores every
// control. User-interface thread.
#pragma once

#include "atl/XAtlWin.h"
#include "data/resource.h"
#include "dialogs/CDialogFonts.h"

class CSettingImageProcDlg : public ATL::CAxDialogImpl<CSettingImageProcDlg>
{
public:
    enum { IDD = IDD_SETTING_IMAGEPROCESS };

    BEGIN_MSG_MAP(CSettingImageProcDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_HANDLER(IDC_CHK_CACHE_IMAGE, BN_CLICKED, OnCacheClicked)
    END_MSG_MAP()

    // The controls into g_settings; the cache size is kept within 30..1000 MB.
    void Apply();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCacheClicked(WORD, WORD, HWND, BOOL&);

    CDialogFonts m_fonts;
};
