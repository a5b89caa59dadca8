#!/usr/bin/env bash
# Builds everything and runs all tests: those of the programs, and those of
# the page (scripts/build-web.sh), in Node and in Chromium. With --sanitize,
# the programs' tests again, in a separate build with AddressSanitizer and
# UndefinedBehaviorSanitizer.
source "$(dirname "$0")/common.sh"
install_packages "${ALL_PACKAGES[@]}"
dir="$ROOT/build"
options=("${FULL_BUILD[@]}")
if [ "${1:-}" = "--sanitize" ]; then
    dir="$ROOT/build-sanitize"
    options+=(-DQUORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
else
    install_packages "${WEB_TEST_PACKAGES[@]}"
    "$ROOT/scripts/build-web.sh"
    (cd "$ROOT/web/tests" && npm ci --no-audit --no-fund --loglevel=error)
    options+=(-DQUORVANE_WEB="$ROOT/build-web")
fi
configure "$dir" "${options[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure
