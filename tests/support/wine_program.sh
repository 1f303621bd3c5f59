#!/usr/bin/env bash
# Runs a Windows program under wine as the shell tests run a Linux one: same arguments, same
# standard input and output, same exit status. Its messages come with CR LF line ends from the
# C library's text mode; they reach standard error with LF only, so that the tests compare
# them as they compare the Linux program's. Standard output passes untouched.
#
# Now and then wine's own loader aborts while the process ends ("Inconsistency detected by
# ld.so"), after the program has done its work: the status is then SIGABRT's, which a Windows
# program cannot give. Such a run is the emulator's failure, not the program's, so it is run
# again (at most twice more); the tests compare the outcome of a run that ended as Windows ends.
# usage: wine_program.sh PROGRAM.exe ARGUMENTS...
program=$1
shift
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
for _ in 1 2 3; do
  wine "$program" "$@" 2>"$messages"
  status=$?
  [ "$status" -ne 134 ] && break
done
tr -d '\r' <"$messages" >&2
exit "$status"
