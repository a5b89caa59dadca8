#!/usr/bin/env bash
# Builds the page: build-web/quorvane-editor.html, one self-contained file
# with the core in WebAssembly, that opens from disk with no server and no
# network. Uses Debian's emscripten; builds offline.
source "$(dirname "$0")/common.sh"
install_packages "${WEB_PACKAGES[@]}"
# Debian's emscripten finds its JavaScript helpers only there.
export NODE_PATH=/usr/share/nodejs
dir="$ROOT/build-web"
if [ ! -f "$dir/build.ninja" ]; then
    emcmake cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel
fi
cmake --build "$dir"
echo "$dir/quorvane-editor.html"
