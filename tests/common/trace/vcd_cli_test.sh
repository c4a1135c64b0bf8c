#!/usr/bin/env bash
# --trace FILE.vcd as a process: a program and vantix-bus write a waveform and its GTKWave save
# file; GTKWave loads them without a warning and sigrok reads the file.
#   vcd_cli_test.sh <demo program> <vantix-bus>
# Exits 77 (skipped) for the viewer checks when GTKWave or xvfb-run is missing.
set -u
program=$1
bustool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*" >&2; exit 1; }

"$bustool" --io none --trace "$work/bus.vcd" mode 0x80 write A 0x55 >/dev/null || fail "vantix-bus exits $?"
[ -s "$work/bus.gtkw" ] || fail "vantix-bus wrote no GTKWave save file"
head -1 "$work/bus.vcd" | grep -q '^\$version' || fail "vantix-bus did not write a VCD"

"$program" --io none --trace "$work/run.vcd" &
pid=$!
for _ in $(seq 1 200); do
    grep -q '^#[1-9]' "$work/run.vcd" 2>/dev/null && break
    sleep 0.05
done
sleep 0.3
kill -TERM "$pid"
wait "$pid" || fail "SIGTERM exit code $?"

for f in bus run; do
    vcd="$work/$f.vcd"
    grep -q '^\$timescale 1us \$end$' "$vcd" || fail "$f: no 1 us timescale"
    grep -q '^#0$' "$vcd" || fail "$f: no #0"
    grep '^\$var' "$vcd" | grep -vq ' wire 1 ' && fail "$f: a wire wider than one bit"
    grep '^#' "$vcd" | tr -d '#' | awk 'NR > 1 && $1 < prev { exit 1 } { prev = $1 }' \
        || fail "$f: time goes backwards"
    if command -v sigrok-cli >/dev/null; then
        sigrok-cli -i "$vcd" --show 2>&1 | grep -q 'pa0' || fail "$f: sigrok sees no pa0"
    fi
done
# The mode word 0x80 makes port A an output, then 0x55 shows on it.
last() { grep -o "^[01]$(grep " $1 \$end" "$work/bus.vcd" | awk '{print $4}')\$" "$work/bus.vcd" | tail -1 | cut -c1; }
[ "$(last pa0)$(last pa1)$(last pa6)$(last pa7)" = "1010" ] || fail "vantix-bus: port A does not end at 0x55"

command -v gtkwave >/dev/null && command -v xvfb-run >/dev/null || { echo "SKIP: no gtkwave or xvfb-run"; exit 77; }
for f in bus run; do
    (cd "$work" && timeout 60 xvfb-run -a gtkwave -x "$f.vcd" "$f.gtkw") >"$work/gtk.out" 2>&1 \
        || fail "$f: gtkwave exits $?: $(cat "$work/gtk.out")"
    grep -iE 'warning|error|backtrack|not found|cannot|unknown' "$work/gtk.out" && fail "$f: gtkwave complains"
done
echo "PASS: $(basename "$program") and $(basename "$bustool") waveforms"
