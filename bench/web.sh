#!/usr/bin/env bash
# The page's WebAssembly module under node against the native wakegen-cli, both on one core
# (taskset -c 0), on the large wake (500/1000/200/20/1, 5000 frames) as .an8 and as .glb. The
# native program writes into a tmpfs (/dev/shm when there is one), the module into its memory,
# as the page's runs do; each figure is the median of RUNS whole-process runs, timed
# alternately (native, module, native, ...) so that the machine's load drifts alike for both.
# Prints a Markdown table with the ratio module / native; then how soon the page in headless
# Chromium draws the defaults' preview (bench/web-page.mjs), against an empty page's load; then
# the tab's peak memory while it makes the large wake and hands it to the download
# (bench/web-memory.mjs).
#
# usage: bench/web.sh [RUNS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
script/bootstrap >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target wakegen-cli >/dev/null
export NODE_PATH=/usr/share/nodejs
script/web --build >/dev/null
cli=$PWD/build/release/src/wakegen-cli
module=$PWD/build/wasm/web/wakegen.js

out=$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/wakegen-web-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT
texts=(500 1000 200 20 1)
frames=5000

# Seconds of the whole process; what it printed is left in $out/printed.
seconds() {
  local start end
  start=$(date +%s%N)
  taskset -c 0 "$@" >"$out/printed"
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.3f", ns / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| Large wake (500/1000/200/20/1, 5000 frames), one core | native wakegen-cli | WebAssembly in node | ratio | the module's run alone | ratio |"
echo "|---|---|---|---|---|---|"
for file in wake.an8 wake.glb; do
  native=()
  wasm=()
  alone=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$out/$file"
    native+=("$(seconds "$cli" --spine-divisions "${texts[0]}" --spine-length "${texts[1]}" \
      --thread-divisions "${texts[2]}" --thread-length "${texts[3]}" --speed "${texts[4]}" \
      --frames "$frames" --output "$out/$file")")
    wasm+=("$(seconds node --no-experimental-fetch bench/web-run.cjs "$module" "$file" "$frames" \
      "${texts[@]}")")
    alone+=("$(cut -d' ' -f1 "$out/printed")")
  done
  a=$(median "${native[@]}")
  b=$(median "${wasm[@]}")
  c=$(median "${alone[@]}")
  size=$(stat -c %s "$out/$file")
  awk -v f="$file" -v a="$a" -v b="$b" -v c="$c" -v s="$size" 'BEGIN {
    printf "| %s (%.0f MB) | %.2f s | %.2f s | %.2f | %.2f s | %.2f |\n", f, s / 1e6, a, b, b / a, c, c / a }'
done
echo
echo "The module's run alone: from the call into the loaded module to its return, timed inside"
echo "node; the native figure is always the whole process."
echo
echo "| In the page, headless Chromium (software WebGL) | median | baseline | ratio |"
echo "|---|---|---|---|"
node bench/web-page.mjs build/web "$runs"
echo
echo "| The tab's memory while making a document and handing it to the download | renderer's peak | document | peak / document |"
echo "|---|---|---|---|"
node bench/web-memory.mjs build/web
echo
echo "wakegen.wasm: $(stat -c %s build/wasm/web/wakegen.wasm) bytes; node $(node --version); ${runs} runs each"
