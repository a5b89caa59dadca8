#!/usr/bin/env bash
# Signs one Windows program or Windows Installer package in place with Authenticode (SHA-256), for
# release.sh --sign: the certificate and its key come from the PKCS#12 file
# QUORVANE_SIGN_CERT, its password from the file QUORVANE_SIGN_PASSWORD_FILE
# (never from a command line), a time stamp from QUORVANE_SIGN_TIMESTAMP
# where one is given. Called for the two programs, in the zip and in the
# package, and for the package itself.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PROGRAM.exe|PACKAGE.msi" >&2; exit 2; }
: "${QUORVANE_SIGN_CERT:?the PKCS#12 file to sign with}"
: "${QUORVANE_SIGN_PASSWORD_FILE:?a file with its password}"
file="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
options=(sign -pkcs12 "$QUORVANE_SIGN_CERT" -readpass "$QUORVANE_SIGN_PASSWORD_FILE" -h sha256
    -n "Quorvane Save State Editor" -i "https://quorvane.example.org")
[ -z "${QUORVANE_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$QUORVANE_SIGN_TIMESTAMP")
osslsigncode "${options[@]}" -in "$file" -out "$work/signed" >"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
cat "$work/signed" >"$file"
