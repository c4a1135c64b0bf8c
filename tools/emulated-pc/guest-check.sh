#!/usr/bin/env bash
# Runs inside the emulated PC, as root (vm.sh starts it): brings up the printer port as Debian does,
# then runs the programs of a build on it, each run between two marker writes the port's log shows,
# so that the host can cut the log into runs and hold each against the program's own trace.
# Usage: guest-check.sh BIN_DIR
# Leaves for each run, in /run/emulated-pc/runs/NN-name/: command, user, compare (how the host
# compares its trace: device, raw or untouched), exit, stdout, stderr, trace.
set -euo pipefail
bin=$1
out=/run/emulated-pc/runs
mkdir -p "$out"

# How the programs are told which port to use: the one place to change with the command line.
device=(--io direct)                     # the parport whose base the kernel lists as 0x378
device_named=(--io direct --lpt1 /dev/parport0)
raw=(--io direct --lpt1 0x378)           # port I/O at that base, root only
reset_base=(--io direct --lpt1 0xcf9)    # the chipset's reset control register
programs=(led-demo ssrac-demo relay-demo dac-demo segment-demo dotled-demo lcd-demo dipsw-demo dcin-demo
    scankey-demo adc0832-demo onoff-demo motorctl-demo stepping-demo speaker-demo)
# Seconds a program runs once its window is up, before SIGTERM ends it; and the longest a start may
# take.
seconds=2
start_limit=30

# A plain user that the passwd file need not name: a user id and group id of its own, with or
# without the group lp.
user_uid=4242
lp_gid=$(getent group lp | cut -d: -f3)

# Debian's udev gives the port to the group lp; the guest has no udev, so that is done here.
modprobe parport_pc
modprobe ppdev
for _ in $(seq 50); do [ -c /dev/parport0 ] && break; sleep 0.1; done
chgrp lp /dev/parport0
chmod 0660 /dev/parport0
{
    echo "parport0 base-addr $(cat /proc/sys/dev/parport/parport0/base-addr) irq $(cat /proc/sys/dev/parport/parport0/irq)"
    echo "modes $(cat /proc/sys/dev/parport/parport0/modes)"
    ls -l /dev/parport0
} >/run/emulated-pc/port-setup

# The host's own lab settings would choose the port for every program here; the runs below say
# what they want on their command line, and nothing else may.
if [ -d /etc/vantix5 ]; then mount -t tmpfs -o ro tmpfs /etc/vantix5; fi
export QT_QPA_PLATFORM=offscreen VANTIX_BOARD_AUTOSTART=0
for uid in 0 "$user_uid"; do
    mkdir -p "/run/user/$uid"
    chown "$uid:$uid" "/run/user/$uid"
    chmod 700 "/run/user/$uid"
done
# Traces go to the guest's own /tmp, where the user may write, and are copied out at the end.
mkdir -p /tmp/runs

# Under TCG every process started costs a quarter of a second, so the waits below start none: a read
# that times out on a pipe nobody writes is the pause.
mkfifo /tmp/pause
exec {pause_fd}<>/tmp/pause
pause() {
    read -r -t "$1" -u "$pause_fd" || true
}
# Whether the program said which priority its bus runs at, which it does once its window is up.
window_up() {
    local line
    while IFS= read -r line; do
        [[ $line == *"priority for the bus thread"* ]] && return 0
    done <"$1"
    return 1
}
# now: microseconds since the epoch, set without starting a process as $(...) would.
clock() {
    now=${EPOCHREALTIME/./}
}

# A byte written to 0x37f (begin) or 0x37e (end) of the port: registers a standard printer port does
# not decode, which nothing else touches while the kernel drives the port in its standard mode, so
# the log shows them as the bounds of a run. The value is the run's number.
mark() {
    local byte
    printf -v byte '\\x%02x' "$2"
    printf '%b' "$byte" | dd of=/dev/port bs=1 seek=$(($1)) count=1 conv=notrunc status=none
}

count=0
# run NAME COMPARE USER WINDOW PROGRAM [ARG]...
#   USER: root, lp (a user in the group lp) or other (the same user outside it)
#   WINDOW: no for a program that ends by itself (killed after $start_limit s); yes for one that
#   runs until SIGTERM, sent $seconds after its window is up: when --verbose says which priority
#   the bus got, which a program decides once its window is shown. A program that is not up yet
#   has shown nothing, and under TCG a start takes a second or more (the first one, six).
#   {trace} in an argument becomes the run's trace file.
# Leaves in the run's folder: command, user, compare, exit, stdout, stderr, trace (if written),
# shown (seconds until the window was up, when it was).
run() {
    local name=$1 compare=$2 user=$3 window=$4
    shift 4
    count=$((count + 1))
    local id
    printf -v id '%02d-%s' "$count" "$name"
    local dir=$out/$id
    mkdir -m 1777 "$dir" "/tmp/runs/$id"
    local args=() a
    for a in "$@"; do args+=("${a//\{trace\}//tmp/runs/$id/trace}"); done
    args[0]=$bin/${args[0]}
    local as=() uid=$user_uid
    case $user in
        root) uid=0 ;;
        lp) as=(setpriv --reuid="$user_uid" --regid="$user_uid" --groups="$lp_gid" --inh-caps=-all --) ;;
        other) as=(setpriv --reuid="$user_uid" --regid="$user_uid" --clear-groups --inh-caps=-all --) ;;
    esac
    echo "$compare" >"$dir/compare"
    echo "$user" >"$dir/user"
    printf '%q ' "${args[@]}" >"$dir/command"
    : >"$dir/stderr"
    clock
    local began=$now
    mark 0x37f "$count"
    # env and setpriv replace themselves with the program: $! is the program.
    env HOME="/run/user/$uid" XDG_RUNTIME_DIR="/run/user/$uid" "${as[@]}" "${args[@]}" \
        >"$dir/stdout" 2>"$dir/stderr" </dev/null &
    local pid=$! code=0 shown=""
    local deadline=$((began + start_limit * 1000000))
    if [ "$window" = yes ]; then
        while kill -0 "$pid" 2>/dev/null && ! window_up "$dir/stderr" && clock && [ "$now" -lt "$deadline" ]; do
            pause 0.05
        done
        if window_up "$dir/stderr"; then
            clock
            shown=$(((now - began) / 100000))
            shown=$((shown / 10)).$((shown % 10))
            echo "$shown" >"$dir/shown"
            pause "$seconds"
        fi
        kill -TERM "$pid" 2>/dev/null || true
        # A program that does not end on SIGTERM is killed 10 s later, and exits 137.
        clock
        deadline=$((now + 10000000))
    fi
    while kill -0 "$pid" 2>/dev/null && clock && [ "$now" -lt "$deadline" ]; do
        pause 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || code=$?
    mark 0x37e "$count"
    echo "$code" >"$dir/exit"
    clock
    local took=$(((now - began) / 100000))
    echo "run $count $name: exit $code in $((took / 10)).$((took % 10)) s${shown:+, window up after $shown s}"
}

# A user in the group lp, through the device.
run bus-lp device lp no vantix-bus "${device[@]}" --trace '{trace}' mode 0x80 write A 0x55 read C probe
run led-lp device lp yes led-demo "${device[@]}" --verbose --trace '{trace}'
run bus-named device lp no vantix-bus "${device_named[@]}" --trace '{trace}' mode 0x80 write A 0xaa read A
# The same user outside lp is told what to do.
run bus-other untouched other no vantix-bus "${device[@]}" mode 0x80
run led-other untouched other yes led-demo "${device[@]}"
# A base that is no printer port (this one resets the machine) is refused, even for root; the
# runs after it show the machine still running.
run bus-reset untouched root no vantix-bus "${reset_base[@]}" mode 0x80
run led-reset untouched root yes led-demo "${reset_base[@]}"
# Raw port I/O as root still takes the same path through the port.
run bus-raw raw root no vantix-bus "${raw[@]}" --trace '{trace}' mode 0x80 write A 0x55 read C probe
# Every program as root, where real-time priority is to be had.
for program in "${programs[@]}"; do
    run "$program" device root yes "$program" "${device[@]}" --verbose --trace '{trace}'
done
cp -r /tmp/runs/. "$out/"
echo "runs: $count"
