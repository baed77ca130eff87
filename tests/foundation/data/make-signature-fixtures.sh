#!/usr/bin/env bash
# Makes the Authenticode fixtures of the signature tests (run by hand; the outputs are
# committed beside this script):
#   selfsigned.exe  a minimal x64 program signed with a throw-away self-signed
#                   code-signing certificate (CN=Pixelnest Test Signer, O=Pixelnest Test)
#   signer.cer      that certificate, DER
# Needs x86_64-w64-mingw32-gcc, openssl and osslsigncode. The private key is not kept.
set -euo pipefail
out=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo 'int entry(void) { return 0; }' >tiny.c
x86_64-w64-mingw32-gcc -nostdlib -Wl,-e,entry -s -Os tiny.c -o tiny.exe
cat >cert.cnf <<'CNF'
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
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 36500 \
  -config cert.cnf -sha256 2>/dev/null
osslsigncode sign -certs cert.pem -key key.pem -n tiny -h sha256 -in tiny.exe \
  -out "$out/selfsigned.exe" >/dev/null
openssl x509 -in cert.pem -outform DER -out "$out/signer.cer"
echo "made $out/selfsigned.exe and $out/signer.cer"
