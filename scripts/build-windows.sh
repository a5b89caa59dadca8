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
    wine wine64 nsis zip fonts-liberation xvfb xauth xdotool osslsigncode openssl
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
    trap 'wineserver -k 2>/dev/null || true; kill "$XVFB_PID" 2>/dev/null || true' EXIT
}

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

# The X window whose title matches $1 once it shows (a minute at most); $2
# names it in the complaint when it does not.
shown_window() {
    local id i
    for i in $(seq 60); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 1
    done
    echo "installer: $2 did not appear" >&2
    return 1
}

editor_window() { shown_window '^Quorvane Save State Editor$' "the editor's window"; }

# Ends the editor as Windows asks a program to close, and waits for it.
close_editor() {
    wine taskkill /im quorvane-editor.exe >/dev/null
    local i
    for i in $(seq 30); do
        xdotool search --onlyvisible --name '^Quorvane Save State Editor$' >/dev/null 2>&1 || return 0
        sleep 1
    done
    echo "installer: the editor did not close" >&2
    return 1
}

# A Windows path as Unix sees it in the Wine prefix.
unix_path() { winepath -u "$1" 2>/dev/null; }

# The registry hive and folders of an install for the current user (user) or
# for all users (all).
hive() { [ "$1" = all ] && echo HKLM || echo HKCU; }
install_dir() {
    if [ "$1" = all ]; then
        echo 'C:\Program Files\Quorvane Save State Editor'
    else
        echo "$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')\\Programs\\Quorvane Save State Editor"
    fi
}
start_menu() {
    local folder='%APPDATA%'
    [ "$1" = all ] && folder='%ProgramData%'
    echo "$(wine cmd /c echo "$folder" | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvane Save State Editor"
}

fail() { echo "installer: $*" >&2; exit 1; }

# Apps & features: what Windows lists for the program, with the types it reads.
check_uninstall_entry() {
    local mode="$1" dir="$2" entry
    entry="$(reg_query "$(hive "$mode")\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvane-editor")"
    for line in "DisplayName    REG_SZ    Quorvane Save State Editor" \
        "DisplayVersion    REG_SZ    ${VERSION}" \
        "Publisher    REG_SZ    Quorvane Save State Editor developers" \
        "DisplayIcon    REG_SZ    $dir\quorvane-editor.exe" \
        "InstallLocation    REG_SZ    $dir" \
        "UninstallString    REG_SZ    \"$dir\Uninstall.exe\"" \
        "QuietUninstallString    REG_SZ    \"$dir\Uninstall.exe\" /S" \
        "URLInfoAbout    REG_SZ    https://quorvane.example.org" \
        "NoModify    REG_DWORD    0x1" "NoRepair    REG_DWORD    0x1"; do
        grep -qxF "    $line" <<<"$entry" || fail "Apps & features lacks: $line"
    done
    grep -qE '^    EstimatedSize    REG_DWORD    0x[0-9a-f]{4,}$' <<<"$entry" ||
        fail "Apps & features has no size"
}

# The installed copy of `mode` at `dir`: its files, its Start-menu entry that
# starts the editor, its "Open with" for .st0 to .st9, its Apps & features.
check_installed() {
    local mode="$1" dir="$2" unix menu classes
    unix="$(unix_path "$dir")"
    menu="$(unix_path "$(start_menu "$mode")")"
    classes="$(hive "$mode")\\Software\\Classes"
    for file in quorvane-editor.exe quorvane-state.exe LICENSE.txt Uninstall.exe; do
        [ -f "$unix/$file" ] || fail "$file is missing in $dir"
    done
    [ -f "$menu/Quorvane Save State Editor.lnk" ] || fail "no Start-menu entry"
    # One look at the classes: every wine call starts Wine anew.
    local registered
    registered="$(reg_query "$classes" /s)"
    grep -qF "$dir\\quorvane-editor.exe\" \"%1\"" <<<"$registered" || fail "no open command"
    local long=HKEY_CURRENT_USER
    [ "$mode" = all ] && long=HKEY_LOCAL_MACHINE
    for digit in 0 1 2 3 4 5 6 7 8 9; do
        KEY="$long\\Software\\Classes\\.st$digit\\OpenWithProgids" awk '
            /^HKEY_/ { inside = ($0 == ENVIRON["KEY"]) }
            inside && $1 == "QuorvaneEditor.SaveState" { found = 1 }
            END { exit !found }' <<<"$registered" || fail ".st$digit is not associated"
    done
    check_uninstall_entry "$mode" "$dir"
}

# The Start-menu entry starts the editor.
check_start_menu_entry() {
    wine start "$(start_menu "$1")\\Quorvane Save State Editor.lnk"
    editor_window >/dev/null
    close_editor
}

# The registered "Open with" command opens a save state with its values: typed
# into and saved from the window, the file then holds every value the window
# showed, with the one typed.
check_open_with() {
    local command args state file window
    state="$(mktemp -d)"
    file="$state/slot.st3"
    head -c 9000 /dev/zero >"$file"
    wine "$2" set "$(winepath -w "$file")" --level 12 --lives 5 --shots 7 --up-down 128 --left-right 64
    command="$(wine reg query "$(hive "$1")\\Software\\Classes\\QuorvaneEditor.SaveState\\shell\\open\\command" /ve |
        tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')"
    eval "args=($command)"
    wine "${args[0]}" "${args[1]/\%1/$(winepath -w "$file")}" &
    local editor=$!
    window="$(editor_window)"
    xdotool windowfocus "$window"
    sleep 1
    xdotool key ctrl+a type --delay 100 200  # Up/Down, where the window starts
    xdotool key alt+f sleep 1 key s          # File > Save
    sleep 1
    close_editor
    wait "$editor"
    [ "$(od -An -tu1 -j8277 -N27 "$file" | tr -s ' \n' ' ')" = \
        " 12 0 5 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 200 0 64 " ] ||
        fail "Open with did not show the save state's values"
    rm -rf "$state"
}

# What a Windows system holds: the registry of the machine and the user, and
# the files on drive C outside Windows' own folder and the temporary files.
snapshot() {
    wine reg query 'HKLM\Software' /s | tr -d '\r' >"$1.machine"
    wine reg query 'HKCU\Software' /s | tr -d '\r' >"$1.user"
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -print |
        sort) >"$1.files"
}

same_as_before() {
    snapshot "$STATE/after"
    for part in machine user files; do
        diff "$STATE/before.$part" "$STATE/after.$part" >&2 || fail "$1 left this behind ($part)"
    done
}

# Presses a key in the installer's window (whose title some pages end with a
# blank) once it shows.
setup_key() {
    local id
    id="$(shown_window '^Quorvane Save State Editor Setup *$' "the installer's window")"
    xdotool windowfocus --sync "$id" key "$1"
}

# The registry as reg.exe prints it: in the console's code page.
reg_query() { wine reg query "$@" | tr -d '\r' | iconv -f CP437 -t UTF-8; }

# Runs the installer with these switches as typed into a command prompt (a
# folder after /D= is not quoted, spaces and all); its exit status. Without
# --no-wait it waits for every Wine program to end.
install() {
    local status=0 wait=1
    [ "$1" = --no-wait ] && { wait=0; shift; }
    # cmd waits for a window program, and hands on its status, only so.
    wine cmd /c "start /wait $(winepath -w "$INSTALLER") $*" || status=$?
    [ "$wait" = 0 ] || wineserver --wait
    return "$status"
}

# The uninstaller runs on from a copy of itself: done once its entry is gone.
uninstall() {
    local key
    key="$(hive "$2")\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvane-editor"
    wine "$(unix_path "$1")/Uninstall.exe" /S
    for _ in $(seq 60); do
        wine reg query "$key" >/dev/null 2>&1 || break
        sleep 1
    done
    wineserver --wait
}

# The installer as a user meets it, under Wine: silently and through its
# pages, for the current user and for all users, into a folder of one's own
# and upgraded there, while the editor runs, and cancelled; each time the
# uninstaller leaves the system as it was before, registry and files alike.
check_installer() {
    STATE="$(mktemp -d)"
    # A copy in a folder without blanks: the command line takes it unquoted.
    INSTALLER="$STATE/$(basename "$BUILD"/quorvane-editor-*-win64.exe)"
    cp "$BUILD"/quorvane-editor-*-win64.exe "$INSTALLER"
    # Names beyond ASCII reach Wine as they are.
    export LC_ALL=C.UTF-8
    snapshot "$STATE/before"
    local mine all custom='C:\Programme Ü\Quorvane'
    mine="$(install_dir user)"
    all="$(install_dir all)"

    # For the current user by default, without administrator rights; a silent
    # install shows no last page, so it starts nothing.
    install /S
    ! xdotool search --name '^Quorvane Save State Editor$' >/dev/null 2>&1 ||
        fail "a silent install started the editor"
    check_installed user "$mine"
    check_start_menu_entry user
    check_open_with user "$(unix_path "$mine")/quorvane-state.exe"
    # An upgrade while the editor runs stops before anything changes.
    local editor before
    before="$(sha256sum "$(unix_path "$mine")/quorvane-editor.exe")"
    wine "$(unix_path "$mine")/quorvane-editor.exe" &
    editor=$!
    editor_window >/dev/null
    if install --no-wait /S; then fail "an upgrade went on while the editor ran"; fi
    [ "$(sha256sum "$(unix_path "$mine")/quorvane-editor.exe")" = "$before" ] ||
        fail "an upgrade changed the copy of a running editor"
    check_installed user "$mine"
    close_editor
    wait "$editor" || true
    # Cancel on the first page leaves the copy there as it was.
    wine "$INSTALLER" &
    local setup=$!
    setup_key Escape
    sleep 1
    xdotool key Return  # "Are you sure you want to quit?" Yes
    wait "$setup" || true
    check_installed user "$mine"
    uninstall "$mine" user
    same_as_before "the uninstaller"

    # Into a folder of one's own, whose parent is new too; the next version
    # finds it there and goes there, leaving nothing elsewhere.
    install /S "/D=$custom"
    check_installed user "$custom"
    install /S
    check_installed user "$custom"
    [ ! -e "$(unix_path "$mine")" ] || fail "the upgrade left a copy in $mine"
    uninstall "$custom" user
    [ ! -e "$(unix_path 'C:\Programme Ü')" ] || fail "the uninstaller left C:\\Programme Ü"
    same_as_before "an upgrade in a folder of one's own"

    # For all users.
    install /S /ALLUSERS
    check_installed all "$all"
    check_start_menu_entry all
    uninstall "$all" all
    same_as_before "the uninstaller of an install for all users"

    # Through its pages with the keyboard: Welcome, License, Users, Folder,
    # then the last page starts the editor.
    wine "$INSTALLER" &
    setup=$!
    for _ in 1 2 3 4; do
        setup_key Return
        sleep 2
    done
    for _ in $(seq 60); do
        [ -f "$(unix_path "$mine")/Uninstall.exe" ] && break
        sleep 1
    done
    sleep 2
    setup_key Return  # Finish, Run
    editor_window >/dev/null || fail "the last page did not start the editor"
    wait "$setup" || true
    close_editor
    check_installed user "$mine"
    uninstall "$mine" user
    same_as_before "the uninstaller after an install through the pages"
    rm -rf "$STATE"
    echo "installer: for the current user and for all users, silently and through its pages," \
        "upgraded in a folder of one's own, refused while the editor runs, cancelled;" \
        "the uninstaller leaves nothing behind"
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
start_display
run_tests
(cd "$BUILD" && cpack)
check_installer
ls -l "$BUILD"/quorvane-editor.exe "$BUILD"/quorvane-state.exe "$BUILD"/quorvane-editor-*-win64.*
