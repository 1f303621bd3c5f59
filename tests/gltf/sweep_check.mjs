// Reads a list of glTF documents ("FRAMES FPS ANIMATED PATH" a line, ANIMATED yes or no, as
// frame_sweep.sh writes it) and checks each: the Khronos validator must report neither errors
// nor warnings, and three.js must load it, find the animation exactly where one is expected, and
// play it to every key time and to the clip's end, the clip lasting
// FRAMES / FPS seconds, each track with as many rotations as times, increasing times, and every
// joint's rotation a unit quaternion on the way. three.js plays in a worker thread watched from
// here: a document that makes it hang fails after a while, and the next one gets a new worker.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import { Worker } from 'node:worker_threads';
import validator from 'gltf-validator';

const kPlayLimitMs = 60000; // far beyond what playing one small document takes

const listing = await readFile(process.argv[2], 'utf8');
const documents = listing.trim().split('\n').map((line) => {
  const [, frames, fps, animated, path] = line.match(/^(\S+) (\S+) (yes|no) (.*)$/);
  return { path, frames: Number(frames), fps: Number(fps), animated: animated === 'yes' };
});

let worker;
let pending;
function startWorker() {
  worker = new Worker(new URL('./sweep_player.mjs', import.meta.url));
  worker.on('message', (reply) => pending?.(reply));
  worker.on('error', (error) => {
    // The worker is gone: answer for the document it was playing and start another.
    const failedOne = pending;
    startWorker();
    failedOne?.({ problems: [`the player failed: ${error.message}`] });
  });
}
function play(document) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      pending = undefined;
      worker.terminate();
      startWorker();
      resolve({ problems: ['three.js did not finish playing it: it hangs'] });
    }, kPlayLimitMs);
    pending = (reply) => {
      clearTimeout(timer);
      pending = undefined;
      resolve(reply);
    };
    worker.postMessage(document);
  });
}

startWorker();
let failed = 0;
for (const document of documents) {
  const bytes = new Uint8Array(await readFile(document.path));
  const report = await validator.validateBytes(bytes, { uri: basename(document.path), maxIssues: 20 });
  // Severity 0 is an error, 1 a warning (2 and 3 are information and hints).
  const problems = report.issues.messages
    .filter((issue) => issue.severity <= 1)
    .map((issue) => `validator: ${issue.code}: ${issue.message} (${issue.pointer ?? ''})`);
  problems.push(...(await play(document)).problems);
  if (problems.length !== 0) {
    ++failed;
    console.error(`${basename(document.path)}: ${problems.slice(0, 5).join('; ')}`);
  }
}
await worker.terminate();
console.log(`sweep: ${documents.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
