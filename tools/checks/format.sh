#!/usr/bin/env bash
# Every C++ file under version control is formatted as .clang-format says. The output differs
# between clang-format versions, so the check takes the one tools/deps.sh installs (14, Debian 12).
# Lists each file that differs and fails; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
    echo "clang-format is missing: tools/deps.sh installs it" >&2
    exit 1
fi
if ! "$format" --version | grep -q 'version 14\.'; then
    echo "$format is not clang-format 14, whose output this check expects: $("$format" --version)" >&2
    exit 1
fi
report=$(git ls-files -z '*.h' '*.cpp' | xargs -0 -r "$format" --dry-run 2>&1) || {
    echo "$report" >&2
    exit 1
}
mapfile -t differ < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*\[-Wclang-format-violations\]$/\1/p' <<<"$report" | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
    echo "not formatted as .clang-format says (${#differ[@]} files):"
    printf '  %s\n' "${differ[@]}"
    exit 1
fi
