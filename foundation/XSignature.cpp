/*
 * Checks whether a program file's signature holds and who made it. Both VerifyExeSignature
 * overloads end in VerifyFile, which asks WinVerifyTrust first, then looks at the signer's chain
 * and its cached revocation status, and only after that reads the names from the certificate.
 * VerifyExeSigner adds the comparison of the common name with the expected one. XLockedFile
 * supplies the handle for the check, so it must be opened before and stay open for as long as the
 * result is meant to hold for that file.
 */
#include "foundation/XSignature.h"

#include <softpub.h>
#include <wintrust.h>

#include <cstring>
#include <vector>

bool XLockedFile::Open(const wchar_t* path)
{
    Close();
    if (!path)
        return false;
    // FILE_SHARE_READ alone also makes the open fail while another handle holds write or delete
    // access, so a file still being written is refused.
    m_file.Attach(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file.IsValid())
        return false;
    m_path = path;
    return true;
}

void XLockedFile::Close()
{
    m_file.Close();
    m_path.Empty();
}

LPWSTR GetCertSubjectName(PCCERT_CONTEXT cert)
{
    if (!cert)
        return nullptr;
    // For CERT_NAME_RDN_TYPE the type parameter points at the string type.
    DWORD stringType = CERT_X500_NAME_STR;
    // The first call only measures. Its length counts the NUL: "CN=A" gives 5, so 10 bytes are
    // allocated below.
    const DWORD length = CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &stringType, nullptr, 0);
    if (length == 0)
        return nullptr;
    LPWSTR name = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, length * sizeof(wchar_t)));
    if (!name)
        return nullptr;
    CertGetNameStringW(cert, CERT_NAME_RDN_TYPE, 0, &stringType, name, length);
    return name;
}

CStringW GetCertCommonName(PCCERT_CONTEXT cert)
{
    if (!cert || !cert->pCertInfo)
        return CStringW();
    CERT_NAME_INFO* nameInfo = nullptr;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG the decoder allocates the structure itself and stores its
    // address in nameInfo. LocalFree releases it at the end, so a return added in between would
    // leak it.
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_NAME,
                             cert->pCertInfo->Subject.pbData, cert->pCertInfo->Subject.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &nameInfo, &size))
        return CStringW();

    // Exactly one common name: a subject with two of them has no name that one could
    // compare with an expected signer.
    const CERT_RDN_ATTR* common = nullptr;
    int count = 0;
    for (DWORD i = 0; i < nameInfo->cRDN; ++i) {
        const CERT_RDN& rdn = nameInfo->rgRDN[i];
        // One RDN can hold several attributes, so both levels are searched; a subject with CN=A
        // and CN=B ends with a count of 2 and an empty result.
        for (DWORD j = 0; j < rdn.cRDNAttr; ++j) {
            if (rdn.rgRDNAttr[j].pszObjId &&
                strcmp(rdn.rgRDNAttr[j].pszObjId, szOID_COMMON_NAME) == 0) {
                common = &rdn.rgRDNAttr[j];
                ++count;
            }
        }
    }
    CStringW result;
    if (count == 1) {
        const DWORD length = CertRDNValueToStrW(
            common->dwValueType, const_cast<CERT_RDN_VALUE_BLOB*>(&common->Value), nullptr, 0);
        if (length > 1) {
            std::vector<wchar_t> text(length, L'\0');
            CertRDNValueToStrW(common->dwValueType,
                               const_cast<CERT_RDN_VALUE_BLOB*>(&common->Value), text.data(),
                               length);
            result = text.data();
        }
    }
    LocalFree(nameInfo);
    return result;
}

namespace {

// Chain states that no signature we run may have. WinVerifyTrust already refuses them on
// Windows; some implementations (wine among them) accept a self-signed or untrusted-root
// signer, so the signer's chain is looked at here as well.
constexpr DWORD kRejectedChainErrors =
    CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_REVOKED;

// Builds the signer's chain once more with revocation checks from the local cache only (no
// network: an unknown status passes, a certificate known to be revoked fails).
bool IsKnownRevoked(PCCERT_CONTEXT cert)
{
    CERT_CHAIN_PARA para;
    memset(&para, 0, sizeof(para));
    para.cbSize = sizeof(para);
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                                     CERT_CHAIN_REVOCATION_CHECK_CACHE_ONLY,
                                 nullptr, &chain))
        return false;
    // The trust status covers the whole chain, so a revoked intermediate counts as well as a
    // revoked signer.
    const bool revoked = (chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED) != 0;
    CertFreeCertificateChain(chain);
    return revoked;
}

bool VerifyFile(HANDLE file, const wchar_t* path, CStringW& signerName, CStringW* commonName)
{
    signerName.Empty();
    if (commonName)
        commonName->Empty();
    if (!path)
        return false;

    WINTRUST_FILE_INFO fileInfo;
    memset(&fileInfo, 0, sizeof(fileInfo));
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path;
    // With a null handle WinVerifyTrust opens the path itself; with a handle it reads the file the
    // caller holds.
    fileInfo.hFile = file;

    WINTRUST_DATA trustData;
    memset(&trustData, 0, sizeof(trustData));
    trustData.cbStruct = sizeof(trustData);
    trustData.dwUIChoice = WTD_UI_NONE;
    trustData.fdwRevocationChecks = WTD_REVOKE_NONE;
    trustData.dwUnionChoice = WTD_CHOICE_FILE;
    trustData.pFile = &fileInfo;
    // Keeps the provider's state in hWVTStateData after the call; the signer is looked up in it
    // below, and the closing call must release it.
    trustData.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    bool valid = WinVerifyTrust(noWindow, &action, &trustData) == 0;

    if (valid) {
        // Without a signer, its certificate and its chain nothing can be said about who
        // signed: that is a failure, not a pass with an empty name.
        CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trustData.hWVTStateData);
        // Index 0 with FALSE asks for the first signer itself, not for a countersigner such as a
        // time stamp.
        CRYPT_PROVIDER_SGNR* signer =
            provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* signerCert =
            signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (!signerCert || !signerCert->pCert || !signer->pChainContext)
            valid = false;
        else if (signer->pChainContext->TrustStatus.dwErrorStatus & kRejectedChainErrors)
            valid = false;
        else if (IsKnownRevoked(signerCert->pCert))
            valid = false;

        if (valid) {
            // The names are copied before the closing call, because the certificate belongs to the
            // state that it frees.
            if (LPWSTR subject = GetCertSubjectName(signerCert->pCert)) {
                signerName = subject;
                LocalFree(subject);
            }
            if (commonName)
                *commonName = GetCertCommonName(signerCert->pCert);
        }
    }

    // Reached on failure too: the checks above only clear valid and do not return, or the state
    // would leak.
    trustData.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &trustData);
    return valid;
}

} // namespace

bool VerifyExeSignature(const wchar_t* path, CStringW& signerName)
{
    return VerifyFile(nullptr, path, signerName, nullptr);
}

bool VerifyExeSignature(const XLockedFile& file, CStringW& signerName, CStringW* signerCommonName)
{
    if (!file.IsOpen()) {
        signerName.Empty();
        if (signerCommonName)
            signerCommonName->Empty();
        return false;
    }
    return VerifyFile(file.GetHandle(), file.GetPath(), signerName, signerCommonName);
}

bool VerifyExeSigner(const XLockedFile& file, const wchar_t* expectedSigner, CStringW* signerName)
{
    CStringW subject;
    CStringW commonName;
    const bool valid = VerifyExeSignature(file, subject, &commonName);
    // Filled before the name is compared, so a caller can tell who did sign when a valid signature
    // has another signer.
    if (signerName)
        *signerName = subject;
    if (!valid || !expectedSigner || !*expectedSigner || commonName.IsEmpty())
        return false;
    // The match is exact: for an expected "Abc", neither "abc" nor "Abc Ltd" passes.
    return wcscmp(commonName, expectedSigner) == 0;
}
