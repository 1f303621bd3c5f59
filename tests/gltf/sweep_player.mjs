// The worker of sweep_check.mjs: loads one document with three.js and plays its animation,
// answering with the problems found (none when it plays as it should).
import { readFile } from 'node:fs/promises';
import { parentPort } from 'node:worker_threads';
import { AnimationMixer, LoopOnce, Quaternion } from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

// The loader reads a .gltf's embedded data through fetch and reports progress with the
// browser's ProgressEvent, which node lacks.
globalThis.ProgressEvent ??= class ProgressEvent extends Event {
  constructor(type, init = {}) {
    super(type);
    Object.assign(this, init);
  }
};

// three.js reports a track it cannot use on the console and goes on: count that as a problem.
let logged = [];
console.error = (...words) => logged.push(words.join(' '));
console.warn = console.error;

async function check({ path, frames, fps, animated }) {
  const problems = [];
  const bytes = await readFile(path);
  const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const gltf = await new Promise((resolve, reject) => new GLTFLoader().parse(data, '', resolve, reject));
  const clip = gltf.animations.find((animation) => animation.name.startsWith('WaveIHope'));
  if ((clip !== undefined) !== animated) {
    problems.push(animated ? 'no animation where its run sets keys' : 'an animation without keys');
  }
  if (clip === undefined) {
    return problems;
  }
  const length = frames / fps;
  if (!(Math.abs(clip.duration - length) <= 1e-6 * Math.max(length, 1))) {
    problems.push(`the clip lasts ${clip.duration} s instead of ${frames} / ${fps} s`);
  }
  const times = new Set([length]);
  for (const track of clip.tracks) {
    if (track.values.length !== 4 * track.times.length) {
      problems.push(`track ${track.name}: ${track.times.length} times, ${track.values.length / 4} rotations`);
    }
    for (let k = 0; k < track.times.length; ++k) {
      if (k > 0 && !(track.times[k] > track.times[k - 1])) {
        problems.push(`track ${track.name}: key times do not increase at key ${k}`);
      }
      times.add(track.times[k]);
    }
  }
  if (!clip.validate()) {
    problems.push('three.js finds the clip invalid');
  }
  if (problems.length !== 0) {
    return problems; // playing such a clip may never return
  }
  const mixer = new AnimationMixer(gltf.scene);
  const action = mixer.clipAction(clip);
  const bones = [];
  gltf.scene.traverse((object) => object.isBone && bones.push(object));
  for (const seconds of [...times].sort((a, b) => a - b)) {
    action.reset();
    action.setLoop(LoopOnce);
    action.clampWhenFinished = true;
    action.play();
    mixer.setTime(seconds);
    for (const bone of bones) {
      const q = bone.quaternion;
      if (![q.x, q.y, q.z, q.w].every(Number.isFinite) || Math.abs(q.length() - 1) > 1e-5) {
        problems.push(`at ${seconds} s, ${bone.name} turns by (${q.toArray().join(' ')})`);
        return problems;
      }
    }
  }
  return problems;
}

parentPort.on('message', async (document) => {
  logged = [];
  let problems;
  try {
    problems = await check(document);
  } catch (error) {
    problems = [`three.js cannot load it: ${error.message ?? error}`];
  }
  parentPort.postMessage({ problems: [...problems, ...logged.map((line) => `three.js: ${line}`)] });
});
