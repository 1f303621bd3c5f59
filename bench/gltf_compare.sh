#!/usr/bin/env bash
# Whole-process figures of wakegen-cli writing glTF, against baselines measured in the same run:
#   large wake as .glb: time against the same wake as .an8, peak memory against the .glb's size;
#   cost in the bones: the same wake with chains 4 and 16 times as long, as .glb.
# usage: bench/gltf_compare.sh [RUNS]   (median of RUNS runs each, default 5); compare.sh calls
# it after its own rows.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
script/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cli=$PWD/build/release/src/wakegen-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/wakegen-gltf-bench.XXXXXX")
shm=$work
[ -d /dev/shm ] && shm=$(mktemp -d /dev/shm/wakegen-gltf-bench.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT
large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)

# Median elapsed seconds of a command run $runs times; the target is removed before each run
# and the page cache of earlier runs is written out first, so every run starts alike.
# Leaves the largest peak resident memory (KB) of the runs in $work/peak.
median() {
  local target=$1
  shift
  local times=() peak=0
  for _ in $(seq "$runs"); do
    rm -f "$target"
    sync
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/run.peak" "$@" >/dev/null
    end=$(date +%s%N)
    times+=("$(awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }')")
    peak=$(awk -v a="$peak" -v b="$(cat "$work/run.peak")" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$peak" >"$work/peak"
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

t_an8=$(median "$work/large.an8" "$cli" "${large[@]}" --output "$work/large.an8")
an8_kb=$(cat "$work/peak")
t_glb=$(median "$work/large.glb" "$cli" "${large[@]}" --output "$work/large.glb")
glb_kb=$(cat "$work/peak")
"$cli" "${large[@]}" --output "$work/large.glb"
glb_size=$(stat -c %s "$work/large.glb")
an8_size=$(stat -c %s "$work/large.an8")

# Chains of 20, 80 and 320 bones on 501 placed threads: 10 271, 40 331 and 160 571 bones. The
# frames (600) let every wave run to the end of the longest chain (its last key is at 569). Written to memory where the
# machine has /dev/shm, so that the disk's flushes do not drown the differences.
scaled=(--spine-divisions 250 --spine-length 250 --thread-length 20 --speed 1 --frames 600)
t_1=$(median "$shm/x1.glb" "$cli" "${scaled[@]}" --thread-divisions 19 --output "$shm/x1.glb")
t_4=$(median "$shm/x4.glb" "$cli" "${scaled[@]}" --thread-divisions 79 --output "$shm/x4.glb")
t_16=$(median "$shm/x16.glb" "$cli" "${scaled[@]}" --thread-divisions 319 --output "$shm/x16.glb")

echo "glTF, large wake: .glb ${glb_size} bytes, .an8 ${an8_size} bytes"
echo "  .glb ${t_glb} s, .an8 ${t_an8} s"
echo "  time .glb / .an8: $(ratio "$t_glb" "$t_an8")   (target at most 2)"
echo "  peak memory .glb ${glb_kb} KB (.an8 ${an8_kb} KB); peak / .glb size:" \
  "$(ratio "$((glb_kb * 1024))" "$glb_size")   (target below 0.3)"
echo "glTF, cost in the bones (501 placed chains of 20, 80, 320 bones, .glb):"
echo "  1x ${t_1} s, 4x ${t_4} s, 16x ${t_16} s"
echo "  4x / 1x: $(ratio "$t_4" "$t_1")   (linear: 4);   16x / 1x: $(ratio "$t_16" "$t_1")   (linear: 16)"
