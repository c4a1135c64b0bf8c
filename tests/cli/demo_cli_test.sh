#!/usr/bin/env bash
# The command line and the trace file of a demo program, run as a process:
#   demo_cli_test.sh <program> <expected start-up trace, one access per line>
# The start-up trace is compared with the timestamps cut off. A last line "..." in the expected
# file stands for more traffic that may follow (a program whose timer runs from the start): then
# only the lines before it are compared.
set -u
program=$1
expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" --help >"$work/out" 2>"$work/err" || fail "--help exits $?"
grep -q -- '--trace' "$work/out" || fail "--help does not list --trace"
# Started by its full path, the program shows its name in the usage line.
[ "$(head -1 "$work/out")" = "Usage: $(basename "$program") [options]" ] || fail "usage line '$(head -1 "$work/out")'"
"$program" --version >"$work/out" 2>&1 || fail "--version exits $?"
grep -q '[0-9]\.[0-9]' "$work/out" || fail "--version prints no version"

# A base that is no printer port's is refused before anything privileged is asked for (0xcf9
# would reset the PC); a device that is not there names the modules that give it.
for bad in "--bogus" "--io parallel" "--trace" "stray" "--io direct --lpt1 0xcf9" \
    "--io direct --lpt1 $work/no/parport9"; do
    # shellcheck disable=SC2086
    "$program" $bad >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 2 ] || fail "'$bad' exits $code, not 2"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "'$bad' prints not exactly one line on stderr"
    [ ! -s "$work/out" ] || fail "'$bad' prints on stdout"
done
"$program" --trace "$work/missing/dir/t.log" 2>"$work/err"
[ $? -eq 2 ] || fail "an unwritable trace file does not exit 2"

# The user's settings file chooses the backend; a bad value in it is one line naming the file.
mkdir -p "$work/config/vantix5"
echo "io=drect" >"$work/config/vantix5/vantix5.conf"
XDG_CONFIG_HOME=$work/config "$program" >"$work/out" 2>"$work/err"
[ $? -eq 2 ] || fail "a bad settings file does not exit 2"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$work/config/vantix5/vantix5.conf: io = 'drect'" "$work/err" \
    || fail "a bad settings file is not named in one line: $(cat "$work/err")"

if [ "$(tail -n 1 "$expected")" = "..." ]; then
    head -n -1 "$expected" >"$work/expected"
else
    cp "$expected" "$work/expected"
fi
want=$(grep -c . "$work/expected")

# Start, let the start sequence run, end with SIGTERM: the trace is complete and the exit clean.
# The backend comes from the user's settings file, and --verbose says so.
echo "io=none" >"$work/config/vantix5/vantix5.conf"
XDG_CONFIG_HOME=$work/config "$program" --verbose --trace "$work/t.log" 2>"$work/verbose" &
pid=$!
for _ in $(seq 1 200); do
    [ -f "$work/t.log" ] && [ "$(grep -c . "$work/t.log")" -ge "$want" ] && break
    sleep 0.05
done
sleep 0.2
kill -TERM "$pid"
wait "$pid"
code=$?
[ "$code" -eq 0 ] || fail "SIGTERM exit code $code"
if [ "$(tail -n 1 "$expected")" = "..." ]; then
    cut -d' ' -f2- "$work/t.log" | head -n "$want" >"$work/accesses"
else
    cut -d' ' -f2- "$work/t.log" >"$work/accesses"
fi
diff -u "$work/expected" "$work/accesses" || fail "start-up trace differs"
grep -q "io = none (from $work/config/vantix5/vantix5.conf)" "$work/verbose" ||
    fail "--verbose does not say where io came from: $(cat "$work/verbose")"
# Time stamps are whole microseconds and never go backwards.
awk 'NR > 1 && $1 < prev { exit 1 } { prev = $1 } $1 !~ /^[0-9]+$/ { exit 1 }' "$work/t.log" \
    || fail "time stamps are not non-decreasing integers"
echo "PASS: $(basename "$program")"
