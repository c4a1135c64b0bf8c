#!/usr/bin/env bash
# Soak test (not in CI): segment-demo, dotled-demo, stepping-demo and adc0832-demo run together on
# one virtual board for a given time. Reports each process's resident-memory drift from the end of
# a warm-up to the end (goal: under 1 MB), and whether the board received every access the programs
# traced: each program traces to a pipe that is counted as it goes, so no trace file grows.
#
# Usage: tools/soak.sh [SECONDS]      default 3600; BUILD_DIR selects the build (default build/)
# Needs Xvfb and xdotool (tools/deps.sh): the programs run on a virtual display where the script
# clicks Start/OK. Exit code 0 when both goals are met, 1 otherwise. See docs/soak.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD_DIR:-$root/build}/bin
seconds=${1:-3600}
warmup=$((seconds / 10 < 60 ? seconds / 10 : 60))
samples=$((seconds >= 600 ? 10 : 5))

work=$(mktemp -d "${TMPDIR:-/tmp}/vantix-soak-XXXXXX")
chmod 700 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, and a board of our own in a private runtime directory.
display=:$((100 + $$ % 800))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display XDG_RUNTIME_DIR=$work VANTIX_BOARD_AUTOSTART=0
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$bin/vantix-board" --headless >"$work/board.log" 2>&1 &
board=$!
pids+=($board)
"$bin/vantix-boardctl" --wait 10 help >/dev/null

# Counts what a trace says reached the board: a write that changes the data pins or the control
# lines is one pin change, a read of the status or control register one read; the data register
# reads back the PC's own latch; only the control register's low digit reaches pins. The latches
# start at 0 as the printer port's do.
count_trace() {
    awk '$2 == "out" && $3 == "0x378" { if ($4 != data) { drives++; data = $4 } }
         $2 == "out" && $3 == "0x37a" { c = substr($4, 4); if (c != control) { drives++; control = c } }
         $2 == "in" && ($3 == "0x379" || $3 == "0x37a") { senses++ }
         BEGIN { data = "0x00"; control = "0" }
         END { printf "%d %d\n", drives, senses }' "$1" >"$2"
}

programs=(segment-demo dotled-demo stepping-demo adc0832-demo)
declare -A pid
for p in "${programs[@]}"; do
    mkfifo "$work/$p.trace"
    count_trace "$work/$p.trace" "$work/$p.count" &
    pids+=($!)
    "$bin/$p" --io virtual --trace "$work/$p.trace" >"$work/$p.log" 2>&1 &
    pid[$p]=$!
    pids+=(${pid[$p]})
done

# Start what does not start by itself: a click at the button's middle, in window coordinates.
clicked=0
click() {  # caption x y
    local window pattern
    pattern=$(printf '%s' "$1" | sed 's/[][().*+?^$|\\]/\\&/g')
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$pattern\$" | head -1)
    # The windows open centred, one over the other: each gets a place of its own first.
    xdotool windowmove --sync "$window" $((clicked * 250)) 0
    clicked=$((clicked + 1))
    sleep 1  # mapped is not yet drawn and taking clicks
    xdotool mousemove --window "$window" "$2" "$3" click 1
}
click "7-SEGMENT" 65 86        # OK: shows the digits and starts the scan
click "DOT MATRIX LED" 50 48   # Start
click "ADC0832 (SPI)" 65 93    # Start
click "STEPPING MOTOR" 40 67   # Half: the motor half-steps on every tick
"$bin/vantix-boardctl" knob 0 2.5 >/dev/null

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
echo "soak: ${seconds} s, warm-up ${warmup} s, board $board"
sleep "$warmup"
declare -A first
for p in "${programs[@]}" vantix-board; do
    id=${pid[$p]:-$board}
    first[$p]=$(rss "$id")
done
step=$(((seconds - warmup) / samples))
for i in $(seq "$samples"); do
    sleep "$step"
    line="soak: $((warmup + i * step)) s rss KB"
    for p in "${programs[@]}" vantix-board; do line+=" $p=$(rss "${pid[$p]:-$board}")"; done
    echo "$line"
done

ok=0
echo "soak: resident memory, KB after warm-up -> at end (drift; goal under 1024)"
for p in "${programs[@]}" vantix-board; do
    last=$(rss "${pid[$p]:-$board}")
    drift=$((last - first[$p]))
    echo "  $p ${first[$p]} -> $last ($drift)"
    [ "$drift" -lt 1024 ] || ok=1
done

# The programs end as a closed window does: their traces are complete and their writes sent.
for p in "${programs[@]}"; do kill -TERM "${pid[$p]}"; done
for p in "${programs[@]}"; do wait "${pid[$p]}" || true; done
for _ in $(seq 50); do
    n=0
    for p in "${programs[@]}"; do [ -s "$work/$p.count" ] && n=$((n + 1)); done
    [ "$n" -eq ${#programs[@]} ] && break
    sleep 0.1
done
traced_drives=0 traced_senses=0
for p in "${programs[@]}"; do
    read -r d s <"$work/$p.count"
    echo "  $p traced: $d pin changes, $s reads"
    traced_drives=$((traced_drives + d)) traced_senses=$((traced_senses + s))
done
counted=$("$bin/vantix-boardctl" state | awk '$1 == "accesses" { print $2, $3 }')
echo "soak: traced drives=$traced_drives senses=$traced_senses; board counted $counted"
if [ "$counted" = "drives=$traced_drives senses=$traced_senses" ]; then
    echo "soak: the board counted every access"
else
    echo "soak: the board's count differs from the traces"
    ok=1
fi
exit $ok
