#!/usr/bin/env bash
# Makes the signed setups of the updater's tests at test time (ctest fixture setup_files):
#   usage: make-setup-fixtures.sh OUTDIR MARKER_EXE
# MARKER_EXE is tests/programs/SetupMarker.cpp built for the tests. Into OUTDIR:
#   testca.cer     DER certificate of a throw-away test root (CN=Pixelnest Test Root); the
#                  tests add it to the test prefix's trusted roots while they run
#   good.exe       signed by a leaf of that root with the signer name the tests expect
#                  ("Pixelnest Test Signer")
#   evil.exe       signed by another leaf of the root ("Pixelnest Test Signer Evil Corp")
#   selfsigned.exe signed by a self-signed leaf with the expected name
#   unsigned.exe   the marker program as built
#   tampered.exe   good.exe with one byte of its code changed after signing
# Every private key lives only in a temporary folder that is removed at the end.
# Needs openssl and osslsigncode (tools/setup.sh installs them).
set -euo pipefail
out=$1
marker=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >ca.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = ext
[dn]
CN = Pixelnest Test Root
O = Pixelnest Test
[ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
CNF
cat >leaf.ext <<'CNF'
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
cat >self.cnf <<'CNF'
[req]
distinguished_name = dn
prompt = no
x509_extensions = ext
[dn]
CN = Pixelnest Test Signer
O = Pixelnest Test
[ext]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
CNF

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -sha256 \
  -config ca.cnf 2>/dev/null
leaf() { # name "common name"
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "/CN=$2/O=Pixelnest Test" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 -sha256 \
    -extfile leaf.ext -out "$1.pem" 2>/dev/null
  cat "$1.pem" ca.pem >"$1.chain.pem"
}
leaf good "Pixelnest Test Signer"
leaf evil "Pixelnest Test Signer Evil Corp"
openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 30 -sha256 \
  -config self.cnf 2>/dev/null

sign() { # chain key output
  rm -f "$3"
  osslsigncode sign -certs "$1" -key "$2" -n "Pixelnest Test Setup" -h sha256 \
    -in "$marker" -out "$3" >/dev/null
}
sign good.chain.pem good.key "$out/good.exe"
sign evil.chain.pem evil.key "$out/evil.exe"
sign self.pem self.key "$out/selfsigned.exe"
cp "$marker" "$out/unsigned.exe"
# one byte of the code (past the headers, inside the signed range) changed
cp "$out/good.exe" "$out/tampered.exe"
printf '\x5a' | dd of="$out/tampered.exe" bs=1 seek=1100 conv=notrunc status=none
openssl x509 -in ca.pem -outform DER -out "$out/testca.cer"
echo "made the signed setups in $out"
