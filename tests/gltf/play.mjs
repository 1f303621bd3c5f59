// Loads a .glb with three.js's GLTFLoader, plays the animation WaveIHope and compares the world
// positions of chosen joints and bone tips with the expected ones in a JSON file:
//   { "fps": 24, "animated": true, "bones": [ { "name": "...", "length": L,
//       "frames": [ { "frame": f, "joint": [x, y, z], "tip": [x, y, z] } ] } ] }
// A position passes within 1e-4 of the bone's length (at least 1e-4 for a bone of length 0).
import { readFile } from 'node:fs/promises';
import { AnimationMixer, LoopOnce, PropertyBinding, Vector3 } from 'three';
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

const clip = gltf.animations.find((animation) => animation.name === 'WaveIHope');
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

const problems = [];
let checked = 0;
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
  problems.push(expected.animated ? 'no animation named "WaveIHope"'
                                  : 'an animation where no bone has keys');
}
if (problems.length !== 0) {
  console.error(`${documentPath}: ${problems.length} of ${checked} positions differ`);
  console.error(problems.slice(0, 20).join('\n'));
  process.exit(1);
}
console.log(`${documentPath}: ${checked} positions as expected`);
