// File-type registration: the table of the program's 54 file types, registering and
// unregistering each as the program's in the registry (with a backup of the handler it
// replaces), telling whether a type is currently the program's, and the program's
// default-program capabilities.
//
// Layout of one registration (EXT the extension with its dot, ProgId = prefix + EXT; each
// key under ROOT\Software\Classes and again directly under HKEY_CLASSES_ROOT):
//   EXT: default = ProgId (only when the extension is taken), "<prefix>_bak" = the handler it
//        replaced, "PerceivedType" (when given);
//   ProgId: default = description; DefaultIcon; Shell\<verb> ("FriendlyAppName");
//   Shell\<verb>\Command = the command line.
// Registry failures are not reported: a key that cannot be opened or created is skipped
// with its values. Calling thread: the user-interface thread (single-threaded).
#pragma once

#include "atl/XAtl.h"

#include <windows.h>

// One row of g_fileAssocTable: extension without the dot, icon file name without ".ico",
// group (0 image formats, 1 further image formats, 2 camera RAW, 3 comic-book archives).
struct CFileAssocEntry
{
    const wchar_t* extension;
    const wchar_t* iconName;
    int group;
};

constexpr int FILE_ASSOC_COUNT = 54;
extern const CFileAssocEntry g_fileAssocTable[FILE_ASSOC_COUNT];

// The settings of one registration run. Root: HKEY_LOCAL_MACHINE for all users, else
// HKEY_CURRENT_USER.
class CFileTypeInfo
{
public:
    explicit CFileTypeInfo(bool allUsers);

    void Set(const wchar_t* openCommand, const wchar_t* iconFolder, const wchar_t* progIdPrefix,
             const wchar_t* appName, const wchar_t* openCaption, const wchar_t* editCommand,
             const wchar_t* editCaption, const wchar_t* perceivedType);
    // Fills the strings as every caller in the program does: the program's open command,
    // the "icons\" folder beside the program, the prefix "Pixelnest", the language's
    // application name, no captions, no edit verb, and the given perceived type.
    void SetForProgram(const wchar_t* perceivedType);

    CStringW m_openCommand;
    CStringW m_openCaption;
    CStringW m_editCommand;
    CStringW m_editCaption;
    CStringW m_iconFolder; // with a trailing "\", or an icon-bearing file
    CStringW m_progIdPrefix;
    CStringW m_appName;
    CStringW m_perceivedType;
    HKEY m_root;
};

// The program's product word: ProgId prefix and default-program name.
extern const wchar_t* const FILE_ASSOC_PREFIX;

// "\"<path>\" [arguments ]\"%1\"".
CStringW BuildOpenCommand(const wchar_t* programPath, const wchar_t* arguments);
// The language text TEXT_ASSOC_EBOOK (group 3), TEXT_ASSOC_RAWIMAGE (group 2) or
// TEXT_ASSOC_IMAGE (others), with "${str1}" replaced by the extension.
CStringW GetFileTypeDescription(const wchar_t* extension, int group);
// The icon file name of a row: "<icon name>.ico" when that file exists in iconFolder
// (a folder with a trailing "\"), else "Pixelnest.ico".
CStringW GetFileAssocIconFile(const wchar_t* iconFolder, const CFileAssocEntry& entry);
// "Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\<ext>\UserChoice".
CStringW GetUserChoiceKeyPath(const wchar_t* ext);

// Registers one extension (with its dot); take makes the program its handler. Returns 1.
int RegisterFileType(const CFileTypeInfo& info, bool take, const wchar_t* ext,
                     const wchar_t* description, const wchar_t* iconFile, bool editFlags);
// Restores the backed-up handler and removes the ProgId. 1; 0 for an empty extension.
int UnregisterFileType(const CFileTypeInfo& info, const wchar_t* ext);
// Whether the extension is the program's: not when the current user's choice names another
// ProgId; else the scope's classes, then HKEY_CLASSES_ROOT when the scope has no default.
bool IsFileTypeAssociated(const CFileTypeInfo& info, const wchar_t* ext);

// The whole table for all users or the current user (perceived type "image"); each ends
// with the shell's association-changed notification and a one-second wait.
void RegisterFileAssociations(bool allUsers, bool takeExtensions);
void UnregisterFileAssociations(bool allUsers);
// The ProgIds for all users without taking any extension, and the default-program
// capabilities. false (traced) when the capabilities could not be written.
bool RegisterDefaultProgram();
void UnregisterDefaultProgram();

// Writes HKLM\Software\RegisteredApplications\<name> = keyPath + "\Capabilities" and the
// capabilities (description, application name, one FileAssociations value per entry).
// false at the first key or value that cannot be written.
struct CFileAssocProgId
{
    CStringW extension;
    CStringW progId;
};
bool RegDefaultProgram(const wchar_t* name, const wchar_t* keyPath, const wchar_t* description,
                       const wchar_t* appName, const CAtlArray<CFileAssocProgId>& list);
// Removes the RegisteredApplications value and keyPath\Capabilities; the result of the
// capabilities' deletion, false when RegisteredApplications cannot be opened.
bool UnregDefaultProgram(const wchar_t* name, const wchar_t* keyPath);

// Opens the system's default-program interface (Windows 8) for name; true when the call
// succeeded. *result gets the HRESULT of the creation or of the call.
bool LaunchAdvancedAssociationUI(const wchar_t* name, HRESULT* result);
