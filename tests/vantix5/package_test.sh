#!/usr/bin/env bash
# The installed library from a scratch project, as a student's machine has it: cmake --install to
# a fresh prefix, then a program built with find_package(vantix5) and one with pkg-config, the
# installed C++ examples built with their own CMake project, and import vantix5 from the installed
# Python module. Each lights LED 3 on a traced board with nothing
# attached, and the trace shows it. tools/checks/package.sh runs it on the installed Debian packages.
# Usage: package_test.sh <build folder> <cmake> <generator> <python3>     (VANTIX5_INSTALLED=1: no
#        cmake --install; the library installed on this machine)
set -u
build=$1 cmake=$2 generator=$3 python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# With VANTIX5_INSTALLED=1 the library is the one installed on this machine (the Debian packages),
# found where the compiler, pkg-config and Python look by default.
installed=${VANTIX5_INSTALLED:-0}
prefix=$work/prefix
if [ "$installed" != 1 ]; then
    for component in runtime development python; do
        "$cmake" --install "$build" --component "$component" --prefix "$prefix" >"$work/install.log" 2>&1 \
            || fail "install $component: $(tail -3 "$work/install.log")"
    done
fi

mkdir "$work/project"
cat >"$work/project/led3.cpp" <<'CPP'
#include <vantix5/vantix5.h>
int main(int, char** argv) {
    vantix5::Options options;
    options.backend = "none";
    options.trace = argv[1];
    vantix5::Board board(options);
    board.mode(vantix5::kModeAllOutputs);
    vantix5::Leds(board, 0x08);
}
CPP
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(led3 CXX)
find_package(vantix5 REQUIRED)
add_executable(led3 led3.cpp)
target_link_libraries(led3 PRIVATE vantix5::vantix5)
CMAKE

# The write cycle of 0x08 to port A: the high nibble 0 with register 0, then the low nibble 8 on
# the control lines (8 XOR 0x0B).
lights_led3() {
    grep -q "out 0x378 0x0c" "$1" && grep -q "out 0x37a 0x03" "$1"
}

"$cmake" -S "$work/project" -B "$work/project/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/configure.log" 2>&1 || fail "find_package: $(grep -A3 -m1 'Error' "$work/configure.log")"
"$cmake" --build "$work/project/build" >"$work/build.log" 2>&1 || fail "build with find_package: $(tail -5 "$work/build.log")"
"$work/project/build/led3" "$work/cmake.log" || fail "the find_package program exits $?"
lights_led3 "$work/cmake.log" || fail "the find_package program's trace has no write of LED 3"

# The installed C++ examples build with the CMake project beside them, in a folder of one's own.
examples=/usr/share/doc/libvantix5-dev/examples
[ "$installed" = 1 ] || examples=$prefix/share/doc/libvantix5-dev/examples
"$cmake" -S "$examples" -B "$work/examples" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" >"$work/examples.log" 2>&1 &&
    "$cmake" --build "$work/examples" >>"$work/examples.log" 2>&1 || fail "the installed C++ examples: $(tail -5 "$work/examples.log")"
for example in blink count dipsw adc name; do
    [ -x "$work/examples/$example" ] || fail "the installed examples' project built no $example"
done
python_examples=/usr/share/doc/python3-vantix5/examples
[ "$installed" = 1 ] || python_examples=$prefix/share/doc/python3-vantix5/examples
[ "$(find "$python_examples" -name '*.py' | wc -l)" -eq 5 ] || fail "not five Python examples in $python_examples"

pc_path=
[ "$installed" = 1 ] || pc_path=$(dirname "$(find "$prefix" -name vantix5.pc)")
flags=$(PKG_CONFIG_PATH=$pc_path pkg-config --cflags --libs vantix5) || fail "pkg-config finds no vantix5"
# shellcheck disable=SC2086
c++ -std=c++17 -o "$work/led3-pc" "$work/project/led3.cpp" $flags || fail "build with pkg-config ($flags)"
"$work/led3-pc" "$work/pc.log" || fail "the pkg-config program exits $?"
lights_led3 "$work/pc.log" || fail "the pkg-config program's trace has no write of LED 3"

python_path=
if [ "$installed" != 1 ]; then
    module=$(find "$prefix" -path '*/vantix5/_vantix5.cpython-*.so')
    [ -n "$module" ] || fail "no Python module installed"
    case $module in */dist-packages/*) ;; *) fail "the Python module is not in a dist-packages folder: $module" ;; esac
    for file in __init__.py __init__.pyi py.typed; do
        [ -f "$(dirname "$module")/$file" ] || fail "the Python package has no $file"
    done
    python_path=$(dirname "$(dirname "$module")")
fi
PYTHONPATH=$python_path "$python" - "$work/py.log" <<'PY' || fail "import vantix5 from the installed tree"
import sys
import vantix5
with vantix5.open(backend="none", trace=sys.argv[1]) as board:
    board.mode(vantix5.MODE_ALL_OUTPUTS)
    vantix5.leds(board, 0x08)
PY
lights_led3 "$work/py.log" || fail "the installed Python module's trace has no write of LED 3"
echo "PASS: the installed vantix5 package from a scratch project"
