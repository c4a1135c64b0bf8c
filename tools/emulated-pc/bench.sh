#!/usr/bin/env bash
# The cost of a write cycle at Delay 0 through the kernel's parallel-port device against raw port
# I/O, side by side in one boot of the emulated PC (see docs/performance.md, "Through the kernel's
# device"). A benchmark, not a check: it prints figures and judges none.
# Usage: tools/emulated-pc/bench.sh [--accel auto|kvm|tcg] [--cycles N] [--rounds N]
#        (BUILD_DIR: the build whose vantix-bus is timed, default build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../../build}
build=$(cd "$build" && pwd)
accel=auto
cycles=20000
rounds=9
while [ $# -gt 0 ]; do
    case $1 in
        --accel) accel=$2; shift 2 ;;
        --cycles) cycles=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) echo "usage: bench.sh [--accel auto|kvm|tcg] [--cycles N] [--rounds N]" >&2; exit 2 ;;
    esac
done
[ -x "$build/bin/vantix-bus" ] || { echo "bench.sh: no $build/bin/vantix-bus" >&2; exit 2; }
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# No port log: QEMU would write a line per access, the same for both, but a cost of its own.
"$here/vm.sh" --accel "$accel" --no-port-log --share "$build" "$results" \
    /run/emulated-pc/harness/guest-bench.sh "$build/bin" "$cycles" "$rounds" >"$results/vm.out" 2>&1 || {
    cat "$results/vm.out" >&2
    tail -n 40 "$results/console.log" >&2
    echo "bench.sh: the emulated PC did not finish" >&2
    exit 1
}
tr -d '\r' <"$results/console.log" | grep -E '^(device|raw) [0-9]+ [0-9]+$' >"$results/times" || {
    tail -n 40 "$results/console.log" >&2
    echo "bench.sh: no timings" >&2
    exit 1
}

echo "emulated PC: $(cat "$results/accel"), $(nproc) host cores, $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "a write cycle at Delay 0 (7 port accesses), $rounds runs of $cycles cycles and of one, each way:"
# A cycle's cost is the time of a run of many less that of a run of one, over the cycles added: the
# start-up drops out. The start-up varies by a few hundred milliseconds between runs, so each side
# of the difference is taken over the rounds as a whole: the fastest runs (the path's own cost, when
# the host's processors were free) and the median ones.
awk -v cycles="$cycles" '
    { n[$1, $2]++; t[$1, $2, n[$1, $2]] = $3 }
    function sorted(key, a,    i, j, m, x) {
        m = n[key]
        for (i = 1; i <= m; i++) a[i] = t[key, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
        return m
    }
    function fastest(b, count,    a) { sorted(b SUBSEP count, a); return a[1] }
    function median(b, count,    a, m) {
        m = sorted(b SUBSEP count, a)
        return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    function cycle(b, f) { return f == "fastest" ? (fastest(b, cycles) - fastest(b, 1)) / (cycles - 1) : (median(b, cycles) - median(b, 1)) / (cycles - 1) }
    END {
        printf "  %-30s %14s %14s %16s\n", "", "fastest (us)", "median (us)", "start-up (ms)"
        printf "  %-30s %14.2f %14.2f %16.0f\n", "/dev/parport0 (ppdev ioctls)", cycle("device", "fastest"), cycle("device", "median"), median("device", 1) / 1000
        printf "  %-30s %14.2f %14.2f %16.0f\n", "raw port I/O at 0x378", cycle("raw", "fastest"), cycle("raw", "median"), median("raw", 1) / 1000
        printf "  %-30s %14.2f %14.2f\n", "device / raw", cycle("device", "fastest") / cycle("raw", "fastest"), cycle("device", "median") / cycle("raw", "median")
    }' "$results/times"
