// Authenticode checks of downloaded programs.
//
// A program is only worth running when the file that runs is the file that was checked:
// the updater opens the setup with XLockedFile (nobody can then write, rename or delete
// it), checks it with VerifyExeSigner through that handle, starts it, and only then lets
// the handle go. User-interface thread; the checks read the file and the local
// certificate stores only (no network).
#pragma once

#include "atl/XAtl.h"
#include "foundation/XAutoHandle.h"

#include <windows.h>
#include <wincrypt.h>

// A file held open for reading while others may only read it too.
class XLockedFile
{
public:
    XLockedFile() = default;
    ~XLockedFile() { Close(); }
    XLockedFile(const XLockedFile&) = delete;
    XLockedFile& operator=(const XLockedFile&) = delete;

    // Opens an existing file with GENERIC_READ and FILE_SHARE_READ; closes a file that
    // was open before.
    bool Open(const wchar_t* path);
    void Close();
    bool IsOpen() const { return m_file.IsValid(); }
    HANDLE GetHandle() const { return m_file.Get(); }
    const CStringW& GetPath() const { return m_path; }

private:
    XAutoFileHandle m_file;
    CStringW m_path;
};

// True when the file's Authenticode signature verifies (WinVerifyTrust, generic verify
// action, no user interface) and its signer's certificate chain ends in a trusted root
// (an untrusted root or a partial chain fails, whatever WinVerifyTrust said) and is not
// known to be revoked by the locally cached revocation data. signerName is then the
// X.500 subject of the signer's certificate ("CN=..., O=..."); it is empty otherwise.
// Unsigned, tampered, untrusted and unreadable files give false.
bool VerifyExeSignature(const wchar_t* path, CStringW& signerName);

// The same check of a file held open by the caller. signerCommonName (optional) receives
// the common name of the signer's certificate.
bool VerifyExeSignature(const XLockedFile& file, CStringW& signerName, CStringW* signerCommonName);

// True when the file verifies as above and its signer's common name equals expectedSigner
// exactly (the whole name, case-sensitive). An empty expected name never matches.
// signerName (optional) receives the X.500 subject.
bool VerifyExeSigner(const XLockedFile& file, const wchar_t* expectedSigner, CStringW* signerName);

// The X.500 subject of a certificate (CertGetNameStringW, CERT_NAME_RDN_TYPE with
// CERT_X500_NAME_STR), allocated with LocalAlloc: the caller frees it with LocalFree.
// Null when the name cannot be had.
LPWSTR GetCertSubjectName(PCCERT_CONTEXT cert);

// The common name (CN) of a certificate's subject; empty when it has none.
CStringW GetCertCommonName(PCCERT_CONTEXT cert);
