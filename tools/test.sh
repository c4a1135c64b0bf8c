#!/usr/bin/env bash
# Builds everything and runs every test, then the extra checks in tools/checks/ (sanitizer build,
# short fuzzing and benchmark runs, ...), each a script of its own. Windows are created on Qt's
# offscreen platform, so no display is needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
# Programs started by tests must not start a board window of their own.
export VANTIX_BOARD_AUTOSTART=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
shopt -s nullglob
for check in "$root"/tools/checks/*.sh; do
    echo "== $(basename "$check")"
    BUILD_DIR="$build" bash "$check"
done
