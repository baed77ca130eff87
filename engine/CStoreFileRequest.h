// CStoreFileRequest: one copy or move of the current page's file into a photo folder
// (WORKER_CMD_STORE_FILE), and the name rules for files the engine writes out of an
// archive: a stored entry and the copy handed to another program.
//
// Threads: the main window fills a request and sends it; the engine thread answers it while
// the sender waits, so the record is used by one thread at a time. The name functions are
// pure and run on any thread.
#pragma once

#include "atl/XAtl.h"
#include "image/XBitmap.h"

struct CStoreFileRequest
{
    // Answers of nOverwriteChoice after the user was asked.
    enum
    {
        CHOICE_NOT_ASKED = 0,
        CHOICE_REPLACE = 1, // any non-zero value but CHOICE_NUMBERED replaces
        CHOICE_NUMBERED = 2, // store under suggestedPath
    };

    CStringW folder;      // caller: the photo folder to store into
    int bMove = 0;        // caller: 1 move, 0 copy
    int nOverwriteChoice = CHOICE_NOT_ASKED; // caller: the user's answer, see above
    int bTargetExists = 0; // engine: the target exists and no choice was given yet
    XBitmap sourcePreview; // engine: the image being stored, for the question
    XBitmap targetPreview; // engine: the image of the existing target, for the question
    CStringW suggestedPath; // engine: the first free numbered alternative of the target
    CStringW targetPath;    // engine: the target; after storing, the path stored under
};

// The file name a stored archive entry gets: the archive's file name, "|" and the entry
// path ("a.zip|dir\b.jpg" gives "a.zip-dir-b.jpg"), with every character that a file name
// cannot hold or that would leave the folder ("\", "/", "?", "|", ":", "*", "<", ">", "\""
// and control characters) replaced by "-".
CStringW MakeStoredEntryName(const wchar_t* path);

// The file name of the copy of an archive entry handed to another program: the entry's
// file name, or "PixelNestTemp." and its extension (with the extension's own dot) when the
// name holds "?" (an entry of an archive inside the archive), with the same characters
// replaced by "-" as MakeStoredEntryName.
CStringW MakeExternalCopyName(const wchar_t* fileName);

// Writes the bytes into a new file of the folder under the name, or under the first free
// numbered form of it ("name (2).ext" ...) when a file of that name exists; never over an
// existing file. The path written goes into *written. False when no free name was found or
// the file could not be written (a partly written file is deleted).
bool WriteUniqueFile(const wchar_t* folder, const wchar_t* name, const BYTE* bytes, int size,
                     CStringW* written);

// Writes the bytes into the file at path, replacing it when it exists. False when it could
// not be opened or written (a partly written file is deleted).
bool WriteBytesToFile(const wchar_t* path, const BYTE* bytes, int size);
