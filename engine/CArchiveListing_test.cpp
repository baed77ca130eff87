// The listing's codes for archives that do not open, over the real library.
#include "engine/CArchiveListing.h"
#include "engine/CArchiveManager.h"
#include "tests/vor/VorTestSupport.h"

#include <gtest/gtest.h>

TEST(CArchiveListing, CodesOfFailedOpenings)
{
    vortest::TestEventSink wrongAnswer;
    wrongAnswer.password = L"nope";
    const struct
    {
        const char* archive;
        IVorEvent* sink;
        HRESULT code;
    } cases[] = {{"encrypted.7z", nullptr, ARCHIVE_ERR_VERSION},
                 {"zipcrypto.zip", nullptr, ARCHIVE_ERR_NEED_PASSWORD},
                 {"aes.zip", &wrongAnswer, ARCHIVE_ERR_WRONG_PASSWORD},
                 {"notanarchive.zip", nullptr, E_FAIL},
                 {"missing.zip", nullptr, E_FAIL}};
    for (const auto& c : cases) {
        CArchiveManager manager;
        EXPECT_FALSE(manager.Open(vortest::Fixture(c.archive).c_str(), nullptr, c.sink, false));
        EXPECT_EQ(ArchiveErrorFromLibrary(manager.LastError()), c.code) << c.archive;
    }
    EXPECT_EQ(ArchiveErrorFromLibrary(0), E_FAIL);
    EXPECT_EQ(ArchiveErrorFromLibrary(VOR_ERR_DAMAGED), E_FAIL);
}
