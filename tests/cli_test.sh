#!/usr/bin/env bash
# wakegen-cli end to end: documents, exit codes, messages, and that failures touch nothing.
# usage: cli_test.sh WAKEGEN_CLI GOLDEN_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
cli=$1
golden=$2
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
  (ulimit -f 64 && "$cli" --spine-length 100 --thread-divisions 50 --frames 500 \
    --output "fail/$keep" 2>err.txt)
  rc=$?
  check "size limit ($keep): exit 1" test "$rc" = 1
  check "size limit ($keep): message" \
    grep -q "^wakegen-cli: cannot write \"fail/$keep\": File too large (file error)\$" err.txt
  check "size limit ($keep): kept" cmp -s "fail/$keep" "original.${keep#keep.}"
done
check "size limit: no leftovers" only_target_left fail "keep.an8 keep.glb "

# Too large for memory: refused before the path is asked for; and with a lower address-space
# limit, refused against that limit (the sanitizers' shadow memory cannot live under one).
run --spine-length 100000000 --frames 10 --output big.an8
check "too large: exit 1" test "$rc" = 1
# Only the thread count is known before the path prompt: the message states no chain size.
check "too large: message" grep -q '^wakegen-cli: the run needs at least .* MB of memory for 200000001 threads, more than the .* MB .* (too large)$' err.txt
if ! ldd "$cli" | grep -q libasan; then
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

# Usage errors: exit 2 and the usage text; nothing written.
usage() {
  run "$@"
  check "usage exit: $*" test "$rc" = 2
  check "usage text: $*" grep -q '^usage: wakegen-cli' err.txt
}
usage --output x.an8
usage --frames 3
usage --frames 3 --output x.an8 --bogus
usage --frames 3 --output x.an8 --first-bone -4
usage --frames
usage --frames 3 --output x.an8 --format obj
usage --frames 3 --output x.an8 --fps 0
usage --frames 3 --output x.an8 --fps 2.5
check "usage wrote nothing" test ! -e x.an8
# The summary: printed, nothing written; a bad text fails as the run would.
run --summary
check "summary" test "$rc" = 0 -a "$(cat out.txt)" = "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; last key at frame 45"
run --summary --spine-divisions abc
check "summary failure" test "$rc" = 1 -a "$err" = 'wakegen-cli: Spine Divisions: "abc" is not a number (type mismatch)'
run --help
check "help" test "$rc" = 0 -a -s out.txt
run --version
check "version" grep -q '^wakegen-cli [0-9]' out.txt

echo "cli: $passed passed, $failed failed"
[ "$failed" = 0 ]
