#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer, ASan and UBSan) apart from the main build
# and runs each for a short while: any crash, hang, leak or sanitizer report fails the check.
# Usage: tools/checks/fuzz.sh            (FUZZ_SECONDS=20 per target, FUZZ_BUILD_DIR=build-fuzz)
# Longer runs: see docs/fuzzing.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (tools/deps.sh installs it)" >&2
    exit 1
fi
CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)"

failed=0
# name:max_len. The board model behind the control protocol and the VCD writer is slow to fuzz:
# short inputs (a few dozen commands or accesses) reach the same code many times more often.
for entry in conversion:4096 programwire:4096 control:256 vcdwriter:256; do
    target=${entry%%:*}
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    log="$build/$target.log"
    # Seeds first, then the corpus the earlier runs left: each run starts where the last one ended.
    if "$build/${target}_fuzz" -max_total_time="$seconds" -max_len="${entry##*:}" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/$target-" "$corpus" "$root/fuzz/seeds/$target" \
        >"$log" 2>&1; then
        echo "fuzz: $target $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') runs"
    else
        echo "fuzz: $target FAILED (log: $log)" >&2
        grep -E 'ERROR|SUMMARY|Test unit written' "$log" >&2 || tail -20 "$log" >&2
        failed=1
    fi
done
exit $failed
