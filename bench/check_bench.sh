#!/usr/bin/env bash
# vantix-check's own cost, as processes: the overhead of one check beyond its scenario's waits
# (a private board started, the program started and ended, the board ended), and a class of 30
# submissions of the blink example checked side by side with xargs -P, as docs/checking.md shows.
# Figures only: no threshold; exit 0 unless a check does not run as it should.
# Usage: bench/check_bench.sh <folder of the built programs> <checker/scenarios> [--short]
#        (PYTHONPATH to the built module for the Python class; without it, that line is left out)
set -uo pipefail
bin=$(cd "$1" && pwd) scenarios=$(cd "$2" && pwd)
runs=11 class=30 short=0
[ "${3:-}" = --short ] && runs=5 class=10 short=1
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'; }

# The overhead: a scenario with no wait of its own, a program that sets its mode word and ends.
cat >"$work/none.yaml" <<'EOF'
name: no waits
module: led
steps:
  - wait-for: {exit: 0}
    timeout: 5s
EOF
overhead() {
    local label=$1
    shift
    : >"$work/times"
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(now)
        "$bin/vantix-check" "$work/none.yaml" -- "$@" >"$work/out" 2>&1 || {
            echo "!! $label: $(tail -3 "$work/out")"
            failed=1
        }
        end=$(now)
        echo $(((end - start) / 1000000)) >>"$work/times"
    done
    printf "%-52s median %5s ms  (min %s, max %s; %d runs)\n" "$label" "$(median <"$work/times")" \
        "$(sort -n "$work/times" | head -1)" "$(sort -n "$work/times" | tail -1)" "$runs"
}
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
overhead "one check, a program that does nothing (true)" true
overhead "one check, example-blink 0 (mode word, ends)" "$bin/example-blink" 0
if [ -n "${PYTHONPATH:-}" ]; then
    printf 'import vantix5\nwith vantix5.open() as board:\n    board.mode(vantix5.MODE_ALL_OUTPUTS)\n' >"$work/mode.py"
    overhead "one check, a Python program (mode word, ends)" python3 "$work/mode.py"
fi

# A class: one folder a student, each with the blink example; the shipped scenario (about 1.7 s of
# its own); all checked with xargs -P, the wall time of the whole.
for ((i = 1; i <= class; i++)); do
    mkdir -p "$work/class/student$i"
    cp "$root/examples/python/blink.py" "$work/class/student$i/blink.py"
    ln -s "$bin/example-blink" "$work/class/student$i/blink"
done
grade() {
    local label=$1 jobs=$2 language=$3 start end passed
    start=$(now)
    find "$work/class" -mindepth 1 -maxdepth 1 -type d -print0 |
        xargs -0 -n 1 -P "$jobs" sh -c '
            check=$1 language=$2 scenario=$3 d=$4
            if [ "$language" = python ]; then set -- python3 "$d/blink.py"; else set -- "$d/blink"; fi
            "$check" --junit "$d/blink.xml" "$scenario" -- "$@" 2 >"$d/blink.txt" 2>&1
            echo "$?"' sh "$bin/vantix-check" "$language" "$scenarios/blink.yaml" >"$work/codes"
    end=$(now)
    passed=$(grep -c '^0$' "$work/codes")
    [ "$passed" -eq "$class" ] || { echo "!! $label: $passed of $class passed"; failed=1; }
    printf "%-52s %6.1f s wall, %d of %d passed\n" "$label" "$(echo "($end - $start) / 1000000000" | bc -l)" \
        "$passed" "$class"
}
[ "$short" = 1 ] || grade "$class C++ submissions, one at a time" 1 cpp
grade "$class C++ submissions, xargs -P 2" 2 cpp
grade "$class C++ submissions, xargs -P 4" 4 cpp
[ -n "${PYTHONPATH:-}" ] && grade "$class Python submissions, xargs -P 4" 4 python
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
