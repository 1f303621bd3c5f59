# The frame of the shell tests, sourced by them: a scratch folder to work in, removed at the end
# (even when a test left it read-only), and check, which counts what passes and names what fails.
# shellcheck shell=bash disable=SC2034 # passed and failed are read by the test that sources this
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0
failed=0

check() { # name, then a command that must succeed
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}
