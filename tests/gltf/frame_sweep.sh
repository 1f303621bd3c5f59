#!/usr/bin/env bash
# Every frame count against the last key: for each wake of the table below, wakegen-cli writes the
# .glb and the .gltf for every frame count from 0 to a few past the wake's last key, and with
# --loop for every period from the least a loop takes to a few past the last key; the Khronos
# validator must find neither errors nor warnings in any of them and three.js must play each
# (sweep_check.mjs, which plays them where a hang cannot stop the test run), and Blender's own
# importer must take each .glb (blender_import.py; skipped with a line saying so where Blender
# cannot run).
# usage: frame_sweep.sh WAKEGEN_CLI
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/gltf/node_packages.sh
. "$here/node_packages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, then the options of the wake (the initial texts for the fields not named).
wakes=()
for speed in 1 2 3 5 7; do
  for divisions in 2 4 5; do
    wakes+=("speed-$speed-divisions-$divisions|--speed $speed --thread-divisions $divisions")
  done
done
wakes+=("short-spine|--spine-divisions 2 --spine-length 20")
wakes+=("every-thread-placed|--spine-length 3")
wakes+=("every-thread-placed-upright|--spine-length 5 --upright --fps 30")
wakes+=("with-mesh-and-spine-length-8|--spine-length 8 --mesh")

# The key frames of wakegen-cli's --summary --json, read by name.
json_number() {
  sed -nE "s/.*\"$1\":(-?[0-9]+).*/\\1/p" <<<"$2"
}

for wake in "${wakes[@]}"; do
  name=${wake%%|*}
  read -r -a options <<<"${wake#*|}"
  summary=$("$cli" --summary --json "${options[@]}")
  last=$(json_number last_key_frame "$summary")
  least=$(json_number least_loop_period "$("$cli" --summary --json --loop "${options[@]}")")
  fps=24
  [[ " ${options[*]} " =~ \ --fps\ ([0-9]+) ]] && fps=${BASH_REMATCH[1]}
  # Each document, with whether the summary of its run says it has an animation.
  document() { # path, frames, then the options
    local path=$1 frames=$2 animated=no
    shift 2
    "$cli" "$@" --frames "$frames" --output "$path"
    [ -n "$(json_number last_document_key_frame "$("$cli" --summary --json "$@" --frames "$frames" \
      --output "$path")")" ] && animated=yes
    printf '%s %s %s %s\n' "$frames" "$fps" "$animated" "$path" >>"$work/documents"
  }
  for ((frames = 0; frames <= last + 3; ++frames)); do
    for form in glb gltf; do
      document "$work/$name-frames-$frames.$form" "$frames" "${options[@]}"
    done
  done
  for ((period = least; period <= last + 3; ++period)); do
    for form in glb gltf; do
      document "$work/$name-loop-$period.$form" "$period" --loop "${options[@]}"
    done
  done
done
status=0
node "$here/sweep_check.mjs" "$work/documents" || status=1
if command -v blender >/dev/null; then
  # shellcheck source=tests/support/blender.sh
  . "$here/../support/blender.sh"
  headless_blender -P "$here/blender_import.py" -- "$work/documents" >"$work/blender.log" 2>&1 ||
    status=1
  grep -E '^blender: ' "$work/blender.log" || tail -n 20 "$work/blender.log"
else
  echo "blender: skipped: no blender here (Debian's package blender)"
fi
exit "$status"
