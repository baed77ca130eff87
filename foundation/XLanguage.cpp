/*
 * Loads translations and applies them to texts, dialogs and menus. Load fills two language files
 * and a table from numeric ids to resource names; plain texts then go through a cache, while
 * dialog and menu texts are looked up afresh. Translating a dialog works through shared state:
 * LocalizeDialog stores the window and its section names, the child enumeration reads them and
 * collects rectangles, and the mirroring step uses those rectangles last. Load begins with Unload,
 * which deletes the dialog font, so CreateDialogFont has to run after Load and before the dialogs
 * that should use the font.
 */
#include "foundation/XLanguage.h"

#include "foundation/XAutoHandle.h"
#include "foundation/XTokenizer.h"

#include <string.h>
#include <wchar.h>
#include <memory>
#include <new>

XLanguage g_language;

namespace {

const wchar_t kNotLoadedText[] = L"Can't load language file";
// Keeps the file size well inside a DWORD, so neither the narrowing cast nor the extra terminator
// byte in LoadHeader can overflow.
const DWORD kMaxHeaderSize = 16 * 1024 * 1024;
// Includes the terminator, so at most 1023 characters of a menu text serve as its key.
const int kMenuTextChars = 1024;
// Bounds the recursion; the top menu is depth 0 and depth 32 is still translated.
const int kMaxMenuDepth = 32;

// "\n" and "\r" (backslash sequences) always become LF and CR; "[br]" becomes br
// when br is given.
CStringW ConvertEscapes(const wchar_t* text, const wchar_t* br)
{
    // A single pass whose output is not scanned again. There is no way to escape a sequence: the
    // text C:\new comes out as "C:", a line feed and "ew". A backslash before other characters is
    // copied unchanged.
    CStringW out;
    for (const wchar_t* p = text; *p;) {
        if (p[0] == L'\\' && p[1] == L'n') {
            out.AppendChar(L'\n');
            p += 2;
        } else if (p[0] == L'\\' && p[1] == L'r') {
            out.AppendChar(L'\r');
            p += 2;
        } else if (br && wcsncmp(p, L"[br]", 4) == 0) {
            out += br;
            p += 4;
        } else {
            out.AppendChar(*p++);
        }
    }
    return out;
}

// Menu texts: "\t" (backslash and t) and "[tab]" become a tab.
CStringW ConvertMenuTabs(const wchar_t* text)
{
    CStringW out;
    for (const wchar_t* p = text; *p;) {
        if (p[0] == L'\\' && p[1] == L't') {
            out.AppendChar(L'\t');
            p += 2;
        } else if (wcsncmp(p, L"[tab]", 5) == 0) {
            out.AppendChar(L'\t');
            p += 5;
        } else {
            out.AppendChar(*p++);
        }
    }
    return out;
}

// Splits at ','; a run of commas counts as one separator.
void SplitNames(const CStringW& text, CAtlArray<CStringW>& names)
{
    // The cutting happens inside a private copy, so the caller's string stays intact. Names are
    // copied into the array before that buffer is given up, and empty pieces are dropped.
    names.RemoveAll();
    CStringW copy = text;
    wchar_t* token = copy.GetBuffer();
    while (token) {
        wchar_t* next = XTokenizer::CutToken(token, L',');
        if (*token)
            names.Add(CStringW(token));
        token = next;
    }
    // The buffer has been cut into pieces, so its content is abandoned by setting the length to
    // zero.
    copy.ReleaseBuffer(0);
}

CStringW WidenAnsi(const char* text, int length)
{
    CStringW out;
    if (length <= 0)
        return out;
    // One wide character per input byte is enough room, since multibyte characters shrink when
    // widened. The input is a slice of the header without a terminator, hence the explicit lengths
    // in both directions.
    std::unique_ptr<wchar_t[]> wide(new wchar_t[length]);
    int chars = MultiByteToWideChar(CP_ACP, 0, text, length, wide.get(), length);
    if (chars > 0)
        out = CStringW(wide.get(), chars);
    return out;
}

// The id table is keyed by text, so an id matches only a header value spelled in plain decimal:
// 101 finds "101" but not "0x65".
CStringW IdText(int id)
{
    CStringW text;
    text.Format(L"%d", id);
    return text;
}

// Sets exStyle bits on a window unless they are all set already.
void AddExStyle(HWND hWnd, LONG_PTR bits)
{
    // Writing the style makes Windows send style-change messages to the window, which the test
    // avoids when nothing would change.
    LONG_PTR exStyle = GetWindowLongPtrW(hWnd, GWL_EXSTYLE);
    if ((exStyle & bits) != bits)
        SetWindowLongPtrW(hWnd, GWL_EXSTYLE, exStyle | bits);
}

void AddStyle(HWND hWnd, LONG_PTR bits)
{
    LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    if ((style & bits) != bits)
        SetWindowLongPtrW(hWnd, GWL_STYLE, style | bits);
}

} // namespace

XLanguage::XLanguage()
    : m_bRightToLeft(0), m_nScreenDpi(0), m_hCurrentDialog(nullptr), m_bLoaded(false),
      m_bUseDialogFont(false), m_hDialogFont(nullptr), m_bConvertBr(false)
{
    // Set before either file can be loaded, so that it applies to the parsing of both.
    m_primary.SetLiteralQuotes(true);
    m_fallback.SetLiteralQuotes(true);
}

XLanguage::~XLanguage()
{
    Unload();
}

// Invalidates the pointers GetText has handed out, so callers must not keep them across a reload.
// The right-to-left flag, the line-break option and the measured DPI survive.
void XLanguage::Unload()
{
    XAutoLock lock(m_lock);
    POSITION pos = m_textCache.GetStartPosition();
    while (pos) {
        CStringW* text = m_textCache.GetNextValue(pos);
        delete text;
    }
    m_textCache.RemoveAll();
    m_primary.Clear();
    m_fallback.Clear();
    m_idTable.RemoveAll();
    m_bLoaded = false;
    m_bUseDialogFont = false;
    if (m_hDialogFont) {
        DeleteObject(m_hDialogFont);
        m_hDialogFont = nullptr;
    }
}

bool XLanguage::Load(const wchar_t* primaryPath, const wchar_t* fallbackPath,
                     const wchar_t* headerPath, bool convertBr)
{
    // Clears the loaded flag too, so the failure returns below leave the object reporting that it
    // is not loaded.
    Unload();
    XAutoLock lock(m_lock);
    m_bConvertBr = convertBr;
    bool primaryLoaded = primaryPath && *primaryPath && m_primary.Load(primaryPath);
    bool fallbackLoaded = fallbackPath && *fallbackPath && m_fallback.Load(fallbackPath);
    if (!primaryLoaded && !fallbackLoaded) {
        m_primary.Clear();
        m_fallback.Clear();
        return false;
    }
    // An unreadable header discards language files that did load, because dialog controls could
    // not be matched to their names without it.
    if (headerPath && *headerPath && !LoadHeader(headerPath)) {
        m_primary.Clear();
        m_fallback.Clear();
        m_idTable.RemoveAll();
        return false;
    }
    // Comes after LoadHeader and uses SetAt, so these names replace whatever the header defined
    // for the values 1 and 2.
    m_idTable.SetAt(CStringW(L"1"), CStringW(L"IDOK"));
    m_idTable.SetAt(CStringW(L"2"), CStringW(L"IDCANCEL"));
    m_bRightToLeft = m_primary.GetInt(L"GENERAL", L"IS_RIGHT_TO_LEFT_TEXT", 0);
    m_bLoaded = true;
    return true;
}

// Reads the "#define NAME value" lines of the control-id header into the id
// table: each value text maps to the names defined with it, joined with "," in
// header order. Names beginning with '_' and lines without a value are skipped.
bool XLanguage::LoadHeader(const wchar_t* path)
{
    XAutoFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxHeaderSize)
        return false;
    DWORD length = (DWORD)size.QuadPart;
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[length + 1]);
    DWORD read = 0;
    if (!bytes || !ReadFile(file.Get(), bytes.get(), length, &read, nullptr) || read != length)
        return false;
    file.Close();
    // Room for this byte also keeps the scan's last step valid: when the final line has no line
    // feed, p ends one past the array.
    bytes[length] = 0;

    const char* p = bytes.get();
    const char* end = p + length;
    while (p < end) {
        const char* lineEnd = (const char*)memchr(p, '\n', end - p);
        if (!lineEnd)
            lineEnd = end;
        // the first three words of the line
        const char* words[3] = {};
        int lengths[3] = {};
        int count = 0;
        const char* q = p;
        while (q < lineEnd && count < 3) {
            while (q < lineEnd &&
                   (*q == ' ' || *q == '\t' || *q == '\r' || *q == '\v' || *q == '\f'))
                q++;
            if (q >= lineEnd)
                break;
            const char* start = q;
            while (q < lineEnd &&
                   !(*q == ' ' || *q == '\t' || *q == '\r' || *q == '\v' || *q == '\f'))
                q++;
            words[count] = start;
            lengths[count] = (int)(q - start);
            count++;
        }
        // The length test comes first so that the comparison stays within the word. For example,
        // "#define IDC_A 1001" stores "1001" with IDC_A, and a later "#define IDC_B 1001" turns
        // the entry into "IDC_A,IDC_B". Text after the third word is ignored.
        if (count == 3 && lengths[0] >= 7 && strncmp(words[0], "#define", 7) == 0 &&
            words[1][0] != '_') {
            AddIdName(WidenAnsi(words[2], lengths[2]), WidenAnsi(words[1], lengths[1]));
        }
        p = lineEnd + 1;
    }
    return true;
}

void XLanguage::AddIdName(const CStringW& value, const CStringW& name)
{
    CStringW names;
    if (m_idTable.Lookup(value, names)) {
        names += L",";
        names += name;
        m_idTable.SetAt(value, names);
    } else {
        m_idTable.SetAt(value, name);
    }
}

CStringW XLanguage::GetIdNames(int id) const
{
    CStringW names;
    m_idTable.Lookup(IdText(id), names);
    return names;
}

const wchar_t* XLanguage::GetText(const wchar_t* key, const wchar_t* section)
{
    XAutoLock lock(m_lock);
    if (!m_bLoaded)
        return kNotLoadedText;
    if (!key)
        return L"";
    // The first lookup of a key decides its text: asking again with a different section returns
    // the cached one.
    CStringW* cached = nullptr;
    if (m_textCache.Lookup(CStringW(key), cached) && cached)
        return cached->GetString();

    CStringW value;
    if (!m_primary.QueryString(section, key, value) || value.IsEmpty())
        value = m_fallback.GetString(section, key);
    // The string lives on the heap and the map holds just its pointer, so the returned characters
    // stay put while the map grows. An empty result is cached as well, which spares further file
    // lookups for a missing key.
    CStringW* text = new CStringW(ConvertEscapes(value, m_bConvertBr ? L"\n" : nullptr));
    m_textCache.SetAt(CStringW(key), text);
    return text->GetString();
}

// The primary file's value, else the fallback file's.
CStringW XLanguage::LookupDialogText(const wchar_t* section, const wchar_t* key) const
{
    CStringW text = m_primary.GetString(section, key);
    if (text.IsEmpty())
        text = m_fallback.GetString(section, key);
    return text;
}

// Tries the names in header order. For each name it searches the dialog's sections, then "DIALOG",
// consulting both files for a section before moving on. So a fallback-file text in the dialog's
// own section beats a primary-file text in "DIALOG", and the first name's "DIALOG" text beats the
// second name's own section. "DIALOG" is skipped when the dialog's id has no name. Depends on the
// sections LocalizeDialog has set.
CStringW XLanguage::GetDialogItemText(int id)
{
    CStringW names;
    if (!m_idTable.Lookup(IdText(id), names))
        return CStringW();

    CAtlArray<CStringW> nameList;
    SplitNames(names, nameList);
    CAtlArray<CStringW> sections;
    bool severalSections = m_sCurrentSections.Find(L',') >= 0;
    if (severalSections)
        SplitNames(m_sCurrentSections, sections);

    CStringW text;
    for (size_t i = 0; i < nameList.GetCount() && text.IsEmpty(); i++) {
        const CStringW& name = nameList[i];
        if (severalSections) {
            for (size_t s = 0; s < sections.GetCount() && text.IsEmpty(); s++)
                text = LookupDialogText(sections[s], name);
        } else {
            text = LookupDialogText(m_sCurrentSections, name);
        }
        if (text.IsEmpty() && !m_sCurrentSections.IsEmpty())
            text = LookupDialogText(L"DIALOG", name);
    }
    // Uses CR LF for "[br]", unlike GetText, which uses a bare LF.
    return ConvertEscapes(text, m_bConvertBr ? L"\r\n" : nullptr);
}

void XLanguage::LocalizeDialog(HWND dialog, UINT dialogId)
{
    // The window and the sections must be set before the enumeration, because the callback filters
    // by the one and looks texts up in the other.
    m_hCurrentDialog = dialog;
    CStringW idText;
    idText.Format(L"%u", dialogId);
    m_sCurrentSections.Empty();
    m_idTable.Lookup(idText, m_sCurrentSections);
    m_rtlChildren.RemoveAll();

    // Runs before the dialog is mirrored, so the recorded rectangles are those of the old layout.
    EnumChildWindows(dialog, LocalizeChildProc, (LPARAM)this);

    if (m_bUseDialogFont)
        SendMessageW(dialog, WM_SETFONT, (WPARAM)m_hDialogFont, FALSE);
    if (m_bRightToLeft) {
        // For example, in a client area 300 wide, a child at left 10 with width 50 covers 10 to
        // 60. Moved to left 10 again after this change, it covers 240 to 290 as measured from the
        // left edge.
        AddExStyle(dialog, WS_EX_LAYOUTRTL);
        // The same client coordinates now count from the right: moving each child
        // to where it was mirrors the layout.
        for (size_t i = 0; i < m_rtlChildren.GetCount(); i++) {
            const RtlChild& c = m_rtlChildren[i];
            MoveWindow(c.hWnd, c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top,
                       TRUE);
        }
    }
    m_rtlChildren.RemoveAll();

    // The caption is found like a control's text, with the dialog's own id supplying the name.
    CStringW caption = GetDialogItemText((int)dialogId);
    if (!caption.IsEmpty())
        SetWindowTextW(dialog, caption);
}

BOOL CALLBACK XLanguage::LocalizeChildProc(HWND child, LPARAM lParam)
{
    XLanguage* language = (XLanguage*)lParam;
    // EnumChildWindows also reports deeper descendants, such as the edit inside a combo box; those
    // are left out here.
    if (language && GetAncestor(child, GA_PARENT) == language->m_hCurrentDialog)
        language->LocalizeChild(child);
    return TRUE;
}

void XLanguage::LocalizeChild(HWND child)
{
    CStringW text = GetDialogItemText(GetDlgCtrlID(child));
    if (!text.IsEmpty())
        SetWindowTextW(child, text);

    if (m_bRightToLeft) {
        RtlChild record;
        record.hWnd = child;
        GetWindowRect(child, &record.rc);
        // Two points, because a RECT is passed as its top-left and bottom-right corners.
        MapWindowPoints(nullptr, m_hCurrentDialog, (POINT*)&record.rc, 2);
        m_rtlChildren.Add(record);

        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        if (_wcsicmp(className, L"ComboBox") == 0) {
            AddExStyle(child, WS_EX_LEFTSCROLLBAR);
            // The inner edit is not a direct child of the dialog, so the enumeration skips it and
            // it has to be styled from here.
            HWND edit = FindWindowExW(child, nullptr, L"Edit", nullptr);
            if (edit) {
                AddStyle(edit, ES_RIGHT);
                AddExStyle(edit,
                           WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RTLREADING | WS_EX_RIGHT);
            }
        } else if (_wcsicmp(className, L"SysTreeView32") == 0 ||
                   _wcsicmp(className, L"SysTabControl32") == 0 ||
                   _wcsicmp(className, L"Button") == 0) {
            AddExStyle(child, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR);
        } else if (_wcsicmp(className, L"SysListView32") == 0) {
            AddExStyle(child, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR);
            HWND header = FindWindowExW(child, nullptr, L"SysHeader32", nullptr);
            if (header)
                AddExStyle(header, WS_EX_LAYOUTRTL);
        } else if (_wcsicmp(className, L"Static") == 0) {
            AddExStyle(child, WS_EX_LAYOUTRTL);
        }
    }

    // The control uses the handle without owning it; the font remains this object's to delete.
    if (m_bUseDialogFont)
        SendMessageW(child, WM_SETFONT, (WPARAM)m_hDialogFont, FALSE);
}

void XLanguage::LocalizeMenu(HMENU menu)
{
    LocalizeMenuLevel(menu, 0);
}

void XLanguage::LocalizeMenuLevel(HMENU menu, int depth)
{
    if (!menu || depth > kMaxMenuDepth)
        return;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        // Zeroed for each item, so an item without text, such as a separator, yields an empty key
        // and is not looked up.
        wchar_t key[kMenuTextChars] = {};
        GetMenuStringW(menu, (UINT)i, key, kMenuTextChars, MF_BYPOSITION);
        if (key[0]) {
            CStringW value = m_primary.GetString(L"MENU", key);
            if (value.IsEmpty())
                value = m_fallback.GetString(L"MENU", key);
            // Only tabs are converted here; "\n" and "[br]" stay as written. The new text becomes
            // the item's key if the menu is translated again.
            value = ConvertMenuTabs(value);
            if (!value.IsEmpty()) {
                // Only the text changes: command id, submenu, check and enable
                // states stay as they are.
                MENUITEMINFOW info = {};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_STRING;
                info.dwTypeData = const_cast<wchar_t*>(value.GetString());
                SetMenuItemInfoW(menu, (UINT)i, TRUE, &info);
            }
        }
        // Descends even when the item itself had no translation.
        HMENU submenu = GetSubMenu(menu, i);
        if (submenu)
            LocalizeMenuLevel(submenu, depth + 1);
    }
}

int XLanguage::GetDialogFontHeight(int pointSize, int dpi)
{
    // Rounds twice. 9 points at 96 DPI give 9, then 12, so -12; at 144 DPI 13.5 becomes 14, then
    // 18.67 becomes 19, so -19. The negative sign asks CreateFontW for character height rather
    // than cell height.
    int scaled = MulDiv(pointSize, dpi, 96);
    return -(int)(scaled * 96.0 / 72.0 + 0.5);
}

void XLanguage::CreateDialogFont(const wchar_t* section, const wchar_t* nameKey,
                                 const wchar_t* sizeKey)
{
    CStringW faceName = m_primary.GetString(section, nameKey);
    int pointSize = m_primary.GetInt(section, sizeKey, 0);
    if (faceName.IsEmpty() || pointSize == 0)
        return;

    if (m_hDialogFont) {
        DeleteObject(m_hDialogFont);
        m_hDialogFont = nullptr;
    }
    // This face name is a keyword: the face comes from the system's icon title font, or else the
    // default GUI font, while the size still comes from the language file.
    if (faceName == L"ICONTITLELOGFONT") {
        LOGFONTW lf = {};
        if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0) ||
            GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf))
            faceName = lf.lfFaceName;
    }
    // Measured once and kept for later fonts, with 96 standing in when the screen gives no usable
    // value.
    if (m_nScreenDpi == 0) {
        HDC screen = GetDC(nullptr);
        m_nScreenDpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
        if (screen)
            ReleaseDC(nullptr, screen);
        if (m_nScreenDpi <= 0)
            m_nScreenDpi = 96;
    }
    HFONT font =
        CreateFontW(GetDialogFontHeight(pointSize, m_nScreenDpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName);
    if (font) {
        m_hDialogFont = font;
        m_bUseDialogFont = true;
    }
}
