#!/usr/bin/env bash
# wakegen-cli.exe under wine: what Windows has of its own. The program itself (PE32+, console,
# static), paths as Windows users type them, read-only files, folders, links, device names and
# forbidden characters, binary standard output, Ctrl+C during a save; and its documents and
# answers against the Linux build's.
# usage: windows_test.sh WRAPPER WAKEGEN_CLI_EXE CONSOLE_INTERRUPT_EXE GOLDEN_DIR NATIVE_CLI
#   WRAPPER runs the .exe under wine with LF line ends in its messages (support/wine_program.sh)
set -u
# wine reads the arguments in the locale's character set: UTF-8, as a Windows console passes
# them in UTF-16 whatever its code page.
export LC_ALL=C.UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
cli=$1
exe=$2
interrupt=$3
golden=$4
native=$5
work=$(mktemp -d)
drive_c=${WINEPREFIX:-$HOME/.wine}/drive_c
trap 'chmod -R u+w "$work"; rm -rf "$work" "$drive_c/wakes"' EXIT
cd "$work" || exit 1
# The work folder as Windows sees it, e.g. Z:\tmp\tmp.x1y2z3.
win_work=$(winepath -w "$work" 2>/dev/null)

run() { # the .exe's status in $rc, its messages in $err
  "$cli" "$@" >out.txt 2>err.txt
  rc=$?
  err=$(cat err.txt)
}

# The program: a 64-bit console program that needs no DLL beside it, with its manifest.
objdump=x86_64-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
check "PE32+" grep -q '^Magic[[:space:]]*020b' <<<"$headers"
check "console subsystem" grep -q '^Subsystem.*(Windows CUI)' <<<"$headers"
system_dlls=" advapi32.dll kernel32.dll msvcrt.dll ntdll.dll shell32.dll user32.dll "
while read -r dll; do
  check "imports only Windows' own DLLs: $dll" test "${system_dlls/ $dll /}" != "$system_dlls"
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
check "manifest: UTF-8 code page" grep -aq '<activeCodePage[^>]*>UTF-8</activeCodePage>' "$exe"
check "manifest: long paths" grep -aq '<longPathAware[^>]*>true</longPathAware>' "$exe"

# Paths as Windows users type them: drive letters, either slash, relative names, spaces,
# letters beyond ASCII, more than 260 characters. Each gives the default document and leaves
# nothing else in its folder. Rows: the folder (from the work folder), the path given.
long_folder=$(printf 'd%.0s' $(seq 100))/$(printf 'e%.0s' $(seq 100))
long_name=$(printf 'f%.0s' $(seq 100)).an8
paths=(
  "back|$win_work\\back\\wake.an8"
  "forward|${win_work//\\//}/forward/wake.an8"
  "relative|relative\\wake.an8"
  "with space|with space\\my wake 2.an8"
  "w$(printf '\xc3\xa4')ke|w$(printf '\xc3\xa4')ke\\w$(printf '\xc3\xa4')ke $(printf '\xc3\xbc').an8"
  "$long_folder|$win_work\\${long_folder//\//\\}\\$long_name"
  "$long_folder|${long_folder//\//\\}\\$long_name"
)
for row in "${paths[@]}"; do
  folder=${row%%|*}
  path=${row#*|}
  mkdir -p "$folder"
  run --frames 100 --output "$path"
  written=$folder/$(basename "${path//\\//}")
  check "path $path: exit 0" test "$rc" = 0 -a -z "$err"
  check "path $path: the default document" cmp -s "$written" "$golden/default.an8"
  check "path $path: nothing else left" only_target_left "$folder" "$(basename "$written") "
  rm -f "$written"
done
check "the long path has more than 260 characters" test "${#win_work}" -gt 0 -a \
  $((${#win_work} + ${#long_folder} + ${#long_name})) -gt 260
mkdir -p "$drive_c/wakes"
run --frames 100 --output 'C:\wakes\wake.an8'
check "C:\\wakes\\wake.an8" cmp -s "$drive_c/wakes/wake.an8" "$golden/default.an8"
check "C:\\wakes: nothing else left" only_target_left "$drive_c/wakes" "wake.an8 "
run --frames 100 --output "$win_work\\missing\\wake.an8"
check "missing folder: exit 1" test "$rc" = 1
check "missing folder: message" test "$err" = "wakegen-cli: cannot write \"${win_work//\\/\\\\}\\\\missing\\\\wake.an8\": No such file or directory (file error)"
check "missing folder: stays missing" test ! -e missing

# A read-only file is refused before anything is written, as root too (whose replace would go
# through it): its bytes and attributes stay, nothing is left beside it.
mkdir locked
for name in keep.an8 keep.glb; do
  printf 'old\r\n' >"locked/$name"
  wine attrib +r "$win_work\\locked\\$name" >/dev/null 2>&1
  attributes=$(wine attrib "$win_work\\locked\\$name" 2>/dev/null)
  run --frames 100 --output "locked\\$name"
  check "read-only $name: exit 1" test "$rc" = 1
  check "read-only $name: message" test "$err" = "wakegen-cli: cannot write \"locked\\\\$name\": it is read-only (file error)"
  check "read-only $name: bytes kept" test "$(cat "locked/$name")" = $'old\r'
  check "read-only $name: attributes kept" test "$(wine attrib "$win_work\\locked\\$name" 2>/dev/null)" = "$attributes"
  check "read-only $name: attributes say read-only" grep -q '^A* *R' <<<"$attributes"
done
check "read-only: nothing left" only_target_left locked "keep.an8 keep.glb "

# Folders, device names and characters Windows forbids: each its own message, nothing made.
mkdir refused refused/folder.an8
cd refused || exit 1
refusals=(
  'folder.an8=>it is a folder'
  'folder.an8\=>it is a folder'
  'CON=>CON is the name of a device on Windows, not of a file'
  'nul=>NUL is the name of a device on Windows, not of a file'
  'NUL.an8=>NUL is the name of a device on Windows, not of a file'
  'COM1=>COM1 is the name of a device on Windows, not of a file'
  'com1.glb=>COM1 is the name of a device on Windows, not of a file'
  'Aux .an8=>AUX is the name of a device on Windows, not of a file'
  'LPT2.tar.an8=>LPT2 is the name of a device on Windows, not of a file'
  "COM$(printf '\xc2\xb9').an8=>COM$(printf '\xc2\xb9') is the name of a device on Windows, not of a file"
  "com$(printf '\xc2\xb2').glb=>COM$(printf '\xc2\xb2') is the name of a device on Windows, not of a file"
  "lpt$(printf '\xc2\xb3')=>LPT$(printf '\xc2\xb3') is the name of a device on Windows, not of a file"
  'wake?.an8=>Windows does not allow "?" in a file name'
  'wake*.an8=>Windows does not allow "*" in a file name'
  'a<b.an8=>Windows does not allow "<" in a file name'
  'a>b.an8=>Windows does not allow ">" in a file name'
  'a|b.an8=>Windows does not allow "|" in a file name'
  'a"b.an8=>Windows does not allow "\"" in a file name'
  'wake:b.an8=>Windows does not allow ":" in a file name'
  'wake.an8.=>Windows does not allow a file name that ends in a dot or a space'
)
for row in "${refusals[@]}"; do
  path=${row%%=>*}
  reason=${row#*=>}
  quoted=${path//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  # A byte beyond ASCII is quoted as \xNN.
  quoted=$(printf '%s' "$quoted" | LC_ALL=C perl -pe 's/([^\x20-\x7e])/sprintf("\\x%02X", ord $1)/ge')
  run --frames 100 --output "$path"
  check "refused $path: exit 1" test "$rc" = 1
  check "refused $path: message" test "$err" = "wakegen-cli: cannot write \"$quoted\": $reason (file error)"
  check "refused $path: nothing made" only_target_left . "err.txt folder.an8 out.txt "
done
cd .. || exit 1

# Links (Unix symbolic links, which wine shows as the files they name): the file a link names
# is replaced and the link stays, as on Linux; a link that leads nowhere, or to what is not a
# regular file, is refused and left as it was. Rows: the link, where it points, the file that
# must then hold the document (none: refused), the reason of the refusal.
mkdir -p links/elsewhere links/folder
mkfifo links/pipe
link_rows=(
  "near.an8|near-file.an8|near-file.an8|"
  "far.an8|$work/links/elsewhere/far-file.an8|elsewhere/far-file.an8|"
  "chain.an8|near.an8|near-file.an8|"
  "nowhere.an8|missing.an8||it is a link to a file that does not exist"
  "folder.an8|folder||it is a folder"
  "pipe.an8|pipe||it is not a regular file"
)
for row in "${link_rows[@]}"; do
  IFS='|' read -r link points written reason <<<"$row"
  ln -s "$points" "links/$link"
done
for row in "${link_rows[@]}"; do
  IFS='|' read -r link points written reason <<<"$row"
  for file in near-file.an8 elsewhere/far-file.an8; do
    printf 'old\r\n' >"links/$file"
  done
  run --frames 100 --output "links\\$link"
  if [ -n "$written" ]; then
    check "link $link: exit 0" test "$rc" = 0 -a -z "$err"
    check "link $link: $written holds the document" cmp -s "links/$written" "$golden/default.an8"
    for file in near-file.an8 elsewhere/far-file.an8; do
      [ "$file" = "$written" ] || check "link $link: $file kept" test "$(cat "links/$file")" = $'old\r'
    done
  else
    check "link $link: exit 1" test "$rc" = 1
    check "link $link: message" test "$err" = "wakegen-cli: cannot write \"links\\\\$link\": $reason (file error)"
    check "link $link: no file made where it points" test ! -e links/missing.an8
  fi
  check "link $link: still the same link" test "$(readlink "links/$link")" = "$points"
  check "link $link: nothing left" test -z "$(find links -name '.wakegen-*')"
done
mkdir links/sub
ln -s sub links/through
run --frames 100 --output 'links\through\wake.an8'
check "a linked folder: written into its folder" cmp -s links/sub/wake.an8 "$golden/default.an8"
check "a linked folder: still a link" test "$(readlink links/through)" = sub

# The free room on the target's drive (GetDiskFreeSpaceExW): a document too large for it is
# refused before a byte is written (a 1 MB file system needs root to mount).
if [ "$(id -u)" = 0 ] && mkdir small && mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
  printf 'old\r\n' >small/keep.an8
  run --spine-length 1000 --thread-divisions 50 --frames 500 --output 'small\keep.an8'
  check "small disk: exit 1" test "$rc" = 1
  check "small disk: message" grep -q '^wakegen-cli: the document needs at least .* free for "small\\\\keep.an8" (too large)$' err.txt
  check "small disk: old file kept" test "$(cat small/keep.an8)" = $'old\r'
  check "small disk: nothing left" only_target_left small "keep.an8 "
  umount small
else
  echo "skipped: a save on a small disk: needs root"
fi

# Standard output is binary: the document's bytes exactly, no CR put before an LF.
"$cli" --frames 100 --output - >piped.an8
check "stdout: the default document" cmp -s piped.an8 "$golden/default.an8"
"$cli" --spine-divisions 1 --spine-length 1 --thread-divisions 1 --speed 1 --frames 3 \
  --format glb --output - >piped.glb
"$cli" --spine-divisions 1 --spine-length 1 --thread-divisions 1 --speed 1 --frames 3 \
  --output file.glb
check "stdout: a .glb as the file" cmp -s piped.glb file.glb

# Against the Linux build: the answers printed, and the large wake's documents.
if [ -x "$native" ]; then
  for options in --help --version --summary "--summary --json" "--summary --frames 30 --mesh"; do
    # shellcheck disable=SC2086 # the options are words
    check "$options: what the Linux build prints" cmp -s <("$cli" $options) <("$native" $options)
  done
  large=(--spine-divisions 500 --spine-length 1000 --thread-divisions 200 --thread-length 20
    --speed 1 --frames 5000)
  for format in an8 glb; do
    "$cli" "${large[@]}" --output "large.$format"
    "$native" "${large[@]}" --output "native.$format"
    check "large wake .$format: the Linux build's bytes" cmp -s "large.$format" "native.$format"
    rm -f "large.$format" "native.$format"
  done
  "$cli" --frames 100 --mesh --first-bone 262 --output mesh.an8
  "$native" --frames 100 --mesh --first-bone 262 --output native-mesh.an8
  check "mesh: the Linux build's bytes" cmp -s mesh.an8 native-mesh.an8
else
  echo "skipped: the comparison with the Linux build needs $native (cmake --build --preset ci)"
fi

# Ctrl+C during a save: the temporary file removed, the old file kept, a status that is not
# 0 (Windows' STATUS_CONTROL_C_EXIT). Pressed in the run's console by a helper
# (GenerateConsoleCtrlEvent), and sent as wine passes a terminal's Ctrl+C on (SIGINT).
huge=(--spine-divisions 5000 --spine-length 10000 --thread-divisions 200 --thread-length 20
  --speed 1 --frames 50000)
mkdir interrupted
printf 'old\r\n' >interrupted/keep.an8
status=$(wine "$interrupt" "$win_work\\interrupted" \
  "\"$(winepath -w "$exe" 2>/dev/null)\" ${huge[*]} --output $win_work\\interrupted\\keep.an8" \
  2>/dev/null | tr -d '\r')
check "console Ctrl+C: STATUS_CONTROL_C_EXIT" test "$status" = c000013a
check "console Ctrl+C: old file kept" test "$(cat interrupted/keep.an8)" = $'old\r'
check "console Ctrl+C: nothing left" only_target_left interrupted "keep.an8 "
wine "$exe" "${huge[@]}" --output 'interrupted\keep.an8' 2>/dev/null &
pid=$!
until compgen -G 'interrupted/.wakegen-*' >/dev/null || ! kill -0 "$pid" 2>/dev/null; do
  sleep 0.01
done
kill -INT "$pid"
wait "$pid"
rc=$?
check "SIGINT: the low byte of STATUS_CONTROL_C_EXIT" test "$rc" = $((0xC000013A & 0xFF))
check "SIGINT: old file kept" test "$(cat interrupted/keep.an8)" = $'old\r'
check "SIGINT: nothing left" only_target_left interrupted "keep.an8 "

echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
