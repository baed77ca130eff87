// Test support of the updater's tests (the dialogs and shell programs): the setups signed at
// test time by tests/dialogs/make-setup-fixtures.sh, and the test root they chain to, which
// this test program's environment adds to the test prefix's trusted roots for its run and
// removes at its end. The root must be trusted before the process builds its first
// certificate chain (the system keeps the root store it read first), hence the environment.
#pragma once

#include <string>

namespace setupfixtures {

// The signer name of the right setup (the leaf of the test root).
constexpr wchar_t kSigner[] = L"Pixelnest Test Signer";

// The file of the fixture folder: "good.exe", "evil.exe", "selfsigned.exe", "unsigned.exe",
// "tampered.exe" (see the script).
std::wstring Path(const wchar_t* name);
// The fixtures exist and the test root was added to the trusted roots.
bool Ready();
// The marker a fixture setup writes when it runs: "<its path>.ran".
std::wstring MarkerOf(const std::wstring& setupPath);

} // namespace setupfixtures
