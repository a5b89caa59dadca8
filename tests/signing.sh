#!/usr/bin/env bash
# Signing as release.sh --sign does it (scripts/sign-file.sh), with a
# throwaway certificate authority and code-signing certificate made here: the
# signed program verifies against that authority; with one byte changed, or
# unsigned, it does not.
#
# signing.sh SIGN-FILE.sh PROGRAM.exe
set -euo pipefail
sign="$(realpath "$1")" program="$(realpath "$2")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
openssl rand -hex 16 >password
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 \
    -subj "/CN=Quorvane Test Authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
    -subj "/CN=Quorvane Test Signer" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=codeSigning" >signer.ext
openssl x509 -req -in signer.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
    -extfile signer.ext -out signer.crt 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.crt -certfile ca.crt -out signer.p12 \
    -passout file:password

verify() { osslsigncode verify -CAfile ca.crt -in "$1" >verify.log 2>&1; }

cp "$program" unsigned.exe
cp "$program" signed.exe
QUORVANE_SIGN_CERT=signer.p12 QUORVANE_SIGN_PASSWORD_FILE=password "$sign" signed.exe
verify signed.exe || { cat verify.log; echo "signing: the signed program does not verify" >&2; exit 1; }
grep -q "Quorvane Test Signer" verify.log || { echo "signing: not by the signer" >&2; exit 1; }
if verify unsigned.exe; then echo "signing: an unsigned program verifies" >&2; exit 1; fi
# One byte changed in the middle of the program's code.
cp signed.exe changed.exe
offset=$(($(stat -c %s changed.exe) / 3))
byte="$(od -An -tu1 -j"$offset" -N1 changed.exe | tr -d ' ')"
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of=changed.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null
if verify changed.exe; then echo "signing: a changed program still verifies" >&2; exit 1; fi
echo "signing: signed and verified; changed or unsigned, refused"
