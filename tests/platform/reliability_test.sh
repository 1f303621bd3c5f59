#!/usr/bin/env bash
# wakegen-cli saving under unusual paths, file systems and limits: each case checks the exit
# status, the message, that an old file is byte-identical afterwards, that nothing is left
# behind, and what was written. Cases that need root say "skipped: needs root" otherwise.
# usage: reliability_test.sh WAKEGEN_CLI GOLDEN_DIR SAVE_SHIM
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
cli=$1
golden=$2
shim=$3
work=$(mktemp -d)
mounted=()
group=
cleanup() {
  for point in "${mounted[@]}"; do umount "$point"; done
  [ -n "$group" ] && rmdir "$group"
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
root=0
[ "$(id -u)" = 0 ] && root=1
# The shim is preloaded before the sanitizers' runtime; they cope when told not to insist.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

skip() { echo "skipped: $1: $2"; }

# Runs a command, the environment given first (NAME=VALUE ...); leaves $rc, $err.
run() {
  env "$@" >out.txt 2>err.txt
  rc=$?
  err=$(cat err.txt)
}
# The bytes the last run counted by the shim wrote to files (WAKEGEN_SHIM_WRITTEN=written.txt).
written_bytes() { if [ -f written.txt ]; then echo $(($(cat written.txt))); else echo 0; fi; }

match() { [[ $1 == $2 ]]; } # a text and a pattern (* for any text)

# A failure that keeps the old file: name, expected message (a pattern), folder, file in it,
# then the environment and the command. Refused before a byte is written, unless expect_written
# says how many bytes were.
refused() {
  local name=$1 expected=$2 folder=$3 file=$4
  shift 4
  rm -f before.bin
  [ -f "$folder/$file" ] && cp "$folder/$file" before.bin
  local listing
  listing=$(ls -A "$folder" | sort | tr '\n' ' ')
  rm -f written.txt
  run LD_PRELOAD="$shim" WAKEGEN_SHIM_WRITTEN=written.txt "$@"
  check "$name: exit 1" test "$rc" = 1
  check "$name: message" match "$err" "wakegen-cli: $expected"
  [ -f before.bin ] && check "$name: old file kept" cmp -s "$folder/$file" before.bin
  check "$name: nothing left" only_target_left "$folder" "$listing"
  check "$name: ${expect_written:-0} bytes written" test "$(written_bytes)" = "${expect_written:-0}"
  rm -f before.bin
}

small=(--frames 100)
large=(--spine-length 1000 --spine-divisions 500 --thread-divisions 200 --speed 1 --frames 5000)
mkdir fail
printf 'old\r\n' >fail/keep.an8

# Path bytes that are not UTF-8 name the file as given; no other file is touched.
name=$'caf\xe9.an8'
mangled=$'caf\xef\xbf\xbd.an8'
mkdir bytes
printf 'old\r\n' >"bytes/$mangled"
run "$cli" "${small[@]}" --output "bytes/$name"
check "non-UTF-8 name: exit 0" test "$rc" = 0 -a ! -s err.txt
check "non-UTF-8 name: that file written" cmp -s "bytes/$name" "$golden/default.an8"
check "non-UTF-8 name: the look-alike kept" test "$(cat "bytes/$mangled")" = $'old\r'

# Only regular files are replaced; anything else is refused before a byte is written.
mkdir nodes
mkfifo nodes/pipe.an8
refused "FIFO" 'cannot write "nodes/pipe.an8": it is not a regular file (file error)' \
  nodes pipe.an8 "$cli" "${small[@]}" --output nodes/pipe.an8
check "FIFO: still a FIFO" test -p nodes/pipe.an8
ln -s /dev/null nodes/null.an8
refused "link to /dev/null" 'cannot write "nodes/null.an8": it is not a regular file (file error)' \
  nodes null.an8 "$cli" "${small[@]}" --output nodes/null.an8
check "link to /dev/null: still a device" test -c /dev/null -a -L nodes/null.an8
if command -v python3 >/dev/null; then
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' nodes/sock.an8
  refused "socket" 'cannot write "nodes/sock.an8": it is not a regular file (file error)' \
    nodes sock.an8 "$cli" "${small[@]}" --output nodes/sock.an8
  check "socket: still a socket" test -S nodes/sock.an8
else
  skip socket "needs python3 to make one"
fi
if [ "$root" = 1 ]; then
  mknod nodes/zero.an8 c 1 5
  refused "device node" 'cannot write "nodes/zero.an8": it is not a regular file (file error)' \
    nodes zero.an8 "$cli" "${small[@]}" --output nodes/zero.an8
  check "device node: still a device" test -c nodes/zero.an8
else
  # Unprivileged, /dev/null itself cannot be replaced anyway; as root the node above stands in.
  refused "/dev/null" 'cannot write "/dev/null": it is not a regular file (file error)' \
    nodes null.an8 "$cli" "${small[@]}" --output /dev/null
  skip "device node" "needs root"
fi
# A link to a regular file writes its target and stays a link; so does a link to a new file.
mkdir -p links/real
printf 'old\r\n' >links/real/target.an8
ln -s real/target.an8 links/link.an8
ln -s real/new.an8 links/dangling.an8
run "$cli" "${small[@]}" --output links/link.an8
check "link: exit 0" test "$rc" = 0
check "link: target written" cmp -s links/real/target.an8 "$golden/default.an8"
check "link: still a link" test -L links/link.an8
run "$cli" "${small[@]}" --output links/dangling.an8
check "link to a new file: written" cmp -s links/real/new.an8 "$golden/default.an8"
check "link to a new file: still a link" test -L links/dangling.an8
check "links: nothing left" only_target_left links/real "new.an8 target.an8 "
# /proc/self/fd/N names the file open as N, however long its path (longer than /proc reports).
deep=links/$(printf 'd%.0s' {1..100})
mkdir "$deep"
printf 'old\r\n' >"$deep/open.an8"
run bash -c 'd=$1 && shift && exec "$0" "$@" --output /proc/self/fd/3 3<"$d/open.an8"' \
  "$cli" "$deep" "${small[@]}"
check "/proc/self/fd: exit 0" test "$rc" = 0 -a ! -s err.txt
check "/proc/self/fd: the open file written" cmp -s "$deep/open.an8" "$golden/default.an8"
check "/proc/self/fd: nothing left" only_target_left "$deep" "open.an8 "
# Of a deleted file, its name ends in " (deleted)": writing by that name would make another file.
run bash -c 'd=$1 && shift && exec 3<"$d/open.an8" && rm "$d/open.an8" &&
  exec "$0" "$@" --output /proc/self/fd/3' \
  "$cli" "$deep" "${small[@]}"
check "/proc/self/fd of a deleted file: refused" test "$rc" = 1 -a "$err" = 'wakegen-cli: cannot write "/proc/self/fd/3": its link does not name the file it leads to (file error)'
check "/proc/self/fd of a deleted file: nothing made" only_target_left "$deep" ""

# A failed flush is a file error and the old file stays, with and without unnamed files.
for tmpfile in "" 1; do
  expect_written=$(stat -c %s "$golden/default.an8") \
    refused "flush fails${tmpfile:+ (named temporary file)}" \
    'cannot write "fail/keep.an8": Input/output error (file error)' fail keep.an8 \
    LD_PRELOAD="$shim" WAKEGEN_SHIM_SYNC=EIO ${tmpfile:+WAKEGEN_SHIM_NO_TMPFILE=1} \
    "$cli" "${small[@]}" --output fail/keep.an8
done

# SIGINT and SIGTERM half way through a 99 MB document, sent by the shim once 40 MB are
# written: the old file stays, no temporary file is left, the status is the signal's (128 + its
# number), and the run stops without writing the rest of the document.
for tmpfile in "" 1; do
  for signal in INT TERM; do
    name="SIG$signal${tmpfile:+ (named temporary file)}"
    rm -f written.txt writing.txt
    env LD_PRELOAD="$shim" WAKEGEN_SHIM_SIGNAL="$signal@40000000" WAKEGEN_SHIM_WRITTEN=written.txt \
      WAKEGEN_SHIM_WRITING=writing.txt ${tmpfile:+WAKEGEN_SHIM_NO_TMPFILE=1} \
      "$cli" "${large[@]}" --output fail/keep.an8 2>err.txt
    rc=$?
    expected=$((128 + $(kill -l "$signal")))
    if [ -n "$tmpfile" ]; then
      # The document went into a file of its own beside the target.
      check "$name: a temporary file while writing" grep -qv -e '/fail/keep.an8$' -e ' (deleted)$' writing.txt
    else
      check "$name: an unnamed file while writing" grep -q ' (deleted)$' writing.txt
    fi
    check "$name: status $expected" test "$rc" = "$expected"
    check "$name: old file kept" test "$(cat fail/keep.an8)" = $'old\r'
    check "$name: nothing left" only_target_left fail "keep.an8 "
    check "$name: stopped short of the end" test "$(written_bytes)" -ge 40000000 -a "$(written_bytes)" -lt 90000000
  done
done

# Names of 249 to 255 bytes: the temporary name is short, so the file is replaced.
long=$(printf 'w%.0s' {1..251}).an8
mkdir long
for tmpfile in "" 1; do
  printf 'old\r\n' >"long/$long"
  run ${tmpfile:+LD_PRELOAD=$shim WAKEGEN_SHIM_NO_TMPFILE=1} "$cli" "${small[@]}" \
    --output "long/$long"
  check "255-byte name${tmpfile:+ (named)}: exit 0" test "$rc" = 0 -a ! -s err.txt
  check "255-byte name${tmpfile:+ (named)}: replaced" cmp -s "long/$long" "$golden/default.an8"
  check "255-byte name${tmpfile:+ (named)}: nothing left" only_target_left long "$long "
done
refused "256-byte name" "cannot write \"long/x$long\": File name too long (file error)" \
  long "$long" "$cli" "${small[@]}" --output "long/x$long"

# The room on the disk is measured where the document really goes: at a link's target.
if [ "$root" = 1 ] && mkdir tiny && mount -t tmpfs -o size=1m tmpfs tiny; then
  mounted+=("$work/tiny")
  printf 'old\r\n' >tiny/keep.an8
  ln -s "$work/tiny/keep.an8" far.an8
  # At least 3.2 MB into a 1 MB file system: refused before it is written, through a link or a
  # /proc/self/fd name alike.
  wide=(--spine-length 100 --thread-divisions 200 --frames 100)
  refused "link to a small disk" 'the document needs at least * KB, more than the 1044 KB free for "far.an8" (too large)' \
    tiny keep.an8 "$cli" "${wide[@]}" --output far.an8
  refused "/proc/self/fd to a small disk" 'the document needs at least * KB, more than the 1044 KB free for "/proc/self/fd/3" (too large)' \
    tiny keep.an8 bash -c "exec \"\$0\" \"\$@\" --output /proc/self/fd/3 3<tiny/keep.an8" \
    "$cli" "${wide[@]}"
  ln -s "$work/wide.an8" tiny/near.an8
  run "$cli" "${wide[@]}" --output tiny/near.an8
  check "link from a small disk: written" test "$rc" = 0 -a -s wide.an8 -a -L tiny/near.an8
  check "link from a small disk: nothing left" only_target_left tiny "keep.an8 near.an8 "
else
  skip "disk room at a link's target" "needs root (a small tmpfs)"
fi

# A bad frame count fails at once, however large the wake.
huge=(--spine-length 1000 --thread-divisions 50000)
refused "frame count abc, huge wake" 'the frame count: "abc" is not a number (type mismatch)' \
  fail keep.an8 "$cli" "${huge[@]}" --frames abc --output fail/keep.an8
refused "frame count 2147483648, huge wake" \
  'the frame count: "2147483648" is out of range (overflow)' \
  fail keep.an8 "$cli" "${huge[@]}" --frames 2147483648 --output fail/keep.an8
# The wake is not even planned: the run stays as small as a run of a small wake does.
peak_kb() { # the peak memory of a command, in KB
  /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1
  tail -n 1 peak.txt # after the line that tells of a failed command
}
small_peak=$(peak_kb "$cli" --frames abc --output fail/keep.an8)
huge_peak=$(peak_kb "$cli" "${huge[@]}" --frames abc --output fail/keep.an8)
check "bad frame count: no more memory than for a small wake" \
  test "$huge_peak" -lt $((small_peak + 10000))

# A replaced file keeps its mode, owner and group, read-only ones too.
mkdir modes
for mode in 444 400 000 640; do
  printf 'old\r\n' >modes/m$mode.an8
  chmod "$mode" modes/m$mode.an8
  [ "$root" = 1 ] && chown 1234:5678 modes/m$mode.an8
  before=$(stat -c '%a %u %g' modes/m$mode.an8)
  run "$cli" "${small[@]}" --output modes/m$mode.an8
  check "mode $mode: exit 0" test "$rc" = 0
  check "mode $mode: mode, owner, group kept" test "$(stat -c '%a %u %g' modes/m$mode.an8)" = "$before"
  [ "$root" = 1 ] || chmod u+r modes/m$mode.an8 # to read it back
  check "mode $mode: replaced" cmp -s modes/m$mode.an8 "$golden/default.an8"
done
[ "$root" = 1 ] || skip "owner and group of another user" "needs root"
check "modes: nothing left" only_target_left modes "m000.an8 m400.an8 m444.an8 m640.an8 "

# The memory check uses what the control group may still use.
if [ "$root" = 1 ]; then
  limit=
  if grep -qw memory /sys/fs/cgroup/cgroup.controllers 2>/dev/null &&
    mkdir /sys/fs/cgroup/wakegen-test-$$ 2>/dev/null; then
    group=/sys/fs/cgroup/wakegen-test-$$
    limit=memory.max
  elif mkdir /sys/fs/cgroup/memory/wakegen-test-$$ 2>/dev/null; then
    group=/sys/fs/cgroup/memory/wakegen-test-$$
    limit=memory.limit_in_bytes
  fi
  if [ -n "$group" ] && echo 200000000 >"$group/$limit"; then
    run bash -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$group" \
      "$cli" --spine-length 1000000 --frames 10 --output fail/keep.an8
    check "control group limit: exit 1" test "$rc" = 1
    check "control group limit: message" grep -q '^wakegen-cli: the run needs at least .* MB of memory for 2000001 threads, more than the .* MB its control group may still use (too large)$' err.txt
    check "control group limit: old file kept" test "$(cat fail/keep.an8)" = $'old\r'
  else
    skip "control group limit" "no memory controller to use"
  fi
else
  skip "control group limit" "needs root"
fi

# A write that takes no byte and reports no error is a failure, not a reason to try forever:
# to a file (the old file kept, no temporary file left) and to standard output alike.
for tmpfile in "" 1; do
  refused "write takes nothing${tmpfile:+ (named temporary file)}" \
    'cannot write "fail/keep.an8": Input/output error (file error)' fail keep.an8 \
    WAKEGEN_SHIM_WRITE_ZERO=1 ${tmpfile:+WAKEGEN_SHIM_NO_TMPFILE=1} \
    "$cli" "${small[@]}" --output fail/keep.an8
done
refused "write to standard output takes nothing" \
  'cannot write standard output: Input/output error (file error)' fail keep.an8 \
  WAKEGEN_SHIM_WRITE_ZERO=1 "$cli" "${small[@]}" --output -

# Too little room where the document goes: the message names the place as the user gave it,
# and standard output as standard output.
refused "small disk" 'the document needs at least * KB, more than the 16 KB free for "fail/keep.an8" (too large)' \
  fail keep.an8 WAKEGEN_SHIM_FREE_KB=16 "$cli" "${small[@]}" --output fail/keep.an8
refused "small disk behind standard output" 'the document needs at least * KB, more than the 16 KB free for standard output (too large)' \
  fail keep.an8 WAKEGEN_SHIM_FREE_KB=16 "$cli" "${small[@]}" --output -
check "small disk behind standard output: nothing printed" test ! -s out.txt

# A signal at each step of a save: before the rename the old file stays and the run says it
# was interrupted, with the signal's status; after it (during the folder's flush) the document
# is complete and the run says so, with status 0. At "create" and "link" the signal goes to
# another thread just as the temporary file appears: it is removed all the same.
# step:named temporary file?:outcome
for step in file-sync::kept file-sync:1:kept create:1:kept link::kept \
  folder-sync::written folder-sync:1:written; do
  IFS=: read -r at tmpfile outcome <<<"$step"
  for signal in INT TERM; do
    name="SIG$signal at $at${tmpfile:+ (named temporary file)}"
    run LD_PRELOAD="$shim" WAKEGEN_SHIM_SIGNAL="$signal@$at" ${tmpfile:+WAKEGEN_SHIM_NO_TMPFILE=1} \
      "$cli" "${small[@]}" --output fail/keep.an8
    if [ "$outcome" = kept ]; then
      check "$name: status $((128 + $(kill -l "$signal")))" test "$rc" = $((128 + $(kill -l "$signal")))
      check "$name: message" test "$err" = 'wakegen-cli: interrupted: "fail/keep.an8" was left as it was'
      check "$name: old file kept" test "$(cat fail/keep.an8)" = $'old\r'
    else
      check "$name: exit 0" test "$rc" = 0
      check "$name: message" test "$err" = 'wakegen-cli: interrupted after "fail/keep.an8" was written; the document is complete'
      check "$name: written" cmp -s fail/keep.an8 "$golden/default.an8"
      printf 'old\r\n' >fail/keep.an8
    fi
    check "$name: nothing left" only_target_left fail "keep.an8 "
  done
done

# Under an address-space limit (ulimit -v) more room never turns a success into a failure: where
# a thread, its stack, a heap of its own or another block cannot be had, the work goes on in the
# run's thread. A run that does not fit fails with the memory message, never with a crash, and
# one that fits writes the same bytes as a run without a limit.
limited() { # MiB, then the command
  local mib=$1
  shift
  bash -c 'ulimit -v "$0" && exec "$@"' $((mib * 1024)) "$@"
}
if limited 64 "$cli" --version >/dev/null 2>&1; then # the sanitizers' runtime needs far more
  for ext in an8 glb; do
    "$cli" "${large[@]}" --output "fail/unlimited.$ext" || check "large .$ext without a limit" false
    succeeded=
    for mib in 8 12 16 20 24 28 32 36 40 48 56 64 80 96 120 144 184 200; do
      limited "$mib" "$cli" "${large[@]}" --output "fail/limited.$ext" >/dev/null 2>err.txt
      rc=$?
      name="large .$ext under $mib MiB"
      if [ "$rc" = 0 ]; then
        check "$name: the same bytes" cmp -s "fail/limited.$ext" "fail/unlimited.$ext"
        succeeded=${succeeded:-$mib}
      else
        check "$name: the memory message" match "$rc $(cat err.txt)" "1 wakegen-cli: *memory* (too large)"
        check "$name: fails after succeeding at ${succeeded:-none} MiB" test -z "$succeeded"
      fi
      rm -f "fail/limited.$ext"
    done
    check "large .$ext: succeeds under a limit" test -n "$succeeded"
    rm -f "fail/unlimited.$ext"
  done
else
  skip "address-space limits" "the sanitizers need more address space than any limit tried"
fi

# The memory check counts what each format takes: under a limit the 4 M-bone wake fits as .an8,
# while as glTF (which holds its scene, skins and keys besides the skeleton) it is refused
# before a byte is written, instead of running out of memory part way.
if limited 64 "$cli" --version >/dev/null 2>&1; then
  four_million=(--spine-divisions 500 --spine-length 1000 --thread-divisions 2000 --speed 1 --frames 5000)
  limited 72 "$cli" "${four_million[@]}" --output fail/four.an8 >/dev/null 2>err.txt
  check "4 M bones as .an8 under 72 MiB: written" test "$?" = 0 -a ! -s err.txt -a -s fail/four.an8
  rm -f fail/four.an8
  for ext in glb gltf; do
    refused "4 M bones as .$ext under 72 MiB" \
      "the run needs about * MB of memory for 2001 threads of 2001 bones and 501 spine bones, more than the * MB the address-space limit (ulimit -v) still allows (too large)" \
      fail keep.an8 bash -c 'ulimit -v 73728 && exec "$@"' _ "$cli" "${four_million[@]}" --output "fail/four.$ext"
  done
  # A long spine costs an .an8 document nothing to hold, but its mesh is made from a scene of
  # every spine bone: with the mesh it is refused as well, not left to run out of memory.
  long_spine=(--spine-divisions 6152615 --spine-length 2 --frames 10)
  limited 72 "$cli" "${long_spine[@]}" --output fail/spine.an8 >/dev/null 2>err.txt
  check "6 M spine bones as .an8 under 72 MiB: written" test "$?" = 0 -a ! -s err.txt -a -s fail/spine.an8
  rm -f fail/spine.an8
  refused "6 M spine bones as .an8 with the mesh under 72 MiB" \
    "the run needs about * MB of memory for 5 threads of 6 bones and 6152616 spine bones, more than the * MB the address-space limit (ulimit -v) still allows (too large)" \
    fail keep.an8 bash -c 'ulimit -v 73728 && exec "$@"' _ "$cli" "${long_spine[@]}" --mesh --output fail/spine.an8
  # A summary without a frame count makes no surface, so it sums up that wake with the mesh all
  # the same (with one, it makes the run to count its bytes, and is refused like the run).
  limited 72 "$cli" --summary --spine-divisions 6152615 --spine-length 2 --mesh >out.txt 2>err.txt
  check "6 M spine bones with the mesh under 72 MiB: summed up" test "$?" = 0 -a ! -s err.txt -a -s out.txt
else
  skip "memory of each format" "the sanitizers need more address space than the limit tried"
fi

echo "reliability: $passed passed, $failed failed"
[ "$failed" = 0 ]
