#!/usr/bin/env bash
# The Windows editor's size and start-up. Prints the sizes of
# quorvane-editor.exe, quorvane-state.exe, the zip and the package, and,
# under Wine on a virtual display, the median time from launch to the shown
# window of the editor and of a bare native window with the same controls
# (bench/bare_window_win.cpp), started in turn RUNS times each (31 by
# default), with the median of the rounds' ratios, the spread of the middle
# half of them and the machine's load. Ends with status 1 when the editor is
# larger than MAX_BYTES (1 MiB) or takes more than MAX_RATIO (1.2) times as
# long as the bare window.
#
# bench/windows.sh [BUILD]: BUILD is a build made by scripts/build-windows.sh
# (build-windows by default).
source "$(dirname "$0")/../scripts/common.sh"
BUILD="$(realpath "${1:-$ROOT/build-windows}")"
if [ "${2:-}" != "--inside" ]; then
    install_packages xvfb xauth xdotool wine wine64
    [ -f "$BUILD/bench/bare-window.exe" ] || {
        echo "no $BUILD/bench/bare-window.exe: build with scripts/build-windows.sh first" >&2
        exit 2
    }
    WINEPREFIX="$(mktemp -d)"
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
    wineboot --init && wineserver --wait
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$BUILD" --inside
    exit
fi

editor="$BUILD/app/quorvane-editor.exe"
bare="$BUILD/bench/bare-window.exe"
size() { stat -c %s "$1"; }
printf '%-32s %10s bytes\n' quorvane-editor.exe "$(size "$editor")"
printf '%-32s %10s bytes\n' quorvane-state.exe "$(size "$BUILD/cli/quorvane-state.exe")"
for package in "$BUILD"/quorvane-editor-*-win64.zip "$BUILD"/quorvane-editor-*-win64.msi; do
    [ -f "$package" ] && printf '%-32s %10s bytes\n' "$(basename "$package")" "$(size "$package")"
done
printf '%-32s %10s bytes\n' bare-window.exe "$(size "$bare")"

source "$(dirname "$0")/windowtime.sh"

# Microseconds from the launch of $1 until a window titled $2 shows; the
# program is then ended and its window gone before the next start.
measure() {
    local start end pid
    start=$(date +%s%N)
    wine "$1" 2>/dev/null &
    pid=$!
    wait_for_window "$pid" "$2"
    end=$(date +%s%N)
    wine taskkill /f /im "$(basename "$1")" >/dev/null 2>&1 || true
    wait "$pid" 2>/dev/null || true
    wait_for_no_window "$2"
    echo "$(((end - start) / 1000))"
}

runs=${RUNS:-31}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
load_before="$(cut -d' ' -f1 /proc/loadavg)"
measure "$bare" "Bare window" >/dev/null  # warms Wine and the caches
measure "$editor" "Quorvane Save State Editor" >/dev/null
for _ in $(seq "$runs"); do
    measure "$bare" "Bare window" >>"$work/bare"
    measure "$editor" "Quorvane Save State Editor" >>"$work/editor"
done
load_after="$(cut -d' ' -f1 /proc/loadavg)"
bare_time="$(median <"$work/bare")"
editor_time="$(median <"$work/editor")"
# Each round's editor over its bare window: a machine that slows down or
# speeds up meanwhile slows or speeds both.
paste "$work/editor" "$work/bare" | awk '{ printf "%.4f\n", $1 / $2 }' | sort -n >"$work/ratios"
ratio="$(median <"$work/ratios" | awk '{ printf "%.2f", $1 }')"
spread="$(awk '{ v[NR] = $1 } END { printf "%.2f to %.2f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }' "$work/ratios")"
awk -v n="$runs" -v b="$bare_time" -v e="$editor_time" -v r="$ratio" -v s="$spread" \
    -v l1="$load_before" -v l2="$load_after" 'BEGIN {
    printf "%d rounds under Wine, launch to shown window (load %s, then %s)\n", n, l1, l2
    printf "bare native window, median       %8.1f ms\n", b / 1000
    printf "quorvane-editor.exe, median      %8.1f ms\n", e / 1000
    printf "editor / bare, median of rounds  %8s  (middle half %s)\n", r, s }'
status=0
if [ "$(size "$editor")" -gt "${MAX_BYTES:-1048576}" ]; then
    echo "size: quorvane-editor.exe is larger than ${MAX_BYTES:-1048576} bytes" >&2
    status=1
fi
if awk -v r="$ratio" -v max="${MAX_RATIO:-1.2}" 'BEGIN { exit !(r > max) }'; then
    echo "start-up: the editor takes $ratio times as long as the bare window (more than ${MAX_RATIO:-1.2})" >&2
    status=1
fi
exit $status
