#!/usr/bin/env bash
# Boots a small emulated PC (QEMU, this machine's Debian kernel, busybox in an initramfs, no network)
# and runs one command in it, as root in the host's own root file system shared read-only: the
# programs and their libraries are the ones installed here. The PC has the standard printer port at
# 0x378; every access to its registers is logged on the host.
#
# Usage: vm.sh [--accel auto|kvm|tcg] [--timeout SECONDS] [--share DIR]... [--no-port-log]
#              RESULTS COMMAND [ARG]...
#   RESULTS   an empty folder, shared read-write; the guest sees it as /run/emulated-pc, with this
#             folder's scripts copied into its harness/ subfolder
#   COMMAND   run in the guest with its arguments (paths as the guest sees them)
#   --share   a host folder the guest's own /tmp or /run would hide (a build tree in /tmp), shared
#             read-only at the same path
#   --no-port-log  no log of the port, whose line per access would weigh on a benchmark
# Leaves in RESULTS: console.log (the serial console), port.log (QEMU's trace of the printer port,
# lines "parallel_ioport_write ..."/"parallel_ioport_read ..."), accel (kvm or tcg), exit-code.
# Exits with the command's exit code, or 124 when the machine did not finish within the timeout
# (default 600 s) or ended without running it to its end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# modinfo and getcap live in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
accel=auto
timeout=600
shares=()
port_log=yes
while [ $# -gt 0 ]; do
    case $1 in
        --accel) accel=$2; shift 2 ;;
        --timeout) timeout=$2; shift 2 ;;
        --share) shares+=("$(cd "$2" && pwd)"); shift 2 ;;
        --no-port-log) port_log=no; shift ;;
        --) shift; break ;;
        -*) echo "vm.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
[ $# -ge 2 ] || { echo "usage: vm.sh [--accel auto|kvm|tcg] [--timeout S] [--share DIR]... RESULTS COMMAND [ARG]..." >&2; exit 2; }
results=$(cd "$1" && pwd)
shift

qemu="qemu-system-x86_64"
command -v "$qemu" >/dev/null || { echo "vm.sh: $qemu is missing (tools/deps.sh installs it)" >&2; exit 2; }
# The newest installed kernel, with its modules.
kernel=$(find /boot -maxdepth 1 -name 'vmlinuz-*' | sort -V | tail -n 1)
if [ -z "$kernel" ] || [ ! -r "$kernel" ]; then
    echo "vm.sh: no readable /boot/vmlinuz-* (tools/deps.sh installs one)" >&2
    exit 2
fi
version=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$version" ] || { echo "vm.sh: no /lib/modules/$version for $kernel" >&2; exit 2; }
busybox=$(command -v busybox || true)
# It runs before any library is there.
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
    echo "vm.sh: busybox is missing or not static (tools/deps.sh installs busybox-static)" >&2
    exit 2
fi

# KVM where it works, TCG (much slower) otherwise. CI runners often lack /dev/kvm; a nested one can
# open it and yet never get a kernel past its first instructions, so the test is the kernel itself:
# with no root file system it panics, and -no-reboot ends QEMU, in about a second under KVM.
kvm_works() {
    [ -r /dev/kvm ] && [ -w /dev/kvm ] &&
        timeout 10 "$qemu" -nodefaults -no-user-config -no-reboot -machine pc -accel kvm -cpu host -m 256 \
            -kernel "$kernel" -append "panic=-1 quiet" -display none -monitor none >/dev/null 2>&1
}
if [ "$accel" = auto ]; then
    if kvm_works; then accel=kvm; else accel=tcg; fi
fi
case $accel in
    kvm) cpu=host ;;
    # Every instruction TCG emulates, so that whatever the host's programs were built for runs.
    tcg) cpu=max ;;
    *) echo "vm.sh: --accel is auto, kvm or tcg" >&2; exit 2 ;;
esac
echo "$accel" >"$results/accel"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The initramfs: busybox, the init script, and the modules the 9p file system over virtio needs, in
# an order that loads each after what it depends on.
initrd=$work/initrd
mkdir -p "$initrd"/{bin,proc,sys,dev,host,modules}
cp "$busybox" "$initrd/bin/busybox"
cp "$here/init" "$initrd/init"
chmod 755 "$initrd/init"
order=()
add_module() {
    local name=$1 dep file seen
    for seen in "${order[@]}"; do [ "$seen" = "$name" ] && return 0; done
    for dep in $(modinfo -k "$version" -F depends "$name" | tr ',' ' '); do add_module "$dep"; done
    file=$(modinfo -k "$version" -F filename "$name")
    case $file in
        *.ko) cp "$file" "$initrd/modules/$name.ko" ;;
        *.ko.xz) xz -dc "$file" >"$initrd/modules/$name.ko" ;;
        *.ko.zst) zstd -dqc "$file" >"$initrd/modules/$name.ko" ;;
        *) echo "vm.sh: module $name is $file" >&2; exit 2 ;;
    esac
    order+=("$name")
}
for module in virtio_pci 9pnet_virtio 9p; do add_module "$module"; done
printf '%s\n' "${order[@]}" >"$initrd/modules/order"
(cd "$initrd" && find . | cpio -o -H newc --quiet) >"$work/initrd.cpio"

# What the guest runs, and what it mounts besides the root.
rm -rf "$results/harness"
mkdir -p "$results/harness"
cp "$here"/* "$results/harness/"
printf 'exec' >"$results/command"
printf ' %q' "$@" >>"$results/command"
echo >>"$results/command"
: >"$results/shares"
virtfs=()
for i in "${!shares[@]}"; do
    echo "share$i ${shares[$i]}" >>"$results/shares"
    virtfs+=(-virtfs "local,path=${shares[$i]},mount_tag=share$i,security_model=none,readonly=on")
done
rm -f "$results/exit-code" "$results/port.log" "$results/console.log"

logging=()
[ "$port_log" = no ] || logging=(-trace 'parallel_ioport_*' -D "$results/port.log")
status=0
timeout -k 10 "$timeout" "$qemu" \
    -nodefaults -no-user-config -no-reboot \
    -machine pc -accel "$accel" -cpu "$cpu" -smp 2 -m 1024 \
    -kernel "$kernel" -initrd "$work/initrd.cpio" \
    -append "console=ttyS0 panic=-1 quiet" \
    -display none -monitor none -serial "file:$results/console.log" \
    -parallel null "${logging[@]}" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$results,mount_tag=results,security_model=none" \
    "${virtfs[@]}" </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "vm.sh: the emulated PC ended with $status$([ "$status" -ne 124 ] || echo " (timeout after $timeout s)")" >&2
    exit 124
fi
[ -s "$results/exit-code" ] || { echo "vm.sh: the emulated PC stopped before the command ended" >&2; exit 124; }
exit "$(cat "$results/exit-code")"
