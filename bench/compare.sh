#!/usr/bin/env bash
# Whole-process figures of wakegen-cli against baselines measured in the same run:
#   large wake: time against cp of the same file (and against cp followed by a sync of the
#   copy, which makes the copy as durable as the document), peak memory against the file size;
#   frame count: --frames 2000000000 against --frames 1000 with the default texts;
#   the large wake with --mesh against the same wake without it.
# usage: bench/compare.sh [RUNS]   (median of RUNS runs each, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
script/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cli=$PWD/build/release/src/wakegen-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/wakegen-bench.XXXXXX")
shm=$work
[ -d /dev/shm ] && shm=$(mktemp -d /dev/shm/wakegen-bench.XXXXXX)
trap 'rm -rf "$work" "$shm"' EXIT
large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)

# Median elapsed seconds of a command run $runs times; the target is removed before each run
# and the page cache of earlier runs is written out first, so every run starts alike.
# Leaves the peak resident memory (KB) of the last run in $work/peak.
median() {
  local target=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do
    rm -f "$target"
    sync
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/peak" "$@" >/dev/null
    end=$(date +%s%N)
    times+=("$(awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

t_large=$(median "$work/large.an8" "$cli" "${large[@]}" --output "$work/large.an8")
large_kb=$(cat "$work/peak")
"$cli" "${large[@]}" --output "$work/large.an8"
size=$(stat -c %s "$work/large.an8")
t_mesh=$(median "$work/mesh.an8" "$cli" "${large[@]}" --mesh --output "$work/mesh.an8")
mesh_kb=$(cat "$work/peak")
"$cli" "${large[@]}" --mesh --output "$work/mesh.an8"
mesh_size=$(stat -c %s "$work/mesh.an8")
rm -f "$work/mesh.an8"
t_cp=$(median "$work/copy.an8" cp "$work/large.an8" "$work/copy.an8")
t_cp_sync=$(median "$work/copy.an8" bash -c "cp '$work/large.an8' '$work/copy.an8' && sync '$work/copy.an8'")
# The frame-count pair writes small files: in memory where the machine has /dev/shm, so that
# the disk's flushes do not drown the difference, and with three times the runs.
runs=$((runs * 3))
t_1000=$(median "$shm/short.an8" "$cli" --frames 1000 --output "$shm/short.an8")
t_2g=$(median "$shm/long.an8" "$cli" --frames 2000000000 --output "$shm/long.an8")

echo "large wake: $size bytes, $(wc -l <"$work/large.an8") lines"
echo "  wakegen-cli ${t_large} s, cp ${t_cp} s, cp + sync ${t_cp_sync} s"
echo "  time / cp:        $(ratio "$t_large" "$t_cp")   (target at most 2)"
echo "  time / cp + sync: $(ratio "$t_large" "$t_cp_sync")"
echo "  peak memory ${large_kb} KB; peak / document size: $(ratio "$((large_kb * 1024))" "$size")   (target below 1)"
echo "frame count, default texts: --frames 1000 ${t_1000} s, --frames 2000000000 ${t_2g} s"
echo "  ratio: $(ratio "$t_2g" "$t_1000")   (target at most 1.2)"
echo "large wake with --mesh: $mesh_size bytes, ${t_mesh} s, peak memory ${mesh_kb} KB"
echo "  time / without --mesh: $(ratio "$t_mesh" "$t_large"); peak / without: $(ratio "$mesh_kb" "$large_kb"); size / without: $(ratio "$mesh_size" "$size")"

# --- glTF rows ---
# The large wake as .glb: time against the .an8 above, peak memory against the .glb's size.
# Then the cost in the bones: 501 placed chains of 160, 640 and 2560 bones (80 411, 320 891 and
# 1 282 811 bones, all above one skin's 65 536 joints, so all split; 2900 frames let every wave
# reach the end of the longest chain, whose last key is at frame 2809) as .glb in /dev/shm, also
# with the cost of a run without bones (no spine: process start and the frame loop) taken off.
runs=${1:-5}
t_glb=$(median "$work/large.glb" "$cli" "${large[@]}" --output "$work/large.glb")
glb_kb=$(cat "$work/peak")
"$cli" "${large[@]}" --output "$work/large.glb"
glb_size=$(stat -c %s "$work/large.glb")
scaled=(--spine-divisions 250 --spine-length 250 --thread-length 20 --speed 1 --frames 2900)
t_0=$(median "$shm/x0.glb" "$cli" "${scaled[@]}" --spine-divisions -1 --output "$shm/x0.glb")
t_1=$(median "$shm/x1.glb" "$cli" "${scaled[@]}" --thread-divisions 159 --output "$shm/x1.glb")
t_4=$(median "$shm/x4.glb" "$cli" "${scaled[@]}" --thread-divisions 639 --output "$shm/x4.glb")
t_16=$(median "$shm/x16.glb" "$cli" "${scaled[@]}" --thread-divisions 2559 --output "$shm/x16.glb")
less() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }

echo "glTF, large wake as .glb: ${glb_size} bytes, ${t_glb} s (.an8 ${t_large} s)"
echo "  time .glb / .an8: $(ratio "$t_glb" "$t_large")   (target at most 2)"
echo "  peak memory ${glb_kb} KB; peak / .glb size: $(ratio "$((glb_kb * 1024))" "$glb_size")" \
  "  (target below 0.3)"
echo "glTF, cost in the bones: 1x ${t_1} s, 4x ${t_4} s, 16x ${t_16} s; no bone ${t_0} s"
echo "  4x / 1x: $(ratio "$t_4" "$t_1"); 16x / 1x: $(ratio "$t_16" "$t_1"); without the run" \
  "without bones: 4x / 1x: $(ratio "$(less "$t_4" "$t_0")" "$(less "$t_1" "$t_0")")   (linear: 4)," \
  "16x / 1x: $(ratio "$(less "$t_16" "$t_0")" "$(less "$t_1" "$t_0")")   (linear: 16)"
# --- end of the glTF rows ---
