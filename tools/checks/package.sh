#!/usr/bin/env bash
# The Debian package, made by cpack from the build just tested: lintian, the menu entries and the
# AppStream metainfo checked; vantix-setup-direct-io on a scratch copy of the programs; the package
# installed with apt, its programs started from the installed paths, direct I/O enabled and kept
# over a reinstall; then purged, leaving nothing in /usr, no group and no dpkg override.
# Installs and removes the package vantix5 on this machine (CI runs it as root).
# Usage: tools/checks/package.sh        (BUILD_DIR: the build to package, default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
started=$SECONDS
mark=$SECONDS
# One line per stage, with the seconds it took.
stage() {
    echo "$1 ($((SECONDS - mark)) s)"
    mark=$SECONDS
}
group=vantix-io

packages=(lintian desktop-file-utils appstream help2man dpkg-dev libcap2-bin)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# A build configured before help2man was there has no man pages yet: configure again, no rebuild.
if grep -q '^HELP2MAN:FILEPATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" >/dev/null
fi

work=$(mktemp -d)
# apt reads the package as its own unprivileged user.
chmod 755 "$work"
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

installed() {
    dpkg-query -W -f='${Status}' vantix5 2>/dev/null | grep -q 'ok installed'
}

# The boards this check started: they run with its runtime directory.
board_pids() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = /usr/bin/vantix-board ] || continue
        grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" < <(tr '\0' '\n' <"$p/environ" 2>/dev/null) && echo "${p#/proc/}"
    done
    return 0
}

# man-db rebuilds its index after every install and removal, the slowest step of each: this check's
# own ones go without, and the setting is put back at the end.
man_auto_update=/var/lib/man-db/auto-update
cleanup() {
    local pid
    for pid in $(board_pids); do kill "$pid" 2>/dev/null || true; done
    if installed; then $sudo dpkg --purge vantix5 >/dev/null 2>&1 || true; fi
    if [ -x "$work/root/usr/sbin/vantix-setup-direct-io" ]; then
        $sudo "$work/root/usr/sbin/vantix-setup-direct-io" disable >/dev/null 2>&1 || true
    fi
    if [ -e "$work/man-db-auto-update" ]; then $sudo mv "$work/man-db-auto-update" "$man_auto_update"; fi
    $sudo rm -rf "$work"
}
trap cleanup EXIT
if [ -e "$man_auto_update" ]; then $sudo mv "$man_auto_update" "$work/man-db-auto-update"; fi

if installed; then
    echo "vantix5 is installed: purged first, as this check installs and removes it"
    $sudo dpkg --purge vantix5 >/dev/null
fi
getent group "$group" >/dev/null && fail "the group $group exists already; this check creates and deletes it"

# The package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack"
}
debs=("$work"/cpack/vantix5_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no vantix5_*.deb"
version=$(dpkg-deb -f "$deb" Version)
stage "$(basename "$deb"): $(dpkg-deb -c "$deb" | wc -l) entries, Depends: $(dpkg-deb -f "$deb" Depends)"

# An error or a warning fails.
lint=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lint" -eq 0 ] || fail "lintian"
stage "lintian: no errors, no warnings"

dpkg-deb -x "$deb" "$work/root"
entries=("$work"/root/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 16 ] || fail "${#entries[@]} menu entries, not 16"
desktop-file-validate "${entries[@]}" || fail "desktop-file-validate"
for entry in "${entries[@]}"; do
    exec=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$work/root/usr/bin/$exec" ] || fail "$(basename "$entry") starts $exec, which the package lacks"
    [ -f "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry"): no icon $icon"
done
appstreamcli validate --no-net --pedantic "$work"/root/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
stage "16 menu entries and the metainfo valid"

# The setup command on the unpacked copy: its programs are the ones beside its sbin.
setup=$work/root/usr/sbin/vantix-setup-direct-io
mapfile -t direct < <("$setup" --help | sed -n 's/^Programs: //p' | tr ' ' '\n')
[ ${#direct[@]} -eq 16 ] || fail "the setup command knows ${#direct[@]} programs, not the fifteen and vantix-bus"
expect_programs() {
    local owner=$1 caps=$2 p
    for p in "${direct[@]}"; do
        [ "$(stat -c '%U:%G %a' "$work/root/usr/bin/$p")" = "$owner" ] ||
            fail "$p is $(stat -c '%U:%G %a' "$work/root/usr/bin/$p"), not $owner"
        [ "$(getcap "$work/root/usr/bin/$p" | sed 's/^[^ ]* //')" = "$caps" ] ||
            fail "$p has capabilities '$(getcap "$work/root/usr/bin/$p")', not '$caps'"
    done
    for p in vantix-board vantix-boardctl; do
        [ "$(stat -c '%U:%G %a' "$work/root/usr/bin/$p")" = "root:root 755" ] || fail "$p was changed"
        [ -z "$(getcap "$work/root/usr/bin/$p")" ] || fail "$p got a capability"
    done
}
$sudo "$setup" enable >/dev/null
getent group "$group" >/dev/null || fail "enable made no group $group"
expect_programs "root:$group 750" "cap_sys_rawio=ep"
status=$("$setup" status)
grep -q "/led-demo: root:$group 750 cap_sys_rawio=ep$" <<<"$status" || fail "status: $status"
$sudo "$setup" disable >/dev/null
expect_programs "root:root 755" ""
getent group "$group" >/dev/null && fail "disable left the group $group"
$sudo "$setup" disable >/dev/null || fail "a second disable fails"
# A link in the directory is left alone, wherever it points.
mkdir "$work/links"
touch "$work/target"
before=$(stat -c '%U:%G %a' "$work/target")
ln -s "$work/target" "$work/links/led-demo"
cp "$work/root/usr/bin/vantix-bus" "$work/links/"
$sudo "$setup" enable "$work/links" >/dev/null
[ "$(stat -c '%U:%G %a' "$work/target")" = "$before" ] || fail "enable changed the file a link points to"
[ -z "$(getcap "$work/target")" ] || fail "enable gave a capability to the file a link points to"
[ "$(stat -c '%G %a' "$work/links/vantix-bus")" = "$group 750" ] || fail "enable skipped the program beside a link"
$sudo "$setup" disable "$work/links" >/dev/null
getent group "$group" >/dev/null && fail "disable of a directory left the group $group"
stage "vantix-setup-direct-io: enable and disable on a scratch copy"

# Installed with apt, started by name from the installed paths.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install"
}
stage "installed with apt"
run=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen)
[ "$("${run[@]}" sh -c 'command -v led-demo')" = /usr/bin/led-demo ] || fail "led-demo is not /usr/bin/led-demo"
for p in "${direct[@]}" vantix-board vantix-boardctl; do
    [ "$("${run[@]}" "$p" --version)" = "$p $version" ] || fail "$p --version: $("${run[@]}" "$p" --version 2>&1)"
done
"${run[@]}" vantix-board --headless &
board=$!
"${run[@]}" vantix-boardctl --wait 10 state >"$work/state" || fail "vantix-boardctl state"
grep -q '^module ' "$work/state" || fail "vantix-boardctl state: $(cat "$work/state")"
"${run[@]}" env VANTIX_EXIT_WHEN_SHOWN=1 timeout 60 led-demo 2>"$work/led-demo.err" ||
    fail "led-demo on the offscreen platform: $(cat "$work/led-demo.err")"
grep -q '^shown ' "$work/led-demo.err" || fail "led-demo showed no window"
"${run[@]}" vantix-boardctl state >"$work/state"
grep -qx 'program led-demo' "$work/state" || fail "the board did not see led-demo: $(head -3 "$work/state")"
grep -q '^ppi mode=0x80 ' "$work/state" || fail "led-demo did not set the PPI's mode: $(head -3 "$work/state")"
kill "$board"
wait "$board" || fail "the headless board did not end cleanly on SIGTERM"
# With no board running, the one beside the program is started, PATH or not.
env -i PATH=/bin HOME="$work" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen \
    VANTIX_EXIT_WHEN_SHOWN=1 timeout 60 /usr/bin/segment-demo 2>"$work/segment-demo.err" ||
    fail "segment-demo: $(cat "$work/segment-demo.err")"
"${run[@]}" vantix-boardctl --wait 10 state >"$work/state" || fail "segment-demo started no board"
grep -qx 'program segment-demo' "$work/state" || fail "the board did not see segment-demo: $(head -3 "$work/state")"
[ -n "$(board_pids)" ] || fail "the board segment-demo started is not /usr/bin/vantix-board"
for pid in $(board_pids); do kill "$pid"; done
stage "installed: every program answers by name; led-demo drives vantix-board; segment-demo starts the board beside it"

# Enabled direct I/O survives a reinstall (an upgrade replaces the files).
$sudo /usr/sbin/vantix-setup-direct-io enable >/dev/null
[ "$(dpkg-statoverride --list | grep -c "^root $group 750 /usr/bin/")" -eq 16 ] || fail "enable recorded no dpkg overrides"
$sudo dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg -i, again"
}
[ "$(stat -c '%U:%G %a' /usr/bin/led-demo)" = "root:$group 750" ] || fail "a reinstall lost the owner and mode"
[ "$(getcap /usr/bin/vantix-bus | sed 's/^[^ ]* //')" = "cap_sys_rawio=ep" ] || fail "a reinstall lost the capability"
stage "direct I/O enabled on the installed programs, kept over a reinstall"

# Purged: nothing left.
$sudo dpkg --purge vantix5 >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg --purge"
}
installed && fail "vantix5 is still installed"
left=()
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
[ -e /usr/share/doc/vantix5 ] && left+=(/usr/share/doc/vantix5)
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
getent group "$group" >/dev/null && fail "the group $group is left after purge"
overrides=$(dpkg-statoverride --list)
grep -q " $group " <<<"$overrides" && fail "dpkg overrides are left after purge"
stage "purged: no file, group or override left"
echo "package check: $((SECONDS - started)) s"
