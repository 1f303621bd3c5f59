#!/bin/sh
# Runs a Windows program under wine for ctest and gtest_discover_tests, with the same
# arguments, output and exit status. The output goes through files: a program that starts wine
# passes its standard output on to wine's own services, which live as long as the wine server,
# and a pipe they held would keep ctest waiting for its end.
# usage: wine-emulator.sh PROGRAM.exe ARGUMENTS...
out=$(mktemp) && err=$(mktemp) || exit 1
wine "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
