#!/usr/bin/env bash
# Builds everything and runs all tests. With --sanitize, uses a separate build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "$0")/common.sh"
install_packages "${ALL_PACKAGES[@]}"
dir="$ROOT/build"
options=("${FULL_BUILD[@]}")
if [ "${1:-}" = "--sanitize" ]; then
    dir="$ROOT/build-sanitize"
    options+=(-DQUORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
configure "$dir" "${options[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure
