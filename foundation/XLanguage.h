#pragma once
// The process-wide language table: every user-visible text is a key looked up in
// the language files when it is used. Holds the primary language file and the
// fallback "English.ini" (both read with literal quotes), and the id table built
// from the control-id header, which maps numeric dialog and control ids to their
// resource names; on top of these it translates dialogs and menus and makes the
// dialog font.
//
// Threads: GetText may be called from any thread (the batch conversion worker
// does); Load and Unload exclude it. Everything that touches windows, menus or
// the dialog font runs on the user-interface thread.
#include <windows.h>
#include "atl/XAtl.h"
#include "foundation/XIniFile.h"
#include "foundation/XThread.h"

class XLanguage
{
public:
    XLanguage();
    ~XLanguage();
    XLanguage(const XLanguage&) = delete;
    XLanguage& operator=(const XLanguage&) = delete;

    // Unloads, then loads the primary and the fallback file (each when its path is
    // non-empty) and the control-id header (when its path is non-empty). false
    // when neither language file loads or when a given header cannot be read; the
    // object is then unloaded. convertBr: "[br]" becomes a line break.
    bool Load(const wchar_t* primaryPath, const wchar_t* fallbackPath, const wchar_t* headerPath,
              bool convertBr);
    // Frees the cached texts, both files, the id table and the dialog font.
    void Unload();
    bool IsLoaded() const { return m_bLoaded; }

    // The text of key in section: the primary file's value, else (missing or
    // empty) the fallback file's, else an empty text; "\n", "\r" (and "[br]" when
    // loaded with that conversion) become line breaks. Texts are cached by the key
    // alone, whatever the section, and stay valid until Unload. Before a load:
    // "Can't load language file". Never null.
    const wchar_t* GetText(const wchar_t* key, const wchar_t* section);

    // The translation of a control of the dialog being translated, found by its
    // resource name in the dialog's section, then in "DIALOG"; empty when none.
    CStringW GetDialogItemText(int id);
    // Translates a dialog when it opens: caption, the texts of its direct
    // children, the dialog font, and the mirrored layout of a right-to-left
    // language.
    void LocalizeDialog(HWND dialog, UINT dialogId);
    // EnumChildWindows callback of LocalizeDialog; lParam is the XLanguage.
    static BOOL CALLBACK LocalizeChildProc(HWND child, LPARAM lParam);
    // Replaces each item's text, used as a key of section "MENU", by its
    // translation, recursively; "\t" and "[tab]" become tabs.
    void LocalizeMenu(HMENU menu);

    // Makes the dialog font from the primary file's face name and point size
    // (for example "GENERAL", "DLG_FONT_NAME", "DLG_FONT_SIZE") at the screen's
    // DPI. Nothing happens unless both are given.
    void CreateDialogFont(const wchar_t* section, const wchar_t* nameKey, const wchar_t* sizeKey);
    HFONT GetDialogFont() const { return m_hDialogFont; }
    bool IsDialogFontUsed() const { return m_bUseDialogFont; }
    // The font height CreateDialogFont uses: the point size scaled with
    // MulDiv(size, dpi, 96), then -(int)(scaled * 96 / 72 + 0.5).
    static int GetDialogFontHeight(int pointSize, int dpi);

    // The names defined for an id in the control-id header, joined with ","; empty
    // when the header defines none.
    CStringW GetIdNames(int id) const;

    // "IS_RIGHT_TO_LEFT_TEXT" of section "GENERAL" of the primary file; dialogs
    // read and set it directly.
    int m_bRightToLeft;

private:
    struct RtlChild
    {
        HWND hWnd;
        RECT rc; // in the dialog's client coordinates
    };

    bool LoadHeader(const wchar_t* path);
    void AddIdName(const CStringW& value, const CStringW& name);
    CStringW LookupDialogText(const wchar_t* section, const wchar_t* key) const;
    void LocalizeChild(HWND child);
    void LocalizeMenuLevel(HMENU menu, int depth);

    CAtlMap<CStringW, CStringW> m_idTable;    // id text -> names joined with ","
    CAtlMap<CStringW, CStringW*> m_textCache; // key -> final text (owned)
    CAtlArray<RtlChild> m_rtlChildren;
    int m_nScreenDpi;
    HWND m_hCurrentDialog;
    XIniFile m_primary;
    XIniFile m_fallback;
    bool m_bLoaded;
    CStringW m_sCurrentSections;
    bool m_bUseDialogFont;
    HFONT m_hDialogFont;
    bool m_bConvertBr;
    XCriticalSection m_lock; // guards the text cache, the files and the loaded flag
};

// The one language table of the process.
extern XLanguage g_language;
