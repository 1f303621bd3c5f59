#!/usr/bin/env bash
# How the .glb's cost grows with the spine, printed as a Markdown table: wakes of 2, 4, 8 and 16
# million bones (spine length L = 2000, 4000, 8000, 16000, so 2L + 1 threads of thread
# divisions 500; spine divisions L / 2, so the figure holds about half of them, and the largest
# .glb about 2.1 GB; speed 1 and frames enough for every wave to reach its chain's end), each
# written as .glb into a tmpfs, with the time per byte and its ratio to the 2 M wake's (also of
# the CPU time, which a busy machine disturbs less), and the peak memory against the document.
# Then the large wake of bench/compare.sh as .glb against cp of the same bytes, timed
# alternately in the same run. Each time is the median of RUNS runs (the cp pair: 3 x RUNS).
#
# usage: bench/spine_growth.sh [RUNS]   (default 3). Needs a tmpfs (/dev/shm) with room for the
#                                       largest document (about 2.1 GB) and as much free memory.
#   CLI=<path>  times that wakegen-cli (another build) instead of building the release preset
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
cli=${CLI:-}
if [ -z "$cli" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target wakegen-cli >/dev/null
  cli=$PWD/build/release/src/wakegen-cli
fi
if [ ! -d /dev/shm ]; then
  echo "spine_growth.sh: no /dev/shm on this machine" >&2
  exit 1
fi
shm=$(mktemp -d /dev/shm/wakegen-spine.XXXXXX)
trap 'rm -rf "$shm"' EXIT

# Seconds one run takes; the peak resident memory (KB) and the CPU seconds (user + system) are
# left in $shm/peak and $shm/cpu.
once() {
  local target=$1
  shift
  rm -f "$target"
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$shm/usage" "$@" >/dev/null
  end=$(date +%s%N)
  awk '{ print $1 }' "$shm/usage" >"$shm/peak"
  awk '{ printf "%.2f", $2 + $3 }' "$shm/usage" >"$shm/cpu"
  awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
room_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }
free_mb() { awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo; }

# The sizes take turns, run after run, so that a change in the machine's load falls on all alike.
spines=(2000 4000 8000 16000)
declare -A times cpus peaks sizes
for _ in $(seq "$runs"); do
  for spine in "${spines[@]}"; do
    wake=(--spine-divisions $((spine / 2)) --spine-length "$spine" --thread-divisions 500
      --thread-length 20 --speed 1 --frames $((spine + 600)))
    bones=$(((2 * spine + 1) * 501 + spine / 2 + 1))
    need=$((bones * 140 / 1000000 + 500))  # MB: about 133 bytes of .glb a bone, and room to spare
    if [ "$(room_mb "$shm")" -lt "$need" ] || [ "$(free_mb)" -lt "$need" ]; then
      continue
    fi
    times[$spine]+="$(once "$shm/wake.glb" "$cli" "${wake[@]}" --output "$shm/wake.glb") "
    cpus[$spine]+="$(cat "$shm/cpu") "
    peaks[$spine]=$(cat "$shm/peak")
    sizes[$spine]=$(stat -c %s "$shm/wake.glb")
    rm -f "$shm/wake.glb"
  done
done
echo "| bones | .glb | time | ns per byte | per byte against 2 M | CPU per byte against 2 M | peak memory / document |"
echo "|---|---|---|---|---|---|---|"
first_per_byte=
first_cpu=
for spine in "${spines[@]}"; do
  bones=$(((2 * spine + 1) * 501 + spine / 2 + 1))
  if [ -z "${times[$spine]:-}" ]; then
    echo "| $bones | skipped: not enough room in /dev/shm or memory | | | | | |"
    continue
  fi
  # shellcheck disable=SC2086
  time=$(median ${times[$spine]})
  # shellcheck disable=SC2086
  cpu=$(median ${cpus[$spine]})
  size=${sizes[$spine]}
  per_byte=$(awk -v t="$time" -v s="$size" 'BEGIN { printf "%.3f", t * 1e9 / s }')
  cpu_byte=$(awk -v t="$cpu" -v s="$size" 'BEGIN { printf "%.3f", t * 1e9 / s }')
  first_per_byte=${first_per_byte:-$per_byte}
  first_cpu=${first_cpu:-$cpu_byte}
  awk -v b="$bones" -v s="$size" -v t="$time" -v p="$per_byte" -v f="$first_per_byte" \
    -v c="$cpu_byte" -v fc="$first_cpu" -v m="${peaks[$spine]}" \
    'BEGIN { printf "| %.1f M | %.0f MB | %.2f s | %s | %.2f | %.2f | %.2f |\n",
      b / 1e6, s / 1e6, t, p, p / f, c / fc, m * 1024 / s }'
done

# The large wake as .glb against cp of its bytes, alternately.
large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)
"$cli" "${large[@]}" --output "$shm/source.glb"
size=$(stat -c %s "$shm/source.glb")
a=() b=()
for _ in $(seq $((runs * 3))); do
  a+=("$(once "$shm/out.glb" "$cli" "${large[@]}" --output "$shm/out.glb")")
  b+=("$(once "$shm/copy.glb" cp "$shm/source.glb" "$shm/copy.glb")")
done
a_time=$(median "${a[@]}")
b_time=$(median "${b[@]}")
echo
awk -v a="$a_time" -v b="$b_time" -v s="$size" 'BEGIN {
  printf "large wake as .glb (%.0f MB) in a tmpfs: %.0f ms; cp of its bytes: %.0f ms; %.2f x\n",
    s / 1e6, a * 1000, b * 1000, a / b }'
