#!/usr/bin/env bash
# The Windows installer as people use it, under Wine: silently and through its
# pages (keys and the mouse), for the current user and for all users, into a
# folder of one's own and upgraded there, with a second copy for the other
# users, while the editor runs or another program holds a file, cancelled,
# started by a short name, through another drive letter, onto a nearly full
# drive, with a file held, by the commands it registers, and each time the
# uninstaller leaves the system as it was. Each case is a function below; the
# first that fails ends the run, naming the case, the step and what was seen.
# Every step waits for the window or the state it needs, not for a time.
#
# tests/installer.sh INSTALLER VERSION    with WINEPREFIX and DISPLAY set, as
# scripts/build-windows.sh sets them; ONLY=case runs the cases whose names
# hold it; SHOT=FILE keeps a picture of the screen (xwd) as a case fails.
set -Eeuo pipefail
CASE=setup
# A command that fails where no check names it: the case and the step.
trap 'echo "installer: $CASE: this step failed with status $?: $BASH_COMMAND (line $LINENO)" >&2' ERR
[ -f "${1:-}" ] || { echo "installer: no installer given" >&2; exit 2; }
VERSION="$2"
STATE="$(mktemp -d)"
# After a failed case, the copies it left are removed, so that the next run
# starts as this one did.
leave() {
    local status=$?
    trap - ERR
    if [ "$status" != 0 ] && [ "$CASE" != setup ]; then
        wineserver -k 2>/dev/null || true
        for mode in user all; do
            (registered_uninstall "$mode") >/dev/null 2>&1 || true
        done
        umount "$STATE/small" 2>/dev/null || true
        rm -f "$WINEPREFIX/dosdevices/r:" "$WINEPREFIX/dosdevices/s:" "$WINEPREFIX/dosdevices/p:"
        # And whatever else the case left on drive C (folders it made).
        if grep -qx './users' "$STATE/before.files" 2>/dev/null; then
            drive_c_files | comm -13 "$STATE/before.files" - | while IFS= read -r path; do
                rm -rf "${WINEPREFIX:?}/drive_c/$path"
            done
        fi
    fi
    rm -rf "$STATE"
}
trap leave EXIT
# A copy in a folder without blanks: the command line takes it unquoted.
INSTALLER="$STATE/$(basename "$1")"
cp "$1" "$INSTALLER"
# Names beyond ASCII reach Wine as they are.
export LC_ALL=C.UTF-8
# Wine mirrors Start-menu shortcuts into this machine's menus, and forgets
# them only at its next start: no Windows has that, and it would litter the
# account that runs the check.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

# What the editor says when Wine's desktop process has failed and no program
# can make a window.
readonly NO_WINDOW='cannot make its window'

# The X window whose title matches $1 once it shows (a minute at most); $2
# names it in the complaint when it does not. With $3, the wait also ends,
# without a window, once that file (a program's error output) says NO_WINDOW.
shown_window() {
    local id i
    for i in $(seq 240); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)" || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ -n "${3:-}" ] && grep -qF "$NO_WINDOW" "$3" && return 1
        sleep 0.25
    done
    echo "installer: $CASE: $2 did not appear" >&2
    return 1
}

# Window titles: some of the installer's pages end theirs with a blank.
readonly EDITOR_TITLE='^Quorvane Save State Editor$' SETUP_TITLE='^Quorvane Save State Editor Setup *$'
editor_window() { shown_window "$EDITOR_TITLE" "the editor's window"; }

# Ends the editor as Windows asks a program to close, and waits until no
# editor process is left.
close_editor() {
    wine taskkill /im quorvane-editor.exe >/dev/null 2>&1 || true
    local i
    # Its window may outlast its process a moment.
    for i in $(seq 120); do
        if ! wine tasklist 2>/dev/null | grep -qi '^quorvane-editor.exe' &&
            ! xdotool search --onlyvisible --name "$EDITOR_TITLE" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.25
    done
    echo "installer: $CASE: the editor did not close" >&2
    return 1
}

# Starts the editor $1 (as Wine takes it) with the arguments after it, and
# returns once its window (EDITOR_WINDOW) shows. Now and then
# Wine's desktop process fails to start, and then no program can make a
# window (NO_WINDOW). The editor is then ended and started again.
start_editor() {
    local try
    for try in 1 2 3; do
        : >"$STATE/editor.err"
        wine "$@" 2> >(tee -a "$STATE/editor.err" >&2) &
        EDITOR_PID=$!
        EDITOR_WINDOW="$(shown_window "$EDITOR_TITLE" "the editor's window" "$STATE/editor.err")" && return 0
        grep -qF "$NO_WINDOW" "$STATE/editor.err" || fail "the editor's window did not appear"
        echo "installer: $CASE: Wine could not make the editor's window (try $try of 3)" >&2
        kill -KILL "$EDITOR_PID" 2>/dev/null || true
        wait "$EDITOR_PID" || true
    done
    fail "Wine could not make the editor's window"
}

# Closes the editor start_editor started.
stop_editor() {
    close_editor
    wait "$EDITOR_PID" || true
}

readonly UNINSTALL_KEY='Software\Microsoft\Windows\CurrentVersion\Uninstall\quorvane-editor'

# A Windows path as Unix sees it in the Wine prefix.
# Paths are turned from Windows to Unix and back here, not by winepath: it is
# a Wine program, and one of them fails now and then (seen in CI) while
# another Wine is ending. Drive letters are links in dosdevices; Z: is /.
unix_path() {
    local drive="${1:0:1}" rest="${1:2}"
    printf '%s/dosdevices/%s:%s\n' "$WINEPREFIX" "${drive,,}" "${rest//\\//}"
}
windows_path() {
    local path
    path="$(realpath -m "$1")"
    printf 'Z:%s\n' "${path//\//\\}"
}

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

fail() { echo "installer: $CASE: $*" >&2; [ -z "${SHOT:-}" ] || xwd -silent -root >"$SHOT"; exit 1; }

# Apps & features: what Windows lists for the program, with the types it reads.
check_uninstall_entry() {
    local mode="$1" dir="$2" entry
    entry="$(reg_query "$(hive "$mode")\\${UNINSTALL_KEY}")"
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
    # In KiB, every file installed counted.
    local size installed
    size="$(sed -n 's/^    EstimatedSize    REG_DWORD    0x\([0-9a-f]*\)$/\1/p' <<<"$entry")"
    installed="$(($(du -b -c "$(unix_path "$dir")"/* | tail -n 1 | cut -f1) / 1024))"
    [ -n "$size" ] && [ "$((16#$size))" -ge "$installed" ] ||
        fail "Apps & features gives a size of ${size:-none} (hex), not the $installed KiB installed"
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
    # The keys at one go: every wine call starts Wine anew, and all of the
    # machine's classes take seconds. A reg that cmd could not start (errorlevel
    # 9009; a key not found is 1) makes the batch end with 9009, which
    # wine_cmd runs again.
    local registered status=0
    {
        printf '@reg query "%s\\QuorvaneEditor.SaveState" /s\r\n' "$classes"
        printf '@if errorlevel 9009 set unstarted=1\r\n'
        for digit in 0 1 2 3 4 5 6 7 8 9; do
            printf '@reg query "%s\\.st%s\\OpenWithProgids"\r\n' "$classes" "$digit"
            printf '@if errorlevel 9009 set unstarted=1\r\n'
        done
        printf '@if defined unstarted exit /b 9009\r\n'
    } >"$STATE/classes.bat"
    registered="$(wine_cmd --no-wait "$(windows_path "$STATE/classes.bat")" 2>"$STATE/classes.err" |
        tr -d '\r' | iconv -f CP437 -t UTF-8)" || status=$?
    # wine_cmd's word on a try, for the log; what reg said besides, for a failure.
    grep '^installer: ' "$STATE/classes.err" >&2 || true
    local said
    said="$(tr -d '\r' <"$STATE/classes.err" | { grep -v '^installer: \|Unable to find' || true; } |
        awk '!seen[$0]++' | head -3 | tr '\n' ' ')"
    [ "$status" != "$NOT_STARTED" ] || fail "Wine's cmd could not start reg${said:+ (said: $said)}"
    grep -qF "$dir\\quorvane-editor.exe\" \"%1\"" <<<"$registered" || fail "no open command${said:+ (said: $said)}"
    local long=HKEY_CURRENT_USER
    [ "$mode" = all ] && long=HKEY_LOCAL_MACHINE
    for digit in 0 1 2 3 4 5 6 7 8 9; do
        KEY="$long\\Software\\Classes\\.st$digit\\OpenWithProgids" awk '
            /^HKEY_/ { inside = ($0 == ENVIRON["KEY"]) }
            inside && $1 == "QuorvaneEditor.SaveState" { found = 1 }
            END { exit !found }' <<<"$registered" || fail ".st$digit is not associated${said:+ (said: $said)}"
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
    local command args state file
    state="$(mktemp -d)"
    file="$state/slot.st3"
    head -c 9000 /dev/zero >"$file"
    wine "$2" set "$(windows_path "$file")" --level 12 --lives 5 --shots 7 --up-down 128 --left-right 64
    command="$(wine reg query "$(hive "$1")\\Software\\Classes\\QuorvaneEditor.SaveState\\shell\\open\\command" /ve |
        tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')"
    eval "args=($command)"
    # The window shows the file's values once the editor has read it.
    inotifywait -e close_nowrite -t 60 "$file" >/dev/null 2>"$state/watch" &
    local watch=$!
    until grep -q 'Watches established' "$state/watch"; do sleep 0.1; done
    start_editor "${args[0]}" "${args[1]/\%1/$(windows_path "$file")}"
    wait "$watch" || fail "Open with: the editor did not read the save state"
    settled "$EDITOR_WINDOW" "Open with"
    # Up/Down, where the window starts; then File > Save.
    xdotool windowfocus --sync "$EDITOR_WINDOW" key ctrl+a type --delay 100 200
    file_menu_item "$EDITOR_WINDOW" s
    local expected=" 12 0 5 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 200 0 64 " seen
    for _ in $(seq 60); do
        seen="$(od -An -tu1 -j8277 -N27 "$file" | tr -s ' \n' ' ')"
        [ "$seen" = "$expected" ] && break
        sleep 0.5
    done
    close_editor
    wait "$EDITOR_PID"
    [ "$seen" = "$expected" ] ||
        fail "Open with, then Up/Down 200 and Save: bytes 8277-8303 hold$seen, not$expected"
    rm -rf "$state"
}

# Chooses the item of key $2 in the File menu of the editor's window $1,
# once the menu shows.
file_menu_item() {
    xdotool windowfocus --sync "$1" key alt+f
    for _ in $(seq 60); do
        # The menu: a second window of the editor's, without a title.
        if [ "$(xdotool search --onlyvisible --classname '^quorvane-editor\.exe$' 2>/dev/null |
            wc -l)" -gt 1 ]; then
            xdotool key "$2"
            return 0
        fi
        sleep 0.25
    done
    fail "the editor's File menu did not open"
}

# What a Windows system holds: the registry of the machine and the user, and
# the files on drive C outside Windows' own folder, the temporary folders
# too: nothing of the installer's or the uninstaller's may stay there.
# The registry is read from Wine's files (reg.exe takes seconds for it), which
# hold all of it once Wine has ended; without the times keys were written.
snapshot() {
    timeout 120 wineserver --wait || fail "Wine programs still ran when the system was to be compared"
    software_keys "$WINEPREFIX/system.reg" >"$1.machine"
    software_keys "$WINEPREFIX/user.reg" >"$1.user"
    drive_c_files >"$1.files"
}

drive_c_files() {
    (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort)
}

software_keys() {
    awk '/^\[/ { keep = /^\[Software\\\\/; sub(/\] [0-9]+$/, "]") } /^#time=/ { next } keep' "$1"
}

same_as_before() {
    snapshot "$STATE/after"
    for part in machine user files; do
        diff "$STATE/before.$part" "$STATE/after.$part" >&2 || fail "$1 left this behind ($part)"
    done
}

# What a window shows, as a checksum of its picture; empty once it is gone.
window_look() {
    xwd -silent -id "$1" >"$STATE/look" 2>/dev/null || return 0
    md5sum <"$STATE/look" | cut -c1-32
}

# A window that shows the same for half a second.
settled() {
    local id="$1" before now
    before="$(window_look "$id")"
    for _ in $(seq 60); do
        [ -n "$before" ] || fail "$2: the window is gone"
        sleep 0.5
        now="$(window_look "$id")"
        [ "$now" = "$before" ] && return 0
        before="$now"
    done
    fail "$2: the window kept changing"
}

# Escape in the installer's window, then Yes to "Are you sure you want to
# quit?" once it shows; returns when the installer's windows are gone.
quit_setup() {
    local id question=""
    id="$(shown_window "$SETUP_TITLE" "the installer's window")"
    settled "$id" "before Escape"
    xdotool windowfocus --sync "$id" key Escape
    for _ in $(seq 120); do
        question="$(xdotool search --onlyvisible --name "$SETUP_TITLE" 2>/dev/null | grep -vx "$id" | head -1 || true)"
        [ -n "$question" ] && break
        sleep 0.25
    done
    [ -n "$question" ] || fail "Escape did not ask whether to quit"
    settled "$question" "the question whether to quit"
    xdotool windowfocus --sync "$question" key Return
    for _ in $(seq 120); do
        xdotool search --onlyvisible --name "$SETUP_TITLE" >/dev/null 2>&1 || return 0
        sleep 0.25
    done
    fail "Yes to the question whether to quit did not close the installer"
}

# Presses a key in the installer's window (whose title some pages end with a
# blank) once it shows and has settled, then waits until it shows something
# else (the next page) and has settled again, or has closed; $2 names the
# step in a complaint.
setup_key() {
    local id before now step="${2:-key $1}"
    id="$(shown_window "$SETUP_TITLE" "the installer's window")"
    settled "$id" "$step"
    before="$(window_look "$id")"
    xdotool windowfocus --sync "$id" key "$1"
    for _ in $(seq 120); do
        now="$(window_look "$id")"
        if [ -z "$now" ] || [ "$now" != "$before" ]; then
            [ -z "$now" ] || settled "$id" "$step"
            return 0
        fi
        sleep 0.25
    done
    fail "$step: the installer's window did not change"
}

# cmd /c with this command line; its exit status. Without --no-wait, it also
# waits for every Wine program to end. Now and then (seen in CI) Wine's cmd
# cannot start a program (start.exe, reg.exe) at all: it says so and ends
# with 9009, which the shell sees as 49. Nothing of ours ran then (the
# installer never ends with 49), so the command line is run again.
readonly NOT_STARTED=$((9009 % 256))
wine_cmd() {
    local status try wait=1
    [ "$1" = --no-wait ] && { wait=0; shift; }
    for try in 1 2 3; do
        status=0
        wine cmd /c "$1" || status=$?
        [ "$status" = "$NOT_STARTED" ] || break
        echo "installer: $CASE: Wine's cmd could not start a program (try $try of 3)" >&2
        sleep 1
    done
    [ "$wait" = 0 ] || wineserver --wait
    return "$status"
}

# The registry as reg.exe prints it: in the console's code page.
reg_query() { wine reg query "$@" | tr -d '\r' | iconv -f CP437 -t UTF-8; }

# Runs the installer with these switches as typed into a command prompt (a
# folder after /D= is not quoted, spaces and all); its exit status. Without
# --no-wait it waits for every Wine program to end.
install() {
    local wait=()
    [ "$1" = --no-wait ] && { wait=(--no-wait); shift; }
    # cmd waits for a window program, and hands on its status, only so.
    wine_cmd "${wait[@]}" "start /wait $(windows_path "$INSTALLER") $*"
}

# The uninstaller runs on from a copy of itself: done once every Wine program has ended.
uninstall() { uninstall_program "$(unix_path "$1")/Uninstall.exe" "$2"; }

# The same for the uninstaller named as Wine takes it (a Windows path, short
# names and all) and the mode of its copy.
uninstall_program() {
    local key
    key="$(hive "$2")\\${UNINSTALL_KEY}"
    wine "$1" /S
    wineserver --wait
    ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller $1 left the copy registered"
}


# Runs a Windows program (its Windows path) with these switches as a batch
# file would, waiting for it; its exit status, as the shell sees it (modulo
# 256: 740 is 228).
# Without --no-wait, it also waits for every Wine program to end.
run_waiting() {
    local wait=()
    [ "$1" = --no-wait ] && { wait=(--no-wait); shift; }
    local program="$1"
    shift
    run_command_line "${wait[@]}" "\"$program\" $*"
}

# Runs a command line (a program and its switches, quoted as typed) as a
# batch file would, waiting for it; its exit status. Without --no-wait, it
# also waits for every Wine program to end.
run_command_line() {
    local wait=()
    [ "$1" = --no-wait ] && { wait=(--no-wait); shift; }
    printf '@start /wait "" %s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$STATE/run.bat"
    wine_cmd "${wait[@]}" "$(windows_path "$STATE/run.bat")"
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
readonly DIR_NOT_EMPTY=145
readonly DISK_FULL=112
readonly INVALID_NAME=123
readonly FAILED=2
readonly ANOTHER_RUN=$((1618 % 256))

# The uninstall command that Apps & features and package managers run
# silently, exactly as the copy of `mode` registered it, waited for; its exit
# status. With --no-wait, the Wine programs it started may go on.
registered_uninstall() {
    local wait=()
    [ "$1" = --no-wait ] && { wait=(--no-wait); shift; }
    local command
    command="$(reg_query "$(hive "$1")\\${UNINSTALL_KEY}" /v QuietUninstallString | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')"
    [ -n "$command" ] || fail "no QuietUninstallString registered"
    run_command_line "${wait[@]}" "$command"
}

# The copy's four files, as they are: to see that a failed run changed none.
copy_files() {
    local unix
    unix="$(unix_path "$1")"
    (cd "$unix" && sha256sum quorvane-editor.exe quorvane-state.exe LICENSE.txt Uninstall.exe)
}

# A Windows program that holds the file $1 open until it is ended: for
# reading, sharing it with no writer; with $2 "w", for reading and writing,
# sharing it with readers and writers but not with its removal. Made here with
# the cross compiler; returns once the file is held.
hold_file() {
    [ -f "$STATE/hold.exe" ] || {
        printf '%s\n' '#include <windows.h>' \
            'int wmain(int argc, wchar_t** argv) {' \
            '    BOOL write = argc > 2 && argv[2][0] == L'"'"'w'"'"';' \
            '    HANDLE file = CreateFileW(argv[1], GENERIC_READ | (write ? GENERIC_WRITE : 0),' \
            '                              FILE_SHARE_READ | (write ? FILE_SHARE_WRITE : 0), NULL, OPEN_EXISTING, 0, NULL);' \
            '    if (file == INVALID_HANDLE_VALUE) return 1;' \
            '    CloseHandle(CreateFileW(argv[argc - 1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));' \
            '    Sleep(INFINITE);' \
            '    return 0;' \
            '}' >"$STATE/hold.c"
        x86_64-w64-mingw32-gcc -municode -O2 -o "$STATE/hold.exe" "$STATE/hold.c"
    }
    start_holder "the file $1" "$STATE/hold.exe" "$1" "${2:-r}"
}

# A Windows program that holds the installer's turn, as a second installer
# or uninstaller running holds it, until it is ended.
hold_turn() {
    [ -f "$STATE/turn.exe" ] || {
        printf '%s\n' '#include <windows.h>' \
            'int wmain(int argc, wchar_t** argv) {' \
            '    if (!CreateMutexW(NULL, FALSE, L"Global\\QuorvaneEditorSetup")) return 1;' \
            '    CloseHandle(CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));' \
            '    Sleep(INFINITE);' \
            '    return 0;' \
            '}' >"$STATE/turn.c"
        x86_64-w64-mingw32-gcc -municode -O2 -o "$STATE/turn.exe" "$STATE/turn.c"
    }
    start_holder "the installer's turn" "$STATE/turn.exe"
}

# Starts the holding program $2 with the arguments after it and the name of a
# file it makes once it holds what it holds ($1 in the complaint); returns
# then (HOLDER: its process).
start_holder() {
    local what="$1"
    shift
    rm -f "$STATE/held"
    wine "$@" "$(windows_path "$STATE/held")" &
    HOLDER=$!
    for _ in $(seq 60); do
        [ -f "$STATE/held" ] && return 0
        sleep 0.5
    done
    fail "$what could not be held"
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
    ! xdotool search --name "$EDITOR_TITLE" >/dev/null 2>&1 ||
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
    local before
    before="$(sha256sum "$(unix_path "$MINE")/quorvane-editor.exe")"
    start_editor "$(unix_path "$MINE")/quorvane-editor.exe"
    local status=0
    install --no-wait /S || status=$?
    [ "$status" = 5 ] || fail "an upgrade while the editor ran ended with $status, not 5"
    [ "$(sha256sum "$(unix_path "$MINE")/quorvane-editor.exe")" = "$before" ] ||
        fail "an upgrade changed the copy of a running editor"
    check_installed user "$MINE"
    stop_editor
    wine "$INSTALLER" &
    local setup=$!
    quit_setup
    wait "$setup" || true
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "the uninstaller after a refused upgrade"
}

# The uninstaller asks while the editor runs, and removes nothing then; it
# never says it is done when it is not.
case_uninstall_while_running() {
    install /S
    local status=0
    start_editor "$(unix_path "$MINE")/quorvane-editor.exe"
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
    stop_editor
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
    wine cmd /c "$(windows_path "$STATE/short.bat")" >"$STATE/short" 2>/dev/null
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

# Finish on the last page, once the install has shown it, starts the editor;
# returns once its window shows.
finish_and_run() {
    local id
    # Return does nothing until the work is done and the last page shows.
    for _ in $(seq 30); do
        id="$(xdotool search --onlyvisible --name "$SETUP_TITLE" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] || break
        settled "$id" "the last page"
        xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
        for _ in $(seq 20); do
            xdotool search --onlyvisible --name "$EDITOR_TITLE" >/dev/null 2>&1 && return 0
            sleep 0.25
        done
    done
    editor_window >/dev/null || fail "Finish on the last page did not start the editor"
}

# Through its pages with the keyboard: Welcome, License, Users, Folder,
# then the last page starts the editor.
case_pages() {
    wine "$INSTALLER" &
    local setup=$!
    for _ in 1 2 3 4; do
        setup_key Return
    done
    finish_and_run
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
    printf '@start /wait "" "%s" /D=%s\r\n' "$(windows_path "$INSTALLER")" "$mine" >"$STATE/pages.bat"
    wine_cmd --no-wait "$(windows_path "$STATE/pages.bat")" &
    local setup=$!
    for key in Return Return Return alt+b Return Return; do  # to Folder, Back, Next, Install
        setup_key "$key"
    done
    finish_and_run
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
    local setup=$! id
    id="$(shown_window "$SETUP_TITLE" "the installer's window")"
    settled "$id" "the folder page"
    xdotool windowfocus --sync "$id" key alt+b
    settled "$id" "the folder page after Back"
    xdotool search --onlyvisible --name "$SETUP_TITLE" >/dev/null 2>&1 ||
        fail "Back closed the installer started with administrator rights"
    quit_setup
    wait "$setup" || true
    same_as_before "a cancelled install for all users"
}

# "/?" tells the switches and installs nothing.
case_switches() {
    # Into a file: Wine's server, started here, would hold a pipe open.
    wine "$INSTALLER" '/?' >"$STATE/said" 2>/dev/null
    local said
    said="$(tr -d '\r' <"$STATE/said")"
    for switch in /S /CURRENTUSER /ALLUSERS /D=FOLDER; do
        grep -qE -- "^  $switch +[a-z]" <<<"$said" || fail "/? does not tell $switch, indented: $said"
    done
    same_as_before "/?"
}

# A folder that holds the other mode's copy, or files the installer did not
# put there, is refused before anything changes: uninstalling one copy would
# take the other's files with it.
case_folder_with_other_files_refused() {
    install /S
    local before status=0
    before="$(copy_files "$MINE")"
    install /S /ALLUSERS "/D=$MINE" || status=$?
    [ "$status" = "$DIR_NOT_EMPTY" ] ||
        fail "an install for all users into the copy for you ended with $status, not 145"
    [ "$(copy_files "$MINE")" = "$before" ] || fail "the refused install changed the copy for you"
    ! wine reg query "HKLM\\${UNINSTALL_KEY}" >/dev/null 2>&1 || fail "the refused install registered a copy"
    local busy='C:\Busy'
    mkdir -p "$(unix_path "$busy")"
    echo notes >"$(unix_path "$busy")/notes.txt"
    status=0
    install /S "/D=$busy" || status=$?
    [ "$status" = "$DIR_NOT_EMPTY" ] || fail "an install into a folder with a file ended with $status, not 145"
    [ "$(ls "$(unix_path "$busy")")" = notes.txt ] || fail "the refused install wrote into $busy"
    check_installed user "$MINE"
    rm -r "$(unix_path "$busy")"
    uninstall "$MINE" user
    same_as_before "two refused installs"
}

# Started by the short (8.3) name of its folder, the uninstaller removes the
# folder the install made and nothing above it.
case_short_name_keeps_the_folders_above() {
    local tools='C:\Games\Tools'
    mkdir -p "$(unix_path "$tools")"
    install /S "/D=$tools\Quorvane Editor"
    check_installed user "$tools\Quorvane Editor"
    local short
    # Wine's "for" gives no short names; "dir /x" lists them.
    short="$(wine cmd /c "dir /x $tools" | tr -d '\r' | sed -n 's/.*<DIR> *\([^ ]*~[^ ]*\) *Quorvane Editor$/\1/p')"
    [ -n "$short" ] || fail "no short name for the folder $tools\Quorvane Editor"
    uninstall_program "$tools\\$short\\Uninstall.exe" user
    [ ! -e "$(unix_path "$tools")/Quorvane Editor" ] || fail "the folder of the copy stayed"
    [ -d "$(unix_path "$tools")" ] || fail "the uninstaller removed $tools, which was there before"
    rm -r "$(unix_path 'C:\Games')"
    same_as_before "an uninstall by the short name"
}

# A file that another program holds open (for writing, not sharing its
# removal): the uninstaller removes nothing, says so with a code, and keeps
# the entry; once it is let go, everything goes.
case_held_file_removes_nothing() {
    install /S
    local before status file
    before="$(copy_files "$MINE")"
    for file in LICENSE.txt quorvane-state.exe; do
        hold_file "$MINE\\$file" w
        status=0
        registered_uninstall --no-wait user || status=$?
        release_file
        [ "$status" = 32 ] || fail "an uninstall with $file held ended with $status, not 32"
        [ "$(copy_files "$MINE")" = "$before" ] || fail "an uninstall with $file held removed files"
        check_installed user "$MINE"
    done
    registered_uninstall user || fail "the registered uninstall ended with $?"
    same_as_before "an uninstall once the files were let go"
}

# Not enough room on the drive: refused before anything is written.
case_nearly_full_drive() {
    local small="$STATE/small"
    mkdir -p "$small"
    # Room for less than the programs alone (some 2 MB).
    mount -t tmpfs -o size=1m tmpfs "$small" || fail "no small drive could be made (needs root)"
    ln -s "$small" "$WINEPREFIX/dosdevices/r:"
    local status=0
    install /S '/D=R:\QV' || status=$?
    rm "$WINEPREFIX/dosdevices/r:"
    local written
    written="$(find "$small" -mindepth 1)"
    umount "$small"
    [ "$status" = "$DISK_FULL" ] || fail "an install onto a full drive ended with $status, not 112"
    [ -z "$written" ] || fail "an install onto a full drive wrote: $written"
    same_as_before "an install onto a full drive"
}

# An upgrade that fails while it writes changes nothing: the copy as it was,
# registered as it was. (A file where its new files are first written
# makes the writing fail.)
case_failed_upgrade_changes_nothing() {
    install /S
    local before registry status=0
    before="$(copy_files "$MINE")"
    registry="$(reg_query "HKCU\\${UNINSTALL_KEY}")"
    echo blocker >"$(unix_path "$MINE")/~quorvane-setup.new"
    install /S || status=$?
    rm "$(unix_path "$MINE")/~quorvane-setup.new"
    [ "$status" != 0 ] || fail "an upgrade that could not write said it was done"
    [ "$(copy_files "$MINE")" = "$before" ] || fail "a failed upgrade changed the copy"
    [ "$(reg_query "HKCU\\${UNINSTALL_KEY}")" = "$registry" ] || fail "a failed upgrade changed the entry"
    [ "$(ls -A "$(unix_path "$MINE")" | sort | tr '\n' ' ')" = "LICENSE.txt Uninstall.exe quorvane-editor.exe quorvane-state.exe " ] ||
        fail "a failed upgrade left files: $(ls -A "$(unix_path "$MINE")")"
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "a failed upgrade"
}

# The registered silent uninstall waits for the work and returns its code:
# 5 while the editor runs, 740 when the rights are refused, 0 once done.
case_registered_uninstall_exit_codes() {
    install /S
    local status=0
    start_editor "$(unix_path "$MINE")/quorvane-editor.exe"
    registered_uninstall --no-wait user || status=$?
    [ "$status" = 5 ] || fail "the registered uninstall while the editor ran ended with $status, not 5"
    check_installed user "$MINE"
    stop_editor
    registered_uninstall user || fail "the registered uninstall ended with $?"
    same_as_before "the registered uninstall"
    install /S /ALLUSERS
    status=0
    QUORVANE_SETUP_STANDARD_USER=refused registered_uninstall all || status=$?
    [ "$status" = "$ELEVATION_REQUIRED" ] ||
        fail "the registered uninstall with the rights refused ended with $status, not 740"
    check_installed all "$ALL"
    QUORVANE_SETUP_STANDARD_USER=1 registered_uninstall all || fail "the registered uninstall ended with $?"
    same_as_before "the registered uninstall for all users"
}

# /D= with forward slashes is the same folder; a name that is no folder's is
# refused with a code, never replaced by the default.
case_folder_with_slashes() {
    install /S '/D=C:/FwdA/FwdB/QV'
    check_installed user 'C:\FwdA\FwdB\QV'
    uninstall 'C:\FwdA\FwdB\QV' user
    local status=0
    install /S '/D=relative\QV' || status=$?
    [ "$status" = "$INVALID_NAME" ] || fail "/D=relative\\QV ended with $status, not 123"
    same_as_before "installs into folders written with slashes"
}

# A silent install for all users by a standard user asks for the rights, as
# the uninstaller does: given, it installs; refused, it installs nothing.
case_silent_all_users_asks() {
    QUORVANE_SETUP_STANDARD_USER=1 install /S /ALLUSERS
    check_installed all "$ALL"
    uninstall "$ALL" all
    local status=0
    QUORVANE_SETUP_STANDARD_USER=refused install /S /ALLUSERS || status=$?
    [ "$status" = "$ELEVATION_REQUIRED" ] || fail "refused, a silent install for all users ended with $status, not 740"
    same_as_before "silent installs for all users by a standard user"
}

# The copy's editor started through another drive letter mapped onto its
# folder (as subst maps one) is the copy's editor running.
case_editor_through_another_drive() {
    install /S
    ln -s "$(unix_path "$MINE")" "$WINEPREFIX/dosdevices/s:"
    local status=0
    start_editor 'S:\quorvane-editor.exe'
    registered_uninstall --no-wait user || status=$?
    stop_editor
    rm "$WINEPREFIX/dosdevices/s:"
    [ "$status" = 5 ] || fail "an uninstall while the editor ran from S: ended with $status, not 5"
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "the editor through another drive letter"
}

# No program the installer or the uninstaller leaves on the machine acts
# when run again: nothing of theirs stays in the temporary folder once an
# uninstall has ended, and an uninstaller started anywhere but for an
# installed copy's folder removes nothing, whatever lies beside it.
case_nothing_left_can_act() {
    install /S
    registered_uninstall user || fail "the registered uninstall ended with $?"
    same_as_before "the registered uninstall"
    install /S
    local temp status=0 stray
    temp="$(unix_path "$(wine cmd /c echo '%TEMP%' | tr -d '\r')")"
    stray="$(windows_path "$temp/quorvane-uninstall-1.exe")"
    cp "$(unix_path "$MINE")/Uninstall.exe" "$temp/quorvane-uninstall-1.exe"
    echo "another program's" >"$temp/LICENSE.txt"
    echo "another program's" >"$temp/quorvane-state.exe"
    run_waiting "$stray" "/S _?=$(windows_path "$temp")" || status=$?
    [ "$status" = "$FAILED" ] || fail "an uninstaller in %TEMP%, for %TEMP%, ended with $status, not 2"
    # Without _?= NSIS ends it at once and runs a copy of it, which decides.
    run_waiting "$stray" /S || true
    wineserver --wait
    [ -f "$temp/LICENSE.txt" ] && [ -f "$temp/quorvane-state.exe" ] ||
        fail "an uninstaller copied into %TEMP% removed files it never installed"
    check_installed user "$MINE"
    rm "$temp/quorvane-uninstall-1.exe" "$temp/LICENSE.txt" "$temp/quorvane-state.exe"
    registered_uninstall user || fail "the registered uninstall ended with $?"
    same_as_before "an uninstaller started in %TEMP%"
}

# The copy for all users is known as such by any path that leads to it: its
# uninstaller started through another drive letter asks for the rights (and
# without them removes nothing), and takes nothing of the user's own copy.
case_all_users_copy_by_another_path() {
    install /S
    install /S /ALLUSERS
    ln -s "$(unix_path 'C:\Program Files')" "$WINEPREFIX/dosdevices/p:"
    local status=0 through='P:\Quorvane Save State Editor'
    QUORVANE_SETUP_STANDARD_USER=refused uninstall_in_place "$through" /S || status=$?
    [ "$status" = "$ELEVATION_REQUIRED" ] ||
        fail "the copy for all users, through P:, refused the rights, ended with $status, not 740"
    check_installed all "$ALL"
    check_installed user "$MINE"
    status=0
    QUORVANE_SETUP_STANDARD_USER=1 uninstall_in_place "$through" /S || status=$?
    rm "$WINEPREFIX/dosdevices/p:"
    [ "$status" = 0 ] || fail "the copy for all users, through P:, ended with $status"
    ! wine reg query "HKLM\\${UNINSTALL_KEY}" >/dev/null 2>&1 || fail "the copy for all users stayed registered"
    [ ! -e "$(unix_path "$ALL")" ] || fail "the copy for all users left its folder"
    check_installed user "$MINE"
    uninstall "$MINE" user
    same_as_before "an uninstall for all users through another drive"
}

# Mounts a small drive R: of `size` kilobytes (tmpfs), or sizes it anew.
small_drive() {
    local small="$STATE/small"
    mkdir -p "$small"
    if mountpoint -q "$small"; then
        mount -o "remount,size=${1}k" "$small" || fail "R: could not be sized anew"
    else
        mount -t tmpfs -o "size=${1}k" tmpfs "$small" || fail "no small drive could be made (needs root)"
        ln -sfn "$small" "$WINEPREFIX/dosdevices/r:"
    fi
}

drop_small_drive() {
    rm -f "$WINEPREFIX/dosdevices/r:"
    umount "$STATE/small"
}

# Room for every file but the uninstaller: a first install and an upgrade
# are refused before anything is written, and the copy stays one that later
# runs upgrade and remove.
case_nearly_full_drive_counts_every_file() {
    local kb used
    # The three program files as installed, measured on a drive of their own.
    small_drive 65536
    install /S '/D=R:\QV' || fail "an install onto R: ended with $?"
    kb="$(du -sk --apparent-size "$STATE/small/QV" | cut -f1)"
    local uninstaller
    uninstaller="$(du -k --apparent-size "$STATE/small/QV/Uninstall.exe" | cut -f1)"
    used="$(df -k --output=used "$STATE/small" | tail -1 | tr -d ' ')"
    registered_uninstall user || fail "the registered uninstall ended with $?"
    [ -z "$(find "$STATE/small" -mindepth 1)" ] || fail "the uninstall left files on R:"
    # A first install: room for all but the uninstaller.
    small_drive $((kb - uninstaller + 16))
    local status=0
    install /S '/D=R:\QV' || status=$?
    [ "$status" = "$DISK_FULL" ] || fail "a first install short of the uninstaller's room ended with $status, not 112"
    [ -z "$(find "$STATE/small" -mindepth 1)" ] || fail "a refused first install wrote: $(find "$STATE/small" -mindepth 1)"
    # An upgrade: the copy there, and room for all of a new copy but its uninstaller.
    small_drive 65536
    install /S '/D=R:\QV' || fail "an install onto R: ended with $?"
    local before
    before="$(copy_files 'R:\QV')"
    small_drive $((used + kb - uninstaller + 16))
    status=0
    install /S || status=$?
    [ "$status" = "$DISK_FULL" ] || fail "an upgrade short of the uninstaller's room ended with $status, not 112"
    [ "$(copy_files 'R:\QV')" = "$before" ] || fail "a refused upgrade changed the copy"
    [ "$(ls -A "$STATE/small/QV" | sort | tr '\n' ' ')" = "LICENSE.txt Uninstall.exe quorvane-editor.exe quorvane-state.exe " ] ||
        fail "a refused upgrade left: $(ls -A "$STATE/small/QV")"
    small_drive 65536
    install /S || fail "the upgrade once there was room ended with $?"
    check_installed user 'R:\QV'
    registered_uninstall user || fail "the registered uninstall ended with $?"
    drop_small_drive
    same_as_before "installs onto a nearly full drive"
}

# One run at a time: while another installer or uninstaller of the program
# runs, both refuse with their own code and change nothing; two installers
# started together leave one whole copy.
case_one_run_at_a_time() {
    install /S
    local before status=0
    before="$(copy_files "$MINE")"
    hold_turn
    install --no-wait /S || status=$?
    [ "$status" = "$ANOTHER_RUN" ] || fail "an upgrade while another run held the turn ended with $status, not 1618"
    status=0
    registered_uninstall --no-wait user || status=$?
    [ "$status" = "$ANOTHER_RUN" ] || fail "an uninstall while another run held the turn ended with $status, not 1618"
    release_file
    [ "$(copy_files "$MINE")" = "$before" ] || fail "a refused run changed the copy"
    check_installed user "$MINE"
    registered_uninstall user || fail "the registered uninstall ended with $?"
    local two='C:\Games\Two\Q' first second
    local a b
    { install --no-wait /S /ALLUSERS "/D=$two" && echo 0 || echo $?; } >"$STATE/first" &
    first=$!
    { install --no-wait /S /ALLUSERS "/D=$two" && echo 0 || echo $?; } >"$STATE/second" &
    second=$!
    wait "$first" "$second"
    a="$(cat "$STATE/first")"
    b="$(cat "$STATE/second")"
    wineserver --wait
    [[ "$a $b" =~ ^(0 0|0 $ANOTHER_RUN|$ANOTHER_RUN 0)$ ]] || fail "two installers at once ended with $a and $b"
    check_installed all "$two"
    uninstall "$two" all
    same_as_before "runs one at a time"
}

# A file of the copy made read-only goes with the others.
case_read_only_file_removed() {
    install /S
    wine attrib +r "$MINE\LICENSE.txt"
    [[ "$(stat -c %A "$(unix_path "$MINE")/LICENSE.txt")" != *w* ]] || fail "LICENSE.txt could not be made read-only"
    registered_uninstall user || fail "the uninstall with a read-only file ended with $?"
    same_as_before "an uninstall with a read-only file"
}

# What a run stopped midway (killed, the machine off) leaves, later runs
# mend: a first install stopped while writing, an upgrade stopped between
# putting the old files aside and removing them, an uninstall stopped after
# removing the files; and one killed for real while it writes.
case_stopped_runs_are_mended() {
    local dir unix
    dir='C:\Games\Stopped\QV'
    unix="$(unix_path "$dir")"
    mkdir -p "$unix/~quorvane-setup.new"
    head -c 1000 /dev/zero >"$unix/~quorvane-setup.new/quorvane-editor.exe"
    install /S "/D=$dir" || fail "an install after a stopped first install ended with $?"
    check_installed user "$dir"
    [ ! -e "$unix/~quorvane-setup.new" ] || fail "the stopped install's folder stayed"
    # An upgrade stopped after its new files took their places.
    local before
    before="$(copy_files "$dir")"
    mkdir "$unix/~quorvane-setup.old" "$unix/~quorvane-setup.new"
    for file in quorvane-editor.exe quorvane-state.exe LICENSE.txt; do
        mv "$unix/$file" "$unix/~quorvane-setup.old/"
        echo new >"$unix/$file"
    done
    registered_uninstall user || fail "an uninstall after a stopped upgrade ended with $?"
    [ ! -e "$unix" ] || fail "an uninstall after a stopped upgrade left $(ls -A "$unix")"
    install /S "/D=$dir"
    # An uninstall stopped once the copy was unregistered.
    mkdir "$unix/~quorvane-setup.old"
    rm "$unix/quorvane-editor.exe" "$unix/quorvane-state.exe" "$unix/LICENSE.txt"
    wine reg delete "HKCU\\${UNINSTALL_KEY}" /f >/dev/null
    install /S "/D=$dir" || fail "an install after a stopped uninstall ended with $?"
    check_installed user "$dir"
    # Killed for real while it writes its new files. What NSIS itself keeps
    # in the temporary folder while the installer runs (its plugins) stays
    # then: no program of ours is among it.
    local temp
    temp="$(unix_path "$(wine cmd /c echo '%TEMP%' | tr -d '\r')")"
    { install --no-wait /S "/D=$dir" || true; } &
    local setup=$!
    for _ in $(seq 400); do
        [ -e "$unix/~quorvane-setup.new" ] && break
        sleep 0.01
    done
    wineserver -k || true
    wait "$setup" || true
    for plugins in "$temp"/ns*.tmp; do
        [ -e "$plugins" ] || continue
        [ -z "$(find "$plugins" -name '*.exe')" ] || fail "a killed installer left a program in $plugins"
        rm -r "$plugins"
    done
    install /S "/D=$dir" || fail "an install after a killed one ended with $?"
    check_installed user "$dir"
    [ ! -e "$unix/~quorvane-setup.new" ] && [ ! -e "$unix/~quorvane-setup.old" ] ||
        fail "a killed install's folders stayed"
    uninstall "$dir" user
    rm -r "$(unix_path 'C:\Games')"
    same_as_before "stopped runs, mended"
}

# The registered uninstall returns only once the copy's folder is gone, and
# through another drive letter, with or without _?=, it removes the folder
# the install made and nothing above it.
case_uninstall_ends_with_the_folder_gone() {
    install /S
    registered_uninstall --no-wait user || fail "the registered uninstall ended with $?"
    [ ! -e "$(unix_path "$MINE")" ] || fail "the registered uninstall returned before $MINE was gone"
    wineserver --wait
    same_as_before "the registered uninstall"
    local tools='C:\Games\Tools'
    mkdir -p "$(unix_path "$tools")"
    for started in in-place plain; do
        install /S "/D=$tools\New\QV"
        ln -s "$(unix_path "$tools\New\QV")" "$WINEPREFIX/dosdevices/s:"
        if [ "$started" = in-place ]; then
            run_waiting 'S:\Uninstall.exe' '/S _?=S:\' || fail "S:\\Uninstall.exe /S _?=S:\\ ended with $?"
        else
            run_waiting 'S:\Uninstall.exe' /S || fail "S:\\Uninstall.exe /S ended with $?"
            wineserver --wait
        fi
        rm "$WINEPREFIX/dosdevices/s:"
        ! wine reg query "HKCU\\${UNINSTALL_KEY}" >/dev/null 2>&1 || fail "$started through S:, the copy stayed registered"
        [ ! -e "$(unix_path "$tools\New")" ] || fail "$started through S:, the folder the install made stayed"
        [ -d "$(unix_path "$tools")" ] || fail "$started through S:, $tools went too"
    done
    rm -r "$(unix_path 'C:\Games')"
    same_as_before "uninstalls through another drive letter"
}

for mode in user all; do
    ! wine reg query "$(hive "$mode")\\${UNINSTALL_KEY}" >/dev/null 2>&1 ||
        fail "this Wine prefix holds a copy already ($mode): the cases need one without"
done
snapshot "$STATE/before"
MINE="$(install_dir user)"
ALL="$(install_dir all)"
for name in $(declare -F | sed -n 's/^declare -f case_//p'); do
    [ -n "${ONLY:-}" ] && [[ "$name" != *"$ONLY"* ]] && continue
    CASE="$name"
    SECONDS=0
    "case_$name"
    echo "installer: $name ($SECONDS s)"
done
CASE=end
echo "installer: every case held"
