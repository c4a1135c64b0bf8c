#!/usr/bin/env bash
# vantix-bus as a process: its output lines, exit codes and trace.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$tool" --io none --delay 0 probe)
[ $? -eq 1 ] || fail "probe on an empty port does not exit 1"
[ "$out" = "probe 0x378 no-board 0x7f" ] || fail "probe printed '$out'"

out=$("$tool" --io none --port lpt2 --delay 0 --trace "$work/t.log" write B 0x5a read C) || fail "write/read exit $?"
[ "$out" = $'write B 0x5a\nread C 0x7f' ] || fail "printed '$out'"
[ "$(cut -d' ' -f2- "$work/t.log" | head -3 | tr '\n' ,)" = "out 0x278 0x0d,out 0x278 0x5d,out 0x27a 0x01," ] \
    || fail "trace does not start with the write cycle on LPT2"

# A trace that cannot be written: one line says so, and the commands run all the same.
out=$("$tool" --io none --delay 0 --trace /dev/full write A 0x5a read A 2>"$work/err") || fail "a full trace disk exits $?"
[ "$out" = $'write A 0x5a\nread A 0x7f' ] || fail "with a full trace disk printed '$out'"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "/dev/full" "$work/err" || fail "the trace's write error is not told in one line"

"$tool" --help >"$work/out" || fail "--help exits $?"
[ "$(head -1 "$work/out")" = "Usage: $(basename "$tool") [options] command" ] || fail "usage line '$(head -1 "$work/out")'"

for bad in "" "blink" "write A 300" "--port lpt3 probe" "--delay 256 probe" "--io nowhere probe" \
           "--io direct --lpt1-base 888 probe" "--io direct --lpt2-base 278 probe"; do
    # shellcheck disable=SC2086
    "$tool" $bad >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 2 ] || fail "'$bad' exits $code, not 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$bad' prints not exactly one line on stderr"
done
echo "PASS: vantix-bus"
