#!/usr/bin/env bash
# Whole-process figures of wakegen-cli against baselines measured in the same run. Every row is
# a pair of commands timed alternately, A B A B ..., so that the machine's load drifts alike for
# both; its ratio is A's time over B's in each round, given as the median of the rounds with the
# smallest and the largest beside it, and the peak resident memory of every run is kept. Rows:
# each format of the large wake (.an8, .glb, .gltf) against cp of its own bytes into a tmpfs
# with the machine's free cores, pinned to 2 cores and to 1 core (taskset, both sides pinned),
# and on disk against cp followed by a sync of the copy; peak memory against the document's
# size; the wake ten times larger; the default document against a baseline build; the frame
# count; --mesh; the glTF bones' growth; standard output and the exact summary; the Windows
# build under wine against this machine's.
#
# usage: bench/compare.sh [RUNS]     RUNS rounds of each pair (default 11; the ~1 GB wake takes
#                                    BIG_RUNS, default RUNS; the small documents 3 x RUNS)
#   BASELINE=<commit>  the build the default document is timed against (default: d1c8656, the
#                      last commit that wrote the document in the run's own thread)
#   CLI=<path>         time this wakegen-cli instead of the release build of the checkout
#   PIN2=<cpus>, PIN1=<cpu>   the processors of the pinned rows (default 0,1 and 0)
#   RESULTS=<file>     where the table of figures goes (default build/bench/compare.tsv)
#
# Output: a Markdown table on standard output, and RESULTS, a tab-separated file that a page of
# figures is made from. RESULTS' lines, each ending in LF, fields never holding a tab:
#   # KEY<TAB>VALUE         about the run: commit, cores, runs, big_runs, large_wake, date
#   row<TAB>case<TAB>a_ms<TAB>b_ms<TAB>baseline<TAB>ratio<TAB>ratio_min<TAB>ratio_max<TAB>a_peak_kb<TAB>b_peak_kb<TAB>target
#                           the column names, once, after the # lines
#   then one line per row in those columns: `row` a number or "-"; `case` and `baseline` plain
#   text (Markdown backticks allowed); a_ms and b_ms the medians of A and B in milliseconds;
#   ratio, ratio_min, ratio_max the median, smallest and largest ratio of the rounds (for a
#   memory row: A's peak over the document's bytes, and the times columns empty); a_peak_kb and
#   b_peak_kb the largest peak resident memory of A's and B's runs in KiB (empty where not
#   measured); target the row's target as text, possibly empty.
# RESULTS.runs (beside it) holds every run: row<TAB>case<TAB>round<TAB>a_ms<TAB>b_ms<TAB>a_peak_kb<TAB>b_peak_kb.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
big_runs=${BIG_RUNS:-$runs}
baseline=${BASELINE:-d1c8656}
pin2=${PIN2:-0,1}
pin1=${PIN1:-0}
results=${RESULTS:-$PWD/build/bench/compare.tsv}
script/bootstrap
if [ -n "${CLI:-}" ]; then
  cli=$(realpath "$CLI")
else
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
  cli=$PWD/build/release/src/wakegen-cli
fi
mkdir -p "$(dirname "$results")"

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
# earlier runs written out, so that every run starts alike; the peak resident memory (KiB) of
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
  awk -v ns="$((end - start))" 'BEGIN { printf "%.6f", ns / 1e9 }'
}
# The median, smallest and largest of numbers, one a line on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
smallest() { sort -g | head -n 1; }
largest() { sort -g | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
ms() { awk -v s="$1" 'BEGIN { printf (s < 0.1 ? "%.1f ms" : "%.0f ms"), s * 1000 }'; }
plain_ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb * 1024 / 1e6 }'; }
room_mb() { df -Pm "$1" | awk 'NR == 2 { print $4 }'; }

rows=()
tsv=()
runs_tsv=()
notes=()

# Times a_cmd (into a_target) and b_cmd (into b_target) alternately, $1 rounds, for the row
# named $2 (its number) and $3 (its case); sets a_time, b_time (medians, seconds), r_med, r_min,
# r_max (the rounds' ratios), a_peak and b_peak (the largest peak of each side's runs, KiB).
pair() {
  local n=$1 number=$2 name=$3 a=() b=() r=() ap=() bp=() ta tb
  for round in $(seq "$n"); do
    ta=$(once "$a_target" "${a_cmd[@]}")
    ap+=("$(cat "$disk/peak")")
    tb=$(once "$b_target" "${b_cmd[@]}")
    bp+=("$(cat "$disk/peak")")
    a+=("$ta")
    b+=("$tb")
    r+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.6f", (b > 0 ? a / b : 0) }')")
    runs_tsv+=("$number	$name	$round	$(plain_ms "$ta")	$(plain_ms "$tb")	${ap[-1]}	${bp[-1]}")
  done
  a_time=$(printf '%s\n' "${a[@]}" | median)
  b_time=$(printf '%s\n' "${b[@]}" | median)
  r_med=$(printf '%s\n' "${r[@]}" | median)
  r_min=$(printf '%s\n' "${r[@]}" | smallest)
  r_max=$(printf '%s\n' "${r[@]}" | largest)
  a_peak=$(printf '%s\n' "${ap[@]}" | largest)
  b_peak=$(printf '%s\n' "${bp[@]}" | largest)
}

# A row of two timed commands, from the last pair: number, case, what B is, target.
timed_row() {
  local spread
  spread=$(printf '%.2f (%.2f–%.2f)' "$r_med" "$r_min" "$r_max")
  rows+=("| $1 | $2 | $(ms "$a_time") | $3 $(ms "$b_time") | $spread | $(mb "$a_peak") / $(mb "$b_peak") | $4 |")
  tsv+=("$1	$2	$(plain_ms "$a_time")	$(plain_ms "$b_time")	$3	$(printf '%.3f\t%.3f\t%.3f' "$r_med" "$r_min" "$r_max")	$a_peak	$b_peak	$4")
}
# A row of peak memory against a document of $3 bytes: number, case, target; the peaks of the
# rows' runs from peaks_of: the median with the smallest and the largest beside it.
memory_row() {
  local bytes=$3 low high mid
  mid=$(ratio "$((a_peak_median * 1024))" "$bytes")
  low=$(ratio "$((a_peak_min * 1024))" "$bytes")
  high=$(ratio "$((a_peak * 1024))" "$bytes")
  rows+=("| $1 | $2, peak memory | $(mb "$a_peak_median") | document $(mb $((bytes / 1024))) | $mid ($low–$high) | | $4 |")
  tsv+=("$1	$2, peak memory			document $(mb $((bytes / 1024)))	$mid	$low	$high	$a_peak		$4")
}
# Sets a_peak_median and a_peak_min from the runs of the row named $1.
peaks_of() {
  local all
  all=$(printf '%s\n' "${runs_tsv[@]}" | awk -F '\t' -v n="$1" '$2 == n { print $6 }')
  a_peak_median=$(median <<<"$all")
  a_peak_min=$(smallest <<<"$all")
}

large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)
huge=(--spine-divisions 5000 --spine-length 10000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 50000)

# Times the wake of $wake[@] as format $2 in the folder $1 against cp of its own bytes there,
# for the row $4 named $5 with target $6; with "sync" as $3, against cp followed by a sync of the
# copy (the document is saved durably). $pin (taskset's processors, or empty) pins both sides.
# Leaves the document's size in $size.
against_copy() {
  local where=$1 format=$2 durable=$3 number=$4 name=$5 target=$6 pinned=()
  [ -z "${pin:-}" ] || pinned=(taskset -c "$pin")
  "$cli" "${wake[@]}" --output "$where/source.$format"
  size=$(stat -c %s "$where/source.$format")
  a_target=$where/out.$format
  a_cmd=("${pinned[@]}" "$cli" "${wake[@]}" --output "$where/out.$format")
  b_target=$where/copy.$format
  local copy
  if [ -n "$durable" ]; then
    copy="cp '$where/source.$format' '$where/copy.$format' && sync '$where/copy.$format'"
    b_cmd=("${pinned[@]}" bash -c "$copy")
  else
    b_cmd=("${pinned[@]}" cp "$where/source.$format" "$where/copy.$format")
  fi
  pair "$wake_runs" "$number" "$name"
  timed_row "$number" "$name" "\`cp\`${durable:+ + \`sync\`}" "$target"
  rm -f "$where/source.$format" "$where/out.$format" "$where/copy.$format"
}

wake=("${large[@]}")
wake_runs=$runs
if [ -n "$shm" ]; then
  declare -A targets=([an8]="≤ 1.1" [glb]="≤ 1.2" [gltf]="≤ 1.2")
  declare -A pinned_targets=([2]="≤ 1.6" [1]="≤ 2.5")
  for format in an8 glb gltf; do
    pin=
    against_copy "$shm" "$format" "" 1 "large wake .$format into a tmpfs" "${targets[$format]}"
    peaks_of "large wake .$format into a tmpfs"
    memory_row 4 "large wake .$format" "$size" "$([ "$format" = an8 ] && echo "≤ 0.10" || echo "≤ 0.29")"
    for cores in 2 1; do
      pin=$([ "$cores" = 2 ] && echo "$pin2" || echo "$pin1")
      against_copy "$shm" "$format" "" 1 "large wake .$format into a tmpfs, $cores core$([ "$cores" = 1 ] || echo s)" \
        "${pinned_targets[$cores]}"
    done
    pin=
  done
else
  notes+=("the tmpfs rows: no /dev/shm on this machine")
fi
pin=
for format in an8 glb; do
  against_copy "$disk" "$format" sync 2 "large wake .$format on disk" "≤ 1.05"
done
large_size=$(
  "$cli" "${large[@]}" --output "$disk/size.an8"
  stat -c %s "$disk/size.an8"
  rm -f "$disk/size.an8"
)

# About 1 GB: every count of the large wake ten times. Each place needs room for two copies.
wake=("${huge[@]}")
wake_runs=$big_runs
huge_size=0
need=$((large_size * 10 * 25 / 10 / 1000000))
if [ -n "$shm" ] && [ "$(room_mb "$shm")" -gt "$need" ]; then
  against_copy "$shm" an8 "" 3 "wake ten times larger into a tmpfs" "≤ 1.2"
  peaks_of "wake ten times larger into a tmpfs"
  memory_row 3 "wake ten times larger" "$size" "< 0.1"
  huge_size=$size
else
  notes+=("row 3 (tmpfs): skipped, less than $need MB free in /dev/shm")
fi
if [ "$(room_mb "$disk")" -gt "$need" ]; then
  against_copy "$disk" an8 sync 3 "wake ten times larger on disk" "≤ 1.05"
  huge_size=$size
else
  notes+=("row 3 (disk): skipped, less than $need MB free in $disk")
fi

# Small documents are written in memory where the machine has /dev/shm, so that the disk's
# flushes do not drown the difference, and with three times the runs.
small=${shm:-$disk}
if [ -n "$base_cli" ]; then
  a_target=$small/new.an8
  a_cmd=("$cli" --frames 100 --output "$small/new.an8")
  b_target=$small/base.an8
  b_cmd=("$base_cli" --frames 100 --output "$small/base.an8")
  pair $((runs * 3)) 5 "default document, whole process"
  timed_row 5 "default document, whole process" "${baseline} build" "≤ 1 (no slower)"
else
  notes+=("row 5: the baseline commit $baseline is not in this clone")
fi

# The frame count costs nothing: the default texts with --frames 2000000000 against 1000.
a_target=$small/long.an8
a_cmd=("$cli" --frames 2000000000 --output "$small/long.an8")
b_target=$small/short.an8
b_cmd=("$cli" --frames 1000 --output "$small/short.an8")
pair $((runs * 3)) - "default texts, \`--frames 2000000000\`"
timed_row - "default texts, \`--frames 2000000000\`" "\`--frames 1000\`" "≤ 1.2"

# The mesh: the large wake with --mesh against the same wake without it.
mesh_at=${shm:-$disk}
a_target=$mesh_at/mesh.an8
a_cmd=("$cli" "${large[@]}" --mesh --output "$mesh_at/mesh.an8")
b_target=$mesh_at/plain.an8
b_cmd=("$cli" "${large[@]}" --output "$mesh_at/plain.an8")
pair "$runs" - "large wake with \`--mesh\`"
timed_row - "large wake with \`--mesh\`" "without" ""
"$cli" "${large[@]}" --mesh --output "$mesh_at/mesh.an8"
mesh_size=$(stat -c %s "$mesh_at/mesh.an8")
rm -f "$mesh_at/mesh.an8" "$mesh_at/plain.an8"
peaks_of "large wake with \`--mesh\`"
memory_row - "large wake with \`--mesh\`" "$mesh_size" ""

# The cost in the glTF's bones: 501 placed chains of 640 and 2560 bones against chains of 160
# (80 411, 320 891 and 1 282 811 bones, all above one skin's 65 536 joints, so all split; 2900
# frames let every wave reach the end of the longest chain, whose last key is at frame 2809) as
# .glb, alternately with the chains of 160.
scaled=(--spine-divisions 250 --spine-length 250 --thread-length 20 --speed 1 --frames 2900)
glb_at=${shm:-$disk}
for times in 4 16; do
  a_target=$glb_at/x$times.glb
  a_cmd=("$cli" "${scaled[@]}" --thread-divisions $((160 * times - 1)) --output "$a_target")
  b_target=$glb_at/x1.glb
  b_cmd=("$cli" "${scaled[@]}" --thread-divisions 159 --output "$b_target")
  pair "$runs" - "glTF: ${times}x the bones, .glb"
  timed_row - "glTF: ${times}x the bones, .glb" "1x" "linear: $times"
  rm -f "$a_target" "$b_target"
done

# Standard output and the exact summary of the large wake: --output - into /dev/null against
# the file on disk; --summary --frames (the whole run into a counting sink) against --output -
# into /dev/null.
a_target=$disk/none.an8
a_cmd=("$cli" "${large[@]}" --output -)
b_target=$disk/large.an8
b_cmd=("$cli" "${large[@]}" --output "$disk/large.an8")
pair "$runs" - "large wake, \`--output -\` into /dev/null"
rm -f "$disk/large.an8"
timed_row - "large wake, \`--output -\` into /dev/null" "file on disk" ""
a_cmd=("$cli" --summary --json "${large[@]}")
b_target=$disk/none.an8
b_cmd=("$cli" "${large[@]}" --output -)
pair "$runs" - "large wake, \`--summary --frames\` (exact size)"
timed_row - "large wake, \`--summary --frames\` (exact size)" "\`--output -\` into /dev/null" "≈ 1"

# The Windows build (cmake --preset windows) under wine against this machine's build: the large
# wake as .an8 and as .glb, in the same place, with one wine server up for all the runs.
exe=$PWD/build/windows/src/wakegen-cli.exe
if [ -f "$exe" ] && command -v wine >/dev/null; then
  export WINEPREFIX=$PWD/build/windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX" # a new prefix, where the tests have not made one yet
  bash tests/support/wine_server.sh start
  for format in an8 glb; do
    a_target=$small/wine.$format
    a_cmd=(wine "$exe" "${large[@]}" --output "$small/wine.$format")
    b_target=$small/native.$format
    b_cmd=("$cli" "${large[@]}" --output "$small/native.$format")
    pair "$runs" - "large wake as .$format, wakegen-cli.exe under wine"
    rm -f "$small/wine.$format" "$small/native.$format"
    timed_row - "large wake as .$format, wakegen-cli.exe under wine" "this machine's build" ""
  done
  bash tests/support/wine_server.sh stop
else
  notes+=("the wine rows: no build/windows/src/wakegen-cli.exe (cmake --preset windows) or no wine")
fi

# Further rows go above this line, each through timed_row() or memory_row().

commit=$(git rev-parse --short HEAD)
{
  printf '# commit\t%s\n# cores\t%s\n# runs\t%s\n# big_runs\t%s\n# large_wake\t%s\n# date\t%s\n' \
    "$commit" "$(nproc)" "$runs" "$big_runs" "${large[*]}" "$(date -u +%Y-%m-%dT%H:%MZ)"
  printf 'row\tcase\ta_ms\tb_ms\tbaseline\tratio\tratio_min\tratio_max\ta_peak_kb\tb_peak_kb\ttarget\n'
  printf '%s\n' "${tsv[@]}"
} >"$results"
{
  printf 'row\tcase\tround\ta_ms\tb_ms\ta_peak_kb\tb_peak_kb\n'
  printf '%s\n' "${runs_tsv[@]}"
} >"$results.runs"

echo "wakegen-cli $commit, $(nproc) cores, $runs rounds of each pair" \
  "($big_runs for the ~1 GB wake, $((runs * 3)) for the small documents); pinned: $pin2 and $pin1"
echo "large wake: ${large[*]}: $large_size bytes"
echo "ten times larger: ${huge[*]}: $huge_size bytes"
echo
echo "| # | case | wakegen-cli | baseline | ratio (min–max) | peak memory (both) | target |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
[ ${#notes[@]} -eq 0 ] || printf '\nnote: %s\n' "${notes[@]}"
echo
echo "figures: $results (every run: $results.runs)"
