# shellcheck shell=bash
# Shared by the start-up benches: waiting for a window by its title, and the
# median of a column of numbers.

# Returns once a window titled exactly $2 shows; exits with a complaint when
# the process $1 ends first. Polls gently: a flood of connections can fill
# the X server's backlog.
wait_for_window() {
    until xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1; do
        kill -0 "$1" 2>/dev/null || { echo "the program ended before showing its window" >&2; exit 1; }
        sleep 0.01
    done
}

# Returns once no window titled exactly $1 shows: the next start is timed
# from a screen without it.
wait_for_no_window() {
    while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do sleep 0.01; done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
