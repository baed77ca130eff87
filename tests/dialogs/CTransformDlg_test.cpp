// The batch conversion dialog as the user meets it: opened modally from the program's
// templates with files made here, driven by keys and clicks on its controls, checked by the
// controls' states, the log's text and colours, the files written and the settings.
#include "dialogs/CTransformDlg.h"

#include "engine/CSettings.h"
#include "foundation/XMessageBox.h"
#include "image/XBitmapCodec.h"
#include "tests/dialogs/DialogDriver.h"

#include <richedit.h>

#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Keeps the settings the dialog changes and puts them back.
class TransformSettingsScope
{
public:
    // The initialiser list copies the live settings before the body overwrites them, so each test
    // starts from a default CTransformOption and a zero dialog size whatever ran before. Other
    // settings are not kept here; a test that changes one must restore it itself.
    TransformSettingsScope()
        : m_options(g_settings.transf), m_w(g_settings.transfDlg_w), m_h(g_settings.transfDlg_h)
    {
        g_settings.transf = CTransformOption();
        g_settings.transfDlg_w = g_settings.transfDlg_h = 0;
    }
    ~TransformSettingsScope()
    {
        g_settings.transf = m_options;
        g_settings.transfDlg_w = m_w;
        g_settings.transfDlg_h = m_h;
    }
    // A copy would write the saved values back a second time when it is destroyed, possibly over a
    // later scope's settings.
    TransformSettingsScope(const TransformSettingsScope&) = delete;
    TransformSettingsScope& operator=(const TransformSettingsScope&) = delete;

private:
    CTransformOption m_options;
    int m_w, m_h;
};

// Input images made in a scratch folder; the outputs go to its "out" folder.
struct Inputs
{
    ScratchFolder folder;
    // Writes a flat 24-bit picture and returns its path. The type comes from the save options, not
    // from the name, so "photo.jpeg" holds PNG data too.
    std::wstring Image(const wchar_t* name, int w = 160, int h = 120)
    {
        XBitmap bmp;
        EXPECT_TRUE(bmp.Create(w, h, 24));
        bmp.Fill(RGB(40, 120, 200));
        const std::wstring path = folder / name;
        const XBitmapSaveOptions options = {90, 0, 4, XBFT_PNG};
        EXPECT_TRUE(bmp.SaveToFile(path.c_str(), &options));
        return path;
    }
    // Only names the folder and does not create it; a converted file found there shows that the
    // batch made it.
    std::wstring Out() const { return folder / L"out"; }
};

struct Transform
{
    // Member order matters: the settings are reset before the dialog is constructed, and restored
    // only after it is destroyed, because members are destroyed in reverse order.
    TransformSettingsScope settings;
    CTransformDlg dlg;
    Transform(const std::vector<std::wstring>& files, bool showList, bool closeWhenDone,
              const std::wstring& outFolder)
    {
        LoadLanguage();
        for (const std::wstring& f : files)
            dlg.AddFile(f.c_str());
        dlg.bShowFileList = showList;
        dlg.bCloseWhenDone = closeWhenDone;
        // Option 2 selects the custom folder. The dialog picks the settings up when it opens, so a
        // test may still change g_settings.transf between this constructor and Run.
        g_settings.transf.target_folder = 2;
        g_settings.transf.sTargetFolder = outFolder.c_str();
    }
    // DoModal returns only once the dialog has closed, so every script must end with a step that
    // closes it. The modal result comes out through the captured variable.
    INT_PTR Run(Script& script, DWORD limitMs = 30000)
    {
        INT_PTR result = 0;
        script.Run([&] { result = dlg.DoModal(nullptr); }, limitMs);
        return result;
    }
    // GetDlgItem finds direct children only. The buttons, the file list and the result text belong
    // to the dialog, while the conversion options belong to its panel; an id looked up through the
    // wrong one gives a null window.
    HWND Item(int id) const { return dlg.GetDlgItem(id); }
    HWND Option(int id) const { return dlg.optionPanel.GetDlgItem(id); }
    std::wstring ResultInfo() const { return WindowText(Item(IDC_STATIC_RESULT_INFO)); }
    // The handle is tested first because scripts poll this condition, possibly before the window
    // exists.
    bool Open() const { return dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd); }
    // The result text stays empty until a preview has arrived, so a visible window alone is not
    // enough for tests that read the size or the options. With no files this never becomes true.
    bool PreviewShown() const { return Open() && !ResultInfo().empty(); }
    // Gives an empty string while the log window does not exist, so Completed can be polled at any
    // moment of the script.
    std::wstring LogText() const { return dlg.log.hwnd ? WindowText(dlg.log.hwnd) : L""; }
    bool Completed() const
    {
        // Searches for the message in the loaded language, which is why the constructor loads the
        // language before anything is compared.
        return LogText().find(g_language.GetText(L"TEXT_MSG_TRANSFORM_COMPLETED", L"TEXT")) !=
               std::wstring::npos;
    }
    // Key presses at a control that has the focus.
    void Keys(int id, UINT key, int count)
    {
        HWND control = Option(id);
        // The focus is set once and the keys then go to the control one by one. In a combo box
        // each VK_DOWN moves the selection by one, so two presses from index 0 select index 2.
        SetFocus(control);
        for (int i = 0; i < count; i++)
            PressKey(control, key);
    }
    void ClickClose() { Click(Item(IDC_BTN_CLOSE)); }
};

TEST(CTransformDlg, TheFileListFollowsTheCaller)
{
    Inputs inputs;
    const std::wstring a = inputs.Image(L"a.png"), b = inputs.Image(L"b.png"), c = inputs.Image(L"c.png");
    struct Row
    {
        std::vector<std::wstring> files;
        bool showList;
    };
    const Row rows[] = {{{a, b, c}, true}, {{a}, false}};
    for (const Row& r : rows) {
        // Built anew for each row, so the dialog and the settings of the first row are gone before
        // the second opens.
        Transform t(r.files, r.showList, false, inputs.Out());
        Script script;
        script.Then([&] { return t.PreviewShown(); })
            .Do([&] {
                HWND list = t.Item(IDC_LIST_TRANSFORM_FILES);
                EXPECT_EQ(IsWindowVisible(list) != 0, r.showList);
                // The count is checked in both rows: the list is filled even when it is hidden.
                EXPECT_EQ((size_t)SendMessageW(list, LB_GETCOUNT, 0, 0), r.files.size());
                // With no resize chosen the result has the size of the input, 160 x 120. The
                // leading space is part of the dialog's text.
                EXPECT_EQ(t.ResultInfo(), L" 160x120");
                // the caption names the file shown
                EXPECT_EQ(WindowText(t.dlg.m_hWnd).find(r.files[0]), 0u);
                t.ClickClose();
            });
        EXPECT_EQ(t.Run(script), IDCANCEL);
    }
}

TEST(CTransformDlg, NoFilesRunsAnEmptyBatch)
{
    Inputs inputs;
    Transform t({}, true, false, inputs.Out());
    Script script;
    // Waits for Open and not for PreviewShown, since without a file the result text stays empty
    // and the script would never go on.
    script.Then([&] { return t.Open(); })
        .Do([&] {
            EXPECT_EQ(t.ResultInfo(), L"");
            Click(t.Item(IDC_BTN_START));
        })
        .Then([&] { return t.Completed(); })
        .Do([&] {
            // Start stays disabled after a batch, even an empty one, so a dialog runs one batch at
            // most.
            EXPECT_FALSE(IsWindowEnabled(t.Item(IDC_BTN_START)));
            EXPECT_TRUE(IsWindowVisible(t.dlg.log.hwnd));
            t.ClickClose();
        });
    EXPECT_EQ(t.Run(script), IDCANCEL);
}

TEST(CTransformDlg, PanelStatesFollowTheChoices)
{
    Inputs inputs;
    Transform t({inputs.Image(L"photo.jpeg")}, false, false, inputs.Out());
    // Lives outside the lambdas because one step finds the menu and later steps use it. Scripts
    // capture by reference, so such variables must outlive Run.
    HWND menu = nullptr;
    Script script;
    script.Then([&] { return t.PreviewShown(); })
        .Do([&] {
            EXPECT_FALSE(IsWindowEnabled(t.Option(IDC_EDIT_RESIZE_CX)));
            EXPECT_FALSE(IsWindowVisible(t.Option(IDC_BTN_BKGND)));
            // The defaults start at index 0, so two presses give mode 2. Every later key count in
            // this test starts from the selection the previous step left.
            t.Keys(IDC_COMBO_RESIZE, VK_DOWN, 2); // fit width
        })
        .Then([&] { return SendMessageW(t.Option(IDC_COMBO_RESIZE), CB_GETCURSEL, 0, 0) == 2; })
        .Do([&] {
            EXPECT_TRUE(IsWindowEnabled(t.Option(IDC_EDIT_RESIZE_CX)));
            // Fit width takes the height from the picture's ratio, so only the width can be
            // edited. Adding bars needs both sides and a bar colour, which is why the next step
            // expects the colour button.
            EXPECT_FALSE(IsWindowEnabled(t.Option(IDC_EDIT_RESIZE_CY)));
            EXPECT_FALSE(IsWindowVisible(t.Option(IDC_BTN_BKGND)));
            t.Keys(IDC_COMBO_RESIZE, VK_DOWN, 1); // add
        })
        .Then([&] { return IsWindowVisible(t.Option(IDC_BTN_BKGND)) != 0; })
        .Do([&] {
            EXPECT_TRUE(IsWindowEnabled(t.Option(IDC_EDIT_RESIZE_CY)));
            // AUTO keeps the source's extension in the sample, lower case, ".jpeg" as ".jpg"
            EXPECT_EQ(WindowText(t.Option(IDC_EDIT_FILENAME2SAVE)), L"conv_photo.jpg");
            // Quality is off under AUTO even though the sample name ends in .jpg; it follows the
            // chosen format, not the type that results.
            EXPECT_FALSE(IsWindowEnabled(t.Option(IDC_COMBO_QUALITY)));
            t.Keys(IDC_COMBO_FORMAT, VK_DOWN, 1); // JPEG
        })
        .Then([&] { return SendMessageW(t.Option(IDC_COMBO_FORMAT), CB_GETCURSEL, 0, 0) == 1; })
        .Do([&] {
            EXPECT_TRUE(IsWindowEnabled(t.Option(IDC_COMBO_QUALITY)));
            t.Keys(IDC_COMBO_FORMAT, VK_DOWN, 1); // PNG
        })
        .Then([&] { return SendMessageW(t.Option(IDC_COMBO_FORMAT), CB_GETCURSEL, 0, 0) == 2; })
        .Do([&] {
            EXPECT_FALSE(IsWindowEnabled(t.Option(IDC_COMBO_QUALITY)));
            EXPECT_EQ(WindowText(t.Option(IDC_EDIT_FILENAME2SAVE)), L"conv_photo.png");
            // the custom folder's edit only with its radio
            EXPECT_TRUE(IsWindowEnabled(t.Option(IDC_EDIT_TARGETFOLDER)));
            Click(t.Option(IDC_RADIO_TARGETFOLDER_SAMEFOLDER));
        })
        .Then([&] { return !IsWindowEnabled(t.Option(IDC_EDIT_TARGETFOLDER)); })
        .Do([&] {
            // Both edits get a size that is among the presets, so that one menu item has something
            // to match.
            SetWindowTextW(t.Option(IDC_EDIT_RESIZE_CX), L"800");
            SetWindowTextW(t.Option(IDC_EDIT_RESIZE_CY), L"600");
            Click(t.Option(IDC_BTN_RESIZE_PRESETS));
        })
        .Then([&] {
            // "#32768" is the window class of popup menus. The menu runs its own message loop, so
            // the script must wait for its window before it can inspect it.
            menu = FindWindowW(L"#32768", nullptr);
            return menu && IsWindowVisible(menu);
        })
        .Do([&] {
            // MN_GETHMENU asks the menu window for its HMENU, which the menu functions below need.
            HMENU popup = (HMENU)SendMessageW(menu, MN_GETHMENU, 0, 0);
            ASSERT_TRUE(popup);
            EXPECT_EQ(GetMenuItemCount(popup), 17);
            for (int i = 0; i < GetMenuItemCount(popup); i++) {
                wchar_t text[32] = L"";
                GetMenuStringW(popup, i, text, 32, MF_BYPOSITION);
                const bool checked = (GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED) != 0;
                // Compares in both directions: the item "800x600" must be checked and each of the
                // others must not be. The text is cleared for every item, so one without text
                // counts as not matching.
                EXPECT_EQ(checked, std::wstring(text) == L"800x600") << i;
            }
            // Closes the menu without choosing anything, so the edits keep their values. The next
            // step waits until it is gone before it clicks Close.
            EndMenu();
        })
        .Then([&] { return !IsWindowVisible(menu); })
        .Do([&] { t.ClickClose(); });
    EXPECT_EQ(t.Run(script), IDCANCEL);
}

TEST(CTransformDlg, TypingASizeRefreshesThePreviewAfterAPause)
{
    Inputs inputs;
    Transform t({inputs.Image(L"a.png")}, false, false, inputs.Out());
    // 160 x 120 fitted into 1000 x 1000 could grow by 6.25 in width or 8.33 in height; the smaller
    // factor wins and gives 1000 x 750.
    g_settings.transf.resize = 1; // keep ratio
    g_settings.transf.resize_cx = 1000;
    g_settings.transf.resize_cy = 1000;
    Script script;
    script.Then([&] { return t.ResultInfo() == L" 1000x750"; })
        .Do([&] {
            HWND cx = t.Option(IDC_EDIT_RESIZE_CX);
            SetFocus(cx);
            // Selects the old number so that typing replaces it; otherwise the new digits would be
            // added to "1000". A width of 80 is then the tighter side, a factor of 0.5, and gives
            // 80 x 60.
            SendMessageW(cx, EM_SETSEL, 0, -1);
            TypeText(cx, L"80");
        })
        .Then([&] { return t.ResultInfo() == L" 80x60"; })
        .Do([&] { t.ClickClose(); });
    EXPECT_EQ(t.Run(script), IDCANCEL);
}

// The start of the log line holding the text, or -1.
int LogPosition(const Transform& t, const std::wstring& text)
{
    // the rich edit counts a line break as one character
    std::wstring log = t.LogText();
    // The window text has "\r\n" where the control counts one character, so each such "\r" is
    // dropped to make string indices equal control positions. In "ab\r\ncd" the text "cd" is at 4,
    // but at 3 for the control.
    std::wstring flat;
    for (size_t i = 0; i < log.size(); i++)
        if (!(log[i] == L'\r' && i + 1 < log.size() && log[i + 1] == L'\n'))
            flat += log[i];
    // The position is that of the text itself, so a caller that wants the start of a line must
    // search for what the line begins with.
    const size_t at = flat.find(text);
    return at == std::wstring::npos ? -1 : (int)at;
}

COLORREF LogColourAt(const Transform& t, int position)
{
    // Selects exactly one character, because a longer range could mix colours. The selection in
    // the log is moved and not put back.
    CHARRANGE one = {position, position + 1};
    SendMessageW(t.dlg.log.hwnd, EM_EXSETSEL, 0, (LPARAM)&one);
    CHARFORMATW format = {};
    // The control tells the versions of this structure apart by its size, so the field must be set
    // before the message is sent.
    format.cbSize = sizeof(format);
    SendMessageW(t.dlg.log.hwnd, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&format);
    return format.crTextColor;
}

TEST(CTransformDlg, StartLogsEachFileAndAFailureInRed)
{
    Inputs inputs;
    const std::wstring good = inputs.Image(L"good.png");
    // Only a path: the file is never made, so the second item of the batch cannot be opened.
    const std::wstring missing = inputs.folder / L"missing.png";
    Transform t({good, missing}, true, true, inputs.Out());
    Script script;
    script.Then([&] { return t.PreviewShown(); })
        .Do([&] {
            t.Keys(IDC_COMBO_FORMAT, VK_DOWN, 5); // BMP
        })
        .Then([&] { return SendMessageW(t.Option(IDC_COMBO_FORMAT), CB_GETCURSEL, 0, 0) == 5; })
        .Do([&] { Click(t.Item(IDC_BTN_START)); })
        .Then([&] { return t.Completed(); })
        .Do([&] {
            // the options of the batch are the settings' now
            EXPECT_EQ(g_settings.transf.format, 5);
            EXPECT_STREQ(g_settings.transf.sTargetFolder, inputs.Out().c_str());
            const std::wstring output = inputs.Out() + L"\\conv_good.bmp";
            EXPECT_NE(LogPosition(t, good + L" -> " + output), -1);
            EXPECT_TRUE(GetFileAttributesW(output.c_str()) != INVALID_FILE_ATTRIBUTES);
            const std::wstring reason =
                g_language.GetText(L"TEXT_MSG_TRANSFORM_ERR_CANT_OPEN_FILE", L"TEXT");
            // The line is the localised reason followed by the path in parentheses. Searching for
            // the whole of it ties the failure to the right file.
            const int error = LogPosition(t, reason + L"(" + missing + L")");
            ASSERT_NE(error, -1);
            EXPECT_EQ(LogColourAt(t, error), RGB(255, 0, 0));
            // Only the reason is red. With a reason of 10 characters, "(" is at offset 10 and the
            // path begins at 11, so offset 12 lies inside the path, which has the normal colour.
            EXPECT_EQ(LogColourAt(t, error + (int)reason.size() + 2), RGB(0, 0, 0));
            // an error keeps the dialog open although it would close after success
            EXPECT_TRUE(t.Open());
            EXPECT_FALSE(IsWindowEnabled(t.Item(IDC_BTN_START)));
            EXPECT_FALSE(IsWindowEnabled(t.Option(IDC_COMBO_FORMAT)));
            t.ClickClose();
        });
    EXPECT_EQ(t.Run(script), IDCANCEL);
}

TEST(CTransformDlg, ASuccessfulBatchReportsInABoxAndCloses)
{
    Inputs inputs;
    const std::wstring good = inputs.Image(L"only.png");
    Transform t({good}, false, true, inputs.Out());
    HWND box = nullptr;
    Script script;
    script.Then([&] { return t.PreviewShown(); })
        .Do([&] { Click(t.Item(IDC_BTN_START)); })
        .Then([&] {
            // The message box is recognised by its caption, the program's name in the loaded
            // language.
            box = FindDialog(g_language.GetText(L"TEXT_APP_NAME", L"TEXT"));
            return box != nullptr;
        })
        .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON1)); });
    // A batch without errors ends with IDOK, while the Close button gives IDCANCEL; the caller can
    // tell the two apart by the result.
    EXPECT_EQ(t.Run(script), IDOK);
    EXPECT_TRUE(GetFileAttributesW((inputs.Out() + L"\\conv_only.png").c_str()) != INVALID_FILE_ATTRIBUTES);
}

TEST(CTransformDlg, ClosingDuringABatchAsksAndNoKeepsItRunning)
{
    Inputs inputs;
    // Large pictures, and thirty of them, keep the batch busy long enough for the click on Close
    // to arrive while it is still running.
    const std::wstring big = inputs.Image(L"big.png", 2400, 1800);
    // The same path may appear repeatedly, since the outputs get different names and none replaces
    // another.
    std::vector<std::wstring> files(30, big);
    Transform t(files, true, false, inputs.Out());
    HWND box = nullptr;
    Script script;
    script.Then([&] { return t.PreviewShown(); })
        .Do([&] { Click(t.Item(IDC_BTN_START)); })
        .Then([&] { return !t.LogText().empty(); })
        .Do([&] { t.ClickClose(); })
        .Then([&] {
            box = FindDialog(g_language.GetText(L"TEXT_APP_NAME", L"TEXT"));
            return box != nullptr;
        })
        .Do([&] { Click(GetDlgItem(box, XMessageBox::ID_BUTTON2)); }) // No
        .Then([&] { return !IsWindow(box); })
        .Do([&] { EXPECT_TRUE(t.Open()); })
        .Then([&] { return t.Completed(); })
        .Do([&] {
            size_t lines = 0;
            // Counts the conversion lines. Moving one character past each hit makes the next
            // search find the following line instead of the same one.
            for (size_t at = 0; (at = t.LogText().find(L" -> ", at)) != std::wstring::npos; at++)
                lines++;
            // One line for every file shows that asking, and answering No, skipped none of them.
            EXPECT_EQ(lines, files.size());
            t.ClickClose(); // no question once the batch is over
        });
    // Thirty large conversions can take longer than the default limit of 30 seconds.
    EXPECT_EQ(t.Run(script, 180000), IDCANCEL);
}

TEST(CTransformDlg, ResetOptionsRestoresTheDefaults)
{
    Inputs inputs;
    Transform t({inputs.Image(L"a.png")}, false, false, inputs.Out());
    g_settings.transf.format = 2;
    g_settings.transf.resize = 5;
    g_settings.transf.sFileNameHeader = L"mine_";
    // Saved by hand because TransformSettingsScope covers only the conversion options and the
    // dialog's size.
    const CStringW savedPhotoFolder = g_settings.sStoreFilePath;
    g_settings.sStoreFilePath = inputs.folder.Path().c_str();
    Script script;
    script.Then([&] { return t.PreviewShown(); })
        .Do([&] {
            EXPECT_EQ(WindowText(t.Option(IDC_EDIT_FILENAME_HEADER)), L"mine_");
            // The reset reaches g_settings at once, without Start, so the next step can wait on
            // the settings and then compare the controls with them.
            Click(t.Option(IDC_BTN_INIT));
        })
        .Then([&] { return g_settings.transf.format == 0; })
        .Do([&] {
            const std::wstring prefix = g_language.GetText(L"TEXT_TRANSF_FILE_BEGIN_WITH", L"TEXT");
            EXPECT_EQ(g_settings.transf.resize, 0);
            EXPECT_EQ(g_settings.transf.target_folder, 0);
            EXPECT_EQ(std::wstring(g_settings.transf.sFileNameHeader), prefix);
            EXPECT_EQ(WindowText(t.Option(IDC_EDIT_FILENAME_HEADER)), prefix);
            // After the reset the edit shows the photo folder, although the selected target is the
            // source's own folder.
            EXPECT_EQ(WindowText(t.Option(IDC_EDIT_TARGETFOLDER)), inputs.folder.Path());
            EXPECT_EQ(SendMessageW(t.Option(IDC_COMBO_RESIZE), CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(IsDlgButtonChecked(t.dlg.optionPanel.m_hWnd, IDC_RADIO_TARGETFOLDER_SAMEFOLDER),
                      (UINT)BST_CHECKED);
            t.ClickClose();
        });
    EXPECT_EQ(t.Run(script), IDCANCEL);
    g_settings.sStoreFilePath = savedPhotoFolder;
}

} // namespace
