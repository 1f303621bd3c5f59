#!/usr/bin/env bash
# The Blender add-on in Debian's Blender without its window: tests/blender/addon_test.py installs
# the packed zip into a Blender configuration of its own (the user's stays untouched), enables it
# and drives it through its table of cases against wakegen-cli's documents.
# usage: tests/blender/blender_test.sh ADDON.zip WAKEGEN-CLI
# Exits 77 (skipped) with one line saying why where Blender cannot run.
set -uo pipefail
package=$1
cli=$2
if ! command -v blender >/dev/null; then
  echo "blender: skipped: no blender here (Debian's package blender)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/blender.sh
. "$here/../support/blender.sh"
# Blender with a configuration of its own: the user's stays untouched.
run_blender() {
  headless_blender BLENDER_USER_CONFIG="$work/config" BLENDER_USER_SCRIPTS="$work/scripts" "$@"
}
if ! run_blender --python-expr 'import bpy, numpy' >"$work/start.log" 2>&1; then
  echo "blender: skipped: Blender does not start without a display here: $(tail -n 1 "$work/start.log")"
  exit 77
fi
run_blender -P "$here/addon_test.py" -- "$(realpath "$package")" "$(realpath "$cli")" 2>&1 |
  grep -E '^(blender:|Error|Traceback|  File|[A-Za-z]+Error)'
