#!/usr/bin/env bash
# vantix-check as a process: each outcome's exit code and report, and a program that hangs, floods
# its stdout or leaves children behind ends with the run, nothing of it left running.
# Usage: check_cli_test.sh <vantix-check> <example-blink>
set -u
check=$1 blink=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# the private directories of this test's runs are made here, so that other runs (tests in parallel)
# are not taken for ours
export TMPDIR=$work
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scenario() { printf 'name: %s\nmodule: led\ntime-limit: %s\nsteps:\n%s\n' "$1" "$2" "$3" >"$work/$1.yaml"; }
# run <expected exit code> <scenario> <command...>: the report in $work/out
run() {
    local want=$1 name=$2
    shift 2
    timeout 30 "$check" --junit "$work/$name.xml" "$work/$name.yaml" -- "$@" >"$work/out" 2>"$work/err"
    local code=$?
    [ "$code" -eq "$want" ] || fail "$name exits $code, not $want: $(head -c 600 "$work/out") $(head -3 "$work/err")"
}
# No process of the run is left: none whose environment points at a private directory of ours.
nothing_left() {
    sleep 0.2
    if grep -lsa "$work/vantix-check-" /proc/[0-9]*/environ 2>/dev/null | grep -v "/proc/$$/" | grep -q .; then
        fail "$1: processes left running: $(grep -lsa "$work/vantix-check-" /proc/[0-9]*/environ | tr '\n' ' ')"
    fi
}

scenario pass 10s "  - wait-for: {leds: 0x80}
    timeout: 3s
  - expect: {first-mode: 0x80, count: {register: PA, min: 8, max: 8, since: start}, no-warnings: since-start}
  - wait-for: {exit: 0}"
run 0 pass "$blink" 1
grep -q "^PASSED: 5 passed, 0 failed" "$work/out" || fail "pass: $(cat "$work/out")"
python3 -c "import xml.etree.ElementTree as E; s=E.parse('$work/pass.xml').getroot()[0]; assert s.get('tests')=='5' and s.get('failures')=='0', s.attrib" ||
    fail "pass: the JUnit file does not read back"
nothing_left pass

scenario fail 10s "  - wait: 300ms
  - expect: {leds: 0x08}"
run 1 fail "$blink" 1
grep -q "expected leds 0x08" "$work/out" && grep -q "seen     leds 0x0[24]" "$work/out" &&
    grep -q "PA <- 0x0[24]: LED[12] on" "$work/out" || fail "fail: no explanation: $(cat "$work/out")"
python3 -c "
import xml.etree.ElementTree as E
s = E.parse('$work/fail.xml').getroot()[0]
f = s.find('testcase/failure')
assert s.get('failures') == '1' and 'expected leds 0x08' in f.get('message') and 'LED' in f.text, s.attrib" ||
    fail "fail: the JUnit file does not read back"

printf 'name: bad\nmodule: led\nsteps:\n  - wait: 1s\n  - expect: {leds: 0x01, lamp: 3}\n' >"$work/bad.yaml"
run 2 bad "$blink" 1
grep -q "bad.yaml:5:26: unknown key 'lamp'" "$work/err" || fail "scenario error: $(cat "$work/err")"
scenario nocommand 5s "  - wait: 10ms"
run 2 nocommand "$work/no-such-program"
grep -q "cannot run" "$work/err" || fail "no command: $(cat "$work/err")"

# A program that hangs (ignoring SIGTERM), one that floods stdout, one that forks a child into a
# session of its own: each stopped at the time limit, nothing left running.
scenario hang 1s "  - wait-for: {leds: 0x01}
    timeout: 5s"
start=$(date +%s%N)
run 1 hang bash -c 'trap "" TERM; while :; do sleep 1; done'
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed" -lt 4000 ] || fail "hang: took $elapsed ms for a 1 s limit"
nothing_left hang
scenario flood 1s "  - wait: 800ms
  - expect: {stdout-has: yyyy}"
timeout 30 "$check" --output-limit 1000 "$work/flood.yaml" -- yes yyyy >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || fail "flood: $(head -c 300 "$work/out")"
[ "$(wc -c <"$work/out")" -lt 20000 ] || fail "flood: the report holds $(wc -c <"$work/out") bytes"
nothing_left flood
scenario fork 1s "  - wait: 300ms"
run 0 fork bash -c 'setsid sleep 300 & (sleep 300 &) ; sleep 300'
nothing_left fork

[ "$failures" -eq 0 ] || exit 1
echo "PASS: vantix-check outcomes"
