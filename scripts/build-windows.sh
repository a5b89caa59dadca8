#!/usr/bin/env bash
# Builds quorvane-editor.exe and quorvane-state.exe for 64-bit Windows on
# Debian 12, runs the whole test suite under Wine and makes the zip and the
# installer. Qt for Windows is built once from Debian's own qt6-base source, as
# static libraries, into a cache outside the clone (QUORVANE_CACHE, by default
# ~/.cache/quorvane) and reused from there.
source "$(dirname "$0")/common.sh"

PACKAGES=(
    cmake ninja-build dpkg-dev xz-utils
    qt6-base-dev qt6-base-dev-tools libcli11-dev nlohmann-json3-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis zip
)

QT_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
CACHE="${QUORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane}"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
# Only what the two programs and their tests use; the host's Qt tools (moc, rcc)
# must be the same version.
QT_OPTIONS=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_zstd=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
)

qt_prefix() {
    local key
    key="$(printf '%s\n' "$QT_VERSION" "${QT_OPTIONS[@]}" | cat - "$TOOLCHAIN" | sha256sum | cut -c1-12)"
    echo "$CACHE/qt-${QT_VERSION%%+*}-windows-$key"
}

# Debian's qt6-base source of the installed version, fetched with a private
# sources list and state so that the system's apt setup stays as it is. The
# mirror is the one the system already uses.
fetch_qt_source() {
    local work="$1" codename mirror
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    mirror="$(
        {
            cat /etc/apt/sources.list.d/*.sources
            awk -v s="$codename" '$1 == "deb" && $3 == s { print "URIs: " $2; print "Suites: " s }' \
                /etc/apt/sources.list /etc/apt/sources.list.d/*.list
        } 2>/dev/null | awk -v s="$codename" '
            /^URIs:/ { uri = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s && found == "") found = uri }
            END { print found }'
    )" || true
    [ -n "$mirror" ] || { echo "no Debian mirror for $codename in the apt sources" >&2; exit 1; }
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
    echo "deb-src $mirror $codename main" >"$work/apt/sources.list"
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/apt/sources.list"
        -o Dir::Etc::SourceParts=/dev/null -o "Dir::State=$work/apt"
        -o "Dir::Cache=$work/apt/cache" -o APT::Sandbox::User=root)
    "${apt[@]}" update
    (cd "$work/src" && "${apt[@]}" source --download-only "qt6-base=$QT_VERSION")
    dpkg-source -x "$work/src"/qt6-base_*.dsc "$work/src/qt6-base"
}

build_qt() {
    local prefix work
    prefix="$(qt_prefix)"
    if [ -f "$prefix/.complete" ]; then
        echo "Qt for Windows from the cache: $prefix"
        return 0
    fi
    echo "Building Qt $QT_VERSION for Windows into $prefix (once; 20 to 30 minutes)"
    work="$(mktemp -d)"
    fetch_qt_source "$work"
    cmake -S "$work/src/qt6-base" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${QT_OPTIONS[@]}"
    cmake --build "$work/build"
    rm -rf "$prefix"
    cmake --install "$work/build"
    touch "$prefix/.complete"  # an interrupted install is built again
    rm -rf "$work"
}

install_packages
QT_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
build_qt
