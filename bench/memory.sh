#!/usr/bin/env bash
# The memory estimate of the budget check against the peak of real runs, per format: the 4 M-bone
# wake (500/1000/2000/20/1) with 5000 frames, whose wave reaches every bone, so the run takes the
# most its numbers can. The estimate is read from the refusal under a small address-space limit
# ("the run needs about N MB of memory ..."); the peak is /usr/bin/time -v's maximum resident
# set size of the same run without a limit; the .an8 also with --mesh; and a .glb of one chain
# of 2.5 M bones (a glTF scene holds every bone of a chain, and only the placed half of the wide
# wake's; 10 frames, as a wave down the whole chain would take millions). Prints a Markdown
# table and writes the same table into RESULTS (default build/bench/memory.tsv; bench/README.md
# has its format, bench/results/memory.tsv is the one docs/performance.md shows); the estimate
# should lie within 25 % of the peak.
#
# usage: [RESULTS=FILE] bench/memory.sh [WAKEGEN_CLI]   (default: the release build, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-}
if [ -z "$cli" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
  cli=$PWD/build/release/src/wakegen-cli
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wake=(--spine-divisions 500 --spine-length 1000 --thread-divisions 2000 --thread-length 20
  --speed 1 --frames 5000)
results=${RESULTS:-build/bench/memory.tsv}
mkdir -p "$(dirname "$results")"
# shellcheck disable=SC2016 # the backquotes are Markdown
printf '# run\t`%s` at commit %s, %s cores\n' "bench/memory.sh${1:+ $1}" "$(git rev-parse --short HEAD)" \
  "$(nproc)" >"$results"
printf 'format\testimate\tmeasured peak\testimate / peak\n' >>"$results"
echo "| format | estimate | measured peak | estimate / peak |"
echo "|---|---|---|---|"
chain=(--spine-divisions 0 --spine-length 0 --thread-divisions 2500500 --frames 10)
# Each row: the name shown, the document's extension, then any further options, and the wake
# when not the 4 M-bone one.
for row in ".an8:an8" ".an8 --mesh:an8:--mesh" ".glb:glb" ".gltf:gltf" ".glb, one chain:glb::chain"; do
  IFS=: read -r name ext options wake_name <<<"$row"
  # shellcheck disable=SC2206 # the options are words
  extra=($options)
  if [ "$wake_name" = chain ]; then
    extra+=("${chain[@]}")
  fi
  message=$(bash -c 'ulimit -v 20480 && exec "$@"' _ "$cli" "${wake[@]}" "${extra[@]}" \
    --output "$work/w.$ext" 2>&1 || true)
  estimate_mb=$(sed -n 's/.*the run needs about \([0-9]*\) MB of memory.*/\1/p' <<<"$message")
  if [ -z "$estimate_mb" ]; then
    echo "no estimate for $name: $message" >&2
    exit 1
  fi
  peak_kb=$(/usr/bin/time -v "$cli" "${wake[@]}" "${extra[@]}" --output "$work/w.$ext" 2>&1 \
    >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  rm -f "$work/w.$ext"
  peak_mb=$(awk -v kb="$peak_kb" 'BEGIN { printf "%.1f", kb * 1024 / 1e6 }')
  ratio=$(awk -v e="$estimate_mb" -v p="$peak_mb" 'BEGIN { printf "%.2f", e / p }')
  echo "| $name | $estimate_mb MB | $peak_mb MB | $ratio |"
  printf '%s\t%s MB\t%s MB\t%s\n' "$name" "$estimate_mb" "$peak_mb" "$ratio" >>"$results"
done
