#!/usr/bin/env bash
# The manual pages and the bash completion of wakegen-cli: they render, they name every option
# of --help, they complete, and `cmake --install` puts them where man and bash look.
# usage: cli_docs_test.sh WAKEGEN_CLI BUILD_DIR SOURCE_DIR
set -u
cli=$1
build=$2
tree=$3
# shellcheck source=tests/support/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The options --help lists, read here independently of the completion's own reading.
"$cli" --help | grep -o '^  --[a-z-]*' | sed 's/^  //' | sort >help-options.txt
check "help lists options" test "$(wc -l <help-options.txt)" -ge 13

# Manual pages: man renders them without a warning; the CLI's page has every option.
render() { # page: its text as man shows it, warnings to warnings.txt
  MANPAGER=cat MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>warnings.txt
}
for page in "$build/src/wakegen-cli.1" "$build/src/wakegen.1"; do
  name=$(basename "$page" .1)
  render "$page" >"$name.txt"
  check "$name.1 renders" grep -q "^NAME" "$name.txt"
  check "$name.1 names the program" grep -qE "^ +$name - " "$name.txt"
  check "$name.1 renders without warnings" test ! -s warnings.txt
done
while read -r option; do
  check "man page has $option" grep -qe "$option" wakegen-cli.txt
done <help-options.txt
check "the window's page has its options" grep -q -- '--version' wakegen.txt
check "man page synopsis" grep -qE '^ +wakegen-cli --summary \[--json\]' wakegen-cli.txt
check "man page exit status" grep -q '^EXIT STATUS' wakegen-cli.txt

# Completion, as bash runs it: COMP_WORDS as bash splits the line ("--output=x" is three words).
complete_line() { # words of the line, the last one being completed: prints the sorted answers
  bash --norc --noprofile -c '
    source "$1" || exit 1
    program=$2
    shift 2
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _wakegen_cli "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
  ' completion "$tree/src/cli/wakegen-cli.bash" "$cli" "$@"
}
# shellcheck disable=SC2016 # the inner shell expands its own arguments
check "completion registers" bash --norc --noprofile -c \
  'source "$1" && complete -p wakegen-cli | grep -q _wakegen_cli' completion \
  "$tree/src/cli/wakegen-cli.bash"
check "complete --sp" test "$(complete_line --sp)" = "--speed --spine-divisions --spine-length "
check "complete --su" test "$(complete_line --frames 3 --su)" = "--summary "
check "complete --" test "$(complete_line --)" = "$(tr '\n' ' ' <help-options.txt)"
check "every help option completes" test "$(complete_line '')" = "$(tr '\n' ' ' <help-options.txt)"
mkdir files files/wakes
touch files/wake.an8 files/other.an8
cd files || exit 1
check "file names after --output" test "$(complete_line --output wa)" = "wake.an8 wakes "
check "file names after --output=" test "$(complete_line --output = wa)" = "wake.an8 wakes "
cd .. || exit 1
check "the formats after --format" test "$(complete_line --format '')" = "an8 glb gltf "
check "the formats after --format=" test "$(complete_line --format = gl)" = "glb gltf "
check "nothing to offer for a number" test "$(complete_line --frames '')" = " "
check "options after a value" test "$(complete_line --frames 3 --fi)" = "--first-bone "
check "missing program: no answers" test "$(cli=$work/none complete_line --sp 2>&1)" = " "

# cmake --install puts the pages and the completion where man and bash-completion look.
prefix=$work/prefix
check "install" cmake --install "$build" --prefix "$prefix" >/dev/null
check "installed wakegen-cli.1" test -s "$prefix/share/man/man1/wakegen-cli.1"
check "installed wakegen.1" test -s "$prefix/share/man/man1/wakegen.1"
check "installed completion" cmp -s "$prefix/share/bash-completion/completions/wakegen-cli" \
  "$tree/src/cli/wakegen-cli.bash"
# shellcheck disable=SC2016
check "man finds the installed page" bash -c \
  'MANPATH="$1/share/man" MANPAGER=cat man wakegen-cli | grep -q -- --spine-divisions' man "$prefix"

echo "cli docs: $passed passed, $failed failed"
[ "$failed" = 0 ]
