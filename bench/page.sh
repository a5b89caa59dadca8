#!/usr/bin/env bash
# Builds the page and measures it in headless Chromium: time from opening the
# file to an interactive page, and its size (bench/page.mjs); a page given
# (an earlier build of it) is timed in the same rounds.
source "$(dirname "$0")/../scripts/common.sh"
install_packages "${WEB_TEST_PACKAGES[@]}"
"$ROOT/scripts/build-web.sh" >/dev/null
(cd "$ROOT/web/tests" && npm ci --no-audit --no-fund --loglevel=error)
node "$ROOT/bench/page.mjs" "$ROOT/build-web/quorvane-editor.html" "$@"
