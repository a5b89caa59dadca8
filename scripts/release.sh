#!/usr/bin/env bash
# Makes every release artefact of this tree into release/ (or --out DIR): the
# Debian source package and the binary packages, built in a clean Debian 12
# and tested there (scripts/build-deb.sh --clean), and the Windows zip and
# installer (scripts/build-windows.sh), with SHA256SUMS beside them. Every
# artefact carries the time of the newest debian/changelog entry, so the same
# commit gives the same files wherever and whenever it is built.
source "$(dirname "$0")/common.sh"

OUT="$ROOT/release"
[ "${1:-}" = "--out" ] && OUT="$2"
[ $# -eq 0 ] || [ "$1" = "--out" ] || { echo "usage: $0 [--out DIR]" >&2 && exit 2; }

rm -rf "$OUT"
"$ROOT/scripts/build-deb.sh" --clean --out "$OUT"
# What a build records of its own machine and time is not an artefact.
rm -f "$OUT"/*.buildinfo "$OUT"/*.changes
"$ROOT/scripts/build-windows.sh"
cp "$ROOT"/build-windows/quorvane-editor-*-win64.zip "$ROOT"/build-windows/quorvane-editor-*-win64.exe "$OUT/"
(cd "$OUT" && sha256sum -- * >SHA256SUMS && cat SHA256SUMS)
