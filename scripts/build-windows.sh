#!/usr/bin/env bash
# Builds quorvane-editor.exe and quorvane-state.exe for 64-bit Windows on
# Debian 12 with MinGW-w64, runs the whole test suite under Wine, makes the
# zip and the Windows Installer package (with Debian's wixl), and has the
# package read and used as people use it (tests/windows-package.sh). The
# editor's windows are the Windows API's own: no toolkit is built first, and
# nothing is kept outside the clone.
source "$(dirname "$0")/common.sh"

PACKAGES=(
    cmake ninja-build dpkg-dev xz-utils
    libcli11-dev nlohmann-json3-dev doctest-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 zip fonts-liberation xvfb xauth xdotool x11-apps inotify-tools osslsigncode openssl
    wixl msitools faketime procps
)

TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"

BUILD="$ROOT/build-windows"
export WINEPREFIX="$BUILD/wine"
export WINEDEBUG=-all
# No .NET or HTML engine offered to install: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

# The header-only libraries of the command-line companion and the tests,
# apart from the host's /usr/include so that the cross compiler never sees
# Linux headers.
stage_headers() {
    local deps="$BUILD/deps"
    rm -rf "$deps"
    mkdir -p "$deps/include" "$deps/share/cmake"
    cp -r /usr/include/CLI /usr/include/nlohmann /usr/include/doctest "$deps/include/"
    cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
}

# A Wine prefix of our own, without Windows' fonts: where Arial is missing,
# the editor falls back to the fonts made with its metrics.
make_wine_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    wineboot --init
    wineserver --wait
}

# A virtual display of our own for the tests and the package check, with
# room for both windows; it goes when the script ends, after the Wine
# programs still holding it.
start_display() {
    local number
    coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null; }
    read -r number <&"${XVFB[0]}"
    export DISPLAY=":$number"
}

# Stopped or done: the Wine programs and the display this script started go
# with it, and nothing else is said.
stop_started() {
    if [ -n "${DISPLAY_STARTED:-}" ]; then
        wineserver -k 2>/dev/null || true
        [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    fi
    return 0
}
trap stop_started EXIT

build_project() {
    stage_headers
    # A build made with another toolchain starts afresh: CMake keeps its
    # toolchain.
    if [ -f "$BUILD/CMakeCache.txt" ] &&
        ! grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$TOOLCHAIN" "$BUILD/CMakeCache.txt"; then
        rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
    fi
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCLI11_DIR="$BUILD/deps/share/cmake/CLI11" \
        -Dnlohmann_json_DIR="$BUILD/deps/share/cmake/nlohmann_json" \
        -DDOCTEST_INCLUDE_DIR="$BUILD/deps/include" \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
        -DBUILD_TESTING=ON -DQUORVANE_CLI=ON -DQUORVANE_BENCHMARKS=ON
    cmake --build "$BUILD"
}

# On the display: the windows are driven as the user drives them.
run_tests() {
    make_wine_prefix
    ctest --test-dir "$BUILD" --output-on-failure --timeout 600
}

install_packages "${PACKAGES[@]}"
# The zip and the package carry the release's time, not the build's.
SOURCE_DATE_EPOCH="$(source_date_epoch)"
export SOURCE_DATE_EPOCH
VERSION="$(sed -n 's/^project(quorvane-editor VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
build_project
DISPLAY_STARTED=1
start_display
run_tests
(cd "$BUILD" && cpack)
cmake --build "$BUILD" --target msi
# Last, the package as people use it (tests/windows-package.sh).
bash "$ROOT/tests/windows-package.sh" "$BUILD/quorvane-editor-$VERSION-win64.msi" "$BUILD"
ls -l "$BUILD"/app/quorvane-editor.exe "$BUILD"/cli/quorvane-state.exe "$BUILD"/quorvane-editor-*-win64.*
