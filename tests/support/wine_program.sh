#!/usr/bin/env bash
# Runs a Windows program under wine as the shell tests run a Linux one: same arguments, same
# standard input and output, same exit status. Its messages come with CR LF line ends from the
# C library's text mode; they reach standard error with LF only, so that the tests compare
# them as they compare the Linux program's. Standard output passes untouched.
# usage: wine_program.sh PROGRAM.exe ARGUMENTS...
program=$1
shift
messages=$(mktemp)
wine "$program" "$@" 2>"$messages"
status=$?
tr -d '\r' <"$messages" >&2
rm -f "$messages"
exit "$status"
