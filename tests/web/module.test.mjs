// The page's WebAssembly module against the native wakegen-cli of the same build: the same
// documents byte for byte, the same failures, and a bone numbering that goes on between runs.
// usage: WAKEGEN_MODULE=build/wasm/web/wakegen.js WAKEGEN_CLI=build/ci/src/wakegen-cli
//        WAKEGEN_GOLDEN_DIR=tests/golden node --no-experimental-fetch --test tests/web/module.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const modulePath = process.env.WAKEGEN_MODULE;
const cli = process.env.WAKEGEN_CLI;
const goldenDir = process.env.WAKEGEN_GOLDEN_DIR;
assert.ok(modulePath && cli && goldenDir, 'WAKEGEN_MODULE, WAKEGEN_CLI and WAKEGEN_GOLDEN_DIR');

const createWakegen = createRequire(import.meta.url)(path.resolve(modulePath));
const wakegen = await createWakegen();
const work = mkdtempSync(path.join(tmpdir(), 'wakegen-web-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

const kDefaults = ['15', '20', '5', '20', '5'];
const kExample = ['1', '1', '1', '20', '1'];
const kOptions = ['--spine-divisions', '--spine-length', '--thread-divisions', '--thread-length',
  '--speed'];

// The document of a run's `result`, put together from its parts.
function takeParts(result, part) {
  const parts = [];
  for (let i = 0; i < result.parts; i += 1) {
    parts.push(Buffer.from(part(i)));
  }
  const bytes = Buffer.concat(parts);
  assert.equal(bytes.length, result.size);
  return bytes;
}

// One run of the module from where its numbering stands: {outcome, message, bytes, captions}.
function moduleRun({ texts = kDefaults, file = 'wake.an8', frames = '45', mesh = false,
  loop = false, upright = false }) {
  const captions = [];
  const result = wakegen.generate({ texts, path: file, frames, mesh, loop, upright },
    { caption: (caption) => captions.push(caption) });
  const bytes = result.outcome === 'written' ? takeParts(result, wakegen.documentPart) : null;
  wakegen.release();
  return { ...result, bytes, captions };
}

// The same run by wakegen-cli, numbering from `firstBone`: {status, message, bytes}.
function cliRun({ texts = kDefaults, file = 'wake.an8', frames = '45', mesh = false, loop = false,
  upright = false }, firstBone) {
  const output = file === '' ? '' : path.join(work, path.basename(file));
  rmSync(output || path.join(work, 'none'), { force: true });
  const args = texts.map((text, i) => `${kOptions[i]}=${text}`);
  args.push(`--frames=${frames}`, `--output=${output}`, `--first-bone=${firstBone}`);
  if (mesh) {
    args.push('--mesh');
  }
  if (loop) {
    args.push('--loop');
  }
  if (upright) {
    args.push('--upright');
  }
  const run = spawnSync(cli, args, { encoding: 'buffer' });
  const message = run.stderr.toString().replace(/^wakegen-cli: /, '').replace(/\n$/, '');
  const bytes = run.status === 0 && existsSync(output) ? readFileSync(output) : null;
  return { status: run.status, message, bytes };
}

function sameBytes(actual, expected, what) {
  assert.ok(actual !== null && expected !== null, `${what}: both wrote a document`);
  if (!actual.equals(expected)) {
    let at = 0;
    while (at < actual.length && actual[at] === expected[at]) {
      at += 1;
    }
    assert.fail(`${what}: ${actual.length} bytes against ${expected.length}, first difference at `
      + `byte ${at}: ${JSON.stringify(actual.subarray(at, at + 40).toString('latin1'))} against `
      + `${JSON.stringify(expected.subarray(at, at + 40).toString('latin1'))}`);
  }
}

const kGoldens = [
  { name: 'default.an8', run: { frames: '100' } },
  { name: 'example.an8', run: { texts: kExample, frames: '3' } },
  { name: 'example-mesh.an8', run: { texts: kExample, frames: '3', mesh: true } },
];

test('the goldens', async (t) => {
  for (const golden of kGoldens) {
    await t.test(golden.name, () => {
      wakegen.setBoneCounter(0);
      const run = moduleRun({ ...golden.run, file: golden.name });
      assert.equal(run.outcome, 'written', run.message);
      sameBytes(run.bytes, readFileSync(path.join(goldenDir, golden.name)), golden.name);
      assert.deepEqual(run.captions, ['Creating...', 'Writing...', 'Closing File...', 'Done!']);
    });
  }
});

// Documents of every format, compared with wakegen-cli's from the same texts.
const kDocuments = [
  { name: 'defaults as .glb', run: { file: 'wake.glb' } },
  { name: 'defaults as .gltf', run: { file: 'wake.gltf' } },
  { name: 'example as .gltf', run: { texts: kExample, file: 'ex.gltf', frames: '3' } },
  { name: 'upper-case extension', run: { file: 'WAKE.GLB' } },
  { name: 'no extension is .an8', run: { file: 'wake' } },
  { name: 'mesh with a .glb', run: { file: 'wake.glb', mesh: true } },
  { name: 'mesh, 200 frames', run: { frames: '200', mesh: true } },
  { name: 'Loop, .an8', run: { frames: '30', loop: true } },
  { name: 'Loop, .glb', run: { file: 'loop.glb', frames: '21', loop: true } },
  { name: 'upright .glb', run: { file: 'up.glb', upright: true } },
  { name: 'upright .gltf with Loop', run: { file: 'up.gltf', frames: '40', loop: true, upright: true } },
  { name: 'speed 3, thread length 7', run: { texts: ['15', '20', '5', '7', '3'], frames: '80' } },
  { name: 'fractional texts', run: { texts: ['4.5', '2.5', '3.5', '12.25', '2.5'], frames: '30' } },
  { name: 'texts with spaces and signs', run: { texts: [' 3 ', '+4', '5', '20', '5'], frames: '20' } },
  { name: 'thread texts that begin with a number', run: { texts: ['3', '4', '5abc', '20x', '2y'] } },
  { name: 'exponents', run: { texts: ['1e1', '2E0', '5', '2e1', '5'], file: 'e.gltf' } },
  { name: 'spine divisions 0', run: { texts: ['0', '20', '5', '20', '5'], file: 'w.glb' } },
  { name: 'spine divisions -1', run: { texts: ['-1', '20', '5', '20', '5'] } },
  { name: 'fractional texts as .gltf',
    run: { texts: ['4.5', '2.5', '3.5', '12.25', '2.5'], frames: '30', file: 'f.gltf' } },
  { name: 'negative frames', run: { frames: '-5' } },
  { name: 'fractional frame count', run: { frames: '4.5' } },
  { name: 'zero frames as .glb', run: { frames: '0', file: 'z.glb' } },
  { name: 'frames in the thousands', run: { frames: '2500', file: 'k.glb' } },
  // Large enough that the native run writes with its helper threads; the module has none.
  { name: 'large .an8', run: { texts: ['100', '400', '30', '20', '1'], frames: '1200' } },
  { name: 'large .glb', run: { texts: ['60', '200', '30', '20', '1'], frames: '600', file: 'l.glb' } },
  // Longer than one of the module's parts (16 MiB).
  { name: 'several parts as .an8', parts: 2,
    run: { texts: ['300', '1000', '60', '20', '2'], frames: '3000' } },
  { name: 'the same wake as .gltf',
    run: { texts: ['300', '1000', '60', '20', '2'], frames: '3000', file: 'p.gltf' } },
  { name: 'large .gltf', run: { texts: ['40', '100', '20', '20', '2'], frames: '300', file: 'l.gltf' } },
];

test('documents as wakegen-cli writes them', async (t) => {
  for (const { name, run, parts = 1 } of kDocuments) {
    await t.test(name, () => {
      wakegen.setBoneCounter(0);
      const made = moduleRun(run);
      const expected = cliRun(run, 0);
      assert.equal(expected.status, 0, `wakegen-cli: ${expected.message}`);
      assert.equal(made.outcome, 'written', made.message);
      assert.equal(made.path, run.file ?? 'wake.an8');
      assert.ok(made.parts >= parts, `${made.parts} parts`);
      sameBytes(made.bytes, expected.bytes, name);
    });
  }
});

// Failures at each step, with wakegen-cli's words; nothing written, the numbering unmoved.
const kFailures = [
  { name: 'spine divisions not a number', run: { texts: ['abc', '20', '5', '20', '5'] } },
  { name: 'spine length empty', run: { texts: ['15', '', '5', '20', '5'] } },
  { name: 'frame count not a number', run: { frames: 'x' } },
  { name: 'frame count empty', run: { frames: '' } },
  { name: 'frame count too large', run: { frames: '99999999999' } },
  { name: 'no file path', run: { file: '' } },
  { name: 'spine too long to number', run: { texts: ['2147483647', '20', '5', '20', '5'] } },
  { name: 'a period too short for Loop', run: { frames: '20', loop: true } },
];

test('failures as wakegen-cli reports them', async (t) => {
  for (const { name, run } of kFailures) {
    await t.test(name, () => {
      wakegen.setBoneCounter(262);
      const made = moduleRun(run);
      const expected = cliRun(run, 262);
      assert.equal(expected.status, 1, `wakegen-cli exits 1 (${expected.message})`);
      assert.equal(made.outcome, 'failed');
      assert.equal(made.message, expected.message);
      assert.equal(made.bytes, null);
      assert.equal(wakegen.boneCounter(), 262);
      assert.equal(made.captions.at(-1) ?? 'Generate', 'Generate');
    });
  }
});

test('a wake too large for the module fails with the page\'s memory', () => {
  wakegen.setBoneCounter(0);
  const made = moduleRun({ texts: ['15', '1e9', '5', '20', '5'], frames: '3' });
  assert.equal(made.outcome, 'failed');
  assert.match(made.message, /^the run needs at least \d+ MB of memory for 2000000001 threads, more than the \d+ MB of memory available to the page \(too large\)$/);
  assert.equal(wakegen.boneCounter(), 0);
});

test('the numbering goes on from run to run, and only a written run moves it', () => {
  wakegen.setBoneCounter(0);
  const first = moduleRun({ frames: '100' });
  sameBytes(first.bytes, readFileSync(path.join(goldenDir, 'default.an8')), 'run 1');
  assert.equal(wakegen.boneCounter(), 262);

  assert.equal(moduleRun({ frames: 'x' }).outcome, 'failed');
  const cancelled = wakegen.generate({ texts: kDefaults, path: 'wake.an8', frames: null, mesh: false }, {});
  assert.equal(cancelled.outcome, 'cancelled');
  assert.equal(wakegen.generate({ texts: kDefaults, path: null, frames: null, mesh: false }, {}).outcome,
    'cancelled');
  assert.equal(wakegen.boneCounter(), 262);

  const second = moduleRun({ file: 'second.glb' });
  sameBytes(second.bytes, cliRun({ file: 'second.glb' }, 262).bytes, 'run 2 as .glb');
  const third = moduleRun({ mesh: true });
  sameBytes(third.bytes, cliRun({ mesh: true }, 524).bytes, 'run 3 with the mesh');
  assert.equal(wakegen.boneCounter(), 786);
});

// A listener with part() takes the document as it is written, part by part, and the module
// keeps none of it; each run's parts go to that run's listener, also when the session's earlier
// runs had listeners of their own. A run that ends otherwise has handed what it wrote so far,
// which the page drops: the numbering does not move.
test('a listener with part() takes the document as it is written', () => {
  wakegen.setBoneCounter(0);
  const runWithParts = (request, stopAfterParts) => {
    const parts = [];
    const result = wakegen.generate({ texts: kDefaults, mesh: false, ...request }, {
      part: (bytes) => parts.push(Buffer.from(bytes)),
      progress: () => stopAfterParts === undefined || parts.length < stopAfterParts,
    });
    return { result, bytes: Buffer.concat(parts), parts: parts.length };
  };
  // Over 16 MiB: two parts, the second at the close.
  const large = ['300', '1000', '60', '20', '2'];
  const first = runWithParts({ texts: large, path: 'large.an8', frames: '3000' });
  assert.equal(first.result.outcome, 'written');
  assert.equal(first.result.parts, 0, 'the module keeps no part');
  assert.equal(first.result.handedParts, first.parts);
  assert.ok(first.parts >= 2, `${first.parts} parts`);
  assert.equal(first.bytes.length, first.result.size);
  const expected = cliRun({ texts: large, file: 'large.an8', frames: '3000' }, 0).bytes;
  sameBytes(first.bytes, expected, 'the large .an8 in parts');
  const counter = wakegen.boneCounter();

  const second = runWithParts({ path: 'second.glb', frames: '45' });
  assert.equal(second.result.handedParts, 1);
  sameBytes(second.bytes, cliRun({ file: 'second.glb' }, counter).bytes, 'the next run\'s .glb');
  const afterSecond = wakegen.boneCounter();

  const stopped = runWithParts({ texts: large, path: 'stopped.an8', frames: '3000' }, 1);
  assert.equal(stopped.result.outcome, 'cancelled');
  assert.equal(stopped.parts, 1, 'the part written before the stop');
  assert.equal(wakegen.boneCounter(), afterSecond);

  // A listener that throws (the page out of memory for a Blob): the error passes through the
  // run, which leaves the session as a failed run does, and the next run is whole.
  assert.throws(() => wakegen.generate({ texts: large, path: 'thrown.an8', frames: '3000' }, {
    part: () => { throw new RangeError('no room for the part'); },
  }), /no room for the part/);
  assert.equal(wakegen.boneCounter(), afterSecond);
  const after = runWithParts({ path: 'after.an8', frames: '45' });
  assert.equal(after.result.outcome, 'written');
  sameBytes(after.bytes, cliRun({}, afterSecond).bytes, 'the run after the thrown one');
});

test('the summary line is wakegen-cli\'s, with the window\'s threads left out', async (t) => {
  const cases = [
    { name: 'defaults', texts: kDefaults, counter: 0,
      unplaced: '. Not placed (tracks written, not drawn): threads 30\u201339' },
    { name: 'example', texts: kExample, counter: 262, unplaced: '' },
    { name: 'a short spine', texts: ['3', '20', '5', '20', '5'], counter: 0,
      unplaced: '. Not placed (tracks written, not drawn): threads 6\u201339' },
    { name: 'no keys', texts: ['15', '20', '0', '20', '5'], counter: 0 },
    { name: 'a bad field', texts: ['15', 'x', '5', '20', '5'], counter: 0 },
  ];
  for (const { name, texts, counter, unplaced } of cases) {
    await t.test(name, () => {
      const summary = wakegen.summary(texts, counter, {});
      const args = texts.map((text, i) => `${kOptions[i]}=${text}`);
      const run = spawnSync(cli, ['--summary', `--first-bone=${counter}`, ...args], { encoding: 'utf8' });
      if (run.status === 0) {
        assert.equal(summary.text, run.stdout.split('\n')[0]);
        if (unplaced !== undefined) {
          assert.equal(summary.unplaced, unplaced);
        }
      } else {
        assert.equal(summary.error, run.stderr.replace(/^wakegen-cli: /, '').trim());
      }
    });
  }
});

test('the preview is the .glb a download would be, and leaves the session alone', () => {
  wakegen.setBoneCounter(262);
  const result = wakegen.preview(kDefaults, 262, '45', {});
  assert.equal(result.outcome, 'written', result.message);
  sameBytes(takeParts(result, wakegen.previewPart), cliRun({ file: 'p.glb' }, 262).bytes, 'preview');
  assert.equal(wakegen.boneCounter(), 262);
});

// The page's Generate a step at a time (startRun, then answerPath, then answerFrames, with its
// prompts between them; `lastStep` is the one the run ends at) ends as one generate() call with the same answers does: at the same
// step, with the same message and captions, the same document, and the numbering moved alike.
test('a run a step at a time is the run generate() makes', () => {
  const kSteps = [
    { name: 'written .an8', texts: kDefaults, path: 'wake.an8', frames: '45', lastStep: 3 },
    { name: 'written .glb with Loop', texts: kDefaults, path: 'loop.glb', frames: '30', loop: true,
      lastStep: 3 },
    { name: 'written with the mesh', texts: kExample, path: 'mesh.an8', frames: '3', mesh: true,
      lastStep: 3 },
    { name: 'a bad spine length fails first', texts: ['15', 'x', '5', '20', '5'], path: 'w.an8',
      frames: '45', lastStep: 1 },
    { name: 'no path fails at the path', texts: kDefaults, path: '', frames: '45', lastStep: 2 },
    { name: 'a bad spine division fails after the path', texts: ['x', '20', '5', '20', '5'],
      path: 'w.an8', frames: '45', lastStep: 2 },
    { name: 'the path cancelled', texts: kDefaults, path: null, frames: '45', lastStep: 2 },
    { name: 'a bad frame count', texts: kDefaults, path: 'w.an8', frames: 'x', lastStep: 3 },
    { name: 'the frames cancelled', texts: kDefaults, path: 'w.an8', frames: null,
      lastStep: 3 },
    { name: 'a loop too short', texts: kDefaults, path: 'w.an8', frames: '2', loop: true,
      lastStep: 3 },
  ];
  for (const row of kSteps) {
    const options = { mesh: row.mesh ?? false, loop: row.loop ?? false, upright: false };
    const request = { texts: row.texts, ...options };
    const whole = { captions: [] };
    wakegen.setBoneCounter(7);
    const one = wakegen.generate({ ...request, path: row.path, frames: row.frames },
      { caption: (caption) => whole.captions.push(caption) });
    whole.bytes = one.outcome === 'written' ? takeParts(one, wakegen.documentPart) : null;
    whole.counter = wakegen.boneCounter();
    wakegen.release();

    wakegen.setBoneCounter(7);
    const captions = [];
    const listener = { caption: (caption) => captions.push(caption) };
    let reply = wakegen.startRun(request, listener);
    const steps = [reply.outcome];
    if (reply.outcome === 'path') {
      reply = wakegen.answerPath(row.path, listener);
      steps.push(reply.outcome);
      if (reply.outcome === 'frames') {
        const summary = wakegen.summary(row.texts, 7, options);
        const offer = row.loop ? summary.leastLoopPeriod : summary.lastKeyFrame;
        assert.equal(reply.hasOffer ? reply.offer : undefined, offer,
          `${row.name}: the frame prompt's offer`);
        reply = wakegen.answerFrames(row.frames, listener);
      }
    }
    assert.equal(reply.outcome, one.outcome, row.name);
    assert.equal(reply.message, one.message, row.name);
    assert.deepEqual(captions, whole.captions, `${row.name}: the captions`);
    assert.equal(wakegen.boneCounter(), whole.counter, `${row.name}: the numbering`);
    assert.equal(steps.length + (steps.at(-1) === 'frames' ? 1 : 0), row.lastStep,
      `${row.name}: the step it ends at`);
    if (one.outcome === 'written') {
      sameBytes(takeParts(reply, wakegen.documentPart), whole.bytes, row.name);
      wakegen.release();
    }
  }
  // A step with no run under way is the page's own fault, told as the program's.
  const lost = wakegen.answerFrames('45', {});
  assert.equal(lost.outcome, 'failed');
  assert.match(lost.message, /^the program went wrong: no run is under way \(internal error\)\n/);
});
