#include "tests/support/SetupFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const wchar_t kRootName[] = L"Pixelnest Test Root";
const wchar_t kRootKeys[] = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates";

std::wstring FixtureFolder()
{
    std::wstring path = L"Z:";
    for (const char* c = PN_SETUP_FIXTURES; *c; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return path;
}

std::vector<BYTE> ReadAll(const std::wstring& path)
{
    std::vector<BYTE> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    BYTE buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return bytes;
}

// The registry key of a certificate in the machine's root store: its SHA-1 in hex.
std::wstring RootKeyOf(PCCERT_CONTEXT cert)
{
    BYTE hash[20];
    DWORD size = sizeof(hash);
    if (!CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &size))
        return std::wstring();
    std::wstring key = std::wstring(kRootKeys) + L"\\";
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (DWORD i = 0; i < size; ++i) {
        key += kHex[hash[i] >> 4];
        key += kHex[hash[i] & 15];
    }
    return key;
}

// Removing goes through the registry: deleting through the system store does not reach the
// registry in every implementation.
void RemoveRootKey(const std::wstring& key)
{
    if (!key.empty())
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

// Test roots left behind by a run that did not end (each run makes a new one). The current
// run's root (keepKey) stays: the dialogs and shell programs run at the same time and share
// it, and removing it for a moment could fail the other program's first chain.
void RemoveStaleRoots(const std::wstring& keepKey)
{
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG,
                                     L"Root");
    if (!store)
        return;
    std::vector<std::wstring> stale;
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        wchar_t name[128] = L"";
        CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME),
                           name, 128);
        if (wcscmp(name, kRootName) == 0 && RootKeyOf(cert) != keepKey)
            stale.push_back(RootKeyOf(cert));
    }
    CertCloseStore(store, 0);
    for (const std::wstring& key : stale)
        RemoveRootKey(key);
}

struct HandleCloser
{
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// The dialogs and shell programs run at the same time and share the root. Each holds a named
// event while it runs (the event lives while any program holds it), and a named mutex orders
// the adding, the counting and the removing: the last program to end removes the root, and
// none removes it under another that still needs it.
const wchar_t kUserEventName[] = L"PixelnestTestRootUser";
const wchar_t kLockName[] = L"PixelnestTestRootLock";

class RootLock
{
public:
    RootLock() : m_mutex(CreateMutexW(nullptr, FALSE, kLockName))
    {
        // An abandoned mutex (a program that died holding it) is ours all the same.
        const DWORD wait = m_mutex ? WaitForSingleObject(m_mutex.get(), 60000) : WAIT_FAILED;
        m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~RootLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex.get());
    }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;

private:
    ScopedHandle m_mutex;
    bool m_held = false;
};

bool g_ready = false;
std::wstring g_addedKey;
ScopedHandle g_user;

class TrustTestRoot : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RootLock lock;
        g_user.reset(CreateEventW(nullptr, TRUE, FALSE, kUserEventName));
        const std::vector<BYTE> der = ReadAll(setupfixtures::Path(L"testca.cer"));
        PCCERT_CONTEXT cert = der.empty() ? nullptr
                                          : CertCreateCertificateContext(
                                                X509_ASN_ENCODING, der.data(),
                                                static_cast<DWORD>(der.size()));
        RemoveStaleRoots(cert ? RootKeyOf(cert) : std::wstring());
        if (!cert)
            return;
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                         CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        if (store) {
            if (CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING,
                                                 nullptr)) {
                g_addedKey = RootKeyOf(cert);
                g_ready = GetFileAttributesW(setupfixtures::Path(L"good.exe").c_str()) !=
                          INVALID_FILE_ATTRIBUTES;
            }
            CertCloseStore(store, 0);
        }
        CertFreeCertificateContext(cert);
    }
    void TearDown() override
    {
        RootLock lock;
        g_user.reset();
        const ScopedHandle other(OpenEventW(SYNCHRONIZE, FALSE, kUserEventName));
        if (!other)
            RemoveRootKey(g_addedKey);
        g_addedKey.clear();
        g_ready = false;
    }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TrustTestRoot);

} // namespace

namespace setupfixtures {

std::wstring Path(const wchar_t* name)
{
    return FixtureFolder() + L"\\" + name;
}

bool Ready()
{
    return g_ready;
}

std::wstring MarkerOf(const std::wstring& setupPath)
{
    return setupPath + L".ran";
}

} // namespace setupfixtures
