#!/usr/bin/env bash
# The benchmarks in their short mode, on the build just tested: prints the figures, judges none.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build} bash "$root/tools/bench.sh" --short --no-build
