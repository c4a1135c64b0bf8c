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
cycles=5000
rounds=5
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
echo "a write cycle at Delay 0 (7 port accesses), $rounds runs of $cycles cycles each way, start-up taken off:"
# Each round: a run of one cycle and a run of many; the cycle's cost is their difference over the
# cycles added. Per backend the best of the rounds (what the path costs when nothing else runs on
# the host's processors) and their median.
awk -v cycles="$cycles" '
    $2 == 1 { one[$1] = $3; next }
    {
        n[$1]++
        v[$1, n[$1]] = ($3 - one[$1]) / (cycles - 1)
        start[$1, n[$1]] = one[$1]
    }
    function sorted(b, arr, a,    i, j, t) {
        for (i = 1; i <= n[b]; i++) a[i] = arr[b, i]
        for (i = 1; i <= n[b]; i++) for (j = i + 1; j <= n[b]; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    }
    function median(b, arr,    a, m) {
        sorted(b, arr, a); m = n[b]
        return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    function best(b, arr,    a) { sorted(b, arr, a); return a[1] }
    END {
        printf "  %-30s %12s %12s %16s\n", "", "best (us)", "median (us)", "start-up (ms)"
        printf "  %-30s %12.2f %12.2f %16.0f\n", "/dev/parport0 (ppdev ioctls)", best("device", v), median("device", v), median("device", start) / 1000
        printf "  %-30s %12.2f %12.2f %16.0f\n", "raw port I/O at 0x378", best("raw", v), median("raw", v), median("raw", start) / 1000
        printf "  %-30s %12.2f %12.2f\n", "device / raw", best("device", v) / best("raw", v), median("device", v) / median("raw", v)
    }' "$results/times"
