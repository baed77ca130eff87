// The command-line switches (see CommandLineSwitches.h).
#include "shell/CommandLineSwitches.h"

#include "engine/CSettings.h"
#include "foundation/XAppText.h"
#include "foundation/XCommandLine.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageBox.h"
#include "foundation/XTokenizer.h"
#include "foundation/XTrace.h"
#include "shell/CSharedMemory.h"
#include "shell/IDialogServices.h"

namespace {

// "/transform": every argument after the switch is a file (quotes keep blanks).
int RunTransform(const CStringW& commandLine, IDialogServices& services)
{
    CAtlArray<CStringW> args;
    SplitCommandLine(commandLine, args);
    CAtlArray<CStringW> files;
    // Index 0 is the switch itself, so the files begin at 1.
    for (size_t i = 1; i < args.GetCount(); i++)
        files.Add(args[i]);
    // The file list is hidden for exactly one file: "/transform a.png" hides it, while no file or
    // two files show it. The false keeps the dialog open after a batch.
    services.RunBatchConversion(files, files.GetCount() != 1, false, GetActiveWindow());
    // The dialog changed the conversion options in memory.
    g_settings.Save();
    return 1;
}

// "/usemmf": the command line that another program left in shared memory.
int UseSharedMemory(const CStringW& name, CStringW& commandLine, IDialogServices& services)
{
    CNamedEvent taken;
    // Created before the mapping is opened, but signalled only after the text was read: when Open
    // fails, the function returns without a signal.
    taken.Create(name + L"_event");
    CSharedMemory memory;
    if (!memory.Open(name)) {
        XMessageBox::Show(nullptr, GetTextWithParam(L"TEXT_MSG_CANT_OPEN_MMF", name),
                          g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), XMessageBox::SET_OK);
        return 1;
    }
    // This overwrites the caller's string, so when the result is 0 the main window goes on with
    // the text from the memory.
    commandLine = memory.ReadText();
    // Signalled before the text is handled, so the other program need not wait while, say, a
    // "/transform" dialog is open.
    taken.Set();
    // The mapping and the event stay open until the new command line is handled.
    return ProcessCommandLine(commandLine, services);
}

} // namespace

int ProcessCommandLine(CStringW& commandLine, IDialogServices& services)
{
    // The empty test must come first, since the second test reads character 0.
    if (commandLine.IsEmpty() || commandLine[0] != L'/')
        return 0;

    XTokenizer tokens;
    tokens.SetText(commandLine);
    const CStringW command = tokens.GetNext();
    const wchar_t* argument = tokens.GetNext();
    // GetNext gives null when nothing follows the switch; the parameter is then an empty string.
    const CStringW parameter = argument ? argument : L"";
    XTrace(L"@@rProcessCommandLine - %s", static_cast<const wchar_t*>(commandLine));

    if (command == L"/regall") {
        services.RegisterFileAssociations(true, true);
        services.RegisterFileAssociations(false, true);
        services.RegisterDefaultProgram();
        return 1;
    }
    if (command == L"/checkcacls")
        return 1;
    if (command == L"/setdefaultprogram") {
        services.RegisterDefaultProgram();
        return 1;
    }
    if (command == L"/unregall") {
        services.UnregisterFileAssociations(true);
        services.UnregisterFileAssociations(false);
        services.UnregisterDefaultProgram();
        return 1;
    }
    if (command == L"/launch_app_assoc_reg_ui_if_win8")
        return 0;
    if (command == L"/transform")
        return RunTransform(commandLine, services);
    // The text read comes back through this function, so it may itself be a switch: "/regall" in
    // the memory registers the file types and returns 1.
    if (command == L"/usemmf")
        return UseSharedMemory(parameter, commandLine, services);

    // An unknown switch is only traced; the program then starts as usual.
    XTrace(L"@@rProcessCommandLine err- %s", static_cast<const wchar_t*>(commandLine));
    return 0;
}
