/*
 * Checks XLanguage against real files, menus and windows. Where language data is needed, a test
 * writes it through LanguageFiles, loads it and compares what GetText, the menu or the dialog then
 * shows with the expected text. The dialog tests build a template in memory, create a window from
 * it and localize that window, so the control ids, the names in kHeader and the keys in the
 * language files have to agree. One test lets several threads share a single XLanguage and
 * compares the text pointers they got after all of them have ended.
 */
#include "foundation/XLanguage.h"

#include "tests/foundation/ScratchFolder.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <process.h>

#include <string>
#include <vector>

namespace {

// Puts the byte order mark FF FE before the raw UTF-16LE units, so L"A" becomes the four bytes FF
// FE 41 00.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    // The length is given in bytes because ASCII characters have a zero high byte, at which a copy
    // of a NUL-terminated string would stop.
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// A primary language, the English fallback and a control-id header in a
// scratch folder.
class LanguageFiles
{
public:
    // Writes all three files at once. The header goes out as plain bytes without a byte order
    // mark, and without an argument it is an empty but readable file.
    LanguageFiles(const std::wstring& primary, const std::wstring& fallback,
                  const std::string& header = "")
    {
        m_primary = m_dir.WriteFile(L"Primary.ini", Utf16File(primary));
        m_fallback = m_dir.WriteFile(L"English.ini", Utf16File(fallback));
        m_header = m_dir.WriteFile(L"resource.h", header);
    }
    // This pointer and the next two belong to the object's strings, so they are valid as long as
    // the LanguageFiles object lives.
    const wchar_t* Primary() const { return m_primary.c_str(); }
    const wchar_t* Fallback() const { return m_fallback.c_str(); }
    const wchar_t* Header() const { return m_header.c_str(); }
    // Returned by value, since nothing is written under this name. A c_str() taken from the result
    // lasts until the end of the calling expression, so keep a copy for longer use.
    std::wstring Missing() const { return m_dir / L"missing.ini"; }

private:
    // The folder that holds the three files; the paths below point into it.
    ScratchFolder m_dir;
    std::wstring m_primary, m_fallback, m_header;
};

// Makes a null result comparable: building a std::wstring from null is undefined, and "(null)"
// also keeps null apart from an empty text.
std::wstring Str(const wchar_t* text)
{
    return text ? text : L"(null)";
}

// Walks one object through an unloaded state, a good load, two failed loads, a reload and an
// unload, so each step also checks what the step before left behind.
TEST(XLanguage, LoadNeedsOneLanguageFileAndAReadableHeader)
{
    LanguageFiles files(L"[TEXT]\nA=primary", L"[TEXT]\nA=english\nB=only english");
    XLanguage lang;
    // Without a loaded language GetText answers with a fixed message instead of null or an empty
    // text.
    EXPECT_EQ(L"Can't load language file", Str(lang.GetText(L"A", L"TEXT")));

    // the primary file missing: the fallback alone serves
    ASSERT_TRUE(lang.Load(files.Missing().c_str(), files.Fallback(), L"", true));
    EXPECT_TRUE(lang.IsLoaded());
    EXPECT_EQ(L"english", Str(lang.GetText(L"A", L"TEXT")));

    // With the primary missing and an empty fallback name there is no language file at all, so the
    // load fails although no header is asked for.
    EXPECT_FALSE(lang.Load(files.Missing().c_str(), L"", nullptr, true));
    EXPECT_FALSE(lang.IsLoaded());
    // The failed load also dropped the earlier good one: the key that just gave "english" gives
    // the message again.
    EXPECT_EQ(L"Can't load language file", Str(lang.GetText(L"A", L"TEXT")));

    // a header that is given but cannot be read fails the load
    std::wstring missingHeader = files.Missing() + L".h";
    // Both language files are readable here, so the header alone makes the load fail.
    EXPECT_FALSE(lang.Load(files.Primary(), files.Fallback(), missingHeader.c_str(), true));
    EXPECT_FALSE(lang.IsLoaded());
    EXPECT_EQ(L"Can't load language file", Str(lang.GetText(L"A", L"TEXT")));

    // loading again starts afresh: no text of the former load stays cached
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), files.Header(), true));
    // The same key gave "english" under the first load; a stale cache entry would show up here.
    EXPECT_EQ(L"primary", Str(lang.GetText(L"A", L"TEXT")));
    lang.Unload();
    EXPECT_EQ(L"Can't load language file", Str(lang.GetText(L"A", L"TEXT")));
}

// One key stands for each way a lookup can end: in the primary, in the fallback because the
// primary is empty, in the fallback alone, or nowhere.
TEST(XLanguage, GetTextFallsBackAndCachesByKeyAlone)
{
    // QUOTED has blanks around the equals sign and a comment after the value; both have to go
    // while the quotes stay.
    LanguageFiles files(L"[TEXT]\nBOTH=primary\nEMPTY=\nQUOTED = \"kept\" ; cut\n"
                        L"[MENU]\nBOTH=menu text\n",
                        L"[TEXT]\nBOTH=english\nEMPTY=from english\nONLY=only english\n");
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), L"", true));

    EXPECT_EQ(L"primary", Str(lang.GetText(L"BOTH", L"TEXT")));
    // An empty value in the primary counts as no translation, so the fallback is asked.
    EXPECT_EQ(L"from english", Str(lang.GetText(L"EMPTY", L"TEXT")));
    EXPECT_EQ(L"only english", Str(lang.GetText(L"ONLY", L"TEXT")));
    // A loaded language answers an unknown key with an empty text, not with null and not with the
    // load error message.
    EXPECT_EQ(L"", Str(lang.GetText(L"NOWHERE", L"TEXT")));
    // language files read quotes literally
    EXPECT_EQ(L"\"kept\"", Str(lang.GetText(L"QUOTED", L"TEXT")));

    // the cache is keyed by the key alone: the section of a later call is not looked at
    const wchar_t* first = lang.GetText(L"BOTH", L"TEXT");
    // Compares addresses, not characters: the second call has to return the very text that is
    // cached for BOTH, although [MENU] holds another value.
    EXPECT_EQ(first, lang.GetText(L"BOTH", L"MENU"));
    EXPECT_EQ(L"primary", Str(lang.GetText(L"BOTH", L"MENU")));
    // keys are exact in the cache but not in the files
    EXPECT_EQ(L"primary", Str(lang.GetText(L"both", L"text")));
    // A null key is allowed and gives an empty text.
    EXPECT_EQ(L"", Str(lang.GetText(nullptr, L"TEXT")));
}

// Loads the same file twice, with the last argument of Load on and off, to show that it decides
// about [br] alone while \n and \r are converted either way.
TEST(XLanguage, EscapesBecomeLineBreaks)
{
    // The doubled backslashes reach the file as a backslash and a letter; the single \n at the end
    // is the real line end.
    const std::wstring text = L"[TEXT]\nK=a\\nb\\rc[br]d\\t\n";
    LanguageFiles files(text, L"");
    XLanguage withBr;
    ASSERT_TRUE(withBr.Load(files.Primary(), files.Fallback(), L"", true));
    // The \t stays as two characters here; GetText does not turn it into a tab.
    EXPECT_EQ(L"a\nb\rc\nd\\t", Str(withBr.GetText(L"K", L"TEXT")));
    XLanguage withoutBr;
    ASSERT_TRUE(withoutBr.Load(files.Primary(), files.Fallback(), L"", false));
    EXPECT_EQ(L"a\nb\rc[br]d\\t", Str(withoutBr.GetText(L"K", L"TEXT")));
}

// Each line of the header tries one form of #define, and the table below tells which ids end up
// with a name.
TEST(XLanguage, HeaderMapsIdsToNames)
{
    // The last line has no line end on purpose, so that a name at the very end of the file is
    // checked too.
    const std::string header = "// ids\r\n"
                               "#define IDC_A 100\r\n"
                               "#define IDC_B   100 // same value\r\n"
                               "\t#define IDD_X\t200\n"
                               "#define _APS_NEXT_CONTROL_VALUE 101\n"
                               "#define IDC_MINE 1\n"
                               "#define IDC_HEX 0x10\n"
                               "#define NOVALUE\n"
                               "// #define IDC_COMMENTED 300\n"
                               "#definex IDC_ODD 400\n"
                               "#include \"other.h\"\n"
                               "#define IDC_LAST 500";
    // The fallback is a file with just the byte order mark; the primary carries the right-to-left
    // switch checked at the end.
    LanguageFiles files(L"[GENERAL]\nIS_RIGHT_TO_LEFT_TEXT=1", L"", header);
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), files.Header(), true));
    // Names that share an id are joined by a comma in header order. Id 1 stays IDOK despite
    // IDC_MINE, and 2 is IDCANCEL without any line in the header. The hexadecimal value is found
    // neither as 16 nor as 0, and the commented-out 300 has no name, while "#definex" still
    // counts.
    const struct
    {
        int id;
        const wchar_t* names;
    } cases[] = {
        {100, L"IDC_A,IDC_B"}, {200, L"IDD_X"}, {101, L""}, {1, L"IDOK"},
        {2, L"IDCANCEL"},      {16, L""},       {300, L""}, {400, L"IDC_ODD"},
        {500, L"IDC_LAST"},    {0, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.names), lang.GetIdNames(c.id).GetString()) << c.id;
    // Load reads this switch from [GENERAL]; no dialog is needed for it.
    EXPECT_EQ(1, lang.m_bRightToLeft);
}

// The expected heights fit two roundings: the point size is scaled by the DPI first and then
// turned into pixels at 96 DPI. For 9 at 144 that is 13.5, rounded to 14, then 18.67, rounded to
// 19; one step of 9 * 144 / 72 would give 18. The negative sign asks GDI for a character height
// rather than a cell height.
TEST(XLanguage, DialogFontHeightFollowsTheScaledPointSize)
{
    const struct
    {
        int size, dpi, height;
    } cases[] = {
        {9, 96, -12}, {9, 144, -19}, {9, 120, -15}, {10, 96, -13}, {12, 96, -16}, {8, 192, -21},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.height, XLanguage::GetDialogFontHeight(c.size, c.dpi))
            << c.size << "@" << c.dpi;
}

// The arguments of CreateDialogFont are a section and the keys to look up in it, not a face name
// and a size.
TEST(XLanguage, CreateDialogFontNeedsNameAndSize)
{
    // Both files name a font, so the checks below can tell that Tahoma at 9 points from the
    // primary wins over Arial at 12.
    LanguageFiles files(L"[GENERAL]\nDLG_FONT_NAME=Tahoma\nDLG_FONT_SIZE=9\n"
                        L"ICON=ICONTITLELOGFONT\nNOSIZE=0\n",
                        L"[GENERAL]\nDLG_FONT_NAME=Arial\nDLG_FONT_SIZE=12\n");
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), L"", true));
    // The face name is found but the size reads 0, and this alone keeps the font from being made.
    lang.CreateDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"NOSIZE");
    EXPECT_EQ(nullptr, lang.GetDialogFont());
    EXPECT_FALSE(lang.IsDialogFontUsed());

    // The expected height depends on the screen's DPI, so it is read here instead of assuming 96.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);

    lang.CreateDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    ASSERT_NE(nullptr, lang.GetDialogFont());
    EXPECT_TRUE(lang.IsDialogFontUsed());
    LOGFONTW lf = {};
    // Reads the font back from GDI, which shows what was really requested and not just that a
    // handle exists.
    ASSERT_TRUE(GetObjectW(lang.GetDialogFont(), sizeof(lf), &lf));
    EXPECT_EQ(XLanguage::GetDialogFontHeight(9, dpi), lf.lfHeight);
    EXPECT_EQ(std::wstring(L"Tahoma"), lf.lfFaceName);
    EXPECT_EQ(FW_NORMAL, lf.lfWeight);

    // the face of the icon-title font stands in for ICONTITLELOGFONT
    LOGFONTW icon = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(icon), &icon, 0));
    // Creating a font again replaces the former one, so the handle has to be fetched anew
    // afterwards.
    lang.CreateDialogFont(L"GENERAL", L"ICON", L"DLG_FONT_SIZE");
    ASSERT_TRUE(GetObjectW(lang.GetDialogFont(), sizeof(lf), &lf));
    EXPECT_EQ(std::wstring(icon.lfFaceName), lf.lfFaceName);

    // Unloading gives up the font as well, so a handle taken before must not be used after this.
    lang.Unload();
    EXPECT_EQ(nullptr, lang.GetDialogFont());
    EXPECT_FALSE(lang.IsDialogFontUsed());
}

// Reads an item by its position, since a popup item has no command id to look it up by. The zeroed
// buffer gives an empty string when the call fails; texts beyond 255 characters are cut.
std::wstring MenuText(HMENU menu, UINT position)
{
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

// The texts the items start with are the keys looked up in [MENU]. Ids, states, separators and
// submenu handles must come through the replacement unchanged.
TEST(XLanguage, LocalizeMenuReplacesTextsAndKeepsItems)
{
    // The two entries spell the tab in two ways, [tab] and \t; in a menu both become a real tab,
    // unlike the plain GetText result.
    LanguageFiles files(L"[MENU]\nMENUSTR_OPEN=&Open[tab]Ctrl+O\nMENUSTR_ZOOM=Zoom\\tZ\n"
                        L"MENUSTR_EMPTY=\n",
                        L"[MENU]\nMENUSTR_VIEW=&View\nMENUSTR_EMPTY=From English\n");
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), L"", true));

    HMENU sub = CreatePopupMenu();
    // Checked and grayed are set so that a replacement that rebuilt the item without its state
    // would be noticed.
    AppendMenuW(sub, MF_STRING | MF_CHECKED | MF_GRAYED, 201, L"MENUSTR_ZOOM");
    AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(sub, MF_STRING, 202, L"UNKNOWN_KEY");
    AppendMenuW(sub, MF_STRING, 203, L"MENUSTR_EMPTY");
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 101, L"MENUSTR_OPEN");
    AppendMenuW(menu, MF_POPUP, (UINT_PTR)sub, L"MENUSTR_VIEW");

    // One call on the top menu has to reach the items of the submenu too.
    lang.LocalizeMenu(menu);

    EXPECT_EQ(L"&Open\tCtrl+O", MenuText(menu, 0));
    EXPECT_EQ(101u, GetMenuItemID(menu, 0));
    EXPECT_EQ(L"&View", MenuText(menu, 1));
    // The popup item must still own the same submenu, or its commands would be lost.
    EXPECT_EQ(sub, GetSubMenu(menu, 1));
    EXPECT_EQ(L"Zoom\tZ", MenuText(sub, 0));
    EXPECT_EQ(201u, GetMenuItemID(sub, 0));
    UINT state = GetMenuState(sub, 0, MF_BYPOSITION);
    EXPECT_TRUE(state & MF_CHECKED);
    EXPECT_TRUE(state & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // A key that neither file has leaves the item's text as it was instead of blanking it.
    EXPECT_EQ(L"UNKNOWN_KEY", MenuText(sub, 2));
    // The empty entry of the primary falls back to English here too.
    EXPECT_EQ(L"From English", MenuText(sub, 3));
    // Destroys the submenu along with the menu, so sub needs no call of its own.
    DestroyMenu(menu);
}

// Sets the number of entries in the file, the lookups of each thread and the slots in
// ThreadArgs::texts; the three have to match.
const int kThreadKeys = 3000;

// One record per thread, so the threads write their results without a lock. The main thread fills
// it before the thread starts and reads it after the thread has ended.
struct ThreadArgs
{
    // Shared by all the threads; the test owns it and keeps it alive until they end.
    XLanguage* lang;
    HANDLE start;
    // The pointers GetText returned, by key number. It must have its full size before the thread
    // starts, because the thread stores by index.
    std::vector<const wchar_t*> texts;
    int failures;
};

// Looks every key up once, all threads in the same order at the same time, so
// that they miss the cache together and insert while the map grows.
unsigned __stdcall LookupThread(void* p)
{
    ThreadArgs* args = static_cast<ThreadArgs*>(p);
    // Holds the thread back until all of them exist; otherwise the first could fill the cache
    // before the last one starts.
    WaitForSingleObject(args->start, INFINITE);
    for (int i = 0; i < kThreadKeys; i++) {
        // Room enough for the longest texts, "K2999" and "value 2999".
        wchar_t key[32], expected[32];
        wsprintfW(key, L"K%d", i);
        wsprintfW(expected, L"value %d", i);
        const wchar_t* text = args->lang->GetText(key, L"TEXT");
        // Keeps the address itself, so that the test can compare where the text lies across
        // threads.
        args->texts[i] = text;
        if (wcscmp(text, expected) != 0)
            args->failures++;
    }
    return 0;
}

TEST(XLanguage, GetTextFromSeveralThreads)
{
    // Builds one section with the lines K0=value 0 up to K2999=value 2999.
    std::wstring text = L"[TEXT]\n";
    for (int i = 0; i < kThreadKeys; i++)
        text += L"K" + std::to_wstring(i) + L"=value " + std::to_wstring(i) + L"\n";
    LanguageFiles files(text, L"");
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), L"", true));

    const int kThreads = 4;
    // A manual-reset event, initially unset: one SetEvent frees all waiting threads, where an
    // auto-reset event would free just one.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ThreadArgs args[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; t++) {
        args[t].lang = &lang;
        args[t].start = start;
        args[t].texts.assign(kThreadKeys, nullptr);
        args[t].failures = 0;
        // _beginthreadex reports failure with 0, hence the null check below, and leaves the handle
        // for the caller to close.
        threads[t] = (HANDLE)_beginthreadex(nullptr, 0, LookupThread, &args[t], 0, nullptr);
        ASSERT_NE(nullptr, threads[t]);
    }
    SetEvent(start);
    // Waits for all the threads, which also makes it possible to read their records and to let
    // args go out of scope.
    WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    CloseHandle(start);
    int shared = 0;
    for (int t = 0; t < kThreads; t++) {
        CloseHandle(threads[t]);
        EXPECT_EQ(0, args[t].failures) << t;
        // one cached text per key: every thread got the same one
        for (int i = 0; i < kThreadKeys; i++)
            shared += args[t].texts[i] == args[0].texts[i];
    }
    // 4 threads times 3000 keys gives 12000 matches; thread 0 is compared with itself and adds its
    // 3000.
    EXPECT_EQ(kThreads * kThreadKeys, shared);
}

// --- dialogs -----------------------------------------------------------------

// Builds an in-memory dialog template: a borderless popup 200 x 100 units with
// the given controls.
class DialogTemplate
{
public:
    // Writes the parts in the fixed order of a dialog template: header, menu, class, caption, then
    // point size and face name.
    DialogTemplate()
    {
        DLGTEMPLATE dlg = {};
        // DS_SETFONT tells the system that a point size and a face name follow the caption;
        // without it they would not be expected there.
        dlg.style = WS_POPUP | DS_SETFONT;
        dlg.cx = 200;
        dlg.cy = 100;
        Append(&dlg, sizeof(dlg));
        Word(0); // no menu
        Word(0); // default class
        String(L"original caption");
        Word(8);
        String(L"MS Shell Dlg");
    }

    // Appends one control and counts it in the header. The order of the calls is the order of
    // creation and so the tab order.
    void Add(const wchar_t* className, WORD id, const wchar_t* text, DWORD style, short x, short y,
             short cx, short cy)
    {
        // Each item has to start on a 4-byte boundary, and the strings of the item before can end
        // anywhere.
        Align();
        DLGITEMTEMPLATE item = {};
        item.style = WS_CHILD | WS_VISIBLE | style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        Append(&item, sizeof(item));
        String(className);
        String(text);
        Word(0); // no creation data
        // The header is found through data() each time because appending may have moved the bytes.
        reinterpret_cast<DLGTEMPLATE*>(m_bytes.data())->cdit++;
    }

    // The pointer refers to the vector's own storage, so it holds until the next Add or the end of
    // the object.
    const DLGTEMPLATE* Get()
    {
        Align();
        return reinterpret_cast<const DLGTEMPLATE*>(m_bytes.data());
    }

private:
    void Append(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    void Word(WORD w) { Append(&w, sizeof(w)); }
    // Copies the terminating NUL as well, since it is what ends a string in the template.
    void String(const wchar_t* s) { Append(s, (wcslen(s) + 1) * sizeof(wchar_t)); }
    // Pads with zeros up to the next multiple of 4, so 18 bytes become 20.
    void Align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }

    std::vector<BYTE> m_bytes;
};

// TRUE for WM_INITDIALOG lets the system set the default focus; FALSE for the rest leaves it to
// the default dialog handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(hWnd, text, 256);
    return text;
}

// These values have to equal those in kHeader, through which XLanguage gets from an id to the key.
const WORD IDC_LABEL = 100, IDC_NAME = 101, IDC_COMBO = 102, IDC_CHECK = 103, IDC_NOTE = 104;
// 501 is missing from kHeader on purpose, to get a dialog without a name.
const UINT IDD_TEST = 500, IDD_UNNAMED = 501;

// The dialog has two names, so it has two sections; IDC_NOTE has two names too.
const char kHeader[] = "#define IDD_TEST 500\n"
                       "#define IDD_TEST_ALIAS 500\n"
                       "#define IDC_LABEL 100\n"
                       "#define IDC_NAME 101\n"
                       "#define IDC_COMBO 102\n"
                       "#define IDC_CHECK 103\n"
                       "#define IDC_NOTE_OLD 104\n"
                       "#define IDC_NOTE 104\n";

// Supplies one fixed dialog for both tests, so their differences come from the language files
// alone.
class LocalizeDialogTest : public ::testing::Test
{
protected:
    // Creates the dialog modeless, without an owner and without WS_VISIBLE, then localizes the
    // finished window. The caller destroys it; the result is null when creation fails.
    HWND Create(XLanguage& lang, UINT dialogId)
    {
        DialogTemplate t;
        t.Add(L"BUTTON", IDOK, L"ok", BS_PUSHBUTTON, 140, 80, 50, 14);
        t.Add(L"STATIC", IDC_LABEL, L"label", 0, 10, 10, 60, 20);
        t.Add(L"EDIT", IDC_NAME, L"", WS_BORDER, 80, 10, 60, 12);
        // CBS_DROPDOWN gives the combo box an edit child, which the right-to-left test looks at.
        t.Add(L"COMBOBOX", IDC_COMBO, L"", CBS_DROPDOWN, 10, 40, 60, 50);
        t.Add(L"BUTTON", IDC_CHECK, L"check", BS_AUTOCHECKBOX, 80, 40, 60, 12);
        t.Add(L"STATIC", IDC_NOTE, L"note", 0, 10, 60, 60, 12);
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), t.Get(), nullptr,
                                                 PlainDialogProc, 0);
        if (dialog)
            lang.LocalizeDialog(dialog, dialogId);
        return dialog;
    }

    // The distance of a child from the dialog's left edge and from its right edge.
    static void Edges(HWND dialog, HWND child, int& fromLeft, int& fromRight)
    {
        // Both rectangles are in screen coordinates, so their differences compare directly even
        // when the dialog itself is mirrored.
        RECT d, c;
        GetWindowRect(dialog, &d);
        GetWindowRect(child, &c);
        fromLeft = c.left - d.left;
        fromRight = d.right - c.right;
    }
};

// Places each translation where just one step of the search order can find it, so a wrong order
// shows up as a wrong text.
TEST_F(LocalizeDialogTest, TranslatesByDialogSectionThenDialogFallback)
{
    LanguageFiles files(L"[IDD_TEST]\nIDD_TEST=Translated caption\nIDC_LABEL=First[br]second\n"
                        L"[DIALOG]\nIDOK=Okay\nIDC_CHECK=primary DIALOG\n"
                        L"[IDD_TEST_ALIAS]\nIDC_NAME=from the second section\n",
                        L"[IDD_TEST]\nIDC_CHECK=english dialog section\n"
                        L"[DIALOG]\nIDC_NOTE=english DIALOG\n",
                        kHeader);
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), files.Header(), true));
    HWND dialog = Create(lang, IDD_TEST);
    ASSERT_NE(nullptr, dialog);

    // The caption is looked up under the dialog's own name, inside the section of the same name.
    EXPECT_EQ(L"Translated caption", WindowText(dialog));
    // In a control the [br] arrives as CR LF, not as the single line feed GetText gives.
    EXPECT_EQ(L"First\r\nsecond", WindowText(GetDlgItem(dialog, IDC_LABEL)));
    EXPECT_EQ(L"Okay", WindowText(GetDlgItem(dialog, IDOK)));
    // the dialog's own section in the fallback file wins over "DIALOG" of the primary
    EXPECT_EQ(L"english dialog section", WindowText(GetDlgItem(dialog, IDC_CHECK)));
    // the second name of a control is tried when the first finds nothing
    EXPECT_EQ(L"english DIALOG", WindowText(GetDlgItem(dialog, IDC_NOTE)));
    // The first section has no IDC_NAME, so the section of the dialog's second name is searched.
    EXPECT_EQ(L"from the second section", WindowText(GetDlgItem(dialog, IDC_NAME)));
    // No file has a text for the combo box, and it keeps its own empty one.
    EXPECT_EQ(L"", WindowText(GetDlgItem(dialog, IDC_COMBO)));
    EXPECT_EQ(0, GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    DestroyWindow(dialog);

    // a dialog the header does not name gets no translation, not even from "DIALOG"
    dialog = Create(lang, IDD_UNNAMED);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"original caption", WindowText(dialog));
    // [DIALOG] does hold a text for IDOK, so the unchanged "ok" shows that the search did not
    // start at all.
    EXPECT_EQ(L"ok", WindowText(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ(L"note", WindowText(GetDlgItem(dialog, IDC_NOTE)));
    DestroyWindow(dialog);
}

// Measures the label in an untranslated dialog first and expects the same distances with the sides
// swapped in the localized one.
TEST_F(LocalizeDialogTest, RightToLeftMirrorsTheLayout)
{
    LanguageFiles files(L"[GENERAL]\nIS_RIGHT_TO_LEFT_TEXT=1\nDLG_FONT_NAME=Tahoma\n"
                        L"DLG_FONT_SIZE=9\n[IDD_TEST]\nIDC_LABEL=label rtl\n",
                        L"", kHeader);
    XLanguage lang;
    ASSERT_TRUE(lang.Load(files.Primary(), files.Fallback(), files.Header(), true));
    ASSERT_EQ(1, lang.m_bRightToLeft);
    lang.CreateDialogFont(L"GENERAL", L"DLG_FONT_NAME", L"DLG_FONT_SIZE");
    ASSERT_NE(nullptr, lang.GetDialogFont());

    // where the children stand before any translation
    XLanguage plain;
    // An XLanguage without a loaded file leaves the positions alone, so this dialog gives the
    // original layout.
    HWND reference = Create(plain, IDD_TEST);
    ASSERT_NE(nullptr, reference);
    int labelLeft, labelRight;
    Edges(reference, GetDlgItem(reference, IDC_LABEL), labelLeft, labelRight);
    DestroyWindow(reference);

    HWND dialog = Create(lang, IDD_TEST);
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    HWND label = GetDlgItem(dialog, IDC_LABEL);
    EXPECT_EQ(L"label rtl", WindowText(label));
    int left, right;
    Edges(dialog, label, left, right);
    // In template units the label at x 10, 60 wide, in a dialog of 200 has 10 to its left and 130
    // to its right; mirrored it has 130 and 10.
    EXPECT_EQ(labelLeft, right);
    EXPECT_EQ(labelRight, left);

    // Lists for each control the bits that must be set; bits beyond those are not checked. The
    // combo box itself is asked just for the left scroll bar.
    const struct
    {
        int id;
        LONG_PTR exStyle;
    } styles[] = {
        {IDC_LABEL, WS_EX_LAYOUTRTL},
        {IDOK, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR},
        {IDC_CHECK, WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR},
        {IDC_COMBO, WS_EX_LEFTSCROLLBAR},
    };
    for (const auto& s : styles) {
        LONG_PTR ex = GetWindowLongPtrW(GetDlgItem(dialog, s.id), GWL_EXSTYLE);
        EXPECT_EQ(s.exStyle, ex & s.exStyle) << s.id;
    }
    // an edit control is left as it is
    EXPECT_EQ(0, GetWindowLongPtrW(GetDlgItem(dialog, IDC_NAME), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    // The edit field inside the combo box has no id in the template, so it is found by its window
    // class.
    HWND comboEdit = FindWindowExW(GetDlgItem(dialog, IDC_COMBO), nullptr, L"Edit", nullptr);
    ASSERT_NE(nullptr, comboEdit);
    EXPECT_TRUE(GetWindowLongPtrW(comboEdit, GWL_STYLE) & ES_RIGHT);
    // The inner edit gets the full set of right-to-left bits, while the stand-alone edit control
    // above is left without the mirrored layout.
    LONG_PTR editEx = WS_EX_LAYOUTRTL | WS_EX_LEFTSCROLLBAR | WS_EX_RTLREADING | WS_EX_RIGHT;
    EXPECT_EQ(editEx, GetWindowLongPtrW(comboEdit, GWL_EXSTYLE) & editEx);

    // the children got the language's font
    EXPECT_EQ((LRESULT)lang.GetDialogFont(), SendMessageW(label, WM_GETFONT, 0, 0));
    EXPECT_EQ((LRESULT)lang.GetDialogFont(),
              SendMessageW(GetDlgItem(dialog, IDC_CHECK), WM_GETFONT, 0, 0));
    // Destroys the controls while lang still exists, since they refer to the font it handed out.
    DestroyWindow(dialog);
}

} // namespace
