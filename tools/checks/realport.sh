#!/usr/bin/env bash
# The real port path, in an emulated PC (tools/emulated-pc/): the kernel's parport_pc and ppdev
# drive QEMU's printer port at 0x378, which logs every access. The programs of the build run there
# with --io direct: as a user in the group lp, as the same user outside it, as root, and through raw
# port I/O; each run's --trace is held against the accesses the port saw (compare.sh says which of
# them the kernel adds or answers itself). Nothing here needs a board, a display or the network;
# KVM is used when it works, else TCG (about three times slower).
# Usage: tools/checks/realport.sh       (BUILD_DIR: the build to check, default build/)
#        REALPORT_ACCEL=tcg tools/checks/realport.sh   to time it as a runner without KVM does
#        REALPORT_KEEP=DIR tools/checks/realport.sh    keeps the runs, the port log and the console
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The guest sees the build at the same path, whatever the directory it runs in.
build=$(cd "${BUILD_DIR:-$root/build}" && pwd) || { echo "FAIL: no build at ${BUILD_DIR:-$root/build}" >&2; exit 1; }
harness=$root/tools/emulated-pc
# modinfo and getcap live in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
started=$SECONDS
mark=$SECONDS
# One line per stage, with the seconds it took.
stage() {
    echo "$1 ($((SECONDS - mark)) s)"
    mark=$SECONDS
}
if [ -n "${REALPORT_KEEP-}" ]; then
    results=$REALPORT_KEEP
    mkdir -p "$results"
    rm -rf "$results/runs"
else
    results=$(mktemp -d)
    trap 'rm -rf "$results"' EXIT
fi
failed=0
# A failed expectation is told and the others still judged; the end says how many.
fail() {
    echo "FAIL: $*" >&2
    failed=$((failed + 1))
}
programs=(led-demo ssrac-demo relay-demo dac-demo segment-demo dotled-demo lcd-demo dipsw-demo dcin-demo
    scankey-demo adc0832-demo onoff-demo motorctl-demo stepping-demo speaker-demo)
for program in vantix-bus "${programs[@]}"; do
    [ -x "$build/bin/$program" ] || { echo "FAIL: no $build/bin/$program" >&2; exit 1; }
done

# The programs need no capability: none is set on any file of the build.
capabilities=$(getcap -r "$build/bin" 2>&1) || { echo "FAIL: getcap: $capabilities" >&2; exit 1; }
[ -z "$capabilities" ] || fail "files of the build carry capabilities: $capabilities"
stage "no file capabilities in $build/bin"

status=0
"$harness/vm.sh" --accel "${REALPORT_ACCEL:-auto}" --timeout 600 --share "$build" "$results" \
    /run/emulated-pc/harness/guest-check.sh "$build/bin" >"$results/vm.out" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$results/vm.out" >&2
    echo "-- the guest's console, last lines:" >&2
    tail -n 60 "$results/console.log" >&2 || true
    echo "FAIL: the emulated PC's checks did not run to their end (exit $status)" >&2
    exit 1
fi
accel=$(cat "$results/accel")
runs=("$results"/runs/*)
stage "emulated PC ($accel): ${#runs[@]} runs; $(head -n 1 "$results/port-setup" | tr -s '\t ' ' ')"

dir_of() {
    local found=("$results"/runs/[0-9][0-9]-"$1")
    [ -d "${found[0]}" ] || { echo "FAIL: the guest made no run $1" >&2; exit 1; }
    echo "${found[0]}"
}
# judge NAME EXIT: the run ended with that code and the port saw what its compare file says.
judge() {
    local dir code number
    dir=$(dir_of "$1")
    code=$(cat "$dir/exit")
    number=$(basename "$dir")
    number=$((10#${number%%-*}))
    if [ "$code" != "$2" ]; then
        fail "$1 exits $code, not $2 ($(cat "$dir/command"))"
        sed 's/^/    /' "$dir/stderr" >&2
    fi
    local compare
    compare=$(cat "$dir/compare")
    if [ "$compare" = untouched ]; then
        "$harness/compare.sh" untouched "$results/port.log" "$number" >"$dir/diff" 2>&1 ||
            { fail "$1: the port was touched"; cat "$dir/diff" >&2; }
        return 0
    fi
    if [ ! -f "$dir/trace" ] || ! grep -q ' out 0x378 ' "$dir/trace"; then
        fail "$1 wrote no trace, or one without a write to the port"
        return 0
    fi
    "$harness/compare.sh" "$compare" "$results/port.log" "$number" "$dir/trace" >"$dir/diff" 2>&1 ||
        { fail "$1: the trace is not what the port saw"; head -n 60 "$dir/diff" >&2; }
}
# refused NAME WORD...: one line on stderr, naming each WORD.
refused() {
    local dir word
    dir=$(dir_of "$1")
    shift
    [ "$(wc -l <"$dir/stderr")" -eq 1 ] || { fail "$(basename "$dir"): not one line on stderr:"; cat "$dir/stderr" >&2; }
    for word in "$@"; do
        grep -qF -- "$word" "$dir/stderr" || fail "$(basename "$dir"): the line does not name '$word': $(cat "$dir/stderr")"
    done
}
# said: what a stage line says of its runs, as expected or how many expectations failed.
group=$failed
outcome() {
    if [ "$failed" -eq "$group" ]; then said=$1; else said="$((failed - group)) FAILED"; fi
    group=$failed
}
# Accesses the emulated port saw in a run, for the stage lines.
accesses() {
    local trace
    trace=$(dir_of "$1")/trace
    if [ -f "$trace" ]; then grep -c ' \(out\|in\) ' "$trace" || true; else echo "no"; fi
}

# A user in the group lp reaches the port through /dev/parport0, found by itself or named.
judge bus-lp 1
grep -qx 'probe 0x378 no-board 0x[0-9a-f][0-9a-f]' "$(dir_of bus-lp)/stdout" ||
    fail "bus-lp: the probe says $(tail -n 1 "$(dir_of bus-lp)/stdout")"
judge led-lp 0
judge bus-named 0
outcome "traces match the port"
stage "a user in lp: vantix-bus $(accesses bus-lp) accesses, led-demo $(accesses led-lp), /dev/parport0 named $(accesses bus-named): $said"

# Outside lp: one line naming the device, its group and the fix, and the port untouched.
for name in bus-other led-other; do
    judge "$name" 2
    refused "$name" /dev/parport0 lp 'adduser'
done
outcome "exit 2, port untouched"
stage "the user outside lp: $said: $(cat "$(dir_of bus-other)/stderr")"

# A base that is no printer port's is refused before any access; the machine is still up, as
# the runs after it show (0xcf9 would have reset it).
for name in bus-reset led-reset; do
    judge "$name" 2
    refused "$name" 0xcf9
done
outcome "exit 2, port untouched, machine still up"
stage "--lpt1 0xcf9 as root: $said: $(cat "$(dir_of bus-reset)/stderr")"

judge bus-raw 1
outcome "the trace matches the port"
stage "raw port I/O as root: $(accesses bus-raw) accesses, $said"

# Every program as root: real-time priority, a clean end on SIGTERM, its trace what the port saw.
slowest=0
for program in "${programs[@]}"; do
    judge "$program" 0
    dir=$(dir_of "$program")
    grep -q 'real-time priority for the bus thread: SCHED_RR' "$dir/stderr" ||
        fail "$program: no real-time priority: $(grep 'priority' "$dir/stderr" || echo "no window")"
    [ -f "$dir/shown" ] || { fail "$program: its window never came up"; continue; }
    slowest=$(awk -v a="$(cat "$dir/shown")" -v b="$slowest" 'BEGIN { print (a > b) ? a : b }')
done
outcome "traces match the port"
stage "${#programs[@]} programs as root at real-time priority, SIGTERM 2 s after their window came up: $said (slowest start $slowest s)"

if [ "$failed" -gt 0 ]; then
    echo "-- the guest's console, last lines:" >&2
    tail -n 40 "$results/console.log" >&2
    echo "FAIL: $failed expectations of the real port path ($((SECONDS - started)) s)" >&2
    exit 1
fi
echo "real port path checked in $((SECONDS - started)) s ($accel)"
