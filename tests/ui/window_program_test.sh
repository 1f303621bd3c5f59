#!/usr/bin/env bash
# The window program on a terminal: --help and --version answer without a display, no display
# is a clear message naming the command line program, and the install puts the icon where the
# desktop entry finds it.
# Usage: window_program_test.sh WAKEGEN SOURCE_DIR BUILD_DIR
set -uo pipefail
wakegen=$1
source_dir=$2
build_dir=$3
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs a command with no display at all; its output goes to $work/out, its status to $status.
headless() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$work/out" 2>&1
  status=$?
}

headless "$wakegen" --help
[ "$status" -eq 0 ] || fail "--help exit $status"
grep -q '^Usage: wakegen' "$work/out" || fail "--help text: $(cat "$work/out")"

headless "$wakegen" --version
[ "$status" -eq 0 ] || fail "--version exit $status"
grep -qx 'wakegen [0-9.]*' "$work/out" || fail "--version text: $(cat "$work/out")"
grep -qx 'MIT License: .*; see LICENSE.' "$work/out" || fail "--version licence: $(cat "$work/out")"

# An answer that cannot be written is a failure, not a success.
for option in --help --version; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$wakegen" "$option" >/dev/full 2>"$work/out"
  status=$?
  [ "$status" -eq 1 ] || fail "$option >/dev/full: exit $status"
  grep -q 'cannot write standard output' "$work/out" || fail "$option >/dev/full: $(cat "$work/out")"
done

headless "$wakegen"
[ "$status" -eq 1 ] || fail "no display: exit $status"
grep -q 'no display' "$work/out" && grep -q 'wakegen-cli' "$work/out" ||
  fail "no display message: $(cat "$work/out")"

# script/run says so before it builds anything.
headless bash "$source_dir/script/run"
[ "$status" -eq 1 ] || fail "script/run without a display: exit $status"
grep -q 'wakegen-cli' "$work/out" || fail "script/run message: $(cat "$work/out")"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
icon="$work/prefix/share/icons/hicolor/scalable/apps/wakegen.svg"
[ -s "$icon" ] && grep -q '<svg' "$icon" || fail "no icon at $icon"
grep -qx 'Icon=wakegen' "$work/prefix/share/applications/wakegen.desktop" ||
  fail "the desktop entry does not name the icon"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all window program checks passed"
