#!/usr/bin/env bash
# Builds the editor and starts it.
source "$(dirname "$0")/common.sh"
install_packages
configure "$ROOT/build"
cmake --build "$ROOT/build"
exec "$ROOT/build/app/quorvane-editor" "$@"
