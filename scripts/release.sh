#!/usr/bin/env bash
# Makes every release artefact of this tree into release/ (or --out DIR): the
# Debian source package and the binary packages, built in a clean Debian 12
# and tested there (scripts/build-deb.sh --clean), the Windows zip and
# Windows Installer package (scripts/build-windows.sh), and the page (scripts/build-web.sh),
# with SHA256SUMS beside them. Every artefact carries the time of the newest
# debian/changelog entry, so the same commit gives the same files wherever and
# whenever it is built.
#
# With --sign CERT.p12 the Windows programs and the Windows Installer package
# are signed with Authenticode (SHA-256): the certificate's password comes
# from --password-file FILE, else from QUORVANE_SIGN_PASSWORD, else it is asked
# for; never from the command line. --timestamp URL adds a time stamp from
# that server. Signed files carry the time of signing, so only unsigned
# releases are the same bytes on every build.
source "$(dirname "$0")/common.sh"

usage() {
    echo "usage: $0 [--out DIR] [--sign CERT.p12 [--password-file FILE] [--timestamp URL]]" >&2
    exit 2
}
OUT="$ROOT/release"
cert="" password_file="" timestamp=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
    --out) OUT="$(realpath -m -- "$2")" ;;
    --sign) cert="$(realpath -- "$2")" ;;
    --password-file) password_file="$(realpath -- "$2")" ;;
    --timestamp) timestamp="$2" ;;
    *) usage ;;
    esac
    shift 2
done
[ -n "$cert" ] || [ -z "$password_file$timestamp" ] || usage

if [ -n "$cert" ]; then
    [ -r "$cert" ] || { echo "$0: cannot read $cert" >&2; exit 1; }
    install_packages osslsigncode
    secret="$(mktemp -d)"
    trap 'rm -rf "$secret"' EXIT
    if [ -z "$password_file" ]; then
        password_file="$secret/password"
        if [ -n "${QUORVANE_SIGN_PASSWORD+set}" ]; then
            printf '%s' "$QUORVANE_SIGN_PASSWORD" >"$password_file"
        else
            read -r -s -p "Password of $cert: " password && echo
            printf '%s' "$password" >"$password_file"
        fi
    fi
    # The certificate opens with that password before anything is built.
    openssl pkcs12 -in "$cert" -passin "file:$password_file" -noout 2>/dev/null ||
        { echo "$0: $cert does not open with that password" >&2; exit 1; }
    export QUORVANE_SIGN_CERT="$cert" QUORVANE_SIGN_PASSWORD_FILE="$password_file"
    export QUORVANE_SIGN_TIMESTAMP="$timestamp"
fi

# A folder is emptied only of an earlier release made here; anything else in
# it is the user's, and stays.
if [ -f "$OUT/SHA256SUMS" ]; then
    (cd "$OUT" && cut -d' ' -f3- SHA256SUMS | xargs -r -d '\n' rm -f -- && rm -f SHA256SUMS)
fi
if [ -n "$(ls -A -- "$OUT" 2>/dev/null)" ]; then
    echo "$0: $OUT is not empty; choose an empty or new folder" >&2 && exit 1
fi
"$ROOT/scripts/build-deb.sh" --clean --out "$OUT"
# What a build records of its own machine and time is not an artefact.
rm -f "$OUT"/*.buildinfo "$OUT"/*.changes
"$ROOT/scripts/build-windows.sh"
cp "$ROOT"/build-windows/quorvane-editor-*-win64.zip "$ROOT"/build-windows/quorvane-editor-*-win64.msi "$OUT/"
"$ROOT/scripts/build-web.sh"
cp "$ROOT/build-web/quorvane-editor.html" "$OUT/"
(cd "$OUT" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
