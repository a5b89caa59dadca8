#!/usr/bin/env bash
# Start-up of quorvane-editor against a bare Qt main window built by the same
# CMake: time from launch until the window is shown, and peak memory (VmHWM)
# at that moment. For context also a bare window with a menu bar and a label.
# All run in turn under one Xvfb, RUNS times each (10 by default); prints the
# medians and the editor's ratios to both. Ends with status 1 when the editor
# takes more than MAX_RATIO (1.10) times as long as the window with a menu bar
# and text, so that a change that slows the start (such as a window icon whose
# every size is sent to the X server) shows here.
#
# bench/startup.sh --wine BEFORE.exe AFTER.exe compares two Windows builds of
# the editor under Wine the same way, in turn, and prints their ratio.
source "$(dirname "$0")/../scripts/common.sh"
if [ "${1:-}" = "--wine" ]; then
    [ $# -eq 3 ] || { echo "usage: $0 --wine BEFORE.exe AFTER.exe" >&2; exit 2; }
    install_packages xvfb xauth xdotool wine wine64
    WINEPREFIX="$(mktemp -d)"
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
    wineboot --init && wineserver --wait
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" --inside-wine "$(realpath "$2")" "$(realpath "$3")"
    exit
fi
if [ "${1:-}" != "--inside" ] && [ "${1:-}" != "--inside-wine" ]; then
    install_packages "${ALL_PACKAGES[@]}" xvfb xauth xdotool
    configure "$ROOT/build" "${FULL_BUILD[@]}"
    cmake --build "$ROOT/build" --target quorvane-editor bare-window
    # -noreset: a server resetting after its last client left refuses the next one.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" --inside
fi

source "$(dirname "$0")/windowtime.sh"

# Prints "microseconds kilobytes" for one start of $1 (with option $3) until a
# window titled $2 shows.
measure() {
    local start end pid hwm
    start=$(date +%s%N)
    "$1" ${3:+"$3"} 2>/dev/null &
    pid=$!
    wait_for_window "$pid" "$2"
    end=$(date +%s%N)
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    wait_for_no_window "$2"
    echo "$(((end - start) / 1000)) $hwm"
}

runs=${RUNS:-10}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ "$1" = "--inside-wine" ]; then
    for _ in 0 $(seq "$runs"); do
        measure wine "Quorvane Save State Editor" "$2" >>"$work/before"
        measure wine "Quorvane Save State Editor" "$3" >>"$work/after"
    done
    before="$(tail -n +2 "$work/before" | cut -d' ' -f1 | median)"
    after="$(tail -n +2 "$work/after" | cut -d' ' -f1 | median)"
    awk -v n="$runs" -v b="$before" -v a="$after" 'BEGIN {
        printf "median of %d runs under Wine   to shown window\n", n
        printf "before                          %8.1f ms\n", b / 1000
        printf "after                           %8.1f ms\n", a / 1000
        printf "after / before                  %8.2f\n", a / b }'
    exit
fi
bare="$ROOT/build/bench/bare-window"
editor="$ROOT/build/app/quorvane-editor"
run_all() {
    measure "$bare" "Bare window" >>"$work/bare"
    measure "$bare" "Bare window" --text >>"$work/text"
    measure "$editor" "Quorvane Save State Editor" >>"$work/editor"
}
run_all  # warms the caches; discarded
rm -f "$work"/*
for _ in $(seq "$runs"); do run_all; done

for kind in bare text editor; do
    printf '%s %s %s\n' "$kind" "$(cut -d' ' -f1 "$work/$kind" | median)" \
        "$(cut -d' ' -f2 "$work/$kind" | median)"
done | awk -v n="$runs" '
    { time[$1] = $2; rss[$1] = $3 }
    END {
        printf "median of %d runs                    to shown window   peak RSS\n", n
        printf "bare QMainWindow                     %8.1f ms    %8.1f MB\n", time["bare"] / 1000, rss["bare"] / 1024
        printf "QMainWindow with menu bar and text   %8.1f ms    %8.1f MB\n", time["text"] / 1000, rss["text"] / 1024
        printf "quorvane-editor                      %8.1f ms    %8.1f MB\n", time["editor"] / 1000, rss["editor"] / 1024
        printf "editor / bare                        %8.2f       %8.2f\n", time["editor"] / time["bare"], rss["editor"] / rss["bare"]
        printf "editor / menu bar and text           %8.2f       %8.2f\n", time["editor"] / time["text"], rss["editor"] / rss["text"]
    }' | tee "$work/table"
ratio=$(awk '/^editor \/ menu bar/ { print $(NF - 1) }' "$work/table")
if awk -v r="$ratio" -v max="${MAX_RATIO:-1.10}" 'BEGIN { exit !(r > max) }'; then
    echo "start-up: the editor takes $ratio times as long as a window with a menu bar and text (more than ${MAX_RATIO:-1.10})" >&2
    exit 1
fi
