// The main window's resources against its command set: the accelerator table entry by
// entry, the menus item by item, their texts in English.ini, and every command name of the
// control-id header as the language tables read it at run time.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "data/resource.h"
#include "tests/shell/CommandRows.h"

namespace {

// Loads the accelerator table and the menus linked into the running executable and compares them
// with tables written out by hand. Key rows go through Expected and ParseKey, which turn a text
// into an ACCEL to hold against the loaded entry; menus go the other way, Describe turning a
// loaded menu into the text form of the rows. Two further tests ask g_language for menu texts and
// command names, so LoadSourceLanguage has to succeed first. The last test loads no resource and
// only looks up the ids of both tables in kCommandRows. A key or item changed in the resources
// needs the same change here, at the same position.
struct AccelRow
{
    const char* keys; // modifiers and the key, blank-separated; 'c' a character entry
    UINT command;
};

// The table in its order; the first match wins.
const AccelRow kAccelerators[] = {
    {"F1", CMD_ABOUT},
    {"Ctrl A", CMD_ALWAYSONTOP},
    {"Alt PageDown", CMD_ANIM_NEXT},
    {"Alt PageUp", CMD_ANIM_PREV},
    {"B", CMD_BOOKMARK_ADD},
    {"F3", CMD_BOOKMARK_EDIT},
    {"Ctrl B", CMD_BOOKMARK_LOADRECENT},
    {"Ctrl F12", CMD_CHECK_UPDATE},
    {"F4", CMD_CLOSE},
    {"Ctrl C", CMD_COPY2CLIPBOARD},
    {"Ctrl Alt C", CMD_COPY2CLIPBOARD2},
    {"Ctrl Shift C", CMD_COPY_EXIFINFO},
    {"Delete", CMD_DELETE},
    {"Shift Delete", CMD_DELETE_PERMANENT},
    {"End", CMD_END},
    {"Esc", CMD_ESC},
    {"Tab", CMD_EXIFSHOW_TOGGLE},
    {"Ctrl W", CMD_EXIT},
    {"X", CMD_EXIT},
    {"Alt X", CMD_EXIT},
    {"Ctrl E", CMD_EXTPROG0},
    {"I", CMD_FILTER_BILINEAR},
    {"U", CMD_FILTER_NONE},
    {"S", CMD_FILTER_SHARPEN},
    {"Z", CMD_FILTER_STRETCHWHENSMALL},
    {"N", CMD_FULLSCREEN},
    {"F11", CMD_FULLSCREEN},
    {"Alt Enter", CMD_FULLSCREEN},
    {"Home", CMD_HOME},
    {"Ctrl F", CMD_IMAGE_PROCESSING_FLIP},
    {"Ctrl M", CMD_IMAGE_PROCESSING_MIRROR},
    {"Ctrl G", CMD_IMAGE_PROCESSING_GAMMA},
    {"Ctrl I", CMD_IMAGE_PROCESSING_NEGATIVE},
    {"Ctrl N", CMD_NEW_INSTANCE},
    {"Ctrl Shift G", CMD_LAUNCH_GPSLOCATION},
    {"Shift VK_OEM_3", CMD_LOCKCONTROLBAR},
    {"VK_OEM_3", CMD_LOCKTITLEBAR},
    {"M", CMD_MAXIMIZE},
    {"Q", CMD_MINIMIZE},
    {"Ctrl Insert", CMD_MOVEFILE},
    {"Num.", CMD_NEXT},
    {"PageDown", CMD_NEXT},
    {"Num0", CMD_NEXT},
    {"Shift PageDown", CMD_NEXT1},
    {"Ctrl PageDown", CMD_NEXT10},
    {"VK_OEM_6", CMD_NEXTPATH},
    {"O", CMD_OPEN},
    {"Ctrl O", CMD_OPEN},
    {"F2", CMD_OPEN},
    {"Ctrl Enter", CMD_OPEN_FILEPOSITION},
    {"F", CMD_OPENFOLDER},
    {"Enter", CMD_PAGESELECT},
    {"Backspace", CMD_PREV},
    {"PageUp", CMD_PREV},
    {"Shift VK_PROCESSKEY", CMD_PREV},
    {"Shift PageUp", CMD_PREV1},
    {"Ctrl PageUp", CMD_PREV10},
    {"VK_OEM_4", CMD_PREVPATH},
    {"Ctrl P", CMD_PRINT},
    {"Ctrl Alt PageDown", CMD_RANDOM_NEXT},
    {"Ctrl Alt PageUp", CMD_RANDOM_PREV},
    {"Ctrl F5", CMD_RELOAD_SKIN},
    {"Ctrl L", CMD_ROTATE_TO_LEFT},
    {"Ctrl R", CMD_ROTATE_TO_RIGHT},
    {"Alt Down", CMD_ROTATION_180},
    {"Alt Left", CMD_ROTATION_L90},
    {"Alt Up", CMD_ROTATION_NONE},
    {"Alt Right", CMD_ROTATION_R90},
    {"Num5", CMD_SCROLL_CENTER},
    {"Num2", CMD_SCROLL_DN},
    {"Num1", CMD_SCROLL_BOTTOMLEFT},
    {"Num4", CMD_SCROLL_LEFT},
    {"Num7", CMD_SCROLL_TOPLEFT},
    {"Num3", CMD_SCROLL_BOTTOMRIGHT},
    {"Num6", CMD_SCROLL_RIGHT},
    {"Num9", CMD_SCROLL_TOPRIGHT},
    {"Num8", CMD_SCROLL_UP},
    {"F5", CMD_SETTING},
    {"Ctrl Alt W", CMD_WALLPAPER},
    {"Alt Z", CMD_SHOWHIDE_ANIMINFO},
    {"8", CMD_SHOWMODE_FITWIDTH},
    {"0", CMD_SHOWMODE_NONE},
    {"9", CMD_SHOWMODE_STRETCH},
    {"7", CMD_SHOWMODE_TWO_L2R},
    {"6", CMD_SHOWMODE_TWO_R2L},
    {"Ctrl 0", CMD_SLIDESHOW_00},
    {"Ctrl 1", CMD_SLIDESHOW_01},
    {"Ctrl 2", CMD_SLIDESHOW_02},
    {"Ctrl 3", CMD_SLIDESHOW_03},
    {"Ctrl 4", CMD_SLIDESHOW_04},
    {"Ctrl 5", CMD_SLIDESHOW_05},
    {"Ctrl 6", CMD_SLIDESHOW_06},
    {"Ctrl 7", CMD_SLIDESHOW_07},
    {"Ctrl 8", CMD_SLIDESHOW_08},
    {"Ctrl 9", CMD_SLIDESHOW_09},
    {"Space", CMD_SPACE},
    {"Insert", CMD_STOREFILE},
    {"Shift Insert", CMD_STOREFILE2},
    {"Ctrl F11", CMD_TEST},
    {"Shift F5", CMD_TOGGLE_BORDER},
    {"3", CMD_TOGGLE_L2R},
    {"1", CMD_TOGGLE_ONEPAGEMODE},
    {"Shift Tab", CMD_TOGGLE_OVERLAY_FILEINFO},
    {"2", CMD_TOGGLE_TWOPAGEMODE},
    {"Ctrl T", CMD_TRANSFORMDLG},
    {"Ctrl Num*", CMD_FIT_WINDOW_TO_IMAGE},
    {"Shift 8", CMD_ZOOM_100},
    {"VK_CLEAR", CMD_ZOOM_100},
    {"Num*", CMD_ZOOM_100},
    {"Enter", CMD_ZOOM_100},
    {"VK_OEM_2", CMD_ZOOMPANEL_TOGGLE},
    {"Ctrl K", CMD_ZOOM_FIX},
    {"Num+", CMD_ZOOM_IN},
    {"VK_OEM_PLUS", CMD_ZOOM_IN},
    {"Ctrl Num+", CMD_ZOOM_IN_1},
    {"Ctrl VK_OEM_PLUS", CMD_ZOOM_IN_1},
    {"Alt Num+", CMD_ZOOM_IN_ALT},
    {"Num/", CMD_ZOOM_OFF},
    {"VK_OEM_MINUS", CMD_ZOOM_OUT},
    {"Num-", CMD_ZOOM_OUT},
    {"Ctrl VK_OEM_MINUS", CMD_ZOOM_OUT_1},
    {"Ctrl Num-", CMD_ZOOM_OUT_1},
    {"Alt Num-", CMD_ZOOM_OUT_ALT},
    {"Alt '/'", 106},
    {"Alt '?'", 106},
    {"Ctrl Alt Shift C", CMD_COPY_FILE2CLIPBOARD},
};

// A key of the table above: its virtual key, or (quoted) its character.
bool ParseKey(const std::string& name, BYTE& virt, WORD& key)
{
    struct Named
    {
        const char* name;
        WORD key;
    };
    // Keys whose virtual code can't be worked out from their spelling. They are matched whole and
    // with case, so a new named key in the accelerator rows needs an entry here first.
    static const Named kNamed[] = {
        {"PageDown", VK_NEXT}, {"PageUp", VK_PRIOR}, {"Delete", VK_DELETE}, {"End", VK_END},
        {"Esc", VK_ESCAPE}, {"Tab", VK_TAB}, {"Enter", VK_RETURN}, {"Home", VK_HOME},
        {"Insert", VK_INSERT}, {"Backspace", VK_BACK}, {"Down", VK_DOWN}, {"Left", VK_LEFT},
        {"Up", VK_UP}, {"Right", VK_RIGHT}, {"Space", VK_SPACE}, {"Num.", VK_DECIMAL},
        {"Num*", VK_MULTIPLY}, {"Num+", VK_ADD}, {"Num-", VK_SUBTRACT}, {"Num/", VK_DIVIDE},
        {"VK_OEM_2", VK_OEM_2}, {"VK_OEM_3", VK_OEM_3}, {"VK_OEM_4", VK_OEM_4},
        {"VK_OEM_6", VK_OEM_6}, {"VK_OEM_PLUS", VK_OEM_PLUS}, {"VK_OEM_MINUS", VK_OEM_MINUS},
        {"VK_PROCESSKEY", VK_PROCESSKEY}, {"VK_CLEAR", VK_CLEAR},
    };
    // Or-ed in rather than assigned, because the caller has already put the modifier flags into
    // virt.
    virt |= FVIRTKEY;
    for (const Named& n : kNamed) {
        if (name == n.name) {
            key = n.key;
            return true;
        }
    }
    // A quoted character such as '/' is matched by the character typed, not by the key pressed, so
    // FVIRTKEY is taken out again while the modifiers stay.
    if (name.size() == 3 && name[0] == '\'' && name[2] == '\'') {
        virt &= ~FVIRTKEY;
        key = static_cast<BYTE>(name[1]);
        return true;
    }
    // Virtual codes of letters and digits equal their ASCII capitals and digits, so the character
    // is the code. This has to come before the function keys: a lone "F" is the letter, and
    // further down it would hand std::stoi an empty string, which throws.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        key = static_cast<BYTE>(name[0]);
        return true;
    }
    if (name.size() == 4 && name.compare(0, 3, "Num") == 0 && name[3] >= '0' && name[3] <= '9') {
        // The numpad codes are consecutive: "Num5" gives VK_NUMPAD0 + 5, that is 0x60 + 5 = 0x65.
        key = static_cast<WORD>(VK_NUMPAD0 + (name[3] - '0'));
        return true;
    }
    // Whatever follows the F has to start with a number, since std::stoi throws otherwise. "F11"
    // gives 0x70 - 1 + 11 = 0x7A, which is VK_F11.
    if (name.size() >= 2 && name[0] == 'F') {
        key = static_cast<WORD>(VK_F1 - 1 + std::stoi(name.substr(1)));
        return true;
    }
    // An unknown name leaves key as the caller set it; Expected reports the row through this
    // result.
    return false;
}

// Builds the entry a row stands for: the last word is the key, the words before it are modifiers.
// "Ctrl Alt C" becomes FCONTROL | FALT | FVIRTKEY with key 'C'. A row needs at least one word,
// because tokens.back() is read unconditionally.
ACCEL Expected(const AccelRow& row)
{
    ACCEL accel = {};
    std::vector<std::string> tokens;
    std::string keys = row.keys, token;
    // The blank added at the end flushes the last word. A token that is just an opening quote is
    // not ended by a blank but takes it in, so the quoted blank ' ' would stay one token.
    for (char c : keys + " ") {
        if (c == ' ' && !token.empty() && token != "'") {
            tokens.push_back(token);
            token.clear();
        } else if (c != ' ' || token == "'") {
            token += c;
        }
    }
    // Stops before the last token, which is the key. Any word other than Ctrl or Alt counts as
    // Shift.
    for (size_t i = 0; i + 1 < tokens.size(); i++)
        accel.fVirt |= tokens[i] == "Ctrl" ? FCONTROL : tokens[i] == "Alt" ? FALT : FSHIFT;
    EXPECT_TRUE(ParseKey(tokens.back(), accel.fVirt, accel.key)) << row.keys;
    // ACCEL holds the command in 16 bits, so ids have to stay at or below 65535.
    accel.cmd = static_cast<WORD>(row.command);
    return accel;
}

struct MenuRows
{
    // Resource id of the menu, also printed with failures to tell which menu differs.
    UINT id;
    const wchar_t* submenu; // the text of the first submenu
    const wchar_t* items;   // "id text|", "-|" separators, ">text|" opens a submenu, "<|" ends it
};

// Read "32781 MENUSTR_OPEN|-|>MENUSTR_ZOOM|32877 MENUSTR_ZOOM_IN|<|" as a command, a separator and
// a submenu with one command. The texts are the untranslated ones held in the resource. Each
// piece, the last included, must end in '|', because Describe writes it so and the last test
// splits on it.
const MenuRows kMenus[] = {
        {131, L"POPUP",
         L"32781 MENUSTR_OPEN|32835 MENUSTR_OPENFOLDER|32827 MENUSTR_CLOSE|"
         L"32868 MENUSTR_PAGESELECT|33062 MENUSTR_OPEN_FILEPOSITION|-|"
         L"32811 MENUSTR_FILTER_NONE|32812 MENUSTR_FILTER_BILINEAR|"
         L"32813 MENUSTR_FILTER_SHARPEN|-|>MENUSTR_PAGEMOVE|32785 MENUSTR_PAGEMOVE_NEXT|"
         L"32783 MENUSTR_PAGEMOVE_PREV|32787 MENUSTR_PAGEMOVE_HOME|"
         L"32789 MENUSTR_PAGEMOVE_END|32791 MENUSTR_PAGEMOVE_NEXT10|"
         L"32793 MENUSTR_PAGEMOVE_PREV10|33002 MENUSTR_PAGEMOVE_RAND_NEXT|"
         L"33004 MENUSTR_PAGEMOVE_RAND_PREV|32880 MENUSTR_PAGEMOVE_NEXT_PATH|"
         L"32881 MENUSTR_PAGEMOVE_PREV_PATH|<|>MENUSTR_INTERPOLATEMODE|"
         L"32939 MENUSTR_INTERPOLATEMODE_BILINEAR|32938 MENUSTR_INTERPOLATEMODE_BICUBIC|"
         L"32989 MENUSTR_INTERPOLATEMODE_LANCZOS|<|>MENUSTR_IMAGE_PROCESSING|"
         L"32962 MENUSTR_IMAGE_PROCESSING_NEGATIVE|32998 MENUSTR_IMAGE_PROCESSING_GAMMA|"
         L"33088 MENUSTR_IMAGE_PRICESSING_FLIP|33089 MENUSTR_IMAGE_PRICESSING_MIRROR|<|"
         L">MENUSTR_SORT_METHOD|33069 MENUSTR_SORT_METHOD_FILENAME|"
         L"33070 MENUSTR_SORT_METHOD_DATE|33071 MENUSTR_SORT_METHOD_SIZE|"
         L"33183 MENUSTR_SORT_METHOD_EXT|-|33208 MENUSTR_SORT_DESCENDING|<|-|"
         L">MENUSTR_SHOWMODE|32866 MENUSTR_FILTER_STRETCHWHENSMALL|-|"
         L"32818 MENUSTR_SHOWMODE_NONE|32819 MENUSTR_SHOWMODE_STRETCH|"
         L"32858 MENUSTR_SHOWMODE_FITWIDTH|32821 MENUSTR_SHOWMODE_TWO_L2R|"
         L"32820 MENUSTR_SHOWMODE_TWO_R2L|<|>MENUSTR_ZOOM|32877 MENUSTR_ZOOM_IN|"
         L"32878 MENUSTR_ZOOM_OUT|32946 MENUSTR_ZOOM_FIX|32879 MENUSTR_ZOOM_100|"
         L"32999 MENUSTR_ZOOM_IN_1|33000 MENUSTR_ZOOM_OUT_1|<|>MENUSTR_ROTATION|"
         L"32928 MENUSTR_ROTATION_NONE|32929 MENUSTR_ROTATION_L90|"
         L"32930 MENUSTR_ROTATION_R90|32931 MENUSTR_ROTATION_180|<|-|"
         L"32943 MENUSTR_EXIFSHOW_TOGGLE|32804 MENUSTR_WALLPAPER|32842 MENUSTR_DELETE|"
         L"32862 MENUSTR_COPY_TO_PHOTOFOLDER|32953 MENUSTR_EXTPROG0|32991 MENUSTR_PRINT|"
         L"33063 MENUSTR_COPY2CLIPBOARD|-|32860 MENUSTR_SETTING|32801 MENUSTR_ABOUT|"
         L"32837 MENUSTR_EXIT|"},
        {134, L"BOOKMARK",
         L"32870 MENUSTR_BOOKMARK_ADD|32873 MENUSTR_BOOKMARK_DELALL|"
         L"33204 MENUSTR_BOOKMARK_SETTTING|32874 MENUSTR_BOOKMARK_EDIT|"},
        {136, L"POPUP",
         L"32860 MENUSTR_SETTING|32850 MENUSTR_HOMEPAGE|32905 MENUSTR_HELP|"
         L"32801 MENUSTR_ABOUT|"},
        {138, L"SLIDESHOW",
         L"32901 MENUSTR_SLIDESHOW_00|-|32884 MENUSTR_SLIDESHOW_01|"
         L"32885 MENUSTR_SLIDESHOW_02|32886 MENUSTR_SLIDESHOW_03|"
         L"32887 MENUSTR_SLIDESHOW_04|32888 MENUSTR_SLIDESHOW_05|"
         L"32889 MENUSTR_SLIDESHOW_06|32890 MENUSTR_SLIDESHOW_07|"
         L"32891 MENUSTR_SLIDESHOW_08|32892 MENUSTR_SLIDESHOW_09|"
         L"32893 MENUSTR_SLIDESHOW_10|32894 MENUSTR_SLIDESHOW_15|"
         L"32895 MENUSTR_SLIDESHOW_20|32896 MENUSTR_SLIDESHOW_25|"
         L"32897 MENUSTR_SLIDESHOW_30|33026 MENUSTR_SLIDESHOW_60|"
         L"33027 MENUSTR_SLIDESHOW_90|-|32899 MENUSTR_SLIDESHOW_LOOP|"
         L"33006 MENUSTR_SLIDESHOW_RANDOM|-|32919 MENUSTR_PAGETURNFX_NONE|"
         L"32920 MENUSTR_PAGETURNFX_PN2|32921 MENUSTR_PAGETURNFX_ALPHA|"
         L"32922 MENUSTR_PAGETURNFX_SLIDE|"},
        {144, L"SORT",
         L"33069 MENUSTR_SORT_METHOD_FILENAME|33070 MENUSTR_SORT_METHOD_DATE|"
         L"33071 MENUSTR_SORT_METHOD_SIZE|33183 MENUSTR_SORT_METHOD_EXT|-|"
         L"33208 MENUSTR_SORT_DESCENDING|"},
        {147, L"EDIT",
         L"33173 MENUSTR_TRANSFORMDLG|33063 MENUSTR_COPY2CLIPBOARD|32953 MENUSTR_EXTPROG0|"
         L"32804 MENUSTR_WALLPAPER|"},
        {148, L"POPUP",
         L"32862 MENUSTR_PHOTOFOLDER_COPY1|32864 MENUSTR_PHOTOFOLDER_MOVE1|"
         L"33055 MENUSTR_PHOTOFOLDER_COPY2|-|33082 MENUSTR_PHOTOFOLDER_SETTING|"
         L"33084 MENUSTR_PHOTOFOLDER_OPEN|"},
        {151, L"POPUP",
         L"33371 다음 지도|33370 구글 지도|"}
};

// One menu level as the rows above write it.
std::wstring Describe(HMENU menu)
{
    std::wstring text;
    // For an invalid handle, such as a missing submenu, the count is -1; the loop is then skipped
    // and the empty text fails the comparison with the rows.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        wchar_t label[128] = L"";
        // Set up afresh for each item, because GetMenuItemInfoW overwrites cch with the length of
        // the text it found.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = label;
        info.cch = 127;
        // TRUE makes the index a position rather than a command id, which is what reaches
        // separators and submenus too. On failure the '?' marks the spot; no row contains one, so
        // the comparison fails visibly.
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            return text + L"?";
        // Separators are sorted out first as they have neither text nor submenu. A submenu is
        // written without its id and calls Describe again for its own level, which allows nesting
        // to any depth.
        if (info.fType & MFT_SEPARATOR)
            text += L"-|";
        else if (info.hSubMenu)
            text += std::wstring(L">") + label + L"|" + Describe(info.hSubMenu) + L"<|";
        else
            text += std::to_wstring(info.wID) + L" " + label + L"|";
    }
    return text;
}

} // namespace

TEST(CommandResources, AcceleratorTableHasItsEntriesInOrder)
{
    // A null module name means the running executable, so the resource script has to be linked
    // into the test program itself.
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ID_ACCELERATOR));
    ASSERT_NE(nullptr, table);
    // With a null buffer the call copies nothing and returns the number of entries.
    const int count = CopyAcceleratorTableW(table, nullptr, 0);
    // Fatal on a mismatch, because the loop below uses count as the index limit of kAccelerators
    // as well.
    ASSERT_EQ(static_cast<int>(std::size(kAccelerators)), count);
    std::vector<ACCEL> entries(static_cast<size_t>(count));
    CopyAcceleratorTableW(table, entries.data(), count);
    DestroyAcceleratorTable(table);
    // Compared position by position, since order carries meaning: plain Enter stands in the table
    // twice, and CMD_PAGESELECT has to come before CMD_ZOOM_100.
    for (int i = 0; i < count; i++) {
        const ACCEL want = Expected(kAccelerators[i]);
        // FNOINVERT is masked out because the rows have no way to write it; it plays no part in
        // which key matches.
        EXPECT_EQ(want.fVirt, entries[i].fVirt & ~FNOINVERT) << i << " " << kAccelerators[i].keys;
        EXPECT_EQ(want.key, entries[i].key) << i << " " << kAccelerators[i].keys;
        EXPECT_EQ(want.cmd, entries[i].cmd) << i << " " << kAccelerators[i].keys;
    }
}

TEST(CommandResources, MenusHoldTheirItemsInOrder)
{
    for (const MenuRows& rows : kMenus) {
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(rows.id));
        ASSERT_NE(nullptr, menu) << rows.id;
        // The resource is a menu bar with a single entry, and the popup behind that entry holds
        // the real items. Hence position 0 for both the label and GetSubMenu.
        EXPECT_EQ(1, GetMenuItemCount(menu)) << rows.id;
        wchar_t label[64] = L"";
        GetMenuStringW(menu, 0, label, 64, MF_BYPOSITION);
        EXPECT_STREQ(rows.submenu, label) << rows.id;
        EXPECT_EQ(std::wstring(rows.items), Describe(GetSubMenu(menu, 0))) << rows.id;
        // Destroys the submenus along with the bar, so the handle from GetSubMenu needs no release
        // of its own.
        DestroyMenu(menu);
    }
}

TEST(CommandResources, EveryMenuTextHasAnEnglishTranslation)
{
    ASSERT_TRUE(LoadSourceLanguage());
    for (const MenuRows& rows : kMenus) {
        if (rows.id == ID_POPUPMENU_MAP)
            continue; // fixed names that are their own keys
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(rows.id));
        ASSERT_NE(nullptr, menu);
        // Has to run before Describe, which then reads the texts as they stand after localizing.
        g_language.LocalizeMenu(menu);
        const std::wstring text = Describe(GetSubMenu(menu, 0));
        // Untranslated texts start with MENUSTR_, so one left over means its key found no entry.
        // Describe includes nested submenus and their titles, so a single search covers all levels
        // below the bar.
        EXPECT_EQ(std::wstring::npos, text.find(L"MENUSTR_")) << rows.id << " " << text;
        DestroyMenu(menu);
    }
}

TEST(CommandResources, HeaderNamesEveryCommandAsTheLanguageTablesReadIt)
{
    ASSERT_TRUE(LoadSourceLanguage());
    for (const CommandRow& row : kCommandRows) {
        const CStringW names = g_language.GetIdNames(static_cast<int>(row.id));
        // The name only has to occur somewhere in the returned text, so an id may carry more names
        // than the one in its row.
        EXPECT_NE(-1, names.Find(row.name)) << row.id << " " << names.GetString();
    }
    // Pins the size of the command list: adding or removing a row in kCommandRows means changing
    // this number as well.
    EXPECT_EQ(159u, std::size(kCommandRows));
}

TEST(CommandResources, EveryKeyAndMenuItemIsACommandOfTheWindow)
{
    auto known = [](UINT id) {
        for (const CommandRow& row : kCommandRows)
            if (row.id == id)
                return true;
        return false;
    };
    for (const AccelRow& row : kAccelerators) {
        // 106 is let through by number, as the rows for Alt '/' and Alt '?' use it without a CMD_
        // name.
        EXPECT_TRUE(row.command == 106 || known(row.command)) << row.keys;
    }
    for (const MenuRows& rows : kMenus) {
        const std::wstring items = rows.items;
        // Steps from one '|' to the next. It relies on the closing '|' of the rows: without it
        // find returns npos, end + 1 wraps to 0 and the loop would start over without end.
        for (size_t at = 0; at < items.size();) {
            const size_t end = items.find(L'|', at);
            const std::wstring item = items.substr(at, end - at);
            // Only commands begin with a digit; separators and submenu marks begin with '-', '>'
            // or '<' and are passed over. std::stoul stops at the blank, so "32781 MENUSTR_OPEN"
            // yields 32781.
            if (!item.empty() && iswdigit(item[0])) {
                EXPECT_TRUE(known(static_cast<UINT>(std::stoul(item)))) << rows.id << " " << item.c_str();
            }
            at = end + 1;
        }
    }
}
