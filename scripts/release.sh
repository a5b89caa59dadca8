#!/usr/bin/env bash
# Makes every release artefact of this tree into release/ (or --out DIR): the
# Debian source package and the binary packages, built in a clean Debian 12
# and tested there (scripts/build-deb.sh --clean), the Windows zip and
# installer (scripts/build-windows.sh), and the page (scripts/build-web.sh),
# with SHA256SUMS beside them. Every
# artefact carries the time of the newest debian/changelog entry, so the same
# commit gives the same files wherever and whenever it is built.
source "$(dirname "$0")/common.sh"

OUT="$ROOT/release"
case "$#:${1:-}" in
0:) ;;
2:--out) OUT="$(realpath -m -- "$2")" ;;
*) echo "usage: $0 [--out DIR]" >&2 && exit 2 ;;
esac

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
cp "$ROOT"/build-windows/quorvane-editor-*-win64.zip "$ROOT"/build-windows/quorvane-editor-*-win64.exe "$OUT/"
"$ROOT/scripts/build-web.sh"
cp "$ROOT/build-web/quorvane-editor.html" "$OUT/"
(cd "$OUT" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
