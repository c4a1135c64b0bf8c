#!/usr/bin/env bash
# The board window and its bus monitor on a 1366 x 768 screen with a window manager, as a student
# has them: a program centred, the board beside it, the monitor opened, hidden and opened again,
# and LPT2 added. Every frame read from the X server must lie on the screen, the monitor must not
# cover the program or (with one board) the board, and hiding it must leave the board as it was.
#   screen_fit_test.sh <led-demo> <vantix-board> <vantix-boardctl> [screenshot directory]
# Skipped (exit 77) where Xvfb, openbox or xdotool is missing.
set -u
program=$1
board=$2
boardctl=$3
shots=${4:-}
for tool in Xvfb openbox xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VANTIX_BOARD_AUTOSTART=0
unset QT_QPA_PLATFORM
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

display=:$((100 + $$ % 800))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$board" >"$work/board.log" 2>&1 &
pids+=($!)
"$boardctl" --wait 10 help >/dev/null || fail "the board does not answer"
"$program" >"$work/program.log" 2>&1 &
pids+=($!)

# The window's id, by its exact title.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
}
# A window's frame on the screen, title bar and borders included: "x y w h".
frame() {
    local info x y w h extents
    info=$(xwininfo -id "$1")
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $NF}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $NF}' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ',')
    read -r l r t b <<<"${extents:-0 0 0 0}"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
on_screen() {
    read -r x y w h <<<"$2"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1366 ] && [ $((y + h)) -le 768 ] ||
        fail "$1 is off the 1366 x 768 screen: $2"
}
apart() {
    read -r ax ay aw ah <<<"$2"
    read -r bx by bw bh <<<"$4"
    [ $((ax + aw)) -le "$bx" ] || [ $((bx + bw)) -le "$ax" ] || [ $((ay + ah)) -le "$by" ] ||
        [ $((by + bh)) -le "$ay" ] || fail "$1 ($2) covers $3 ($4)"
}
settle() { sleep 1.5; }
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png"; true; }

led=$(window "LED")
[ -n "$led" ] || fail "led-demo's window did not show"
boardwin=$(window "VANTIX-5 board")
[ -n "$boardwin" ] || fail "the board window did not show"
settle
program_frame=$(frame "$led")
board_frame=$(frame "$boardwin")
echo "program $program_frame"
echo "board $board_frame"
on_screen "the program" "$program_frame"
on_screen "the board window" "$board_frame"
apart "the board window" "$board_frame" "the program" "$program_frame"

# The Bus monitor button, top left in the board window.
toggle_monitor() {
    xdotool mousemove --window "$boardwin" 30 12 click 1
    settle
}
toggle_monitor
monitor=$(window "Bus monitor - LPT1 .0x378.")
[ -n "$monitor" ] || fail "the monitor's window did not show"
monitor_frame=$(frame "$monitor")
echo "monitor $monitor_frame"
on_screen "the monitor" "$monitor_frame"
apart "the monitor" "$monitor_frame" "the program" "$program_frame"
apart "the monitor" "$monitor_frame" "the board window" "$board_frame"
read -r _ _ _ mh <<<"$monitor_frame"
[ "$mh" -ge 440 ] || fail "the monitor is $mh high, too low for 15 rows"
[ "$(frame "$boardwin")" = "$board_frame" ] || fail "the board window moved: $(frame "$boardwin")"
shot board-monitor-program-1366x768

toggle_monitor
xdotool search --onlyvisible --name "^Bus monitor" >/dev/null 2>&1 && fail "the monitor still shows"
[ "$(frame "$boardwin")" = "$board_frame" ] || fail "hidden, the monitor left the board at $(frame "$boardwin")"
shot monitor-hidden-1366x768

"$boardctl" open lpt2 >/dev/null || fail "LPT2 did not open"
settle
wide_frame=$(frame "$boardwin")
echo "board with LPT2 $wide_frame"
on_screen "the board window with LPT2" "$wide_frame"
toggle_monitor
monitor_frame=$(frame "$(window "Bus monitor - LPT1 .0x378.")")
echo "monitor with LPT2 $monitor_frame"
on_screen "the monitor with LPT2" "$monitor_frame"
apart "the monitor" "$monitor_frame" "the program" "$program_frame"
shot lpt2-monitor-1366x768
echo "ok"
