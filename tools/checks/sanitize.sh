#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer: the asan presets
# in CMakePresets.json (build directory build-asan, sanitizer options with the test preset). Any
# sanitizer report fails the test it came from.
# Usage: tools/checks/sanitize.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
