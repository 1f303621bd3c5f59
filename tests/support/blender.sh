# Sourced by the tests that run Debian's Blender without its window.
# headless_blender [VARIABLE=VALUE...] [BLENDER-ARGUMENTS...]: Blender with its own Python, not
# the environment's (every PYTHON* variable unset) and Debian's packages (numpy, for the glTF
# importer) on its path, in the background, from its factory settings, a failing script failing
# Blender; the variables given are set for it too.
headless_blender() {
  local python_variables=() name
  while IFS='=' read -r name _; do
    python_variables+=(-u "$name")
  done < <(env | grep -E '^PYTHON[A-Z_]*=')
  local settings=()
  while [ $# -gt 0 ] && [[ "$1" == *=* && "$1" != -* ]]; do
    settings+=("$1")
    shift
  done
  env "${python_variables[@]}" PYTHONPATH=/usr/lib/python3/dist-packages "${settings[@]}" \
    blender -b --factory-startup --python-exit-code 1 "$@"
}
