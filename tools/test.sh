#!/usr/bin/env bash
# Builds everything and runs every test, then the extra checks in tools/checks/ (sanitizer build,
# short fuzzing and benchmark runs, ...), each a script of its own. Windows are created on Qt's
# offscreen platform, so no display is needed.
# Usage: tools/test.sh            the full run, as CI does it
#        tools/test.sh --quick    build and the suite only, for a developer's loop
set -euo pipefail
quick=0
case ${1-} in
    "") ;;
    --quick) quick=1 ;;
    *)
        echo "usage: tools/test.sh [--quick]" >&2
        exit 2
        ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
# Programs started by tests must not start a board window of their own.
export VANTIX_BOARD_AUTOSTART=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
[ "$quick" -eq 0 ] || exit 0
shopt -s nullglob
for check in "$root"/tools/checks/*.sh; do
    echo "== $(basename "$check")"
    BUILD_DIR="$build" bash "$check"
done
