#!/usr/bin/env bash
# A program that starts the virtual board itself, as a process: the board gets /dev/null and none
# of the program's descriptors, so a pipe on the program's output ends when the program does, and
# the trace file is the program's alone.
#   autostart_cli_test.sh <program> <the vantix-board beside it>
set -u
program=$1
board=$2
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen VANTIX_BOARD_AUTOSTART=1
socket=$XDG_RUNTIME_DIR/vantix5/board-378.sock
fail() { echo "FAIL: $*" >&2; exit 1; }

# The board this test's program started: it runs with this test's runtime directory.
board_pid() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$(readlink -f "$board")" ] || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "${p#/proc/}"
    done
}
cleanup() {
    local pid
    pid=$(board_pid)
    [ -n "$pid" ] && kill "$pid"
    rm -rf "$work"
}
trap cleanup EXIT

# led-demo 2>&1 | cat, with no board running.
( "$program" --trace "$work/t.log" 2>&1 & echo $! >"$work/program.pid"; wait ) | cat >"$work/out" &
reader=$!
for _ in $(seq 1 200); do
    [ -S "$socket" ] && [ -s "$work/t.log" ] && break
    sleep 0.05
done
[ -S "$socket" ] || fail "the program started no board"
pid=$(board_pid)
[ -n "$pid" ] || fail "the started board is not found"
sleep 0.3
kill -TERM "$(cat "$work/program.pid")"
for _ in $(seq 1 100); do
    kill -0 "$reader" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$reader" 2>/dev/null && fail "the pipe never ends: the board holds it ($(ls -l /proc/"$pid"/fd | tr '\n' ' '))"

for stream in 0 1 2; do
    [ "$(readlink "/proc/$pid/fd/$stream")" = /dev/null ] || fail "the board's descriptor $stream is $(readlink "/proc/$pid/fd/$stream")"
done
ls -l "/proc/$pid/fd" | grep -q "t.log" && fail "the board holds the program's trace file"
echo "PASS: $(basename "$program") starts a board that holds nothing of it"
