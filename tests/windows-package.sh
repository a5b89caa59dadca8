#!/usr/bin/env bash
# The Windows Installer package, read and then used as people and package
# managers use it. First its tables, read with msitools: what each component
# holds and is keyed by, where the registry goes, the upgrade, the shortcut,
# the file type, and that no custom action runs code. Then, under Wine's
# msiexec, in a Wine prefix of its own: installed silently for the user and
# for all users, the editor started from the Start-menu entry and by "Open
# with" on a .st3, the same package again repairing, an upgrade from an older
# build of the same source, a downgrade refused, a copy of the earlier
# installer named before anything changes, and each uninstall leaving the
# prefix as it was but for another program's file in the folder. What Wine's
# msiexec does not do as Windows does (MSIINSTALLPERUSER, a full drive, two
# installs at once, rollback) is not asserted here.
#
# tests/windows-package.sh PACKAGE BUILD    with DISPLAY set, as
# scripts/build-windows.sh sets it; BUILD is the Windows build, whose
# programs an older package is made from.
set -Eeuo pipefail
STEP=setup
trap 'echo "package: $STEP: this step failed with status $?: $BASH_COMMAND (line $LINENO)" >&2' ERR
fail() { echo "package: $STEP: $*" >&2; exit 1; }
[ -f "${1:-}" ] && [ -d "${2:-}" ] || { echo "usage: $0 PACKAGE BUILD" >&2; exit 2; }
PACKAGE="$(realpath "$1")"
BUILD="$(realpath "$2")"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
WORK="$(mktemp -d)"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all
# No .NET or HTML engine offered, and no Start-menu entries mirrored into
# this machine's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
finish() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WORK"
}
trap finish EXIT

table() { msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r'; }

# --- The tables ---------------------------------------------------------------

check_tables() {
    local msi="$1" components files
    STEP="tables: one file per component, its key path"
    files="$(table "$msi" File | cut -f1,2)"
    # (Fields split at a separator that is no blank, so that an empty one counts.)
    while IFS=$'\x1f' read -r component _ _ attributes condition keypath; do
        if grep -q $'\t'"$component"'$' <<<"$files"; then
            [ "$(grep -c $'\t'"$component"'$' <<<"$files")" = 1 ] || fail "$component holds more than one file"
            [ "$keypath" = "$(grep $'\t'"$component"'$' <<<"$files" | cut -f1)" ] ||
                fail "$component is not keyed by its file"
        else
            # A component without a file: keyed by a value in the user's own
            # registry when installed for one user (HKMU, -1).
            [ "$((attributes & 4))" = 4 ] || fail "$component has no file and no registry key path"
            table "$msi" Registry | awk -F'\t' -v key="$keypath" '$1 == key && $2 == -1 { f = 1 } END { exit !f }' ||
                fail "$component is not keyed under HKMU"
        fi
        [ -z "$condition" ] || fail "$component is installed only under a condition"
        [ "$((attributes & 256))" = 256 ] || fail "$component is not 64-bit"
    done < <(table "$msi" Component | tr '\t' '\037')
    components="$(table "$msi" Component | cut -f1,2 | sort)"
    [ "$(wc -l <<<"$components")" = 5 ] || fail "the components are not the five expected: $components"

    STEP="tables: registry"
    table "$msi" Registry | awk -F'\t' '$2 != -1 { exit 1 }' || fail "a registry value outside HKMU"
    local registry
    registry="$(table "$msi" Registry | cut -f3-5)"
    grep -qxF $'Software\\Classes\\QuorvaneEditor.SaveState\\shell\\open\\command\t\t"[#Editor]" "%1"' <<<"$registry" ||
        fail "no open command for save states"
    for digit in 0 1 2 3 4 5 6 7 8 9; do
        grep -qxF "Software\\Classes\\.st$digit\\OpenWithProgids"$'\tQuorvaneEditor.SaveState\t' <<<"$registry" ||
            fail ".st$digit does not offer the editor under Open with"
        ! grep -q "^Software\\\\Classes\\\\.st$digit"$'\t\t' <<<"$registry" ||
            fail ".st$digit is made to open with the editor by default"
    done

    STEP="tables: shortcut, upgrade, actions, properties"
    table "$msi" Shortcut | awk -F'\t' '$2 == "ProgramMenuFolder" && $5 == "[#Editor]" { f = 1 } END { exit !f }' ||
        fail "no Start-menu entry for the editor"
    table "$msi" Upgrade | grep -q 'WIX_UPGRADE_DETECTED' || fail "no older version is looked for"
    table "$msi" LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED'$'\t' || fail "a newer version is not kept"
    # Only actions that set a property (type 51): none runs a program or a script.
    table "$msi" CustomAction | awk -F'\t' '$2 % 64 != 51 { exit 1 }' || fail "a custom action runs code"
    [ -z "$(table "$msi" Binary)" ] || fail "the package carries a program of its own to run"
    local properties
    properties="$(table "$msi" Property)"
    grep -qx $'ALLUSERS\t2' <<<"$properties" && grep -qx $'MSIINSTALLPERUSER\t1' <<<"$properties" ||
        fail "not for the current user by default"
    msiinfo suminfo "$msi" | grep -qx 'Source: 10 (a)' || fail "the package asks for administrator rights"
}

# --- Under Wine ----------------------------------------------------------------

# The prefix as a listing of files and registry. Left out: Wine's own
# bookkeeping (the times of keys, a value it changes at every start, the
# devices it finds again), and the empty keys under which Windows Installer
# files the products it knows, which it keeps, as Windows does.
snapshot() {
    wineserver -w
    (
        cd "$WINEPREFIX"
        find drive_c -path drive_c/windows -prune -o -print | LC_ALL=C sort
        # Each value with its key, in an order of its own: Wine files a key
        # read from disk where it sorts it once it writes the hive again.
        for hive in system.reg user.reg userdef.reg; do
            awk -v hive="$hive" '
                /^#time=/ || /^"DriverDateData"=/ { next }
                /^\[/ {
                    key = $0
                    sub(/\] [0-9]+$/, "]", key)
                    skip = key ~ /^\[(System|Hardware)\\\\/ || key ~ /NetworkCards/
                    # The keys Windows Installer files products under count only with a value.
                    if (!skip && key !~ /\\\\Installer\\\\/) print hive ": " key
                    next
                }
                skip || $0 == "" { next }
                { print hive ": " key " " $0 }' "$hive"
        done | LC_ALL=C sort
    ) >"$1"
}
same_as() {
    snapshot "$WORK/now"
    diff "$1" "$WORK/now" >"$WORK/diff" || fail "the prefix differs: $(head -c 3000 "$WORK/diff")"
}

# msiexec's exit code, in the variable CODE.
msiexec() {
    CODE=0
    wine msiexec "$@" || CODE=$?
}
# (A Linux exit status keeps the low 8 bits of Windows' code: 1603 is 67.)
expect() { [ "$CODE" = "$(($1 % 256))" ] || fail "msiexec ended with $CODE, not $1 (mod 256)"; }

# The values under a registry key, as Wine keeps them in its hive files once
# its server has ended (no Wine program is started to read them: one fails
# to start now and then), each as NAME<tab>TEXT; the key's own value is "@".
# KEY is a regular expression for the key's path in the hive.
values_under() {
    wineserver -w
    KEY="$1" awk '
        /^\[/ { path = $0; sub(/^\[/, "", path); sub(/\]( [0-9]+)?$/, "", path)
                gsub(/\\\\/, "\\", path); inside = path ~ ("^" ENVIRON["KEY"] "$"); next }
        inside && /^(@|")/ {
            name = $0; sub(/=.*/, "", name); gsub(/"/, "", name)
            text = $0; sub(/^[^=]*=/, "", text)
            if (text ~ /^"/) { sub(/^"/, "", text); sub(/"$/, "", text) }
            gsub(/\\"/, "\"", text); gsub(/\\\\/, "\\", text)
            print path "\t" name "\t" text
        }' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"
}

# A value of the package's entry in Apps & features ("count": how many
# entries it has).
registered() {
    values_under 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[^\\]*' | awk -F'\t' -v name="$1" '
        $2 == "DisplayName" && $3 == "Quorvane Save State Editor" { ours[$1] = 1 }
        { value[$1, $2] = $3 }
        END {
            for (key in ours) { entries++; if ((key, name) in value) print value[key, name] }
            if (name == "count") print entries + 0
        }'
}
unix_path() {
    local drive="${1:0:1}" rest="${1:2}"
    printf '%s/dosdevices/%s:%s\n' "$WINEPREFIX" "${drive,,}" "${rest//\\//}"
}
windows_path() { local path; path="$(realpath -m "$1")"; printf 'Z:%s\n' "${path//\//\\}"; }

# Runs a Wine program that shows the editor's window, and waits for the
# window (a minute at most). Now and then Wine's desktop process fails to
# start, and no program can make a window (the editor then says so): that
# start is tried again, three times at most, and said so.
start_editor() {
    for try in 1 2 3; do
        : >"$WORK/editor.err"
        wine "$@" 2>"$WORK/editor.err" &
        for _ in $(seq 240); do
            xdotool search --onlyvisible --name '^Quorvane Save State Editor$' >/dev/null 2>&1 && return 0
            grep -q 'cannot make its window' "$WORK/editor.err" && break
            sleep 0.25
        done
        grep -q 'cannot make its window' "$WORK/editor.err" || fail "the editor's window did not appear"
        echo "package: $STEP: Wine could not make the editor's window (try $try of 3)" >&2
        close_editor
    done
    fail "Wine could not make the editor's window"
}
close_editor() {
    pkill -f 'quorvane-editor\.exe' || true
    for _ in $(seq 240); do
        xdotool search --onlyvisible --name '^Quorvane Save State Editor$' >/dev/null 2>&1 || return 0
        sleep 0.25
    done
    fail "the editor did not close"
}

check_installed() {
    local dir="$1" version="$2" unix
    unix="$(unix_path "$dir")"
    for file in quorvane-editor.exe quorvane-state.exe LICENSE.txt; do
        [ -f "$unix/$file" ] || fail "$file is missing in $dir"
    done
    cmp -s "$unix/quorvane-editor.exe" "$WORK/files/quorvane-editor.exe" || fail "another editor in $dir"
    [ "$(registered count)" = 1 ] || fail "Apps & features lists $(registered count) entries, not one"
    [ "$(registered DisplayVersion)" = "$version" ] || fail "Apps & features gives version $(registered DisplayVersion)"
    [ "$(registered Publisher)" = "Quorvane Save State Editor developers" ] || fail "no publisher"
}

# The Start-menu entry starts the editor; the registered open command, as
# Open with runs it, starts it with a save state, which it reads.
check_starts() {
    STEP="$1: the Start-menu entry"
    local menu='C:\users\root\AppData\Roaming\Microsoft\Windows\Start Menu\Programs'
    [ -f "$(unix_path "$menu")/Quorvane Save State Editor.lnk" ] ||
        menu='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
    start_editor start /wait "$menu\\Quorvane Save State Editor.lnk"
    close_editor

    STEP="$1: Open with on a .st3"
    local command args file="$WORK/slot.st3"
    head -c 9000 /dev/zero >"$file"
    command="$(values_under 'Software\\Classes\\QuorvaneEditor\.SaveState\\shell\\open\\command' |
        awk -F'\t' '$2 == "@" { print $3 }')"
    [ -n "$command" ] || fail "no open command registered"
    eval "args=($command)"
    inotifywait -e close_nowrite -t 120 "$file" >/dev/null 2>"$WORK/watch" &
    local watch=$!
    until grep -q 'Watches established' "$WORK/watch"; do sleep 0.1; done
    start_editor "${args[0]}" "${args[1]/\%1/$(windows_path "$file")}"
    wait "$watch" || fail "the editor did not read the save state"
    close_editor
    wait
}

# Installs, checks and uninstalls with the given properties, another
# program's file left in the folder.
round_trip() {
    local name="$1"
    shift
    snapshot "$WORK/before"
    STEP="$name: install"
    msiexec /i "$PACKAGE" /qn "$@"
    expect 0
    local dir
    dir="$(registered InstallLocation)"
    dir="${dir%\\}"
    check_installed "$dir" "$VERSION"
    check_starts "$name"

    STEP="$name: another program's file stays"
    echo "not the editor's" >"$(unix_path "$dir")/notes.txt"
    # Windows remembers the folder an install resolved; Wine's msiexec
    # resolves it afresh at uninstall, so it is told again.
    msiexec /x "$PACKAGE" /qn "$@"
    expect 0
    [ -f "$(unix_path "$dir")/notes.txt" ] || fail "another program's file went"
    [ ! -e "$(unix_path "$dir")/quorvane-editor.exe" ] || fail "the editor stayed"
    rm -r "$(unix_path "$dir")"
    same_as "$WORK/before"
}

VERSION="$(table "$PACKAGE" Property | awk -F'\t' '$1 == "ProductVersion" { print $2 }')"
mkdir "$WORK/files"
(cd "$WORK/files" && msiextract "$PACKAGE" >/dev/null && mv Quorvane*/* . )

STEP="an older build of the same source"
OLDER="$WORK/older.msi"
cmake -DOUTPUT="$OLDER" -DVERSION=0.9.0 -DSOURCE="$ROOT/packaging/quorvane-editor.wxs" \
    -DWORK="$WORK/older" -DEDITOR="$BUILD/app/quorvane-editor.exe" \
    -DSTATE="$BUILD/cli/quorvane-state.exe" -DLICENSE="$ROOT/LICENSE" \
    -DICON="$ROOT/resources/quorvane.ico" -DSIGN="$ROOT/scripts/sign-file.sh" \
    -P "$ROOT/packaging/msi.cmake"

check_tables "$PACKAGE"
check_tables "$OLDER"
STEP="component codes"
[ "$(table "$PACKAGE" Component | cut -f1,2)" = "$(table "$OLDER" Component | cut -f1,2)" ] ||
    fail "a component's code changed with the version"
echo "package: the tables hold what they should"

STEP="Wine prefix"
wineboot --init >/dev/null 2>&1
wineserver -w
mkdir "$WINEPREFIX/drive_c/Games"  # a folder of the player's own
snapshot "$WORK/fresh"

round_trip "for the current user"
round_trip "for all users" ALLUSERS=1
round_trip "into a folder of one's own" 'INSTALLDIR=C:\Games\Save States & Co'

STEP="the same package again repairs"
msiexec /i "$PACKAGE" /qn
expect 0
DIR="$(registered InstallLocation)"
UNIX="$(unix_path "${DIR%\\}")"
rm "$UNIX/LICENSE.txt"
echo "broken" >"$UNIX/quorvane-state.exe"
msiexec /i "$PACKAGE" /qn
expect 0
cmp -s "$UNIX/quorvane-state.exe" "$WORK/files/quorvane-state.exe" && [ -f "$UNIX/LICENSE.txt" ] ||
    fail "the files were not repaired"
msiexec /x "$PACKAGE" /qn
expect 0

STEP="an upgrade from an older version"
msiexec /i "$OLDER" /qn
expect 0
[ "$(registered DisplayVersion)" = 0.9.0 ] || fail "the older version did not install"
msiexec /i "$PACKAGE" /qn
expect 0
check_installed "$(registered InstallLocation | sed 's/\\$//')" "$VERSION"

STEP="an older version is refused"
msiexec /i "$OLDER" /qn
expect 1603
check_installed "$(registered InstallLocation | sed 's/\\$//')" "$VERSION"
msiexec /x "$PACKAGE" /qn
expect 0
same_as "$WORK/fresh"

STEP="a copy of the earlier installer"
wineserver -w
printf '%s\n' '' '[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quorvane-editor] 1700000000' \
    '"UninstallString"="\"C:\\Games\\Quorvane\\Uninstall.exe\""' >>"$WINEPREFIX/user.reg"
snapshot "$WORK/earlier"
msiexec /i "$PACKAGE" /qn
expect 1603
same_as "$WORK/earlier"
echo "package: installs, starts, repairs, upgrades and uninstalls under Wine as it should"
