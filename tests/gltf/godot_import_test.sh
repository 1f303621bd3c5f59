#!/usr/bin/env bash
# Godot 3 (Debian's godot3) imports two small wakes, as .glb and as .gltf, whose bone numbers
# run through the ones its importer used to rewrite (100 to 109, 4 000 to 4 200), and every
# joint must arrive under the name the document gives it, each its own. Where godot3 or
# xvfb-run is missing, or Godot cannot start here, the test says so and is skipped (exit 77).
# usage: godot_import_test.sh WAKEGEN_CLI
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "godot_import: skipped: $1"
  exit 77
}
command -v godot3 >/dev/null || skip "godot3 is not installed (script/bootstrap installs it)"
command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (script/bootstrap installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Godot keeps its settings and caches under HOME: a home of its own leaves the user's alone.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$work/project"
printf 'config_version=4\n\n[application]\n\nconfig/name="wakegen import"\n' \
  >"$work/project/project.godot"
cp "$here/godot_bones.gd" "$work/project/"
godot() {
  timeout 300 xvfb-run -a -s "-screen 0 640x480x24" godot3 --no-window --path "$work/project" "$@"
}

# Can Godot run at all here? A script that only quits must print its line.
printf 'extends SceneTree\nfunc _init():\n\tprint("godot runs")\n\tquit()\n' \
  >"$work/project/runs.gd"
godot -s res://runs.gd >"$work/runs.log" 2>&1 || true
grep -q '^godot runs$' "$work/runs.log" || skip "Godot cannot start here: $(tail -n 3 "$work/runs.log")"

"$cli" --frames 60 --first-bone 90 --output "$work/project/small.glb"
"$cli" --frames 60 --first-bone 3990 --spine-divisions 20 --thread-divisions 4 \
  --output "$work/project/later.gltf"
# A loop's clip is named so that Godot imports it looping; a single run's plays once.
"$cli" --loop --frames 30 --output "$work/project/loop.glb"

# The editor imports what the project holds, then quits (Godot 3.2 may crash on the way out,
# after the import: the imported scenes are what counts).
godot --editor --quit >"$work/import.log" 2>&1 || true
GODOT_BONES_OUT=$work/arrived.txt GODOT_CLIPS_OUT=$work/clips.txt godot -s res://godot_bones.gd \
  -- small.glb later.gltf loop.glb >"$work/bones.log" 2>&1 || true
if [ ! -s "$work/arrived.txt" ] || grep -q '^# ' "$work/arrived.txt"; then
  echo "godot_import: FAILED: Godot did not import the documents" >&2
  cat "$work/arrived.txt" "$work/import.log" "$work/bones.log" >&2 2>/dev/null || true
  exit 1
fi
node "$here/joint_names.mjs" "$work/project/small.glb" "$work/project/later.gltf" \
  "$work/project/loop.glb" >"$work/written.txt"
if ! diff <(sort "$work/written.txt") <(sort "$work/arrived.txt") >"$work/diff.txt"; then
  echo "godot_import: FAILED: joint names written (<) and as Godot imported them (>):" >&2
  head -n 40 "$work/diff.txt" >&2
  exit 1
fi
if ! grep -q '^small.glb WaveIHope once$' "$work/clips.txt" ||
  ! grep -qE '^loop.glb WaveIHope(-loop)? loops$' "$work/clips.txt"; then
  echo "godot_import: FAILED: the clips as Godot imported them (a loop's must loop):" >&2
  cat "$work/clips.txt" >&2
  exit 1
fi
echo "godot_import: $(wc -l <"$work/written.txt") joints arrived in Godot under their own names;" \
  "$(tr '\n' ',' <"$work/clips.txt" | sed 's/,$//; s/,/, /g')"
