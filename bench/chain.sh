#!/usr/bin/env bash
# One long chain against a wide wake of the same joints, as .glb into a tmpfs: the chain of
# 2 500 501 bones (spine divisions 0, spine length 0) and 2500/5000/499, whose spine places 5001
# chains of 500 bones, 2 500 500 joints; 10 frames each. Timed alternately, chain then wide, so
# that the machine's load drifts alike for both; each figure is a median of RUNS runs, with the
# peak resident memory of each. Prints a Markdown table; the chain should take at most 1.5
# times the wide wake's time and 2 times its memory.
#
# usage: bench/chain.sh [RUNS]   (default 5)
#   CLI=<path>  times that wakegen-cli (another build) instead of building the release preset
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cli=${CLI:-}
if [ -z "$cli" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target wakegen-cli >/dev/null
  cli=$PWD/build/release/src/wakegen-cli
fi
dir=$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/wakegen-chain.XXXXXX")
trap 'rm -rf "$dir"' EXIT
chain=(--spine-divisions 0 --spine-length 0 --thread-divisions 2500500 --frames 10)
wide=(--spine-divisions 2500 --spine-length 5000 --thread-divisions 499 --frames 10)

# Seconds one run takes; its peak resident memory (KB) is left in $dir/peak.
once() {
  rm -f "$dir/w.glb"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$dir/peak" "$cli" "$@" --output "$dir/w.glb" >/dev/null
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
chain_s=() chain_kb=() wide_s=() wide_kb=()
for ((r = 0; r < runs; r++)); do
  chain_s+=("$(once "${chain[@]}")")
  chain_kb+=("$(cat "$dir/peak")")
  wide_s+=("$(once "${wide[@]}")")
  wide_kb+=("$(cat "$dir/peak")")
done
cs=$(median "${chain_s[@]}") ws=$(median "${wide_s[@]}")
cm=$(median "${chain_kb[@]}") wm=$(median "${wide_kb[@]}")
echo "| .glb of 2.5 M joints | time | peak memory |"
echo "|---|---|---|"
echo "| one chain | $cs s | $((cm / 1024)) MB |"
echo "| wide wake | $ws s | $((wm / 1024)) MB |"
awk -v a="$cs" -v b="$ws" -v c="$cm" -v d="$wm" \
  'BEGIN { printf "| chain / wide | %.2f | %.2f |\n", a / b, c / d }'
