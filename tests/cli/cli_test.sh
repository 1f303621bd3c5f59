#!/usr/bin/env bash
# wakegen-cli end to end: documents, exit codes, messages, and that failures touch nothing.
# usage: cli_test.sh WAKEGEN_CLI GOLDEN_DIR
# With WAKEGEN_CLI_ON=windows the program is the Windows build run under wine (through a
# wrapper): the rows of POSIX limits it does not have (ulimit -f, ulimit -v) are left out.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
cli=$1
golden=$2
on_windows=false
[ "${WAKEGEN_CLI_ON:-}" = windows ] && on_windows=true
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# Runs the CLI; leaves its status in $rc and its stderr in $err.
run() {
  "$cli" "$@" >out.txt 2>err.txt
  rc=$?
  err=$(cat err.txt)
}

# Documents.
run --frames 100 --output wake.an8
check "default document" cmp -s wake.an8 "$golden/default.an8"
check "default run prints nothing" test "$rc" = 0 -a ! -s out.txt -a ! -s err.txt
run --spine-divisions 1 --spine-length 1 --thread-divisions 1 --speed 1 --frames=3 --output ex.an8
check "example document" cmp -s ex.an8 "$golden/example.an8"
run --spine-divisions 1 --spine-length 1 --thread-divisions 1 --speed 1 --frames=3 --mesh \
  --output ex-mesh.an8
check "example document with the mesh" cmp -s ex-mesh.an8 "$golden/example-mesh.an8"
run --frames 100 --first-bone 262 --mesh --output mesh262.an8
check "mesh: a weight line for each of the 31 placed threads' 6 bones" \
  test "$(grep -c '^weightedby' mesh262.an8)" = 186
check "mesh: no weight line names a bone below the first" awk -F'"' \
  '/^weightedby/ { split($2, name, " "); if (name[2] < 262) bad = 1 } END { exit bad }' mesh262.an8
run --frames 100 --output second.an8 --first-bone 262
check "first bone continues the numbering" grep -q '^bone { " bone 262"' second.an8
run --frames -3 --output minus.an8
check "negative frames" grep -q 'frames { -3 }' minus.an8
# glTF by the name's extension, in any case, or by --format whatever the name.
glb_magic() { [ "$(head -c 4 "$1")" = glTF ]; }
run --frames 100 --output wake.GLB
check "a .GLB name gets binary glTF" glb_magic wake.GLB
run --frames 100 --output wake.gltf --fps 30
check "a .gltf name gets glTF JSON" grep -q '^{"asset":{"generator":"wakegen","version":"2.0"},' wake.gltf
check "--fps reaches the animation" grep -q '"framesPerSecond":30}' wake.gltf
run --frames 100 --output forced.an8 --format glb
check "--format glb overrides the name" glb_magic forced.an8
run --frames 100 --output forced.glb --format=an8
check "--format an8 overrides the name" cmp -s forced.glb "$golden/default.an8"

# Failures: exit 1, one line naming kind, field and text, the old file kept, nothing else left;
# the same for a .glb as for an .an8.
mkdir fail
printf 'old\r\n' >fail/keep.an8
printf 'old glb\n' >fail/keep.glb
cp fail/keep.an8 original.an8
cp fail/keep.glb original.glb
keep=keep.an8
failure() { # expected stderr, then the options
  local expected=$1
  shift
  run "$@" --output "fail/$keep"
  check "exit 1 ($keep): $expected" test "$rc" = 1
  check "message ($keep): $expected" test "$err" = "wakegen-cli: $expected"
  [ "$err" = "wakegen-cli: $expected" ] || printf 'got: %s\n' "$err"
  check "kept ($keep): $expected" cmp -s "fail/$keep" "original.${keep#keep.}"
  check "no leftovers ($keep): $expected" only_target_left fail "keep.an8 keep.glb "
}
failures() {
  failure 'Length Between Divisions (spine): "abc" is not a number (type mismatch)' \
    --spine-length abc --frames 10
  failure 'Length Between Divisions (spine): "1e300" is out of range (overflow)' \
    --spine-length 1e300 --frames 10
  failure 'Length Between Divisions (spine): "-0.3" gives no threads (the last thread index would be -1) (subscript out of range)' \
    --spine-length -0.3 --frames 10
  failure 'Spine Divisions: "x" is not a number (type mismatch)' --spine-divisions x --frames 10
  failure 'Thread Divisions: "-2" gives a chain without bones (subscript out of range)' \
    --thread-divisions -2 --frames 10
  failure 'Speed (# frames/node): "9e99" is out of range (overflow)' --speed 9e99 --frames 10
  failure 'the frame count: "" is not a number (type mismatch)' --frames ''
  failure 'the frame count: "-1e10" is out of range (overflow)' --frames=-1e10
  failure 'the run needs 4100000057 bone numbers from 0 on, more than there are below 2147483647 (overflow)' \
    --thread-divisions 100000000 --frames 10
}
for keep in keep.an8 keep.glb; do
  failures
done
# Key times a glTF's floats cannot keep apart: the .glb is refused, the old file kept.
keep=keep.glb
failure 'a frame count of 50000016 is too large for a glTF document at 24 fps: its key times cannot tell frame 50000015 from frame 50000016 (too large)' \
  --speed 10000000 --frames 50000016

run --frames 10 --output ''
check "empty path" test "$rc" = 1 -a "$err" = "wakegen-cli: no file path given (file error)"
run --frames 10 --output missing/wake.an8
check "missing folder fails" test "$rc" = 1
check "missing folder message" grep -q '^wakegen-cli: cannot write "missing/wake.an8": .* (file error)$' err.txt
check "missing folder stays missing" test ! -e missing
mkdir folder.an8
run --frames 10 --output folder.an8
check "folder as path" test "$rc" = 1 -a "$err" = 'wakegen-cli: cannot write "folder.an8": it is a folder (file error)'
if [ "$(id -u)" != 0 ]; then
  mkdir locked && chmod 555 locked
  run --frames 10 --output locked/wake.an8
  check "read-only folder" test "$rc" = 1 -a -z "$(ls -A locked)"
else
  run --frames 10 --output /proc/wake.an8
  check "unwritable place" test "$rc" = 1
fi
# The file size limit reached in the middle of a large document, of either format.
for keep in keep.an8 keep.glb; do
  $on_windows && break
  (ulimit -f 64 && "$cli" --spine-length 100 --thread-divisions 50 --frames 500 \
    --output "fail/$keep" 2>err.txt)
  rc=$?
  check "size limit ($keep): exit 1" test "$rc" = 1
  check "size limit ($keep): message" \
    grep -q "^wakegen-cli: cannot write \"fail/$keep\": File too large (file error)\$" err.txt
  check "size limit ($keep): kept" cmp -s "fail/$keep" "original.${keep#keep.}"
done
$on_windows || check "size limit: no leftovers" only_target_left fail "keep.an8 keep.glb "

# Too large for memory: refused before the path is asked for; and with a lower address-space
# limit, refused against that limit (the sanitizers' shadow memory cannot live under one).
run --spine-length 100000000 --frames 10 --output big.an8
check "too large: exit 1" test "$rc" = 1
# Only the thread count is known before the path prompt: the message states no chain size.
check "too large: message" grep -q '^wakegen-cli: the run needs at least .* MB of memory for 200000001 threads, more than the .* MB .* (too large)$' err.txt
if ! $on_windows && ! ldd "$cli" | grep -q libasan; then
  (ulimit -v 400000 && "$cli" --spine-length 1000000 --frames 10 --output big.an8 2>err.txt)
  rc=$?
  check "address-space limit: exit 1" test "$rc" = 1
  check "address-space limit: message" grep -q '(too large)$' err.txt
  # The budget is what the limit leaves of the address space: runs below it are written, runs
  # above it refused, and none crashes.
  written=0
  refused=0
  for length in 20000 80000 320000 640000; do
    (ulimit -v 150000 && "$cli" --spine-length "$length" --thread-divisions 20 --frames 10 \
      --output big.an8 2>err.txt)
    rc=$?
    if [ "$rc" = 1 ]; then
      check "address space $length: message" grep -q '(too large)$' err.txt
      check "address space $length: no file" test ! -e big.an8
      refused=$((refused + 1))
    else
      check "address space $length: written or failed, never crashed" test "$rc" = 0
      written=$((written + 1))
    fi
    rm -f big.an8
  done
  check "address space: some runs written, some refused" test "$written" -gt 0 -a "$refused" -gt 0
fi
check "too large wrote nothing" test ! -e big.an8

# Usage errors: exit 2, one line naming the problem (user text quoted: escaped and cut short)
# and where to look; nothing written.
usage() { # expected problem, then the options
  local expected=$1
  shift
  run "$@"
  check "usage exit: $expected" test "$rc" = 2
  check "usage message: $expected" test "$err" = "wakegen-cli: $expected
Try 'wakegen-cli --help'."
  check "usage prints nothing on stdout: $expected" test ! -s out.txt
}
usage '--frames is required' --output x.an8
usage '--output is required' --frames 3
usage 'unknown option "--bogus"' --frames 3 --output x.an8 --bogus
usage '--first-bone takes a whole number from 0 to 2147483647, not "-4"' \
  --frames 3 --output x.an8 --first-bone -4
usage 'option "--frames" needs a value' --frames
usage 'unknown option "--bogus\x1B[31m"' --bogus$'\e[31m'
usage 'unexpected argument "wake.an8"' --frames 3 wake.an8
usage '--json goes with --summary' --json --frames 3 --output x.an8
# Windows' command line holds 32767 characters at most.
long_size=100000
$on_windows && long_size=30000
long=$(printf 'x%.0s' $(seq "$long_size"))
usage "--first-bone takes a whole number from 0 to 2147483647, not \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" ($long_size characters)" \
  --frames 3 --output x.an8 --first-bone "$long"
usage '--format takes an8, glb or gltf, not "obj"' --frames 3 --output x.an8 --format obj
usage '--fps takes a whole number from 1 to 2147483647, not "0"' --frames 3 --output x.an8 --fps 0
usage '--fps takes a whole number from 1 to 2147483647, not "2.5"' --frames 3 --output x.an8 --fps 2.5
check "usage wrote nothing" test ! -e x.an8

# --output -: the document on standard output, byte for byte; nothing else is created.
mkdir stdout && cd stdout || exit 1
"$cli" --frames 100 --output - >../piped.an8 2>../err.txt
rc=$?
cd .. || exit 1
check "stdout: exit 0" test "$rc" = 0 -a ! -s err.txt
check "stdout: the default document" cmp -s piped.an8 "$golden/default.an8"
check "stdout: no file made" test -z "$(ls -A stdout)"
check "stdout: the example through a pipe" \
  cmp -s <("$cli" --spine-divisions 1 --spine-length 1 --thread-divisions 1 --speed 1 \
    --frames=3 --output=-) "$golden/example.an8"
# Any format: the bytes on standard output are those of the file.
"$cli" --frames 40 --format glb --output - >piped.glb
"$cli" --frames 40 --output file.glb
check "stdout: a .glb, byte for byte" cmp -s piped.glb file.glb
# A run that fails prints nothing on standard output.
run --frames abc --output -
check "stdout: failed run prints nothing" test "$rc" = 1 -a ! -s out.txt
check "stdout: failed run message" test "$err" = 'wakegen-cli: the frame count: "abc" is not a number (type mismatch)'
# A full device and a closed pipe are failures with a message, never success or a silent end.
"$cli" --frames 100 --output - >/dev/full 2>err.txt
rc=$?
check "stdout full: exit 1" test "$rc" = 1
check "stdout full: message" test "$(cat err.txt)" = 'wakegen-cli: cannot write standard output: No space left on device (file error)'
"$cli" --spine-length 200 --thread-divisions 50 --frames 2000 --output - 2>err.txt | head -c 100 >/dev/null
rc=${PIPESTATUS[0]}
check "stdout closed pipe: exit 1, not killed" test "$rc" = 1
check "stdout closed pipe: message" test "$(cat err.txt)" = 'wakegen-cli: cannot write standard output: Broken pipe (file error)'
"$cli" --frames 100 --output - >&- 2>err.txt
rc=$?
check "stdout closed: exit 1" test "$rc" = 1
check "stdout closed: message" grep -q '^wakegen-cli: cannot write standard output: Bad file descriptor (file error)$' err.txt

# Standard output into a file on a disk too small for the document: refused before a byte is
# written (a 1 MB file system needs root to mount).
if [ "$(id -u)" = 0 ] && mkdir small && mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
  "$cli" --spine-length 1000 --thread-divisions 50 --frames 500 --output - >small/big.an8 2>err.txt
  rc=$?
  check "stdout, small disk: exit 1" test "$rc" = 1
  check "stdout, small disk: message" grep -q '^wakegen-cli: the document needs at least .* free for standard output (too large)$' err.txt
  check "stdout, small disk: nothing written" test ! -s small/big.an8
  umount small
else
  echo "skipped: stdout on a small disk: needs root"
fi

# Everything that prints checks that it got there: --help, --version, --summary into /dev/full.
for options in --help --version --summary "--summary --json" "--summary --frames 30"; do
  # shellcheck disable=SC2086 # the options are words
  "$cli" $options >/dev/full 2>err.txt
  rc=$?
  check "$options to a full device: exit 1" test "$rc" = 1
  check "$options to a full device: message" test "$(cat err.txt)" = 'wakegen-cli: cannot write standard output: No space left on device (file error)'
done

# The summary: printed, nothing written; a bad text fails as the run would.
summary_line='41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; last key at frame 45'
run --summary
check "summary" test "$rc" = 0 -a "$(cat out.txt)" = "$summary_line"
run --summary --loop
check "summary with --loop: the least period" test "$rc" = 0 -a \
  "$(cat out.txt)" = "$summary_line; a loop needs at least 21 frames"
run --summary --spine-divisions abc
check "summary failure" test "$rc" = 1 -a "$err" = 'wakegen-cli: Spine Divisions: "abc" is not a number (type mismatch)'
# With a frame count: the keys it cuts off and the exact size of the document, which the run
# with the same options then writes.
run --summary --frames 30 --output never.an8
check "summary with frames" test "$rc" = 0 -a "$(cat out.txt)" = "$summary_line; frame count 30 cuts off 100 of the 600 keys; the document is 51271 bytes"
check "summary with frames writes nothing" test ! -e never.an8
# A loop of the least period keeps every key: each wave runs down its whole chain.
run --loop --frames 21 --output loop21.an8
run --summary --loop --frames 21 --output never.an8
check "summary of a loop with frames" test "$rc" = 0 -a \
  "$(cat out.txt)" = "$summary_line; a loop needs at least 21 frames; frame count 21 cuts off none of the 600 keys; the document is $(wc -c <loop21.an8) bytes"
printf 'old\r\n' >kept.an8
run --summary --frames 30 --output kept.an8
check "summary with frames keeps the file at --output" cmp -s kept.an8 original.an8
run --summary --frames 30 --output -
check "summary with --output - prints only the summary" test "$(wc -l <out.txt)" = 1
run --summary --frames 100
check "summary, enough frames" test "$(cat out.txt)" = "$summary_line; frame count 100 cuts off none of the 600 keys; the document is $(wc -c <"$golden/default.an8") bytes"
run --summary --frames ten
check "summary, bad frames" test "$rc" = 1 -a "$err" = 'wakegen-cli: the frame count: "ten" is not a number (type mismatch)' -a ! -s out.txt
sized() { # options: the size --summary gives is the size of the document the run writes
  local size
  size=$("$cli" --summary --json "$@" | sed 's/.*"document_bytes":\([0-9]*\)}$/\1/')
  "$cli" "$@" --output sized.an8 && [ "$size" = "$(wc -c <sized.an8)" ]
}
check "summary size: large wake" sized --spine-divisions 40 --spine-length 300 \
  --thread-divisions 30 --speed 1 --frames 900 --first-bone 12345
check "summary size: cut short" sized --spine-length 7 --speed 3 --frames 11
check "summary size: no frames" sized --frames -5
check "summary size: with the mesh" sized --mesh --spine-length 7 --frames 40
check "summary size: strict" sized --strict --thread-length ' 30 ' --frames 40
check "summary size: glTF by --format" sized --format glb --fps 30 --frames 40
check "summary size: upright glTF" sized --format gltf --upright --frames 40
size=$("$cli" --summary --json --frames 40 --output named.gltf | sed 's/.*"document_bytes":\([0-9]*\)}$/\1/')
check "summary size: the output's name tells the format, and nothing is written" test ! -e named.gltf
"$cli" --frames 40 --output named.gltf
check "summary size: glTF by the output's name" test "$size" = "$(wc -c <named.gltf)"
run --summary --json
check "summary json" test "$rc" = 0 -a "$(cat out.txt)" = '{"threads":41,"pairs":20,"unpaired_thread":true,"placed_threads":31,"unplaced_threads":10,"spine_bones":16,"bones_per_thread":6,"bones":262,"first_bone":0,"last_bone":261,"last_key_frame":45,"keys":600,"frames":null,"keys_cut_off":null,"document_bytes":null}'
run --summary --json --frames 30 --first-bone 262 --spine-length 2.5
check "summary json with frames" test "$rc" = 0 -a "$(cat out.txt)" = '{"threads":6,"pairs":3,"unpaired_thread":false,"placed_threads":6,"unplaced_threads":0,"spine_bones":16,"bones_per_thread":6,"bones":52,"first_bone":262,"last_bone":313,"last_key_frame":27,"keys":60,"frames":30,"keys_cut_off":0,"document_bytes":16276}'
if command -v python3 >/dev/null; then
  check "summary json parses" python3 -c 'import json,sys; d=json.load(sys.stdin); assert d["document_bytes"] > 0 and d["frames"] == 7' < <("$cli" --summary --json --frames 7)
fi

# --strict: the three thread fields fail on a text that is not wholly a number; without it they
# take the number the text begins with.
run --speed fast --frames 10 --output strict.an8 --strict
check "strict: exit 1" test "$rc" = 1 -a ! -e strict.an8
check "strict: message" test "$err" = 'wakegen-cli: Speed (# frames/node): "fast" is not a number (type mismatch)'
run --thread-length 20cm --summary --strict
check "strict summary" test "$rc" = 1 -a "$err" = 'wakegen-cli: Length Between Divisions (thread): "20cm" is not a number (type mismatch)'
run --thread-divisions '5 bones' --frames 10 --output strict.an8
check "without strict: the leading number" test "$rc" = 0 -a -s strict.an8
run --strict --thread-divisions ' 5 ' --frames 100 --output strict.an8
check "strict: a number with blanks" cmp -s strict.an8 "$golden/default.an8"

# --loop: the frame count is the period; one too short for a wave's run is refused.
run --frames 20 --loop --output loop.an8
check "loop: a short period exits 1, nothing written" test "$rc" = 1 -a ! -e loop.an8
check "loop: the message names the least period" test "$err" = 'wakegen-cli: the frame count: "20" is too short for a loop: one wave takes 21 frames to run down the longest thread, so a loop needs at least 21 frames (subscript out of range)'
run --frames 21 --loop --output loop.an8
check "loop: the least period is written, keys up to frame 21" test "$rc" = 0 -a -n "$(grep -o 'floatkey { 21 ' loop.an8 | head -1)"
run --frames 21 --loop --output loop.glb
check "loop: as glTF too" glb_magic loop.glb

run --help
check "help" test "$rc" = 0 -a -s out.txt
run --version
check "version" grep -q '^wakegen-cli [0-9]' out.txt
check "version: the licence" grep -qx 'MIT License: .*; see LICENSE.' out.txt

echo "cli: $passed passed, $failed failed"
[ "$failed" = 0 ]
