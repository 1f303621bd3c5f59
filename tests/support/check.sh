# The checks the end-to-end test scripts share; sourced, with passed and failed counting them.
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

only_target_left() { # the folder holds exactly the expected files: no temporary file stays
  [ "$(ls -A "$1" | sort | tr '\n' ' ')" = "$2" ]
}
