#!/usr/bin/env bash
# Every example, in C++ and in Python, against a headless board: what it leaves on the board, read
# back through vantix-boardctl state, and the program name the board shows.
# Usage: examples_test.sh <vantix-board> <vantix-boardctl> <built C++ examples folder> <Python module folder>
#                         <examples source folder> <languages: "c++ python" or "c++">
set -u
board=$1 ctl=$2 cpp=$3 module=$4 sources=$5 languages=$6
py=$sources/python
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work VANTIX_BOARD_AUTOSTART=0 PYTHONPATH=$module PYTHONDONTWRITEBYTECODE=1
"$board" --headless >"$work/board.log" 2>&1 &
board_pid=$!
trap 'kill "$board_pid" 2>/dev/null; wait "$board_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$ctl" --wait 10 help >/dev/null || { echo "FAIL: no headless board" >&2; exit 1; }
"$ctl" open lpt2 >/dev/null && "$ctl" --lpt2 --wait 10 help >/dev/null || { echo "FAIL: no board on LPT2" >&2; exit 1; }

# expect <lpt1|lpt2> <state line>...: each line is in that board's state.
expect() {
    local where=$1 state
    shift
    if [ "$where" = lpt2 ]; then state=$("$ctl" --lpt2 state); else state=$("$ctl" state); fi
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$state" || fail "$example ($language): no '$line' in the $where state"
    done
}
# plug <lpt1|lpt2> <module>: a powered-up board with the module.
plug() {
    local option=""
    [ "$1" = lpt2 ] && option=--lpt2
    "$ctl" $option reset >/dev/null && "$ctl" $option module "$2" >/dev/null || fail "cannot plug $2 on $1"
}
# run <name> <arguments...>: the example in the current language; its output in $work/out.
run() {
    local name=$1
    shift
    case $language in
        c++) shown=example-$name; timeout 60 "$cpp/example-$name" "$@" >"$work/out" 2>"$work/err" ;;
        python) shown=$name.py; timeout 60 python3 "$py/$name.py" "$@" >"$work/out" 2>"$work/err" ;;
    esac
    local code=$?
    [ "$code" -eq 0 ] || fail "$name ($language) exits $code: $(head -3 "$work/err")"
}

for language in $languages; do
    example=blink
    plug lpt1 led
    run blink 1
    expect lpt1 "program $shown" "leds 0x80"

    example=count
    plug lpt1 led
    run count 5
    expect lpt1 "program $shown" "leds 0x05"

    example=dipsw
    plug lpt1 dipsw
    plug lpt2 segment
    "$ctl" dip 1 on >/dev/null && "$ctl" dip 3 on >/dev/null
    # The display reads as the eye sees it while the program scans it; afterwards only the digit
    # it scanned last stays lit, as on the board.
    run dipsw 3 &
    runner=$!
    scanned=""
    for _ in $(seq 50); do
        sleep 0.1
        "$ctl" --lpt2 state | grep -qxF "segments 0x06 0x3f 0x06 0x3f" && { scanned=yes; break; }
    done
    wait "$runner" || fail "dipsw ($language) exits $?"
    [ -n "$scanned" ] || fail "dipsw ($language): the display never read 1 0 1 0 while scanned"
    shown=$([ "$language" = python ] && echo dipsw.py || echo example-dipsw)
    expect lpt2 "program $shown"
    expect lpt1 "program $shown" "dip 1 0 1 0"

    example=adc
    plug lpt1 adc0832
    "$ctl" knob 0 5 >/dev/null && "$ctl" knob 1 2.5 >/dev/null
    run adc 2
    expect lpt1 "program $shown"
    "$ctl" state | grep -q "^ppi mode=0x88 " || fail "adc ($language) left no mode word 0x88"
    [ "$(cat "$work/out")" = $'CH0 255 = 5.00 V   CH1 128 = 2.51 V\nCH0 255 = 5.00 V   CH1 128 = 2.51 V' ] \
        || fail "adc ($language) printed '$(cat "$work/out")'"

    example=name
    plug lpt1 lcd
    run name "Ada Lovelace" "1815-1852"
    expect lpt1 "program $shown" 'lcd 1 "Ada Lovelace    "' 'lcd 2 "1815-1852       "'
done

# The guide's first Python program, as the guide has it, on a board that has another module.
if [[ $languages == *python* ]]; then
    example=guide
    plug lpt1 lcd
    "$ctl" module auto >/dev/null
    awk '/^## Five lines/ { on = 1 } on && /^```python/ { code = 1; next } code && /^```/ { exit } code' \
        "$sources/../docs/programming.md" >"$work/guide.py"
    [ "$(grep -c . "$work/guide.py")" -ge 5 ] || fail "no Python program under the guide's 'Five lines'"
    echo | timeout 60 python3 "$work/guide.py" >"$work/out" 2>"$work/err" ||
        fail "the guide's program exits $?: $(head -3 "$work/err")"
    expect lpt1 "program guide.py" "module led automatic" "leds 0x08"
fi

# A program's name outside ASCII travels and shows as UTF-8: an executable and a script named so.
example=utf8-name
plug lpt1 led
ln -s "$cpp/example-count" "$work/Grüße-😀"
timeout 60 "$work/Grüße-😀" 1 >/dev/null 2>"$work/err" || fail "Grüße-😀 exits $?: $(head -3 "$work/err")"
expect lpt1 "program Grüße-😀"
if [[ $languages == *python* ]]; then
    cp "$py/count.py" "$work/Prüfung.py"
    timeout 60 python3 "$work/Prüfung.py" 1 >/dev/null 2>"$work/err" || fail "Prüfung.py exits $?: $(head -3 "$work/err")"
    expect lpt1 "program Prüfung.py"
fi

for source in "$sources"/cpp/*.cpp "$sources"/python/*.py; do
    [ "$(wc -l <"$source")" -lt 40 ] || fail "$(basename "$source") has 40 lines or more"
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: every example ($languages)"
