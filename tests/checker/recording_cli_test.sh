#!/usr/bin/env bash
# A recording graded equal to the live run it came from: each scenario is run live with the board's
# recording kept (--save-recording), then checked from that recording alone. Every check the live run
# made has the same outcome and the same value seen from the recording, at about the same time; the
# ones a recording cannot tell (output, exit code, switches, inputs) are skipped there with the reason.
# Usage: recording_cli_test.sh <vantix-check> <folder of the C++ examples> [<seconds the times may differ>]
# The live run sees a change when it next asks the board (every 10 ms, slower in a sanitizer build),
# the recording where it happened: 30 ms apart at most unless told otherwise.
set -u
check=$1 examples=$2 apart=${3:-0.03}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# compare <name> <expected exit code> [step:condition...]: live against recording, from the two JSON
# reports; the checks named, besides those of output, exit, switches and inputs, are not checkable
# from a recording.
compare() {
    local name=$1 want=$2
    shift 2
    timeout 30 "$check" --json --save-recording "$work/$name.vcd" "$work/$name.yaml" -- "${command[@]}" \
        >"$work/$name.live.json" 2>"$work/$name.live.err"
    local live=$?
    timeout 30 "$check" --json "$work/$name.yaml" --recording "$work/$name.vcd" \
        >"$work/$name.rec.json" 2>"$work/$name.rec.err"
    local recorded=$?
    [ "$live" -eq "$want" ] || fail "$name: the live run exits $live, not $want: $(head -c 800 "$work/$name.live.json") $(head -3 "$work/$name.live.err")"
    [ "$recorded" -eq "$want" ] || fail "$name: the recording exits $recorded, not $want: $(head -c 1500 "$work/$name.rec.json") $(head -3 "$work/$name.rec.err")"
    python3 - "$apart" "$work/$name.live.json" "$work/$name.rec.json" "$@" <<'EOF' || fail "$name: the recording grades otherwise"
import json, sys
apart = float(sys.argv[1])
live, rec = (json.load(open(p)) for p in sys.argv[2:4])
unknowable = {"stdout-has", "stdout-line", "exit", "dip", "dcin", "input"}
also = set(sys.argv[4:])
recorded = {}
for c in rec["checks"]:
    recorded.setdefault((c["step"], c["condition"]), []).append(c)
# after a wait-for on what a recording does not hold, the recording waits to its end, the live run
# until the program did it: their times part from there
parted = min([c["step"] for c in rec["checks"] if c["outcome"] == "skipped" and c["name"].startswith("wait-for")]
             + [1 << 30])
bad = []
for c in live["checks"]:
    r = recorded.get((c["step"], c["condition"]), [None]).pop(0)
    where = "step %d %s" % (c["step"], c["condition"])
    if r is None:
        bad.append(where + ": not in the recording's report")
    elif c["condition"] in unknowable or "%d:%s" % (c["step"], c["condition"]) in also:
        if r["outcome"] != "skipped" or not r["note"].startswith("a recording"):
            bad.append(where + ": not skipped with its reason: %s" % r)
    elif r["outcome"] != c["outcome"] or (c["condition"] != "toggles" and r["seen"] != c["seen"]):
        bad.append(where + ": live %s '%s', recording %s '%s'" % (c["outcome"], c["seen"], r["outcome"], r["seen"]))
    elif c["step"] <= parted and abs(r["seconds"] - c["seconds"]) > apart:
        bad.append(where + ": live at %.3f s, recording at %.3f s" % (c["seconds"], r["seconds"]))
for c in rec["checks"]:
    if c["condition"] == "input" and c["outcome"] != "skipped":
        bad.append("step %d: an input from a recording is %s" % (c["step"], c["outcome"]))
if not any(c["outcome"] == "passed" for c in rec["checks"]):
    bad.append("nothing was judged from the recording")
if bad:
    print("\n".join(bad), file=sys.stderr)
    sys.exit(1)
EOF
}

# The LEDs, their timing, the bus counts and a check that fails on both.
command=("$examples/example-blink" 2)
cat >"$work/blink.yaml" <<'EOF'
name: blink
module: led
time-limit: 10s
steps:
  - wait-for: {leds: 0x01}
    timeout: 3s
  - wait: 350ms
  - expect: {leds: 0x08, first-mode: 0x80, count: {register: PA, value: 0x04, since: start, max: 1}}
  - wait: 100ms
  - expect: {leds: 0x20, stdout-has: "LED"}
  - wait-for: {leds: 0x01}
  - expect: {count: {register: PA, access: write, min: 9, max: 9, since: start}, no-warnings: since-start}
  - wait: 700ms
  - expect: {toggles: {led: 0, every: 800ms, tolerance: 10%}, count: {register: control, since: step, min: 0, max: 0}}
  - wait-for: {exit: 0}
  - expect: {leds: 0x80, count: {register: PA, min: 16, max: 16, since: start}}
EOF
compare blink 1

# The LCD: its lines and cursor after a run that ends by itself.
command=("$examples/example-name" "Ada" "1815-1852")
cat >"$work/name.yaml" <<'EOF'
name: name
module: lcd
time-limit: 10s
steps:
  - wait-for: {lcd-2: "1815-1852"}
  - expect: {lcd-1: "Ada", lcd-cursor: "1,9", mode: 0x80, no-warnings: since-start}
  - wait-for: {exit: 0}
EOF
compare name 0

# Reads: the ADC's inputs set by the scenario (skipped from the recording), its output unknown
# there, its read cycles counted alike.
command=("$examples/example-adc" 2)
cat >"$work/adc.yaml" <<'EOF'
name: adc
module: adc0832
time-limit: 10s
steps:
  - knob: 0 5
  - knob: 1 2.5
  - wait-for: {exit: 0, stdout-line: "CH0 255 = 5.00 V   CH1 128 = 2.51 V"}
  - expect: {mode: 0x88, first-mode: 0x88, count: {register: PC, access: read, since: start}}
  - expect: {count: {register: PC, access: read, value: 0x10, since: start, min: 0}}
  - expect: {count: {register: PC, value: 0xf1, since: start}}
EOF
compare adc 0 5:count 6:count
# the reads are there, as many as the live run saw
python3 -c "
import json, sys
live, rec = (json.load(open('$work/adc.%s.json' % k)) for k in ('live', 'rec'))
n = [next(c['seen'] for c in r['checks'] if c['step'] == 4 and c['condition'] == 'count') for r in (live, rec)]
assert n[0] == n[1] and int(n[0]) >= 4, n" || fail "adc: the read cycles are not counted alike"

# A recording that is not one is refused as such.
printf 'not a waveform\n' >"$work/junk.vcd"
"$check" "$work/blink.yaml" --recording "$work/junk.vcd" >/dev/null 2>"$work/err"
[ $? -eq 2 ] && grep -q "junk.vcd" "$work/err" || fail "a junk recording: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: recordings graded as their live runs"
