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
