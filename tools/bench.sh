#!/usr/bin/env bash
# Runs every benchmark and prints its figures: bus cycle cost per backend, sleep overshoot, write
# cycles, tones and steps against nominal, start-up time and memory of the fifteen programs, and
# the board window's CPU while dotled-demo scans. Figures only: no threshold, exit 0 unless a
# bench fails to run.
# Usage: tools/bench.sh [--short] [--no-build]     (BUILD_DIR: the build directory, default build/)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
short=""
build_first=1
for arg in "$@"; do
    case "$arg" in
        --short) short="--short" ;;
        --no-build) build_first=0 ;;
        *) echo "usage: tools/bench.sh [--short] [--no-build]" >&2; exit 2 ;;
    esac
done
if [ "$build_first" = 1 ]; then
    bash "$root/tools/build.sh" || exit 1
fi
bin="$build/bin"
failed=0
# Google Benchmark: a short run takes fewer repetitions of each case.
if [ -n "$short" ]; then gbench=(--benchmark_min_time=0.05); else gbench=(--benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true); fi
run() {
    echo "== $*"
    "$@" || { echo "!! failed: $*"; failed=1; }
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
export VANTIX_BOARD_AUTOSTART=0
run "$bin/buscycle_bench" "${gbench[@]}"
run "$bin/virtualboard_bench" "${gbench[@]}"
run "$bin/boardmodel_bench" "${gbench[@]}"
run "$bin/vantix-timing" sleeps $short
run "$bin/vantix-timing" cycles $short
run "$bin/vantix-timing" tones $short
run "$bin/vantix-timing" start "$bin" $short
# The board window on an X server of its own when xvfb-run is there, else drawn offscreen.
if command -v xvfb-run >/dev/null; then
    run xvfb-run -a "$bin/vantix-timing" boardcpu "$bin" $short
else
    run env -u DISPLAY "$bin/vantix-timing" boardcpu "$bin" $short
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
