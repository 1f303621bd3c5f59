#!/usr/bin/env bash
# Whole-process figures of wakegen-cli's standard output and exact summary, against baselines
# measured in the same run, for the large wake:
#   --output - into /dev/null against --output FILE (the atomic, durable save);
#   --summary --frames (the whole run into a counting sink) against the same run into
#   /dev/null through --output -, and against --summary without a frame count.
# usage: bench/cli_output.sh [RUNS]   (median of RUNS runs each, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
script/bootstrap
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cli=$PWD/build/release/src/wakegen-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/wakegen-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 5000)

# Median elapsed seconds of a command run $runs times, its output going to /dev/null; the
# peak resident memory (KB) of the last run is left in $work/peak.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    rm -f "$work/large.an8"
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

t_file=$(median "$cli" "${large[@]}" --output "$work/large.an8")
t_stdout=$(median "$cli" "${large[@]}" --output -)
kb_stdout=$(cat "$work/peak")
t_sized=$(median "$cli" --summary --json "${large[@]}")
kb_sized=$(cat "$work/peak")
summary=("${large[@]}")
unset 'summary[${#summary[@]}-1]' 'summary[${#summary[@]}-2]' # without --frames 5000
t_plain=$(median "$cli" --summary --json "${summary[@]}")

echo "large wake: $("$cli" --summary --json "${large[@]}" | sed 's/.*"document_bytes":\([0-9]*\)}/\1/') bytes"
echo "  --output FILE ${t_file} s, --output - >/dev/null ${t_stdout} s (peak ${kb_stdout} KB)"
echo "  stdout / file: $(ratio "$t_stdout" "$t_file")"
echo "  --summary --frames ${t_sized} s (peak ${kb_sized} KB), --summary ${t_plain} s"
echo "  summary with frames / --output - >/dev/null: $(ratio "$t_sized" "$t_stdout")"
