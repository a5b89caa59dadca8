#!/usr/bin/env bash
# Builds quorvane-editor.exe and quorvane-state.exe for 64-bit Windows on
# Debian 12, runs the whole test suite under Wine, makes the zip and the
# installer, and has the installer tried as people use it (tests/installer.sh).
# Qt for Windows is built once from Debian's own qt6-base source, as
# static libraries, into a cache outside the clone (QUORVANE_CACHE, by default
# ~/.cache/quorvane) and reused from there.
source "$(dirname "$0")/common.sh"

PACKAGES=(
    cmake ninja-build dpkg-dev xz-utils
    qt6-base-dev qt6-base-dev-tools libcli11-dev nlohmann-json3-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine wine64 nsis zip fonts-liberation xvfb xauth xdotool x11-apps inotify-tools osslsigncode openssl
)

TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
# Only what the two programs and their tests use, optimised for size; the
# host's Qt tools (moc, rcc) must be the same version. The prefix built into
# the libraries is a fixed name, not the cache's path, and so are the source
# paths (see build_qt): programs linked with it are the same bytes on every
# machine. What stays on that the editor does not call itself: the native
# style and file dialog (and what the dialog class needs: item views, a
# file-system model, a completer), accessibility, HarfBuzz shaping, high DPI,
# drag and drop, style sheets, the clipboard; QProcess, QTemporaryDir and
# regular expressions for the tests. Some stay for Qt's own sake: the tool bar
# (Qt 6.4 builds its compatibility code for QToolBar whether it is on or
# off), FreeType (the offscreen platform of the widget tests draws with it),
# and spin boxes, input dialogs, tab bars and widgets, table views,
# dock widgets, progress bars, command link buttons and rubber bands (the
# native style draws them without asking whether they are there).
QT_OPTIONS=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/qt
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_optimize_size=ON -DFEATURE_optimize_full=OFF
    # Modules and system parts
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    # Core
    -DFEATURE_mimetype=OFF -DFEATURE_xmlstream=OFF -DFEATURE_xmlstreamreader=OFF
    -DFEATURE_xmlstreamwriter=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
    -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF -DFEATURE_islamiccivilcalendar=OFF
    -DFEATURE_sha3_fast=OFF -DFEATURE_zstd=OFF -DFEATURE_timezone=OFF -DFEATURE_future=OFF
    -DFEATURE_translation=OFF -DFEATURE_gestures=OFF
    -DFEATURE_transposeproxymodel=OFF -DFEATURE_concatenatetablesproxymodel=OFF
    # Gui
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_imageformat_bmp=OFF
    -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF -DFEATURE_movie=OFF
    -DFEATURE_picture=OFF -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF
    -DFEATURE_systemtrayicon=OFF -DFEATURE_whatsthis=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_tuiotouch=OFF -DFEATURE_imageio_text_loading=OFF
    -DFEATURE_image_heuristic_mask=OFF -DFEATURE_raster_64bit=OFF -DFEATURE_raster_fp=OFF
    # Widgets
    -DFEATURE_style_fusion=OFF -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_statusbar=OFF -DFEATURE_statustip=OFF -DFEATURE_sizegrip=OFF
    -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF
    -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_fontcombobox=OFF
    -DFEATURE_progressdialog=OFF
    -DFEATURE_errormessage=OFF -DFEATURE_wizard=OFF
    -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF
    -DFEATURE_textbrowser=OFF -DFEATURE_splashscreen=OFF -DFEATURE_undoview=OFF
    -DFEATURE_columnview=OFF -DFEATURE_tablewidget=OFF
    -DFEATURE_treewidget=OFF -DFEATURE_listwidget=OFF -DFEATURE_toolbox=OFF
    -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_keysequenceedit=OFF -DFEATURE_datawidgetmapper=OFF
    # Qt Test
    -DFEATURE_itemmodeltester=OFF
)

# What must stay on for the programs and their tests.
QT_NEEDED=(
    mainwindow menubar lineedit combobox groupbox label pushbutton messagebox filedialog
    validator style_windowsvista style_stylesheet accessibility harfbuzz highdpiscaling
    draganddrop clipboard shortcut settings commandlineparser process temporaryfile
    regularexpression
)

# The cache's folder for this Qt: a new version, other options, another
# toolchain or another way of building it each make a new one.
qt_prefix() {
    local key
    key="$({
        printf '%s\n' "$QT_VERSION" "${QT_OPTIONS[@]}"
        cat "$TOOLCHAIN"
        declare -f build_qt
    } | sha256sum | cut -c1-12)"
    echo "$CACHE/qt-${QT_VERSION%%+*}-windows-$key"
}

# Debian's qt6-base source of the installed version, fetched with a private
# sources list and state so that the system's apt setup stays as it is.
fetch_qt_source() {
    local work="$1" mirror
    mirror="$(debian_mirror)"
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
    echo "deb-src $mirror $CODENAME main" >"$work/apt/sources.list"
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
    echo "Building Qt $QT_VERSION for Windows into $prefix (once; about 20 minutes)"
    work="$(mktemp -d)"
    fetch_qt_source "$work"
    # Nothing of this build's folder or time goes into the libraries: the
    # times they keep (of their compressed MIME data and resources) are those
    # of Qt's own source package.
    local paths="-ffile-prefix-map=$work/src/qt6-base=/qt/src -ffile-prefix-map=$work/build=/qt/build"
    local -x SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l "$work/src/qt6-base/debian/changelog" -STimestamp)"
    cmake -S "$work/src/qt6-base" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_C_FLAGS="$paths" -DCMAKE_CXX_FLAGS="$paths" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${QT_OPTIONS[@]}"
    # A feature switched off takes those that need it with it: what the
    # programs use must have stayed on.
    local feature
    for feature in "${QT_NEEDED[@]}"; do
        grep -qx "QT_FEATURE_$feature:INTERNAL=ON" "$work/build/CMakeCache.txt" ||
            { echo "Qt for Windows: feature $feature is off; a switch above needs it" >&2; exit 1; }
    done
    cmake --build "$work/build"
    rm -rf "$prefix"
    cmake --install "$work/build" --prefix "$prefix"
    touch "$prefix/.complete"  # an interrupted install is built again
    rm -rf "$work"
}

BUILD="$ROOT/build-windows"
export WINEPREFIX="$BUILD/wine"
export WINEDEBUG=-all
# No .NET or HTML engine offered to install: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps QT_* of the host for itself and hands WINEQT_* over as QT_*: the
# tests print to the console rather than to a debugger.
export WINEQT_FORCE_STDERR_LOGGING=1

# The header-only libraries of the command-line companion, apart from the
# host's /usr/include so that the cross compiler never sees Linux headers.
stage_headers() {
    local deps="$BUILD/deps"
    rm -rf "$deps"
    mkdir -p "$deps/include" "$deps/share/cmake"
    cp -r /usr/include/CLI /usr/include/nlohmann "$deps/include/"
    cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
}

# A Wine prefix of our own, without Windows' fonts: where Arial is missing,
# the editor falls back to the fonts made with its metrics.
make_wine_prefix() {
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    wineboot --init
    wineserver --wait
}

# A virtual display of our own for the tests and the installer check, with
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
    local prefix
    prefix="$(qt_prefix)"
    stage_headers
    # A build made with another Qt starts afresh: CMake keeps its toolchain.
    if [ -f "$BUILD/CMakeCache.txt" ] && ! grep -qx \
        "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$prefix/lib/cmake/Qt6/qt.toolchain.cmake" "$BUILD/CMakeCache.txt"; then
        rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
    fi
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCLI11_DIR="$BUILD/deps/share/cmake/CLI11" \
        -Dnlohmann_json_DIR="$BUILD/deps/share/cmake/nlohmann_json" \
        -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
        -DBUILD_TESTING=ON -DQUORVANE_CLI=ON
    cmake --build "$BUILD"
}

# On the display: the captions are measured in Windows' own windows.
run_tests() {
    make_wine_prefix
    ctest --test-dir "$BUILD" --output-on-failure --timeout 600
}

install_packages "${PACKAGES[@]}"
# The zip and the installer carry the release's time, not the build's.
SOURCE_DATE_EPOCH="$(source_date_epoch)"
export SOURCE_DATE_EPOCH
# The Qt built for Windows is of the same version as the host's Qt tools.
QT_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
VERSION="$(sed -n 's/^project(quorvane-editor VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
build_qt
build_project
DISPLAY_STARTED=1
start_display
run_tests
(cd "$BUILD" && cpack)
# Last, the installer as people use it (tests/installer.sh).
bash "$ROOT/tests/installer.sh" "$(ls "$BUILD"/quorvane-editor-*-win64.exe)" "$VERSION"
ls -l "$BUILD"/quorvane-editor.exe "$BUILD"/quorvane-state.exe "$BUILD"/quorvane-editor-*-win64.*
