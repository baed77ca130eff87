/*
 * Checks that executables without a trusted signature are refused and that a refusal leaves no
 * signer name behind. The files verified are the test program itself, altered, non-program and
 * missing files, and a self-signed fixture, so no accepted signature is exercised. The certificate
 * name helpers are tested apart from verification, on a certificate file and on certificates made
 * on the spot. The last test covers XLockedFile, whose sharing rules keep a file unchanged while
 * it is held.
 */
#include "foundation/XSignature.h"

#include "tests/foundation/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A file of the source tree as wine sees it.
std::wstring SourceFile(const char* relative)
{
    return WinePath(std::string(PN_SOURCE_DIR) + "/" + relative);
}

std::wstring SelfSignedExe()
{
    return SourceFile("tests/foundation/data/selfsigned.exe");
}

std::wstring ThisProgram()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

TEST(VerifyExeSignature, UnsignedTamperedAndMissingFilesFail)
{
    ScratchFolder folder;
    // The signed fixture with one byte of its code changed after signing.
    const std::wstring tampered = folder / L"tampered.exe";
    ASSERT_TRUE(CopyFileW(SelfSignedExe().c_str(), tampered.c_str(), FALSE));
    {
        // Share mode 0 lets no one else open the copy, so the handle must be closed before
        // verification starts; otherwise the check would fail for the wrong reason.
        HANDLE h = CreateFileW(tampered.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetFilePointer(h, 600, nullptr, FILE_BEGIN);
        BYTE b = 0;
        DWORD n = 0;
        ReadFile(h, &b, 1, &n, nullptr);
        // XOR with a nonzero mask changes the byte whatever it was, for example 0x00 to 0x5A.
        b ^= 0x5A;
        // The read moved the file pointer to 601, so it goes back to overwrite the same byte.
        SetFilePointer(h, 600, nullptr, FILE_BEGIN);
        WriteFile(h, &b, 1, &n, nullptr);
        CloseHandle(h);
    }
    const std::wstring text = folder.WriteFile(L"text.exe", "not a program");

    for (const std::wstring& path :
         {ThisProgram(), tampered, text, folder / L"missing.exe", std::wstring()}) {
        // Starts non-empty, so the check below proves that a failed verification clears the
        // output.
        CStringW signer(L"stale");
        EXPECT_FALSE(VerifyExeSignature(path.c_str(), signer)) << path.size();
        EXPECT_TRUE(signer.IsEmpty());
    }
    CStringW signer(L"stale");
    // A null pointer cannot travel in the list of strings above, so it has its own check.
    EXPECT_FALSE(VerifyExeSignature(nullptr, signer));
    EXPECT_TRUE(signer.IsEmpty());
}

// A signature by a self-signed certificate that no trusted root vouches for must not pass,
// even where WinVerifyTrust itself lets it through.
TEST(VerifyExeSignature, SelfSignedSignerIsNotTrusted)
{
    CStringW signer(L"stale");
    EXPECT_FALSE(VerifyExeSignature(SelfSignedExe().c_str(), signer));
    EXPECT_TRUE(signer.IsEmpty());

    XLockedFile file;
    ASSERT_TRUE(file.Open(SelfSignedExe().c_str()));
    CStringW commonName(L"stale");
    EXPECT_FALSE(VerifyExeSignature(file, signer, &commonName));
    EXPECT_TRUE(commonName.IsEmpty());
    // The expected name equals the common name read from signer.cer in the next test, and the call
    // must still fail.
    EXPECT_FALSE(VerifyExeSigner(file, L"Pixelnest Test Signer", &signer));
    EXPECT_TRUE(signer.IsEmpty());

    // Never opened, so there is no file to verify; the call also passes null for the signer
    // output.
    XLockedFile closed;
    EXPECT_FALSE(VerifyExeSigner(closed, L"Pixelnest Test Signer", nullptr));
}

TEST(VerifyExeSignature, CertificateNames)
{
    HANDLE h = CreateFileW(SourceFile("tests/foundation/data/signer.cer").c_str(), GENERIC_READ,
                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE der[4096];
    DWORD size = 0;
    ReadFile(h, der, sizeof(der), &size, nullptr);
    CloseHandle(h);
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der, size);
    ASSERT_NE(cert, nullptr);

    LPWSTR subject = GetCertSubjectName(cert);
    ASSERT_NE(subject, nullptr);
    EXPECT_STREQ(subject, L"CN=Pixelnest Test Signer, O=Pixelnest Test");
    LocalFree(subject);
    EXPECT_STREQ(GetCertCommonName(cert), L"Pixelnest Test Signer");
    CertFreeCertificateContext(cert);

    EXPECT_EQ(GetCertSubjectName(nullptr), nullptr);
    EXPECT_TRUE(GetCertCommonName(nullptr).IsEmpty());
}

// A subject with two common names has none to compare with an expected signer.
TEST(VerifyExeSignature, CommonNameMustBeUnique)
{
    // The second case holds the signer's text in O, which must not count as a common name; with
    // two CN parts or none the result is empty.
    struct Case
    {
        const wchar_t* subject;
        const wchar_t* commonName;
    } cases[] = {
        {L"CN=Pixelnest Test Signer, O=Pixelnest Test", L"Pixelnest Test Signer"},
        {L"O=Pixelnest Test Signer, CN=Other", L"Other"},
        {L"CN=Other, CN=Pixelnest Test Signer", L""},
        {L"O=Pixelnest Test", L""},
    };
    for (const Case& c : cases) {
        BYTE encoded[512];
        // In: the room in encoded, 512 bytes. Out: the length written, so it is set anew for each
        // case.
        DWORD encodedSize = sizeof(encoded);
        ASSERT_TRUE(CertStrToNameW(X509_ASN_ENCODING, c.subject, CERT_X500_NAME_STR, nullptr,
                                   encoded, &encodedSize, nullptr))
            << c.subject;
        CERT_NAME_BLOB name = {encodedSize, encoded};
        PCCERT_CONTEXT cert =
            CertCreateSelfSignCertificate(0, &name, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(cert, nullptr) << c.subject;
        EXPECT_STREQ(GetCertCommonName(cert), c.commonName) << c.subject;
        CertFreeCertificateContext(cert);
    }
}

// While an XLockedFile holds a file, nobody can change, rename or delete it; readers may
// still open it (as the system does when it starts the program).
TEST(XLockedFile, HoldsTheFileAgainstChanges)
{
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"setup.exe", "content");
    {
        XLockedFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        EXPECT_STREQ(file.GetPath(), path.c_str());

        // This open shares everything, so a refusal comes from what the lock itself withholds.
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        EXPECT_FALSE(MoveFileW(path.c_str(), (folder / L"other.exe").c_str()));

        // Success here also shows that the lock holds no write access, since this open does not
        // share writing.
        HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE);
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
    }
    // The same move succeeds once the lock's scope has ended, so the refusal above was due to the
    // lock.
    EXPECT_TRUE(MoveFileW(path.c_str(), (folder / L"other.exe").c_str()));

    XLockedFile missing;
    EXPECT_FALSE(missing.Open((folder / L"missing.exe").c_str()));
    EXPECT_FALSE(missing.IsOpen());
}

} // namespace
