#!/usr/bin/env bash
# One glTF case: wakegen-cli writes the wake as .glb and as .gltf from the options given, the
# Khronos validator must find neither errors nor warnings in either, and three.js must play the
# .glb with every chosen joint where the model puts it; the --summary --json of the same run must
# say what the documents hold, and their node names must be ones engines keep. With --glb-only
# first, only the .glb is written and checked (for the large wakes: the .gltf form is the same
# document in other packaging, which the small cases check). With --joint-limit N first, the .glb
# is written by wakegen_gltf_expect with skins of at most N joints instead. With --unplayed first,
# three.js does not play them: its loader takes a node's children one call deeper, and chains
# thousands of bones long overflow its stack, however valid the document.
# usage: gltf_test.sh WAKEGEN_CLI EXPECT_TOOL [--unplayed] [--glb-only | --joint-limit N]
#        WAKEGEN-CLI-OPTIONS...
set -euo pipefail
cli=$1
expect=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/gltf/node_packages.sh
. "$here/node_packages.sh"
play=true
if [ "${1:-}" = --unplayed ]; then
  play=false
  shift
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = --joint-limit ]; then
  limit=$2
  shift 2
  "$expect" --write "$work/wake.glb" --joint-limit "$limit" "$@" --output unused >"$work/expected.json"
  documents=("$work/wake.glb")
else
  forms=(glb gltf)
  if [ "${1:-}" = --glb-only ]; then
    forms=(glb)
    shift
  fi
  documents=()
  for form in "${forms[@]}"; do
    "$cli" "$@" --output "$work/wake.$form"
    documents+=("$work/wake.$form")
  done
  if $play; then
    "$expect" "$@" --output unused >"$work/expected.json"
  fi
  # The summary of the same run tells what the document holds.
  "$cli" --summary --json "$@" --output "${documents[0]}" >"$work/summary.json"
  node "$here/summary_check.mjs" "$work/summary.json" "${documents[@]}"
fi
node "$here/validate.mjs" "${documents[@]}"
if $play; then
  node "$here/play.mjs" "$work/wake.glb" "$work/expected.json"
fi
