// The program's implementation of IDialogServices.
//
// The file-type registration and the batch conversion dialog are not part of the program
// yet: until they are, each call only leaves a line in the debug trace and changes
// nothing, and the switches that lead here end the process as they will then.
#include "shell/IDialogServices.h"

#include "foundation/XTrace.h"

namespace {

class CDialogServices : public IDialogServices
{
public:
    void RegisterFileAssociations(bool allUsers, bool takeExtensions) override
    {
        XTrace(L"@@rRegisterFileAssociations(%d, %d) - not available in this build",
               allUsers ? 1 : 0, takeExtensions ? 1 : 0);
    }
    void UnregisterFileAssociations(bool allUsers) override
    {
        XTrace(L"@@rUnregisterFileAssociations(%d) - not available in this build",
               allUsers ? 1 : 0);
    }
    void RegisterDefaultProgram() override
    {
        XTrace(L"@@rRegisterDefaultProgram - not available in this build");
    }
    void UnregisterDefaultProgram() override
    {
        XTrace(L"@@rUnregisterDefaultProgram - not available in this build");
    }
    void RunBatchConversion(const CAtlArray<CStringW>& files, bool showFileList,
                            HWND owner) override
    {
        (void)owner;
        XTrace(L"@@rbatch conversion of %d files (list %d) - not available in this build",
               static_cast<int>(files.GetCount()), showFileList ? 1 : 0);
    }
};

} // namespace

IDialogServices& GetDialogServices()
{
    static CDialogServices s_services;
    return s_services;
}
