/*
 * Runs the extension classifier over tables of inputs and expected answers, including spellings
 * that a plain substring search of the lists would wrongly accept. Both tests go through the
 * public functions, so the lists and the way a search key is formed are checked together.
 */
#include "foundation/XFileKind.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassifyFileExt, KindsByExtension)
{
    const struct
    {
        const wchar_t* ext;
        XFileKind kind;
    } cases[] = {
        {L".jpg", FILEKIND_IMAGE},
        {L".JPG", FILEKIND_IMAGE},
        {L".jpeg", FILEKIND_IMAGE},
        {L".webp", FILEKIND_IMAGE},
        {L".ugoira", FILEKIND_IMAGE},
        {L".x3f", FILEKIND_IMAGE},
        {L".NEF", FILEKIND_IMAGE},
        {L".dng", FILEKIND_IMAGE},
        {L".CBZ", FILEKIND_ARCHIVE},
        {L".pn3", FILEKIND_ARCHIVE},
        {L".msi", FILEKIND_ARCHIVE},
        {L".z", FILEKIND_ARCHIVE},
        {L".bin", FILEKIND_ARCHIVE},
        {L".001", FILEKIND_ARCHIVE},
        {L".exe", FILEKIND_EXE},
        {L".EXE", FILEKIND_EXE},
        {L".txt", FILEKIND_OTHER},
        {L"", FILEKIND_OTHER},
        {nullptr, FILEKIND_OTHER},
        {L".", FILEKIND_OTHER},
        // Only whole entries match: parts of an extension, one without its dot, and texts
        // that would span entries are not listed.
        {L".pg", FILEKIND_OTHER},
        {L".jp", FILEKIND_OTHER},
        {L"jpg", FILEKIND_OTHER},
        {L".gz;*.tar", FILEKIND_OTHER},
        {L".jpg;", FILEKIND_OTHER},
        {L"*.jpg", FILEKIND_OTHER},
        {L".exe2", FILEKIND_OTHER},
    };
    // The stream text replaces a null extension with "(null)", because a failure message cannot be
    // built from a null string pointer.
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyFileExt(c.ext), c.kind) << (c.ext ? c.ext : L"(null)");
        // The short-list flag is accepted and gives the same answers.
        EXPECT_EQ(ClassifyFileExt(c.ext, true), c.kind) << (c.ext ? c.ext : L"(null)");
    }
}

TEST(IsRawFileExt, OnlyCameraRawExtensions)
{
    for (const wchar_t* ext : {L".NEF", L".nef", L".cr2", L".dng", L".x3f", L".3fr", L".RW2"})
        EXPECT_TRUE(IsRawFileExt(ext)) << ext;
    // ".ne" is the start of a listed entry: its key ".ne;" does not occur in "*.nef;", so it is
    // refused. ".nef;" would match if its own semicolon were let through.
    for (const wchar_t* ext : {L".jpg", L".tif", L".zip", L"", L".ne", L"nef", L".nef;"})
        EXPECT_FALSE(IsRawFileExt(ext)) << ext;
    EXPECT_FALSE(IsRawFileExt(nullptr));
}

} // namespace
