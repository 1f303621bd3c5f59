# Sourced by the glTF checks that run node, with `here` this folder: ends the check when the npm
# packages its scripts import (the Khronos validator, three.js) are not installed.
if [ ! -d "$here/node_modules/gltf-validator" ] || [ ! -d "$here/node_modules/three" ]; then
  echo "the npm packages of $here are missing: run script/bootstrap" >&2
  exit 1
fi
