#!/bin/sh
# Passes when a command fails and its output holds a pattern: a crash must
# fail its run, and for the reason the test expects.
#   expect_crash.sh PATTERN COMMAND...
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
if [ $status -eq 0 ]; then
    echo "exit status 0 after a crash" >&2
    exit 1
fi
if ! printf '%s\n' "$output" | grep -q -- "$pattern"; then
    printf '%s\n' "$output" | tail -5 >&2
    echo "exit status $status, but no \"$pattern\" in the output" >&2
    exit 1
fi
echo "exit status $status, \"$pattern\" in the output"
