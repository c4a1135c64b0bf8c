#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, when it is missing.
# Usage: tools/deps.sh        (run as root, or with sudo available)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev
    libcap-dev
    pybind11-dev python3-dev
    dbus-daemon
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wine
    qt6-multimedia-dev
    xvfb xauth xdotool openbox
    sigrok-cli gtkwave
    clang libclang-rt-14-dev clang-format
    x11-utils
    help2man
    python3-mypy  # stubtest checks the Python module's stub file against the module (tests/vantix5)
    libyaml-cpp-dev  # vantix-check reads its scenarios (YAML)
    # The emulated PC of tools/checks/realport.sh: its machine, the kernel it boots (installing it
    # runs update-initramfs, which is harmless here), its first process, and the tools that make its
    # initramfs and look for capabilities.
    qemu-system-x86 linux-image-amd64 busybox-static cpio kmod libcap2-bin
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
