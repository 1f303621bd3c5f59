// Reads a .glb or .gltf as any reader would: the JSON, and the float values of an accessor from
// the binary buffer (the GLB's BIN chunk, or the .gltf's embedded base64 data).
import { readFileSync } from 'node:fs';

export function readDocument(path) {
  const bytes = readFileSync(path);
  let json;
  let bin;
  if (bytes.subarray(0, 4).toString('latin1') === 'glTF') {
    const jsonLength = bytes.readUInt32LE(12);
    json = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString('utf8'));
    const binStart = 20 + jsonLength;
    bin = binStart < bytes.length
      ? bytes.subarray(binStart + 8, binStart + 8 + bytes.readUInt32LE(binStart))
      : Buffer.alloc(0);
  } else {
    json = JSON.parse(bytes.toString('utf8'));
    const uri = json.buffers?.[0]?.uri ?? '';
    bin = Buffer.from(uri.slice(uri.indexOf(',') + 1), 'base64');
  }
  return { json, bin };
}

const kComponents = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT4: 16 };

// The components of a tightly packed float accessor, in order (four for each VEC4, ...).
export function floats({ json, bin }, accessorIndex) {
  const accessor = json.accessors[accessorIndex];
  const view = json.bufferViews[accessor.bufferView];
  const start = (view.byteOffset ?? 0) + (accessor.byteOffset ?? 0);
  const values = [];
  for (let i = 0; i < accessor.count * kComponents[accessor.type]; ++i) {
    values.push(bin.readFloatLE(start + 4 * i));
  }
  return values;
}
