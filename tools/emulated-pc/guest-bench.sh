#!/usr/bin/env bash
# Runs inside the emulated PC, as root (bench.sh starts it): times write cycles at Delay 0 through
# /dev/parport0 and through raw port I/O at 0x378, alternately, with vantix-bus.
# Usage: guest-bench.sh BIN_DIR CYCLES ROUNDS
# Prints one line per timed run: "<backend> <write commands> <microseconds>".
set -euo pipefail
bin=$1 cycles=$2 rounds=$3
modprobe parport_pc
modprobe ppdev
for _ in $(seq 50); do [ -c /dev/parport0 ] && break; sleep 0.1; done
# The host's lab settings have no say here.
if [ -d /etc/vantix5 ]; then mount -t tmpfs -o ro tmpfs /etc/vantix5; fi
export QT_QPA_PLATFORM=offscreen VANTIX_BOARD_AUTOSTART=0 XDG_RUNTIME_DIR=/run/user/0 HOME=/run/user/0
mkdir -p /run/user/0
chmod 700 /run/user/0

declare -A port=([device]=/dev/parport0 [raw]=0x378)
many=()
for _ in $(seq "$cycles"); do many+=(write A 0x55); done

# One run: the whole process, start-up included; a run of one write cycle is timed as well, and
# the host takes the difference.
timed() {
    local backend=$1 count=$2 began ended
    shift 2
    began=${EPOCHREALTIME/./}
    "$bin/vantix-bus" --io direct --lpt1 "${port[$backend]}" --delay 0 mode 0x80 "$@" >/dev/null
    ended=${EPOCHREALTIME/./}
    echo "$backend $count $((ended - began))"
}
# One run of each first, so that neither pays for loading the program from the host.
timed device 1 write A 0x55 >/dev/null
timed raw 1 write A 0x55 >/dev/null
for _ in $(seq "$rounds"); do
    for backend in device raw; do
        timed "$backend" 1 write A 0x55
        timed "$backend" "$cycles" "${many[@]}"
    done
done
