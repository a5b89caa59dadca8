#!/usr/bin/env bash
# Runs the Load/Save benchmark and prints how the 1 GiB file compares with the
# 9 KB one (the goal: within 20%).
source "$(dirname "$0")/../scripts/common.sh"
install_packages "${ALL_PACKAGES[@]}"
configure "$ROOT/build" "${FULL_BUILD[@]}"
cmake --build "$ROOT/build" --target bench_statefile
csv="$("$ROOT/build/bench/bench_statefile" --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)"
echo "$csv" | awk -F, '
    /_median"/ { split($1, part, "/"); name = part[1]; sub(/^"BM_/, "", name)
                 size = part[2]; sub(/_median"$/, "", size); t[name, size] = $3 }
    END {
        small = 9 * 1024; huge = 1073741824
        split("Load Save", list, " ")
        for (i = 1; i <= 2; i++) {
            op = list[i]
            printf "%-4s  9 KB: %10.1f us   1 GiB: %10.1f us   ratio %.2f\n", op,
                   t[op, small] / 1000, t[op, huge] / 1000, t[op, huge] / t[op, small]
        }
    }'
