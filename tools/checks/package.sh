#!/usr/bin/env bash
# The Debian packages, made by cpack from the build just tested (vantix5, libvantix5-0,
# libvantix5-dev, python3-vantix5): lintian on each, the menu entries and the AppStream metainfo
# checked; the packages installed with apt, no program given a capability or another owner or mode,
# the programs started from the installed paths, import vantix5 and a program built against the
# installed library; an upgrade from the direct I/O setup an earlier version made (group vantix-io,
# dpkg overrides, cap_sys_rawio) leaving none of it; then purged, leaving nothing in /usr.
# Installs and removes these packages on this machine (CI runs it as root).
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
names=(vantix5 libvantix5-0 libvantix5-dev python3-vantix5)

packages=(lintian desktop-file-utils appstream help2man dpkg-dev libcap2-bin pkg-config)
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
# The packages lay out the files as Debian does below /usr: the build is configured for that while
# the check runs and put back as it was after. The code is not compiled again: only the Python
# module is linked again, for its path to the library. A build configured before help2man was there
# gets its man pages here too.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
configured=(-DCMAKE_INSTALL_PREFIX="$(cached CMAKE_INSTALL_PREFIX)" -DCMAKE_INSTALL_LIBDIR="$(cached CMAKE_INSTALL_LIBDIR)"
    -DVANTIX5_PYTHON_DIR="$(cached VANTIX5_PYTHON_DIR)")
reconfigure() {
    cmake -S "$root" -B "$build" "$@" >/dev/null
}

work=$(mktemp -d)
# apt reads the package as its own unprivileged user.
chmod 755 "$work"
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Which of the packages are installed, or half installed.
installed_names() {
    local name
    for name in "${names[@]}"; do
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -qv ' not-installed$' && echo "$name"
    done
    return 0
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

# What this check made of the earlier version's direct I/O setup, if it stopped half way: the
# check starts only where there was none.
old_overrides() {
    dpkg-statoverride --list | awk -v g="$group" '$2 == g { print $4 }'
}
undo_old_setup() {
    local path
    for path in $(old_overrides); do $sudo dpkg-statoverride --remove "$path" || true; done
    if getent group "$group" >/dev/null; then $sudo groupdel "$group" || true; fi
}

# man-db rebuilds its index after every install and removal, the slowest step of each: this check's
# own ones go without, and the setting is put back at the end.
man_auto_update=/var/lib/man-db/auto-update
reconfigured=
cleanup() {
    local pid
    for pid in $(board_pids); do kill "$pid" 2>/dev/null || true; done
    # shellcheck disable=SC2046
    if [ -n "$(installed_names)" ]; then $sudo dpkg --purge $(installed_names) >/dev/null 2>&1 || true; fi
    undo_old_setup
    if [ -e "$work/man-db-auto-update" ]; then $sudo mv "$work/man-db-auto-update" "$man_auto_update"; fi
    if [ -n "$reconfigured" ]; then reconfigure "${configured[@]}" || true; fi
    $sudo rm -rf "$work"
}
trap cleanup EXIT
if [ -e "$man_auto_update" ]; then $sudo mv "$man_auto_update" "$work/man-db-auto-update"; fi

if [ -n "$(installed_names)" ]; then
    echo "installed: $(installed_names | tr '\n' ' ')- purged first, as this check installs and removes them"
    # shellcheck disable=SC2046
    $sudo dpkg --purge $(installed_names) >/dev/null
fi
getent group "$group" >/dev/null && fail "the group $group exists already; this check creates and deletes it"
[ -z "$(old_overrides)" ] || fail "dpkg overrides name the group $group already: $(old_overrides | tr '\n' ' ')"

reconfigure -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
    -DVANTIX5_PYTHON_DIR=lib/python3/dist-packages
reconfigured=1
cmake --build "$build" >"$work/build.log" 2>&1 || {
    cat "$work/build.log" >&2
    fail "the build for /usr"
}
stage "configured for /usr: $(grep -c '^\[' "$work/build.log" || true) build steps"

# The packages.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    fail "cpack"
}
debs=()
for name in "${names[@]}"; do
    found=("$work/cpack/${name}_"*.deb)
    [ -f "${found[0]}" ] || fail "cpack made no ${name}_*.deb"
    debs+=("${found[0]}")
done
[ "$(find "$work/cpack" -maxdepth 1 -name '*.deb' | wc -l)" -eq ${#names[@]} ] ||
    fail "cpack made other packages: $(ls "$work/cpack")"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
for d in "${debs[@]}"; do
    echo "$(basename "$d"): $(dpkg-deb -c "$d" | wc -l) entries, Depends: $(dpkg-deb -f "$d" Depends)"
done
stage "${#debs[@]} packages"

# An error or a warning in any of them fails.
lint=0
lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 || lint=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$lint" -eq 0 ] || fail "lintian"
stage "lintian: no errors, no warnings"

# The library's packages: the runtime only what a program loads, the rest for building.
contents() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | grep -v '^/usr/share/doc/'
}
multiarch=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[ "$(contents "${debs[1]}" | sort | tr '\n' ' ')" = "$multiarch/libvantix5.so.0 $multiarch/libvantix5.so.$version " ] ||
    fail "libvantix5-0 holds: $(contents "${debs[1]}" | tr '\n' ' ')"
[ "$(dpkg-deb -f "${debs[2]}" Depends)" = "libvantix5-0 (= $version)" ] || fail "libvantix5-dev depends on: $(dpkg-deb -f "${debs[2]}" Depends)"
for f in /usr/include/vantix5/vantix5.h "$multiarch/libvantix5.so" "$multiarch/pkgconfig/vantix5.pc" \
    "$multiarch/cmake/vantix5/vantix5Config.cmake"; do
    contents "${debs[2]}" | grep -qx "$f" || fail "libvantix5-dev lacks $f"
done
for f in '_vantix5\.cpython-.*\.so' '__init__\.py' '__init__\.pyi' 'py\.typed'; do
    contents "${debs[3]}" | grep -q "^/usr/lib/python3/dist-packages/vantix5/$f\$" ||
        fail "python3-vantix5 lacks vantix5/$f: $(contents "${debs[3]}" | tr '\n' ' ')"
done
grep -q 'python3 (' <<<"$(dpkg-deb -f "${debs[3]}" Depends)" || fail "python3-vantix5 does not depend on python3"
# The examples, in the doc folder of the package for their language; the library's man page.
files() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }'
}
for f in blink.cpp count.cpp dipsw.cpp adc.cpp name.cpp CMakeLists.txt; do
    files "${debs[2]}" | grep -qx "/usr/share/doc/libvantix5-dev/examples/$f" || fail "libvantix5-dev lacks the example $f"
done
for f in blink.py count.py dipsw.py adc.py name.py; do
    files "${debs[3]}" | grep -qx "/usr/share/doc/python3-vantix5/examples/$f" || fail "python3-vantix5 lacks the example $f"
done
files "$deb" | grep -qx /usr/share/man/man7/vantix5.7.gz || fail "vantix5 lacks the library's man page"
stage "the library split: runtime, development and Python packages in Debian's paths, with their examples"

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

# Every program is root:root 0755 in the package, and nothing else is in it for an administrator.
mapfile -t programs < <(contents "$deb" | sed -n 's|^/usr/bin/||p')
[ ${#programs[@]} -eq 19 ] || fail "${#programs[@]} programs in /usr/bin, not the fifteen, vantix-board, vantix-boardctl, vantix-bus and vantix-check"
odd=$(dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ && ($1 != "-rwxr-xr-x" || $2 != "root/root") { print $1, $2, $6 }')
[ -z "$odd" ] || fail "programs packaged with another mode or owner: $odd"
sbin=$(contents "$deb" | grep -E '^/usr/sbin/|/man8/' || true)
[ -z "$sbin" ] || fail "vantix5 holds an administrator's command: $sbin"
# The ones the earlier version's setup command handled: all but the board, its control tool and
# the checker (which came later).
direct=()
for p in "${programs[@]}"; do
    [ "$p" = vantix-board ] || [ "$p" = vantix-boardctl ] || [ "$p" = vantix-check ] || direct+=("$p")
done
stage "the ${#programs[@]} programs packaged root:root 0755, no command in sbin"

# File capabilities anywhere the packages install to, before they are there: other packages' may
# be among them; after each install there must be no more.
cap_tree=(/usr/bin /usr/sbin "$multiarch" /usr/lib/python3/dist-packages)
getcap -r "${cap_tree[@]}" 2>/dev/null | sort >"$work/caps.before" || true
new_caps() {
    getcap -r "${cap_tree[@]}" 2>/dev/null | sort | comm -13 "$work/caps.before" - || true
}
state() {
    stat -c '%U:%G %a' "/usr/bin/$1"
}
# After an install: each program plain root:root 0755 with no dpkg override, no capability given to
# any file, no group vantix-io, no override naming it.
expect_plain() {
    local p f caps
    for p in "${programs[@]}"; do
        f=/usr/bin/$p
        if [ ! -f "$f" ] || [ -L "$f" ]; then fail "$1: $f is no file"; fi
        [ "$(state "$p")" = "root:root 755" ] || fail "$1: $f is $(state "$p")"
        if dpkg-statoverride --list "$f" >/dev/null; then fail "$1: a dpkg override: $(dpkg-statoverride --list "$f")"; fi
    done
    caps=$(new_caps)
    [ -z "$caps" ] || fail "$1: file capabilities: $caps"
    if getent group "$group" >/dev/null; then fail "$1: the group $group is left"; fi
    [ -z "$(old_overrides)" ] || fail "$1: dpkg overrides name $group: $(old_overrides | tr '\n' ' ')"
}

# Installed with apt, started by name from the installed paths.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${debs[@]}" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt-get install"
}
[ "$(installed_names | wc -l)" -eq ${#names[@]} ] || fail "installed: $(installed_names | tr '\n' ' ')"
expect_plain "installed"
stage "installed with apt: no capability, no owner or mode changed"
run=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" QT_QPA_PLATFORM=offscreen)
[ "$("${run[@]}" sh -c 'command -v led-demo')" = /usr/bin/led-demo ] || fail "led-demo is not /usr/bin/led-demo"
for p in "${programs[@]}"; do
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

# The library as a student uses it: the system's Python imports the module, and a program builds
# against libvantix5-dev with find_package and with pkg-config, then runs with libvantix5-0.
"${run[@]}" python3 -c 'import vantix5' || fail "python3 -c 'import vantix5'"
VANTIX5_INSTALLED=1 "${run[@]}" bash "$root/tests/vantix5/package_test.sh" "$build" "$(command -v cmake)" Ninja \
    python3 >"$work/library.log" 2>&1 || {
    cat "$work/library.log" >&2
    fail "the installed library from a scratch project"
}
stage "installed: import vantix5; a program built with find_package and with pkg-config lights LED 3"

# What the earlier version's vantix-setup-direct-io enable left: the group, a dpkg override on each
# of its programs, their owner and mode, and the capability, which goes last as a chown clears it.
# expect_plain's own probes must see all of it, or they could not see what an upgrade leaves.
old_setup() {
    local p
    $sudo groupadd --system "$group"
    for p in "${direct[@]}"; do
        $sudo dpkg-statoverride --add root "$group" 0750 "/usr/bin/$p"
        $sudo chown "root:$group" "/usr/bin/$p"
        $sudo chmod 0750 "/usr/bin/$p"
        $sudo setcap cap_sys_rawio+ep "/usr/bin/$p"
        [ "$(state "$p")" = "root:$group 750" ] || fail "the earlier setup left $p $(state "$p")"
        dpkg-statoverride --list "/usr/bin/$p" >/dev/null || fail "the earlier setup recorded no override for $p"
    done
    [ "$(new_caps | grep -c ' cap_sys_rawio=ep$')" -eq ${#direct[@]} ] ||
        fail "the capability scan of ${cap_tree[*]} finds not the earlier setup's ${#direct[@]}: $(new_caps)"
    [ "$(old_overrides | wc -l)" -eq ${#direct[@]} ] || fail "the earlier setup recorded $(old_overrides | wc -l) overrides"
}

# The upgrade: dpkg gives the newly unpacked programs the overrides' owner and mode, but not the
# capability; postinst takes back the rest. Installing the same packages again runs the same scripts.
old_setup
$sudo dpkg -i "${debs[@]}" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg -i over the earlier direct I/O setup"
}
expect_plain "upgraded"
grep -q "removed the group $group" "$work/dpkg.log" || fail "postinst did not say it removed the group: $(cat "$work/dpkg.log")"
stage "upgraded over the earlier direct I/O setup: none of it left"

# postinst by itself (as dpkg-reconfigure runs it), where setcap is not installed, on programs that
# still carry the capability: chown has to clear it. Then once more, with nothing left to take back.
old_setup
mkdir "$work/nocap"
ln -s "$(command -v groupdel)" "$work/nocap/groupdel"
nocap=(env PATH="$work/nocap:/usr/bin:/bin")
if "${nocap[@]}" sh -c 'command -v getcap || command -v setcap'; then fail "the PATH without setcap has it"; fi
$sudo "${nocap[@]}" sh /var/lib/dpkg/info/vantix5.postinst configure "$version" >"$work/postinst.log" 2>&1 || {
    cat "$work/postinst.log" >&2
    fail "postinst without setcap"
}
expect_plain "postinst without setcap"
$sudo sh /var/lib/dpkg/info/vantix5.postinst configure "$version" >"$work/postinst.log" 2>&1 || {
    cat "$work/postinst.log" >&2
    fail "postinst with nothing to take back"
}
[ ! -s "$work/postinst.log" ] || fail "postinst with nothing to take back says: $(cat "$work/postinst.log")"
expect_plain "postinst twice"
stage "postinst without setcap, then again with nothing to do"

# Purged: nothing left.
$sudo dpkg --purge "${names[@]}" >"$work/dpkg.log" 2>&1 || {
    cat "$work/dpkg.log" >&2
    fail "dpkg --purge"
}
[ -z "$(installed_names)" ] || fail "still installed: $(installed_names | tr '\n' ' ')"
left=()
for d in "${debs[@]}"; do
    while read -r path; do
        [ -e "$path" ] || [ -L "$path" ] && left+=("$path")
    done < <(dpkg-deb -c "$d" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
done
for name in "${names[@]}" ; do
    [ -e "/usr/share/doc/$name" ] && left+=("/usr/share/doc/$name")
done
for dir in /usr/include/vantix5 "$multiarch/cmake/vantix5" /usr/lib/python3/dist-packages/vantix5; do
    [ -e "$dir" ] && left+=("$dir")
done
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
getent group "$group" >/dev/null && fail "the group $group is left after purge"
overrides=$(dpkg-statoverride --list)
grep -q " $group " <<<"$overrides" && fail "dpkg overrides are left after purge"
stage "purged: no file, group or override left"
echo "package check: $((SECONDS - started)) s"
