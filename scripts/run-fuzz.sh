#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 60 by default) from the seed corpus. A crash or a violated
# property fails the run.
source "$(dirname "$0")/common.sh"
install_packages "${ALL_PACKAGES[@]}" clang libclang-rt-14-dev
dir="$ROOT/build-fuzz"
CC=clang CXX=clang++ configure "$dir" -DQUORVANE_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build "$dir" --target fuzz_numbers fuzz_statefile

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in numbers statefile; do
    mkdir -p "$work/$target"
    echo "== fuzz_$target for ${FUZZ_SECONDS:-60} s"
    TMPDIR="$work" "$dir/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-60}" \
        -print_final_stats=1 "$work/$target" "$ROOT/fuzz/corpus/$target" 2>"$work/$target.log" ||
        { tail -40 "$work/$target.log"; exit 1; }
    grep -E "^Done|stat::number_of_executed_units" "$work/$target.log"
done
