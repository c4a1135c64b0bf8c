#!/usr/bin/env bash
# Builds everything and starts one demo program (led-demo unless another is named).
# Usage: tools/run.sh [program] [program options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
program=${1:-led-demo}
shift || true
bash "$root/tools/build.sh"
exec "$build/bin/$program" "$@"
