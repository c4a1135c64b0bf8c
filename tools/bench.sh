#!/usr/bin/env bash
# Runs every benchmark and prints its figures: bus cycle cost per backend, sleep overshoot, write
# cycles, tones and steps against nominal, start-up time and memory of the fifteen programs, and
# the board window's CPU while dotled-demo scans. Figures only: no threshold, exit 0 unless a
# bench fails to run.
# With --load N: only the timing figures, on a busy machine, N busy processes per core beside them,
# the default and real-time priority side by side (see docs/performance.md, "Busy machine").
# Usage: tools/bench.sh [--short] [--no-build] [--load N]  (BUILD_DIR: the build directory, default build/)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
short=""
build_first=1
load=0
usage() { echo "usage: tools/bench.sh [--short] [--no-build] [--load N]   (N: 1 to 8 busy processes per core)" >&2; exit 2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --short) short="--short" ;;
        --no-build) build_first=0 ;;
        --load) [ $# -ge 2 ] || usage; load=$2; shift ;;
        *) usage ;;
    esac
    shift
done
[[ "$load" =~ ^[0-8]$ ]] || usage
if [ "$build_first" = 1 ]; then
    bash "$root/tools/build.sh" || exit 1
fi
bin="$build/bin"

# The timing figures with N busy processes per core beside them. The busy processes end with this
# script, however it ends, and each after half an hour at the latest.
busy_machine() {
    local per_core=$1 workers=$(($1 * $(nproc))) pid
    work=$(mktemp -d)
    busy=()
    stop_busy() {
        for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
        wait 2>/dev/null
        busy=()
        rm -rf "$work"
    }
    trap stop_busy EXIT
    trap 'exit 130' INT TERM
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
    for ((i = 0; i < workers; i++)); do
        timeout 1800 bash -c 'while :; do :; done' &
        busy+=($!)
    done
    echo "busy machine: $workers busy processes ($per_core per core) beside the timing"
    sleep 1
    local failed=0 what style
    for what in cycles tones; do
        for style in default realtime; do
            local flag=""
            [ "$style" = realtime ] && flag="--realtime"
            # shellcheck disable=SC2086
            "$bin/vantix-timing" "$what" $short $flag >"$work/$what.$style" || { echo "!! failed: vantix-timing $what $flag"; failed=1; }
        done
    done
    for style in default realtime; do
        local flag=""
        [ "$style" = realtime ] && flag="--realtime"
        # shellcheck disable=SC2086
        "$bin/vantix-timing" pitch "$bin" $short $flag >"$work/pitch.$style" || { echo "!! failed: vantix-timing pitch $flag"; failed=1; }
    done
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    grep -h '^# .*priority' "$work"/*.realtime | sort -u
    # One row per figure: the default's first table (sleeping) beside the real-time one. Goals
    # with real-time priority: a write cycle's mean <= 1.01 x nominal and p99 <= 1.10; the
    # speaker's and stepper's mean within 1 %; the pitch reading within 2 % of 250 Hz.
    awk '
        FNR == 1 { style = (FILENAME ~ /realtime$/) ? "rt" : "def"; table = 0 }
        /^## / { table++ }
        table == 1 && /^(write cycle|speaker half|stepper step)/ {
            what = substr($0, 1, 26); sub(/ +$/, "", what)
            split(substr($0, 27), f, " ")
            if (!(what in nominal)) order[++rows] = what
            nominal[what] = f[1]; median[style, what] = f[3]; mean[style, what] = f[4]; p99[style, what] = f[5]
        }
        /^speaker pitch/ {
            what = "speaker pitch reading, Hz"; split(substr($0, 27), f, " ")
            if (!(what in nominal)) order[++rows] = what
            nominal[what] = 250; median[style, what] = f[2]; mean[style, what] = f[3] "-" f[4]; p99[style, what] = f[5] "%"
        }
        END {
            printf "%-26s %7s | %-28s | %-28s | %s\n", "", "", "default", "real-time", ""
            printf "%-26s %7s | %8s %9s %9s | %8s %9s %9s | %s\n", "what", "nominal", "median", "mean", "p99", "median", "mean", "p99", "goal met (real-time)"
            for (i = 1; i <= rows; i++) {
                w = order[i]
                if (w ~ /^write cycle/) met = (mean["rt", w] <= 1.01 && p99["rt", w] <= 1.10)
                else if (w ~ /pitch/) met = (p99["rt", w] + 0 <= 2)
                else { d = mean["rt", w] - 1; met = (d <= 0.01 && d >= -0.01) }
                printf "%-26s %7s | %8s %9s %9s | %8s %9s %9s | %s\n", w, nominal[w], median["def", w], mean["def", w], p99["def", w], median["rt", w], mean["rt", w], p99["rt", w], (met ? "yes" : "NO")
            }
            print "(pitch reading: median | min-max | worst distance from 250 Hz)"
        }' "$work"/cycles.default "$work"/cycles.realtime "$work"/tones.default "$work"/tones.realtime "$work"/pitch.default "$work"/pitch.realtime
    return $failed
}
if [ "$load" -gt 0 ]; then
    export VANTIX_BOARD_AUTOSTART=0
    busy_machine "$load"
    exit $?
fi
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
# One pass each: a program's round trips while the board exports its whole history and while six
# scripts flood it with `at`.
run "$bin/busyboard_bench"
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
run env PYTHONPATH="$build/python" bash "$root/bench/check_bench.sh" "$bin" "$root/checker/scenarios" $short
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
