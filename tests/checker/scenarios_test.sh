#!/usr/bin/env bash
# The scenarios that ship (checker/scenarios/) against the project's own programs: every example in
# C++ and in Python, and the demo that runs without clicks. The checks run side by side, as a
# teacher runs a class; each must pass, its JUnit file must read back.
# Usage: scenarios_test.sh <vantix-check> <folder of the built programs> <Python module folder>
#                          <examples source folder> <scenarios folder> <languages: "c++ python" or "c++">
set -u
check=$1 bin=$2 module=$3 examples=$4 scenarios=$5 languages=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONPATH=$module PYTHONDONTWRITEBYTECODE=1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# scenario, example (or "-" for a demo), the program's arguments
table=(
    "blink blink 2"
    "count count 5"
    "name name Ada_Lovelace 1815-1852"
    "adc adc 2"
    "dipsw dipsw 1"
    "speaker-demo - -"
)
[ "$(ls "$scenarios"/*.yaml | wc -l)" -eq "${#table[@]}" ] || fail "a scenario in $scenarios is not in the table"

pids=() names=()
for row in "${table[@]}"; do
    read -r scenario example arguments <<<"$row"
    args=()
    # an underscore stands for a blank within one argument: "Ada Lovelace"
    [ "$arguments" != - ] && read -r -a args <<<"$arguments" && args=("${args[@]//_/ }")
    for language in $languages; do
        if [ "$example" = - ]; then
            [ "$language" = c++ ] || continue
            command=("$bin/$scenario")
        elif [ "$language" = c++ ]; then
            command=("$bin/example-$example")
        else
            command=(python3 "$examples/python/$example.py")
        fi
        name=$scenario.${language/c++/cpp}
        timeout 60 "$check" --junit "$work/$name.xml" "$scenarios/$scenario.yaml" -- "${command[@]}" "${args[@]}" \
            >"$work/$name.out" 2>"$work/$name.err" &
        pids+=($!) names+=("$name")
    done
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}"
    code=$?
    name=${names[$i]}
    [ "$code" -eq 0 ] || { fail "$name exits $code:"; cat "$work/$name.out" "$work/$name.err" >&2; continue; }
    python3 -c "
import sys, xml.etree.ElementTree as E
s = E.parse('$work/$name.xml').getroot()[0]
assert int(s.get('tests')) >= 2 and s.get('failures') == '0' and s.get('errors') == '0', s.attrib" ||
        fail "$name: its JUnit file does not read back as passed"
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: ${#pids[@]} shipped scenario checks ($languages)"
