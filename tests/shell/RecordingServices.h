// Test support of the shell tests: a set of dialogs and tools (IDialogServices) that
// records every call and what it was handed, and answers as the test says instead of
// showing a dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/CUpdateCheck.h"
#include "engine/CSettings.h"
#include "foundation/XSignature.h"
#include "image/XBitmap.h"
#include "shell/IDialogServices.h"

namespace shelltest {

class RecordingServices : public IDialogServices
{
public:
    // The calls in order ("reg all take", "transform", "settings 8", "print", ...).
    std::vector<std::wstring> calls;
    // Batch conversion: the files and the two flags.
    std::vector<std::wstring> files;
    bool showFileList = false;
    bool closeWhenDone = false;
    // Settings: the window the pages repaint.
    HWND mainWindow = nullptr;
    // Print: the image's size, depth and centre pixel (0 x 0 without an image), the
    // document name and the options the dialog started with.
    SIZE printImage = {0, 0};
    int printImageBits = 0;
    COLORREF printImageCentre = 0;
    std::wstring documentName;
    CPrintInfo printOptions;
    // Wallpaper: the engine host handed over.
    CWorkerHost* workerHost = nullptr;

    // What every dialog answers, the bookmark the editor chose, the print options the
    // dialog leaves (with IDOK), and work done while a dialog "is open".
    INT_PTR result = IDCANCEL;
    int chosenBookmark = -1;
    CPrintInfo printAnswer;
    std::function<void()> whileOpen;

    void RegisterFileAssociations(bool allUsers, bool take) override
    {
        calls.push_back(std::wstring(L"reg ") + (allUsers ? L"all" : L"user") + (take ? L" take" : L""));
    }
    void UnregisterFileAssociations(bool allUsers) override
    {
        calls.push_back(std::wstring(L"unreg ") + (allUsers ? L"all" : L"user"));
    }
    void RegisterDefaultProgram() override { calls.push_back(L"default"); }
    void UnregisterDefaultProgram() override { calls.push_back(L"undefault"); }
    INT_PTR RunBatchConversion(const CAtlArray<CStringW>& list, bool show, bool close,
                               HWND) override
    {
        calls.push_back(L"transform");
        for (size_t i = 0; i < list.GetCount(); i++)
            files.push_back(list[i].GetString());
        showFileList = show;
        closeWhenDone = close;
        return Answer();
    }
    INT_PTR RunSettingsDialog(HWND, HWND main, int page) override
    {
        calls.push_back(L"settings " + std::to_wstring(page));
        mainWindow = main;
        return Answer();
    }
    INT_PTR RunBookmarkEditor(HWND, int* chosen) override
    {
        calls.push_back(L"bookmarks");
        const INT_PTR answer = Answer();
        *chosen = answer == IDOK ? chosenBookmark : -1;
        return answer;
    }
    INT_PTR RunPrintDialog(HWND, const XBitmap* image, const CStringW& name,
                           CPrintInfo& options) override
    {
        calls.push_back(L"print");
        if (image) {
            printImage = SIZE{image->width, image->height};
            printImageBits = image->bitsPerPixel;
            const BYTE* p = image->bits + (image->height / 2) * image->stride +
                            (image->width / 2) * (image->bitsPerPixel / 8);
            printImageCentre = RGB(p[2], p[1], p[0]);
        }
        documentName = name.GetString();
        printOptions = options;
        const INT_PTR answer = Answer();
        if (answer == IDOK)
            options = printAnswer;
        return answer;
    }
    INT_PTR RunWallpaperDialog(HWND, CWorkerHost* host) override
    {
        calls.push_back(L"wallpaper");
        workerHost = host;
        return Answer();
    }
    INT_PTR RunAboutBox(HWND) override
    {
        calls.push_back(L"about");
        return Answer();
    }
    // Update: what the dialog was handed; with IDOK the setup named by updateSetup is
    // opened into the caller's XLockedFile, as the real dialog leaves it.
    CUpdateInfo updateInfo;
    std::wstring updateSigner;
    std::wstring updateSetup;
    INT_PTR RunUpdateDialog(HWND, const CUpdateInfo& info, const wchar_t* signer,
                            XLockedFile& setup) override
    {
        calls.push_back(L"update");
        updateInfo = info;
        updateSigner = signer ? signer : L"";
        const INT_PTR answer = Answer();
        if (answer == IDOK && !setup.Open(updateSetup.c_str()))
            return IDCANCEL;
        return answer;
    }

private:
    INT_PTR Answer()
    {
        if (whileOpen)
            whileOpen();
        return result;
    }
};

} // namespace shelltest
