#!/usr/bin/env bash
# Whole-process figures of wakegen-cli against baselines measured in the same run, printed as a
# Markdown table (the one the README shows). Every pair is timed alternately, A B A B ..., so
# that the machine's load drifts alike for both, and each figure is a median. Rows: the large
# wake and one ten times larger against cp of their bytes (into a tmpfs, and on disk against
# cp followed by a sync of the copy, which makes the copy as durable as the document), their
# peak memory against their size, the default document against a baseline build, the frame
# count, the large wake with --mesh against the same wake without it, the glTF rows, and the
# Windows build under wine against this machine's.
#
# usage: bench/compare.sh [RUNS]     RUNS runs of each command (default 5; the ~1 GB wake
#                                    takes BIG_RUNS, default 3; the small documents 3 x RUNS)
#   BASELINE=<commit>  the build the default document is timed against (default: d1c8656, the
#                      last commit that wrote the document in the run's own thread)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
big_runs=${BIG_RUNS:-3}
baseline=${BASELINE:-d1c8656}
script/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cli=$PWD/build/release/src/wakegen-cli

# The baseline's sources, built once into build/bench-base (again when BASELINE changes).
base_cli=
if base_rev=$(git rev-parse --verify --quiet "$baseline^{commit}"); then
  base_dir=$PWD/build/bench-base
  if [ "$(cat "$base_dir/rev" 2>/dev/null)" != "$base_rev" ]; then
    rm -rf "$base_dir"
    mkdir -p "$base_dir/src"
    git archive "$base_rev" | tar -x -C "$base_dir/src"
    (cd "$base_dir/src" && cmake --preset release >/dev/null &&
      cmake --build --preset release --target wakegen-cli >/dev/null)
    echo "$base_rev" >"$base_dir/rev"
  fi
  base_cli=$base_dir/src/build/release/src/wakegen-cli
fi

disk=$(mktemp -d "${TMPDIR:-/tmp}/wakegen-bench.XXXXXX")
shm=
[ -d /dev/shm ] && shm=$(mktemp -d /dev/shm/wakegen-bench.XXXXXX)
trap 'rm -rf "$disk" ${shm:+"$shm"}' EXIT

# Seconds one run of a command takes. The target is removed first and the page cache of
# earlier runs written out, so that every run starts alike; the peak resident memory (KB) of
# the run is left in $disk/peak.
once() {
  local target=$1
  shift
  rm -f "$target"
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$disk/peak" "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
ms() { awk -v s="$1" 'BEGIN { printf (s < 0.1 ? "%.1f ms" : "%.0f ms"), s * 1000 }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb * 1024 / 1e6 }'; }
room_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }

# Times a_cmd (into a_target) and b_cmd (into b_target) alternately, $1 times each; sets a_time,
# b_time and a_peak (KB, a's last run).
pair() {
  local a=() b=()
  for _ in $(seq "$1"); do
    a+=("$(once "$a_target" "${a_cmd[@]}")")
    a_peak=$(cat "$disk/peak")
    b+=("$(once "$b_target" "${b_cmd[@]}")")
  done
  a_time=$(median "${a[@]}")
  b_time=$(median "${b[@]}")
}

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $5 | $6 |"); }
notes=()

# Times a wake of the texts in $wake[@] in the folder $1 against cp of its bytes there; with
# "sync" as $2, against cp followed by a sync of the copy (the document is saved durably).
# Leaves the document's size in $size and the lines in $lines.
wake_against_copy() {
  local where=$1 durable=${2:-}
  "$cli" "${wake[@]}" --output "$where/source.an8"
  size=$(stat -c %s "$where/source.an8")
  lines=$(wc -l <"$where/source.an8")
  a_target=$where/out.an8
  a_cmd=("$cli" "${wake[@]}" --output "$where/out.an8")
  b_target=$where/copy.an8
  if [ -n "$durable" ]; then
    b_cmd=(bash -c "cp '$where/source.an8' '$where/copy.an8' && sync '$where/copy.an8'")
  else
    b_cmd=(cp "$where/source.an8" "$where/copy.an8")
  fi
  pair "$wake_runs"
  rm -f "$where/source.an8" "$where/out.an8" "$where/copy.an8"
}

# The .an8 document: the large wake, a wake ten times larger, the default document.
large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)
huge=(--spine-divisions 5000 --spine-length 10000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 50000)

wake=("${large[@]}")
wake_runs=$runs
if [ -n "$shm" ]; then
  wake_against_copy "$shm"
  row 1 "large wake into a tmpfs" "$(ms "$a_time")" "\`cp\` $(ms "$b_time")" \
    "$(ratio "$a_time" "$b_time")" "≤ 1.2"
  row 4 "large wake, peak memory" "$(mb "$a_peak")" "document $(mb $((size / 1024)))" \
    "$(ratio "$((a_peak * 1024))" "$size")" "< 0.3"
else
  notes+=("rows 1 and 4: no /dev/shm on this machine")
fi
wake_against_copy "$disk" sync
row 2 "large wake on disk" "$(ms "$a_time")" "\`cp\` + \`sync\` $(ms "$b_time")" \
  "$(ratio "$a_time" "$b_time")" "≤ 1.05"
large_size=$size
large_lines=$lines

# About 1 GB: every count of the large wake ten times. Each place needs room for two copies.
wake=("${huge[@]}")
wake_runs=$big_runs
size=0
need=$((large_size * 10 * 25 / 10 / 1000000))
if [ -n "$shm" ] && [ "$(room_mb "$shm")" -gt "$need" ]; then
  wake_against_copy "$shm"
  row 3 "wake ten times larger into a tmpfs" "$(ms "$a_time")" "\`cp\` $(ms "$b_time")" \
    "$(ratio "$a_time" "$b_time")" "≤ 1.2"
  row 3 "wake ten times larger, peak memory" "$(mb "$a_peak")" \
    "document $(mb $((size / 1024)))" "$(ratio "$((a_peak * 1024))" "$size")" "< 0.1"
else
  notes+=("row 3 (tmpfs): skipped, less than $need MB free in /dev/shm")
fi
if [ "$(room_mb "$disk")" -gt "$need" ]; then
  wake_against_copy "$disk" sync
  row 3 "wake ten times larger on disk" "$(ms "$a_time")" "\`cp\` + \`sync\` $(ms "$b_time")" \
    "$(ratio "$a_time" "$b_time")" "≤ 1.05"
else
  notes+=("row 3 (disk): skipped, less than $need MB free in $disk")
fi
huge_size=$size

# Small documents are written in memory where the machine has /dev/shm, so that the disk's
# flushes do not drown the difference, and with three times the runs.
small=${shm:-$disk}
if [ -n "$base_cli" ]; then
  a_target=$small/new.an8
  a_cmd=("$cli" --frames 100 --output "$small/new.an8")
  b_target=$small/base.an8
  b_cmd=("$base_cli" --frames 100 --output "$small/base.an8")
  pair $((runs * 3))
  row 5 "default document, whole process" "$(ms "$a_time")" \
    "${baseline} build $(ms "$b_time")" "$(ratio "$a_time" "$b_time")" "≤ 1 (no slower)"
else
  notes+=("row 5: the baseline commit $baseline is not in this clone")
fi

# The frame count costs nothing: the default texts with --frames 2000000000 against 1000.
a_target=$small/long.an8
a_cmd=("$cli" --frames 2000000000 --output "$small/long.an8")
b_target=$small/short.an8
b_cmd=("$cli" --frames 1000 --output "$small/short.an8")
pair $((runs * 3))
row - "default texts, \`--frames 2000000000\`" "$(ms "$a_time")" "\`--frames 1000\` $(ms "$b_time")" \
  "$(ratio "$a_time" "$b_time")" "≤ 1.2"

# The mesh: the large wake with --mesh against the same wake without it.
mesh_at=${shm:-$disk}
a_target=$mesh_at/mesh.an8
a_cmd=("$cli" "${large[@]}" --mesh --output "$mesh_at/mesh.an8")
b_target=$mesh_at/plain.an8
b_cmd=("$cli" "${large[@]}" --output "$mesh_at/plain.an8")
pair "$runs"
mesh_kb=$a_peak
"$cli" "${large[@]}" --mesh --output "$mesh_at/mesh.an8"
mesh_size=$(stat -c %s "$mesh_at/mesh.an8")
rm -f "$mesh_at/mesh.an8" "$mesh_at/plain.an8"
row - "large wake with \`--mesh\`" "$(ms "$a_time")" "without $(ms "$b_time")" \
  "$(ratio "$a_time" "$b_time")" ""
row - "large wake with \`--mesh\`, peak memory" "$(mb "$mesh_kb")" \
  "document $(mb $((mesh_size / 1024)))" "$(ratio "$((mesh_kb * 1024))" "$mesh_size")" ""

# --- glTF rows ---
# The large wake as .glb: time against the .an8 (both on disk, and both in /dev/shm where there
# is one), peak memory against the .glb's size. Then the cost in the bones: 501 placed chains
# of 160, 640 and 2560 bones (80 411, 320 891 and 1 282 811 bones, all above one skin's 65 536 joints, so all split; 2900 frames let
# every wave reach the end of the longest chain, whose last key is at frame 2809) as .glb in
# /dev/shm, also with the cost of a run without bones (no spine: process start and the frame
# loop) taken off.
a_target=$disk/large.glb
a_cmd=("$cli" "${large[@]}" --output "$disk/large.glb")
b_target=$disk/large.an8
b_cmd=("$cli" "${large[@]}" --output "$disk/large.an8")
pair "$runs"
glb_kb=$a_peak
"$cli" "${large[@]}" --output "$disk/large.glb"
glb_size=$(stat -c %s "$disk/large.glb")
rm -f "$disk/large.glb" "$disk/large.an8"
row - "glTF: large wake as .glb" "$(ms "$a_time")" ".an8 $(ms "$b_time")" \
  "$(ratio "$a_time" "$b_time")" "≤ 2"
row - "glTF: large wake as .glb, peak memory" "$(mb "$glb_kb")" "document $(mb $((glb_size / 1024)))" \
  "$(ratio "$((glb_kb * 1024))" "$glb_size")" "< 0.3"
if [ -n "$shm" ]; then
  a_target=$shm/large.glb
  a_cmd=("$cli" "${large[@]}" --output "$shm/large.glb")
  b_target=$shm/large.an8
  b_cmd=("$cli" "${large[@]}" --output "$shm/large.an8")
  pair "$runs"
  rm -f "$shm/large.glb" "$shm/large.an8"
  row - "glTF: large wake as .glb in /dev/shm" "$(ms "$a_time")" ".an8 $(ms "$b_time")" \
    "$(ratio "$a_time" "$b_time")" "≤ 2"
fi
# The median of $1 runs of a command into a target; sets a_time.
alone() {
  local n=$1 target=$2 t=()
  shift 2
  for _ in $(seq "$n"); do
    t+=("$(once "$target" "$@")")
  done
  rm -f "$target"
  a_time=$(median "${t[@]}")
}
less() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
scaled=(--spine-divisions 250 --spine-length 250 --thread-length 20 --speed 1 --frames 2900)
glb_at=${shm:-$disk}
alone "$runs" "$glb_at/x0.glb" "$cli" "${scaled[@]}" --spine-divisions -1 --output "$glb_at/x0.glb"
t_0=$a_time
alone "$runs" "$glb_at/x1.glb" "$cli" "${scaled[@]}" --thread-divisions 159 --output "$glb_at/x1.glb"
t_1=$a_time
alone "$runs" "$glb_at/x4.glb" "$cli" "${scaled[@]}" --thread-divisions 639 --output "$glb_at/x4.glb"
t_4=$a_time
alone "$runs" "$glb_at/x16.glb" "$cli" "${scaled[@]}" --thread-divisions 2559 \
  --output "$glb_at/x16.glb"
t_16=$a_time
for times in 4 16; do
  t_n=$([ "$times" = 4 ] && echo "$t_4" || echo "$t_16")
  row - "glTF: ${times}x the bones, .glb (no bone $(ms "$t_0"))" "$(ms "$t_n")" "1x $(ms "$t_1")" \
    "$(ratio "$t_n" "$t_1"); without the run without bones $(ratio "$(less "$t_n" "$t_0")" \
      "$(less "$t_1" "$t_0")")" "linear: $times"
done
# --- end of the glTF rows ---

# Standard output and the exact summary of the large wake: --output - into /dev/null against
# the file on disk; --summary --frames (the whole run into a counting sink) against --output -
# into /dev/null.
a_target=$disk/none.an8
a_cmd=("$cli" "${large[@]}" --output -)
b_target=$disk/large.an8
b_cmd=("$cli" "${large[@]}" --output "$disk/large.an8")
pair "$runs"
rm -f "$disk/large.an8"
row - "large wake, \`--output -\` into /dev/null" "$(ms "$a_time")" "file on disk $(ms "$b_time")" \
  "$(ratio "$a_time" "$b_time")" ""
a_cmd=("$cli" --summary --json "${large[@]}")
b_target=$disk/none.an8
b_cmd=("$cli" "${large[@]}" --output -)
pair "$runs"
row - "large wake, \`--summary --frames\` (exact size)" "$(ms "$a_time")" \
  "\`--output -\` into /dev/null $(ms "$b_time")" "$(ratio "$a_time" "$b_time")" "≈ 1"

# The Windows build (cmake --preset windows) under wine against this machine's build: the large
# wake as .an8 and as .glb, in the same place, with one wine server up for all the runs.
exe=$PWD/build/windows/src/wakegen-cli.exe
if [ -f "$exe" ] && command -v wine >/dev/null; then
  export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  bash tests/support/wine_server.sh start
  for format in an8 glb; do
    a_target=$small/wine.$format
    a_cmd=(wine "$exe" "${large[@]}" --output "$small/wine.$format")
    b_target=$small/native.$format
    b_cmd=("$cli" "${large[@]}" --output "$small/native.$format")
    pair "$runs"
    rm -f "$small/wine.$format" "$small/native.$format"
    row - "large wake as .$format, wakegen-cli.exe under wine" "$(ms "$a_time")" \
      "this machine's build $(ms "$b_time")" "$(ratio "$a_time" "$b_time")" ""
  done
  bash tests/support/wine_server.sh stop
else
  notes+=("the wine rows: no build/windows/src/wakegen-cli.exe (cmake --preset windows) or no wine")
fi

# Further rows go above this line, each through row().

echo "wakegen-cli $(git rev-parse --short HEAD), $(nproc) cores, medians of $runs runs" \
  "($big_runs for the ~1 GB wake, $((runs * 3)) for the small documents)"
echo "large wake: ${large[*]}: $large_size bytes, $large_lines lines"
echo "ten times larger: ${huge[*]}: $huge_size bytes"
echo
echo "| # | case | wakegen-cli | baseline | ratio | target |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
[ ${#notes[@]} -eq 0 ] || printf '\nnote: %s\n' "${notes[@]}"
