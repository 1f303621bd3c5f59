// Loads a .glb with three.js's GLTFLoader, plays the animation WaveIHope and compares the world
// positions of chosen joints and bone tips with the expected ones in a JSON file:
//   { "fps": 24, "frames": 100, "animated": true, "clip": "WaveIHope", "upright": false, "quads": Q,
//     "rowHeights": H, "restMin": [x, y, z], "restMax": [x, y, z],
//     "bones": [ { "name": "...", "length": L,
//       "frames": [ { "frame": f, "joint": [x, y, z], "tip": [x, y, z] } ] } ] }
// A position passes within 1e-4 of the bone's length (at least 1e-4 for a bone of length 0).
// Before the animation plays, the surface (where quads join its rows into triangles: three.js
// does not skin points) is checked at rest as three.js skins it: it spans the
// expected bounds (on the ground plane, or upright), every normal is of unit length and faces up
// (+Y, or +Z upright) as the triangles' winding does, the texture coordinates lie in 0..1 and span it (along the spine only
// where the rows lie at more than one height), and the material "wake" shows both sides. The
// clip and each of its tracks last the frame count.
import { readFile } from 'node:fs/promises';
import { AnimationMixer, DoubleSide, LoopOnce, PropertyBinding, Vector3, Vector4 } from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const [documentPath, expectedPath] = process.argv.slice(2);
const bytes = await readFile(documentPath);
const expected = JSON.parse(await readFile(expectedPath, 'utf8'));

const gltf = await new Promise((resolve, reject) => {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  new GLTFLoader().parse(buffer, '', resolve, reject);
});

// The animation binds each track to its node by name, which three.js looks up by walking the
// whole scene: quadratic in the bones. The same lookup through a table keeps large wakes fast.
const byName = new Map();
gltf.scene.traverse((object) => byName.set(object.name, object));
const findNode = PropertyBinding.findNode;
PropertyBinding.findNode = (root, name) =>
  (root === gltf.scene ? byName.get(name) : undefined) ?? findNode(root, name);

const problems = [];
let checked = 0;

// The surface at rest.
gltf.scene.updateMatrixWorld(true);
const meshes = [];
gltf.scene.traverse((object) => object.isSkinnedMesh && meshes.push(object));
const up = expected.upright ? new Vector3(0, 0, 1) : new Vector3(0, 1, 0);
const extent = Math.max(...expected.restMax.map((v, k) => Math.abs(v - expected.restMin[k])), 1);
const restTolerance = 1e-5 * extent;
const restMin = new Vector3(Infinity, Infinity, Infinity);
const restMax = new Vector3(-Infinity, -Infinity, -Infinity);
const uvMin = [Infinity, Infinity];
const uvMax = [-Infinity, -Infinity];
let vertices = 0;
for (const mesh of meshes) {
  const { position, normal, uv } = mesh.geometry.attributes;
  if (normal === undefined || uv === undefined) {
    problems.push(`mesh "${mesh.name}" without ${normal === undefined ? 'normals' : 'texture coordinates'}`);
    continue;
  }
  if (mesh.material.name !== 'wake' || mesh.material.side !== DoubleSide) {
    problems.push(`mesh "${mesh.name}": material "${mesh.material.name}" is not the double-sided "wake"`);
  }
  const points = [];
  for (let i = 0; i < position.count; ++i, ++vertices) {
    const point = new Vector3().fromBufferAttribute(position, i);
    mesh.applyBoneTransform(i, point);
    points.push(point);
    restMin.min(point);
    restMax.max(point);
    const given = new Vector3().fromBufferAttribute(normal, i);
    const skinned = new Vector4(given.x, given.y, given.z, 0);
    mesh.applyBoneTransform(i, skinned);
    const facing = new Vector3(skinned.x, skinned.y, skinned.z);
    checked += 2;
    if (!(Math.abs(given.length() - 1) <= 1e-6)) {
      problems.push(`vertex ${i} of "${mesh.name}": normal of length ${given.length()}`);
    }
    if (!(facing.distanceTo(up) <= 1e-5)) {
      problems.push(`vertex ${i} of "${mesh.name}": normal (${facing.toArray().join(' ')}) at rest, not up`);
    }
    for (let k = 0; k < 2; ++k) {
      const value = uv.getComponent(i, k);
      uvMin[k] = Math.min(uvMin[k], value);
      uvMax[k] = Math.max(uvMax[k], value);
    }
  }
  // The winding makes the top the front: each triangle of some area faces up.
  const index = mesh.geometry.index;
  for (let t = 0; index !== null && t + 2 < index.count; t += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => points[index.getX(t + k)]);
    const face = new Vector3().subVectors(b, a).cross(new Vector3().subVectors(c, a));
    ++checked;
    if (face.length() > restTolerance * restTolerance && !(face.dot(up) > 0)) {
      problems.push(`triangle ${t / 3} of "${mesh.name}" faces (${face.normalize().toArray().join(' ')}), not up`);
    }
  }
}
if ((meshes.length !== 0) !== (expected.quads !== 0)) {
  problems.push(`${meshes.length} skinned meshes where the surface has ${expected.quads} quads`);
}
if (vertices !== 0) {
  const wanted = [new Vector3(...expected.restMin), new Vector3(...expected.restMax)];
  if (!(restMin.distanceTo(wanted[0]) <= restTolerance && restMax.distanceTo(wanted[1]) <= restTolerance)) {
    problems.push(`the surface at rest spans (${restMin.toArray().join(' ')})..(${restMax.toArray().join(' ')}) ` +
                  `instead of (${expected.restMin.join(' ')})..(${expected.restMax.join(' ')})`);
  }
  // Lying, the sheet is flat in Y; upright, in Z.
  const flat = expected.upright ? restMax.z - restMin.z : restMax.y - restMin.y;
  if (!(flat <= restTolerance)) {
    problems.push(`the surface at rest is ${flat} thick across the ${expected.upright ? 'Z' : 'Y'} axis`);
  }
  const vSpan = expected.rowHeights > 1 ? [0, 1] : [0, 0];
  if (uvMin[0] !== 0 || uvMax[0] !== 1 || uvMin[1] !== vSpan[0] || uvMax[1] !== vSpan[1]) {
    problems.push(`texture coordinates span (${uvMin.join(' ')})..(${uvMax.join(' ')}) ` +
                  `instead of (0 ${vSpan[0]})..(1 ${vSpan[1]})`);
  }
}

const clipName = expected.clip;
const clip = gltf.animations.find((animation) => animation.name === clipName);
const mixer = new AnimationMixer(gltf.scene);
const action = clip === undefined ? undefined : mixer.clipAction(clip);
// Plays the animation to `seconds` from its start, once, held at its end (a sequence does not
// wrap around).
function poseAt(seconds) {
  if (action !== undefined) {
    action.reset();
    action.setLoop(LoopOnce);
    action.clampWhenFinished = true;
    action.play();
  }
  mixer.setTime(seconds);
}

for (const bone of expected.bones) {
  // The loader names its objects with the names made safe for animation bindings.
  const node = byName.get(PropertyBinding.sanitizeNodeName(bone.name));
  if (node === undefined) {
    problems.push(`no node named "${bone.name}"`);
    continue;
  }
  const tolerance = Math.max(1e-4 * bone.length, 1e-4);
  for (const key of bone.frames) {
    poseAt(key.frame / expected.fps);
    node.updateWorldMatrix(true, false);
    const joint = node.getWorldPosition(new Vector3());
    const tip = new Vector3(0, bone.length, 0).applyMatrix4(node.matrixWorld);
    for (const [what, actual, wanted] of [['joint', joint, key.joint], ['tip', tip, key.tip]]) {
      const error = actual.distanceTo(new Vector3(...wanted));
      ++checked;
      if (!(error <= tolerance)) {
        problems.push(`"${bone.name}" ${what} at frame ${key.frame}: ` +
                      `(${actual.toArray().join(' ')}) instead of (${wanted.join(' ')})`);
      }
    }
  }
}
if ((clip !== undefined) !== expected.animated) {
  problems.push(expected.animated ? `no animation named "${clipName}"`
                                  : 'an animation where no bone has keys');
}
// The clip lasts the frame count: every channel holds its last value to the end.
if (clip !== undefined) {
  const length = expected.frames / expected.fps;
  ++checked;
  if (!(Math.abs(clip.duration - length) <= 1e-6 * Math.max(length, 1))) {
    problems.push(`the clip lasts ${clip.duration} s instead of ${expected.frames} / ${expected.fps} s`);
  }
  for (const track of clip.tracks) {
    const last = track.times[track.times.length - 1];
    if (!(Math.abs(last - length) <= 1e-6 * Math.max(length, 1))) {
      problems.push(`track ${track.name} ends at ${last} s instead of ${length} s`);
      break;
    }
  }
}
if (problems.length !== 0) {
  console.error(`${documentPath}: ${problems.length} of ${checked} positions differ`);
  console.error(problems.slice(0, 20).join('\n'));
  process.exit(1);
}
console.log(`${documentPath}: ${checked} positions as expected`);
