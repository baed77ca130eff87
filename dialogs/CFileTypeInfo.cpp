/*
 * Writes and removes the registry entries that make the program a handler for its image and
 * archive types, and tells whether it is one. The table drives the batch functions: a row gets its
 * dot, description and icon, then passes through RegisterFileType to RegisterExtension, which
 * writes the scope's Software\Classes and then HKEY_CLASSES_ROOT. A CFileTypeInfo carries the
 * scope and strings of one run and must be filled first. Removal and queries rebuild the ProgId
 * from prefix and extension, so both must match those used to register. The default-program
 * functions add machine-wide capabilities that point at the same ProgIds.
 */
#include "dialogs/CFileTypeInfo.h"

#include "foundation/XAppText.h"
#include "foundation/XFileSystem.h"
#include "foundation/XLanguage.h"
#include "foundation/XPath.h"
#include "foundation/XRegKey.h"
#include "foundation/XTrace.h"

#include <shlobj.h>
#include <shobjidl.h>

// Joined directly to an extension with its dot: ".jpg" gives the ProgId "Pixelnest.jpg". Entries
// registered under another prefix would no longer be found.
const wchar_t* const FILE_ASSOC_PREFIX = L"Pixelnest";

// Extensions are stored without the dot, which the batch functions add. Several may share an icon,
// as jpg, jpeg and jpe do. The number of rows must equal FILE_ASSOC_COUNT, since missing rows
// would be filled with null pointers.
const CFileAssocEntry g_fileAssocTable[FILE_ASSOC_COUNT] = {
    // image formats
    {L"jpg", L"jpg", 0}, {L"jpeg", L"jpg", 0}, {L"jpe", L"jpg", 0}, {L"bmp", L"bmp", 0},
    {L"gif", L"gif", 0}, {L"tga", L"tga", 0}, {L"png", L"png", 0}, {L"tif", L"tif", 0},
    {L"tiff", L"tif", 0}, {L"dds", L"dds", 0}, {L"pcx", L"pcx", 0}, {L"psd", L"psd", 0},
    {L"psb", L"psb", 0}, {L"pbm", L"pbm", 0}, {L"pgm", L"pgm", 0}, {L"ppm", L"ppm", 0},
    {L"pnm", L"pnm", 0},
    // further image formats
    {L"jp2", L"jp2", 1}, {L"jpc", L"jp2", 1}, {L"jpx", L"jpx", 1}, {L"j2k", L"jp2", 1},
    {L"j2c", L"jp2", 1}, {L"jpf", L"jpf", 1}, {L"jpm", L"jpm", 1}, {L"jxr", L"jxr", 1},
    {L"hdp", L"jxr", 1}, {L"wdp", L"jxr", 1}, {L"webp", L"webp", 1}, {L"bpg", L"bpg", 1},
    {L"ugoira", L"ugoira", 1},
    // camera RAW formats
    {L"dng", L"dng", 2}, {L"cr2", L"cr2", 2}, {L"crw", L"crw", 2}, {L"nef", L"nef", 2},
    {L"nrw", L"nrw", 2}, {L"orf", L"orf", 2}, {L"rw2", L"rw2", 2}, {L"pef", L"pef", 2},
    {L"sr2", L"sr2", 2}, {L"srw", L"srw", 2}, {L"3fr", L"3fr", 2}, {L"arw", L"arw", 2},
    {L"erf", L"erf", 2}, {L"kdc", L"kdc", 2}, {L"mef", L"mef", 2}, {L"mos", L"mos", 2},
    {L"raf", L"raf", 2}, {L"x3f", L"x3f", 2}, {L"mrw", L"mrw", 2},
    // comic-book archives and the program's own archive type
    {L"cbr", L"cbr", 3}, {L"cbz", L"cbz", 3}, {L"cbt", L"cbt", 3}, {L"cb7", L"cb7", 3},
    {L"pn3", L"pn3", 3},
};

namespace {

const wchar_t kClasses[] = L"Software\\Classes\\";
const wchar_t kRegisteredApps[] = L"Software\\RegisteredApplications";

// The time the shell is given to take in an association change before the caller goes on.
constexpr DWORD kNotifyWaitMs = 1000;

// Blocks the calling thread for at least a second, so the batch functions call it once after their
// loop; called per row, 54 types would take close to a minute.
void NotifyAssociationsChanged()
{
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH | SHCNF_DWORD, nullptr, nullptr);
    Sleep(kNotifyWaitMs);
}

CStringW ReadDefault(XRegKey& key)
{
    CStringW value;
    key.QueryString(nullptr, value, L"");
    return value;
}

// Writes the ProgId as the extension's handler, keeping a different previous handler in
// "<prefix>_bak". Nothing when the ProgId is already the handler.
void SetExtensionProgId(const CFileTypeInfo& info, const CStringW& progId, const CStringW& previous,
                        XRegKey& key)
{
    // On a repeated registration the current handler is already "Pixelnest.jpg"; backing that up
    // would overwrite the name of the real previous handler.
    if (previous == progId)
        return;
    if (!previous.IsEmpty())
        key.SetString(previous, info.m_progIdPrefix + L"_bak");
    key.SetString(progId, nullptr);
    if (!info.m_perceivedType.IsEmpty())
        key.SetString(info.m_perceivedType, L"PerceivedType");
}

// Fills one ProgId key with its icon, one verb and that verb's command. The subkeys are created
// independently, so one that fails does not stop the others. Calling it again with another verb
// adds that verb beside the first.
void WriteProgIdKey(XRegKey& progIdKey, const wchar_t* iconValue, const wchar_t* verb,
                    const wchar_t* caption, const wchar_t* friendlyName, const wchar_t* command,
                    bool editFlags)
{
    XRegKey icon;
    if (icon.Create(progIdKey.GetHandle(), L"DefaultIcon", KEY_WRITE))
        icon.SetString(iconValue, nullptr);

    const CStringW verbPath = CStringW(L"Shell\\") + verb;
    XRegKey verbKey;
    if (verbKey.Create(progIdKey.GetHandle(), verbPath, KEY_WRITE)) {
        if (caption && *caption)
            verbKey.SetString(caption, nullptr);
        if (friendlyName && *friendlyName)
            verbKey.SetString(friendlyName, L"FriendlyAppName");
    }
    XRegKey commandKey;
    if (commandKey.Create(progIdKey.GetHandle(), verbPath + L"\\Command", KEY_WRITE))
        commandKey.SetString(command, nullptr);

    if (editFlags) {
        const BYTE flags[4] = {0x00, 0x00, 0x01, 0x00};
        RegSetValueExW(progIdKey.GetHandle(), L"EditFlags", 0, REG_BINARY, flags, sizeof(flags));
    }
}

// Registers one verb of one extension under the scope's root and then through HKEY_CLASSES_ROOT,
// the merged view in which a user's classes hide the machine's. A per-user handler that hides a
// machine-wide one is therefore met in the second round. Without take, the extension's own default
// value stays as it is and the ProgId keys are still written.
void RegisterExtension(const CFileTypeInfo& info, bool take, const wchar_t* ext,
                       const wchar_t* description, const wchar_t* iconValue, const wchar_t* verb,
                       const wchar_t* caption, const wchar_t* friendlyName,
                       const wchar_t* command, bool editFlags)
{
    const CStringW progId = info.m_progIdPrefix + ext;
    const HKEY roots[2] = {info.m_root, HKEY_CLASSES_ROOT};
    const CStringW paths[2] = {CStringW(kClasses) + ext, CStringW(ext)};
    if (take) {
        for (int i = 0; i < 2; ++i) {
            XRegKey key;
            if (key.OpenForWrite(roots[i], paths[i]))
                SetExtensionProgId(info, progId, ReadDefault(key), key);
        }
    }

    const CStringW progIdPaths[2] = {CStringW(kClasses) + progId, progId};
    for (int i = 0; i < 2; ++i) {
        XRegKey key;
        if (!key.Create(roots[i], progIdPaths[i], KEY_WRITE))
            continue;
        key.SetString(description, nullptr);
        WriteProgIdKey(key, iconValue, verb, caption, friendlyName, command, editFlags);
    }

    // A choice the user made in Explorer for another program would hide this registration.
    const CStringW choicePath = GetUserChoiceKeyPath(ext);
    XRegKey choice;
    if (choice.Open(info.m_root, choicePath, KEY_READ, false)) {
        CStringW chosen;
        const bool read = choice.QueryString(L"ProgId", chosen, L"");
        // Closed before the deletion below, so that this code holds no handle to the key it
        // removes.
        choice.Close();
        if (read && chosen != progId)
            DeleteRegKeyTree(info.m_root, choicePath);
    }
}

} // namespace

// The scope is fixed here and Set does not change it. Writing under HKEY_LOCAL_MACHINE normally
// needs an elevated process.
CFileTypeInfo::CFileTypeInfo(bool allUsers)
    : m_root(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER)
{
}

void CFileTypeInfo::Set(const wchar_t* openCommand, const wchar_t* iconFolder,
                        const wchar_t* progIdPrefix, const wchar_t* appName,
                        const wchar_t* openCaption, const wchar_t* editCommand,
                        const wchar_t* editCaption, const wchar_t* perceivedType)
{
    m_openCommand = openCommand;
    m_iconFolder = iconFolder;
    m_progIdPrefix = progIdPrefix;
    m_appName = appName;
    m_openCaption = openCaption;
    m_editCommand = editCommand;
    m_editCaption = editCaption;
    m_perceivedType = perceivedType;
}

void CFileTypeInfo::SetForProgram(const wchar_t* perceivedType)
{
    // The trailing backslash makes RegisterFileType treat the icon path as a folder, and the empty
    // edit command makes it skip the Edit verb.
    Set(BuildOpenCommand(GetModulePath(), nullptr), GetAppFolder() + L"icons\\", FILE_ASSOC_PREFIX,
        g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), L"", L"", L"", perceivedType);
}

// The shell puts the file's path in place of %1. The quotes keep paths with spaces whole: C:\My
// App\p.exe with the argument /x gives "C:\My App\p.exe" /x "%1".
CStringW BuildOpenCommand(const wchar_t* programPath, const wchar_t* arguments)
{
    CStringW command = CStringW(L"\"") + programPath + L"\" ";
    if (arguments && *arguments)
        command += CStringW(arguments) + L" ";
    command += L"\"%1\"";
    return command;
}

// Groups 0 and 1 share one text. The batch registration passes the extension without its dot here,
// but with it to RegisterFileType.
CStringW GetFileTypeDescription(const wchar_t* extension, int group)
{
    const wchar_t* key = group == 3   ? L"TEXT_ASSOC_EBOOK"
                         : group == 2 ? L"TEXT_ASSOC_RAWIMAGE"
                                      : L"TEXT_ASSOC_IMAGE";
    return GetTextWithParam(key, extension);
}

// The folder serves only for the existence test; the bare name is returned, and RegisterFileType
// puts the folder in front again.
CStringW GetFileAssocIconFile(const wchar_t* iconFolder, const CFileAssocEntry& entry)
{
    const CStringW name = CStringW(entry.iconName) + L".ico";
    if (!FileExists(CStringW(iconFolder) + name))
        return L"Pixelnest.ico";
    return name;
}

CStringW GetUserChoiceKeyPath(const wchar_t* ext)
{
    return CStringW(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\") + ext +
           L"\\UserChoice";
}

int RegisterFileType(const CFileTypeInfo& info, bool take, const wchar_t* ext,
                     const wchar_t* description, const wchar_t* iconFile, bool editFlags)
{
    // A folder gives the icon file in it; any other path is a file with an icon index.
    const CStringW& folder = info.m_iconFolder;
    // "C:\App\icons\" with "jpg.ico" gives "C:\App\icons\jpg.ico", while "C:\App\p.dll" with "3"
    // gives "C:\App\p.dll,3". The test for empty comes first because the last character is read at
    // length - 1.
    const CStringW iconValue = !folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\'
                                   ? folder + iconFile
                                   : folder + L"," + iconFile;
    RegisterExtension(info, take, ext, description, iconValue, L"Open", info.m_openCaption,
                      info.m_appName, info.m_openCommand, editFlags);
    // The second round adds Shell\Edit to the same ProgId. An extension taken in the first round
    // already names that ProgId, so its backup is left alone.
    if (!info.m_editCommand.IsEmpty())
        RegisterExtension(info, take, ext, description, iconValue, L"Edit", info.m_editCaption,
                          L"", info.m_editCommand, false);
    return 1;
}

int UnregisterFileType(const CFileTypeInfo& info, const wchar_t* ext)
{
    // An empty extension would make the paths below name the Classes roots themselves instead of
    // one type's key.
    if (!ext || !*ext)
        return 0;
    const CStringW progId = info.m_progIdPrefix + ext;
    const CStringW backupName = info.m_progIdPrefix + L"_bak";
    const HKEY roots[2] = {info.m_root, HKEY_CLASSES_ROOT};
    const CStringW paths[2] = {CStringW(kClasses) + ext, CStringW(ext)};
    for (int i = 0; i < 2; ++i) {
        XRegKey key;
        if (!key.OpenExistingForWrite(roots[i], paths[i]))
            continue;
        CStringW backup;
        if (key.QueryString(backupName, backup, L"")) {
            RegDeleteValueW(key.GetHandle(), backupName);
            key.SetString(backup, nullptr);
        }
        // Tested after the restore: with a backup "Foo.jpg" the default is now "Foo.jpg" and
        // stays. Without one it is still "Pixelnest.jpg" and is removed, so it does not name the
        // ProgId deleted below.
        if (ReadDefault(key) == progId)
            RegDeleteValueW(key.GetHandle(), nullptr);
    }
    const CStringW progIdPaths[2] = {CStringW(kClasses) + progId, progId};
    for (int i = 0; i < 2; ++i)
        DeleteRegKeyTree(roots[i], progIdPaths[i]);
    return 1;
}

// Asks the sources in order of precedence. Explorer keeps the user's choice per user, so it is
// read from HKEY_CURRENT_USER whatever the scope. A choice that names this ProgId is not enough
// for true; the class keys must still agree.
bool IsFileTypeAssociated(const CFileTypeInfo& info, const wchar_t* ext)
{
    const CStringW progId = info.m_progIdPrefix + ext;
    XRegKey choice;
    if (choice.Open(HKEY_CURRENT_USER, GetUserChoiceKeyPath(ext), KEY_READ, false)) {
        CStringW chosen;
        if (choice.QueryString(L"ProgId", chosen, L"") && chosen != progId)
            return false;
    }
    XRegKey scoped;
    scoped.Open(info.m_root, CStringW(kClasses) + ext, KEY_READ, false);
    const CStringW a = ReadDefault(scoped);
    if (a == progId)
        return true;
    // Another handler in the scope settles the answer; only an empty default lets
    // HKEY_CLASSES_ROOT decide.
    if (!a.IsEmpty())
        return false;
    XRegKey classes;
    classes.Open(HKEY_CLASSES_ROOT, ext, KEY_READ, false);
    return ReadDefault(classes) == progId;
}

void RegisterFileAssociations(bool allUsers, bool takeExtensions)
{
    CFileTypeInfo info(allUsers);
    info.SetForProgram(L"image");
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        RegisterFileType(info, takeExtensions, CStringW(L".") + entry.extension,
                         GetFileTypeDescription(entry.extension, entry.group),
                         GetFileAssocIconFile(info.m_iconFolder, entry), false);
    }
    NotifyAssociationsChanged();
}

void UnregisterFileAssociations(bool allUsers)
{
    CFileTypeInfo info(allUsers);
    info.SetForProgram(L"image");
    for (const CFileAssocEntry& entry : g_fileAssocTable)
        UnregisterFileType(info, CStringW(L".") + entry.extension);
    NotifyAssociationsChanged();
}

bool RegisterDefaultProgram()
{
    // The ProgIds come first because the capabilities refer to them by name. Existing handlers
    // keep their extensions. This call also notifies the shell, so the whole function waits at
    // least two seconds.
    RegisterFileAssociations(true, false);
    CAtlArray<CFileAssocProgId> list;
    for (const CFileAssocEntry& entry : g_fileAssocTable) {
        CFileAssocProgId item;
        item.extension = CStringW(L".") + entry.extension;
        item.progId = FILE_ASSOC_PREFIX + item.extension;
        list.Add(item);
    }
    const bool ok = RegDefaultProgram(FILE_ASSOC_PREFIX, L"SOFTWARE\\Pixelnest",
                                      g_language.GetText(L"TEXT_APP_DESC", L"TEXT"),
                                      g_language.GetText(L"TEXT_APP_NAME", L"TEXT"), list);
    if (!ok)
        XTrace(L"@@rRegDefaultProgram() - failed");
    // Sent after a failure too, since some of the values may already have been written.
    NotifyAssociationsChanged();
    return ok;
}

// Withdraws only the capabilities. The ProgIds stay until UnregisterFileAssociations runs for all
// users.
void UnregisterDefaultProgram()
{
    UnregDefaultProgram(FILE_ASSOC_PREFIX, L"SOFTWARE\\Pixelnest");
    NotifyAssociationsChanged();
}

// Writes the RegisteredApplications value first, then the key it points to. A failure returns at
// once and leaves the values written so far in place. The program's own call stores
// "SOFTWARE\Pixelnest\Capabilities", relative to HKEY_LOCAL_MACHINE, under the name "Pixelnest".
bool RegDefaultProgram(const wchar_t* name, const wchar_t* keyPath, const wchar_t* description,
                       const wchar_t* appName, const CAtlArray<CFileAssocProgId>& list)
{
    XRegKey apps;
    if (!apps.Open(HKEY_LOCAL_MACHINE, kRegisteredApps, KEY_READ, true))
        return false;
    if (!apps.Open(HKEY_LOCAL_MACHINE, kRegisteredApps, KEY_WRITE, false))
        return false;
    const CStringW capsPath = CStringW(keyPath) + L"\\Capabilities";
    if (!apps.SetString(capsPath, name))
        return false;

    XRegKey caps;
    if (!caps.Open(HKEY_LOCAL_MACHINE, capsPath, KEY_WRITE, true))
        return false;
    XRegKey fileAssocs;
    if (!fileAssocs.Open(HKEY_LOCAL_MACHINE, capsPath + L"\\FileAssociations", KEY_WRITE, true))
        return false;
    if (!caps.SetString(description, L"ApplicationDescription") ||
        !caps.SetString(appName, L"ApplicationName"))
        return false;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        // The extension is the value's name and the ProgId its data: ".jpg" holds "Pixelnest.jpg".
        if (!fileAssocs.SetString(list[i].progId, list[i].extension))
            return false;
    }
    return true;
}

bool UnregDefaultProgram(const wchar_t* name, const wchar_t* keyPath)
{
    XRegKey apps;
    if (!apps.Open(HKEY_LOCAL_MACHINE, kRegisteredApps, KEY_READ, true))
        return false;
    if (!apps.Open(HKEY_LOCAL_MACHINE, kRegisteredApps, KEY_ALL_ACCESS, false))
        return false;
    // The pointer goes before the key it names. Its result is ignored, so a value that is already
    // gone does not count as a failure.
    RegDeleteValueW(apps.GetHandle(), name);
    return DeleteRegKeyTree(HKEY_LOCAL_MACHINE, CStringW(keyPath) + L"\\Capabilities");
}

// The calling thread must have COM initialised, or the creation fails and that error becomes the
// result. The name must be the one registered under RegisteredApplications. The interface is
// released whether or not the call succeeds.
bool LaunchAdvancedAssociationUI(const wchar_t* name, HRESULT* result)
{
    // {1968106D-F3B5-44CF-890E-116FCB9ECEF1}
    static const CLSID clsid = {0x1968106d, 0xf3b5, 0x44cf,
                                {0x89, 0x0e, 0x11, 0x6f, 0xcb, 0x9e, 0xce, 0xf1}};
    IApplicationAssociationRegistrationUI* ui = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  __uuidof(IApplicationAssociationRegistrationUI),
                                  reinterpret_cast<void**>(&ui));
    if (SUCCEEDED(hr)) {
        hr = ui->LaunchAdvancedAssociationUI(name);
        ui->Release();
    }
    if (result)
        *result = hr;
    return SUCCEEDED(hr);
}
