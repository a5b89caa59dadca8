#!/usr/bin/env bash
# Builds the editor and starts it. A first build has the editor alone; a tree
# that the test command configured keeps everything it has.
source "$(dirname "$0")/common.sh"
install_packages "${EDITOR_PACKAGES[@]}"
[ -f "$ROOT/build/build.ninja" ] || configure "$ROOT/build" -DBUILD_TESTING=OFF -DQUORVANE_CLI=OFF
cmake --build "$ROOT/build" --target quorvane-editor
exec "$ROOT/build/app/quorvane-editor" "$@"
