#!/usr/bin/env bash
# The Windows installer as people use it, under Wine: silently and through its
# pages (keys and the mouse), for the current user and for all users, into a
# folder of one's own and upgraded there, with a second copy for the other
# users, while the editor runs or another program holds a file, cancelled,
# started by a short name, and each time the uninstaller leaves the system as
# it was. Each case is a function below; the first that fails ends the run.
#
# tests/installer.sh INSTALLER VERSION    with WINEPREFIX and DISPLAY set, as
# scripts/build-windows.sh sets them; ONLY=case runs the cases whose names
# hold it.
set -euo pipefail
SOURCE="$(winepath -w "$1" 2>/dev/null)" || { echo "installer: no installer given" >&2; exit 2; }
VERSION="$2"
STATE="$(mktemp -d)"
trap 'rm -rf "$STATE"' EXIT
# A copy in a folder without blanks: the command line takes it unquoted.
INSTALLER="$STATE/$(basename "$1")"
cp "$1" "$INSTALLER"
# Names beyond ASCII reach Wine as they are.
export LC_ALL=C.UTF-8
unset SOURCE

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
        "UninstallString    REG_SZ    \"$dir\Uninstall.exe\" _?=$dir" \
        "QuietUninstallString    REG_SZ    \"$dir\Uninstall.exe\" /S _?=$dir" \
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
uninstall() { uninstall_program "$(unix_path "$1")/Uninstall.exe" "$2"; }

# The same for the uninstaller named as Wine takes it (a Windows path, short
# names and all) and the mode of its copy.
uninstall_program() {
    local key
    key="$(hive "$2")\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvane-editor"
    wine "$1" /S
    for _ in $(seq 60); do
        wine reg query "$key" >/dev/null 2>&1 || break
        sleep 1
    done
    wineserver --wait
}


# Runs a Windows program (its Windows path) with these switches as a batch
# file would, waiting for it; its exit status, as the shell sees it (modulo
# 256: 740 is 228).
# Without --no-wait, it also waits for every Wine program to end.
run_waiting() {
    local status=0 wait=1
    [ "$1" = --no-wait ] && { wait=0; shift; }
    local program="$1"
    shift
    printf '@start /wait "" "%s" %s\r\n@exit /b %%errorlevel%%\r\n' "$program" "$*" >"$STATE/run.bat"
    wine cmd /c "$(winepath -w "$STATE/run.bat")" || status=$?
    [ "$wait" = 0 ] || wineserver --wait
    return "$status"
}

# The uninstaller of the copy in `dir` run in place (_?=), so that it is the
# one that ends, with the switches given.
uninstall_in_place() {
    local wait=()
    [ "$1" = --no-wait ] && { wait=(--no-wait); shift; }
    local dir="$1"
    shift
    run_waiting "${wait[@]}" "$dir\\Uninstall.exe" "$* _?=$dir"
}

readonly ELEVATION_REQUIRED=$((740 % 256))

# A Windows program that holds the file $1 open for reading, sharing it with
# no writer, until it is ended; made here with the cross compiler.
hold_file() {
    [ -f "$STATE/hold.exe" ] || {
        printf '%s\n' '#include <windows.h>' \
            'int wmain(int argc, wchar_t** argv) {' \
            '    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);' \
            '    if (file == INVALID_HANDLE_VALUE) return 1;' \
            '    Sleep(INFINITE);' \
            '    return 0;' \
            '}' >"$STATE/hold.c"
        x86_64-w64-mingw32-gcc -municode -O2 -o "$STATE/hold.exe" "$STATE/hold.c"
    }
    wine "$STATE/hold.exe" "$1" &
    HOLDER=$!
    sleep 2
}

release_file() {
    kill "$HOLDER" 2>/dev/null || true
    wait "$HOLDER" 2>/dev/null || true
    wineserver --wait
}

# --- The cases ---------------------------------------------------------------

# For the current user by default, without administrator rights; a silent
# install shows no last page, so it starts nothing. Its Start-menu entry and
# "Open with" work.
case_current_user() {
    install /S
    ! xdotool search --name '^Quorvane Save State Editor$' >/dev/null 2>&1 ||
        fail "a silent install started the editor"
    check_installed user "$MINE"
    check_start_menu_entry user
    check_open_with user "$(unix_path "$MINE")/quorvane-state.exe"
    uninstall "$MINE" user
    same_as_before "the uninstaller"
}

# An upgrade while the editor runs stops before anything changes; Cancel on
# the first page leaves the copy as it was.
case_upgrade_while_running() {
    install /S
    local editor before
    before="$(sha256sum "$(unix_path "$MINE")/quorvane-editor.exe")"
    wine "$(unix_path "$MINE")/quorvane-editor.exe" &
    editor=$!
    editor_window >/dev/null
    local status=0
    install --no-wait /S || status=$?
    [ "$status" = 5 ] || fail "an upgrade while the editor ran ended with $status, not 5"
    [ "$(sha256sum "$(unix_path "$MINE")/quorvane-editor.exe")" = "$before" ] ||
        fail "an upgrade changed the copy of a running editor"
    check_installed user "$MINE"
    close_editor
    wait "$editor" || true
    wine "$INSTALLER" &
    local setup=$!
    setup_key Escape
    sleep 1
    xdotool key Return  # "Are you sure you want to quit?" Yes
    wait "$setup" || true
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "the uninstaller after a refused upgrade"
}

# The uninstaller asks while the editor runs, and removes nothing then; it
# never says it is done when it is not.
case_uninstall_while_running() {
    install /S
    local editor status=0
    wine "$(unix_path "$MINE")/quorvane-editor.exe" &
    editor=$!
    editor_window >/dev/null
    uninstall_in_place --no-wait "$MINE" /S || status=$?
    [ "$status" = 5 ] || fail "a silent uninstall while the editor ran ended with $status, not 5"
    check_installed user "$MINE"
    # Through its pages: the question, Cancel.
    wine "$(unix_path "$MINE")/Uninstall.exe" &
    local setup=$!
    local id
    id="$(shown_window '^Quorvane Save State Editor Uninstall *$' "the uninstaller's question")"
    xdotool windowfocus --sync "$id" key Escape
    wait "$setup" || true
    check_installed user "$MINE"
    close_editor
    wait "$editor" || true
    uninstall "$MINE" user
    same_as_before "the uninstaller once the editor was closed"
}

# A program holding a file of the copy is not the editor running: the
# installer and the uninstaller say which file, and change nothing.
case_file_held_by_another_program() {
    install /S
    hold_file "$MINE\\quorvane-state.exe"
    local status=0
    install --no-wait /S || status=$?
    [ "$status" = 32 ] || fail "an upgrade with a file held ended with $status, not 32 (a held file)"
    status=0
    uninstall_in_place --no-wait "$MINE" /S || status=$?
    [ "$status" = 32 ] || fail "an uninstall with a file held ended with $status, not 32"
    release_file
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "the uninstaller once the file was let go"
}

# Into a folder of one's own, whose parent is new too; the next version
# finds it there and goes there, leaving nothing elsewhere.
case_folder_of_ones_own() {
    local custom='C:\Programme Ü\Quorvane'
    install /S "/D=$custom"
    check_installed user "$custom"
    install /S
    check_installed user "$custom"
    [ ! -e "$(unix_path "$MINE")" ] || fail "the upgrade left a copy in $MINE"
    uninstall "$custom" user
    [ ! -e "$(unix_path 'C:\Programme Ü')" ] || fail "the uninstaller left C:\\Programme Ü"
    same_as_before "an upgrade in a folder of one's own"
}

# For all users; its uninstaller asks for administrator rights, and refuses
# when they are not given.
case_all_users() {
    install /S /ALLUSERS
    check_installed all "$ALL"
    check_start_menu_entry all
    local status=0
    QUORVANE_SETUP_STANDARD_USER=refused uninstall_in_place "$ALL" /S || status=$?
    [ "$status" = "$ELEVATION_REQUIRED" ] ||
        fail "a standard user's uninstall for all users ended with $status, not 740"
    check_installed all "$ALL"
    # Given the rights when it asks: it starts again with them, and removes.
    QUORVANE_SETUP_STANDARD_USER=1 uninstall "$ALL" all
    same_as_before "the uninstaller of an install for all users"
}

# Started by its short (8.3) name, the uninstaller of the copy for all users
# still knows it for that copy.
case_uninstall_by_short_name() {
    install /S /ALLUSERS
    local short
    printf '@for %%%%I in ("%s\\Uninstall.exe") do @echo %%%%~sI\r\n' "$ALL" >"$STATE/short.bat"
    wine cmd /c "$(winepath -w "$STATE/short.bat")" >"$STATE/short" 2>/dev/null
    short="$(tr -d '\r' <"$STATE/short")"
    [[ "$short" == *~* ]] || fail "no short name for $ALL\\Uninstall.exe: $short"
    uninstall_program "$short" all
    same_as_before "the uninstaller started by its short name"
}

# One copy for the current user and one for all users, as two accounts
# leave them: each mode upgrades its own copy where it is, and never the
# other's.
case_two_copies() {
    local tools='C:\Tools\QV'
    install /S
    install /S /ALLUSERS "/D=$tools"
    check_installed user "$MINE"
    check_installed all "$tools"
    install /S /ALLUSERS
    check_installed all "$tools"
    check_installed user "$MINE"
    [ ! -e "$(unix_path "$ALL")" ] || fail "an upgrade for all users went to $ALL"
    install /S /CURRENTUSER
    check_installed user "$MINE"
    check_installed all "$tools"
    install /S
    check_installed user "$MINE"
    check_installed all "$tools"
    uninstall "$MINE" user
    check_installed all "$tools"
    uninstall "$tools" all
    same_as_before "two copies, each uninstalled"
}

# Once the copy is in `dir`: Finish on the last page starts the editor, which
# is then closed.
finish_and_run() {
    for _ in $(seq 60); do
        [ -f "$(unix_path "$1")/Uninstall.exe" ] && break
        sleep 1
    done
    sleep 2
    setup_key Return  # Finish, Run
    editor_window >/dev/null || fail "the last page did not start the editor"
}

# Through its pages with the keyboard: Welcome, License, Users, Folder,
# then the last page starts the editor.
case_pages() {
    wine "$INSTALLER" &
    local setup=$!
    for _ in 1 2 3 4; do
        setup_key Return
        sleep 2
    done
    finish_and_run "$MINE"
    wait "$setup" || true
    close_editor
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "the uninstaller after an install through the pages"
}

# A folder given with /D= stays on the folder page, also after Back and
# Next; and there it goes.
case_folder_kept_on_the_pages() {
    local mine='C:\Mine\QV'
    printf '@start /wait "" "%s" /D=%s\r\n' "$(winepath -w "$INSTALLER")" "$mine" >"$STATE/pages.bat"
    wine cmd /c "$(winepath -w "$STATE/pages.bat")" &
    local setup=$!
    for key in Return Return Return alt+b Return Return; do  # to Folder, Back, Next, Install
        setup_key "$key"
        sleep 2
    done
    finish_and_run "$mine"
    wait "$setup" || true
    close_editor
    check_installed user "$mine"
    uninstall "$mine" user
    same_as_before "an install into the folder given"
}

# The instance started with administrator rights begins at the folder page
# and offers no Back: Back would close it with nothing installed.
case_elevated_has_no_back() {
    wine "$INSTALLER" /ALLUSERS /ELEVATED &
    local setup=$!
    setup_key alt+b
    sleep 2
    xdotool search --onlyvisible --name '^Quorvane Save State Editor Setup *$' >/dev/null 2>&1 ||
        fail "Back closed the installer started with administrator rights"
    setup_key Escape
    sleep 1
    xdotool key Return  # "Are you sure you want to quit?" Yes
    wait "$setup" || true
    wineserver --wait
    same_as_before "a cancelled install for all users"
}

# "/?" tells the switches and installs nothing.
case_switches() {
    # Into a file: Wine's server, started here, would hold a pipe open.
    wine "$INSTALLER" '/?' >"$STATE/said" 2>/dev/null
    local said
    said="$(tr -d '\r' <"$STATE/said")"
    for switch in /S /CURRENTUSER /ALLUSERS /D=FOLDER; do
        grep -qF -- "$switch" <<<"$said" || fail "/? does not tell $switch: $said"
    done
    wineserver --wait
    same_as_before "/?"
}

snapshot "$STATE/before"
MINE="$(install_dir user)"
ALL="$(install_dir all)"
for name in $(declare -F | sed -n 's/^declare -f case_//p'); do
    [ -n "${ONLY:-}" ] && [[ "$name" != *"$ONLY"* ]] && continue
    "case_$name"
    echo "installer: $name"
done
echo "installer: every case held"
