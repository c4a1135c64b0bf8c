#!/usr/bin/env bash
# Holds one run's trace against what the emulated printer port saw during that run.
# Usage: compare.sh device|raw|untouched PORT_LOG RUN [TRACE]
#   PORT_LOG  QEMU's log of the port (vm.sh's port.log); RUN the run's number, written by
#             guest-check.sh to 0x37f before the run and to 0x37e after it
#   device    the program drove the port through /dev/parport0: the kernel's own accesses are
#             expected where the driver makes them, as described below
#   raw       the program drove the port with port I/O: the log is its trace, access for access
#   untouched the program was refused the port: the log has no access in the run (no TRACE)
# Prints the accesses the port log should hold, derived from the trace, against the ones it holds,
# as a unified diff, and exits 1 when they differ or the trace breaks a rule below.
set -euo pipefail
mode=${1-} log=${2-} number=${3-} trace=${4-/dev/null}
case $mode:$# in device:4 | raw:4 | untouched:3) ;; *)
    echo "usage: compare.sh device|raw PORT_LOG RUN TRACE, or compare.sh untouched PORT_LOG RUN" >&2
    exit 2
    ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The port log in the trace's words ("out 0x37a 0x1c"), the lines between the run's two markers.
awk -v run="$number" '
    function hex(s,    i, n) {
        s = tolower(s); sub(/^0x/, "", s); n = 0
        for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return n
    }
    /parallel_ioport_(read|write) / {
        addr = ""; val = ""
        for (i = 1; i < NF; i++) {
            if ($i == "addr") addr = hex($(i + 1))
            if ($i == "val") val = hex($(i + 1))
        }
        if (addr == "" || val == "") { print "unreadable port log line: " $0 > "/dev/stderr"; bad = 1; next }
        write = $0 ~ /parallel_ioport_write /
        if (write && addr == 7) { if (val == run % 256) inside = 1; next }
        if (write && addr == 6) { if (inside && val == run % 256) { inside = 0; ended = 1 }; next }
        if (inside) printf "%s 0x%03x 0x%02x\n", write ? "out" : "in", hex("378") + addr, val
    }
    END {
        if (!ended) { print "the port log has no complete run " run > "/dev/stderr"; exit 1 }
        exit bad
    }' "$log" >"$work/port"

# What the port should have seen, from the trace: its out and in lines, with the kernel's part.
awk -v mode="$mode" '
    function hex(s,    i, n) {
        s = tolower(s); sub(/^0x/, "", s); n = 0
        for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return n
    }
    function refuse(why) { printf "trace line %d, \"%s\": %s\n", NR, $0, why > "/dev/stderr"; bad = 1 }
    BEGIN {
        # awk has no hex constants.
        data = hex("378"); control_port = hex("37a")
        if (mode == "untouched") exit
        if (mode == "device") {
            # PPCLAIM: parport_pc restores the state ppdev registered for the device, a control
            # register of 0x0c (strobe, autofeed and select-in released, init released) with the
            # interrupt enable bit, since parport0 has an IRQ (7); ppdev then enables the interrupt
            # for its own reporting, which writes the same value again. Opening the device, PPEXCL,
            # PPRELEASE and closing it touch no register.
            print "out 0x37a 0x1c"
            print "out 0x37a 0x1c"
            control = hex("0c")
        }
    }
    /^#/ || $2 == "sleep" { next }
    $2 != "out" && $2 != "in" { refuse("not an access"); next }
    {
        port = hex($3); value = hex($4)
        if (port < data || port > control_port) { refuse("not a register of the port at 0x378"); next }
    }
    mode == "raw" { printf "%s 0x%03x 0x%02x\n", $2, port, value; next }
    $2 == "out" && port == control_port {
        # PPWCONTROL: the driver writes the four signal bits it was given and keeps its own bits
        # above them: the interrupt enable it set at the claim. A program that wrote those upper
        # bits itself would get other accesses (bit 5 turns the data lines around first).
        if (value > 15) { refuse("the control register takes only the four signal bits"); next }
        control = value
        printf "out 0x37a 0x%02x\n", value + 16
        next
    }
    $2 == "in" && port == control_port {
        # PPRCONTROL: the driver answers from its copy of the four signal bits, without reading the
        # register: no access in the log, and the value is the last one written.
        if (value != control) refuse(sprintf("PPRCONTROL answers the last control value written, 0x%02x", control))
        next
    }
    # PPWDATA, PPRDATA and PPRSTATUS are one access each, as in the trace.
    { printf "%s 0x%03x 0x%02x\n", $2, port, value }
    END { exit bad }' "$trace" >"$work/expected"

diff -u --label "expected from $([ "$mode" = untouched ] && echo "a refusal" || echo "the trace")" --label "port log, run $number" "$work/expected" "$work/port"
