// The page in the system's Chromium, headless, served from build/web on 127.0.0.1: typed into by
// its labels, its downloads compared with wakegen-cli's documents of the same build.
// usage: WAKEGEN_PAGE=build/web WAKEGEN_CLI=build/ci/src/wakegen-cli node --test tests/web/page.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  canvasPicture, cliDocument as sharedCliDocument, launchChromium, nextPicture, servePage,
} from './serve.mjs';


const pageDir = process.env.WAKEGEN_PAGE;
const cli = process.env.WAKEGEN_CLI;
assert.ok(pageDir && cli, 'WAKEGEN_PAGE and WAKEGEN_CLI');

let served;
let address;
let browser;
const work = mkdtempSync(path.join(tmpdir(), 'wakegen-page-'));

before(async () => {
  served = await servePage(pageDir);
  address = served.address;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await served?.close();
  rmSync(work, { recursive: true, force: true });
});

// A fresh page, loaded and ready to generate, with `init` run before the page's own scripts;
// `outside` collects requests to other addresses.
async function openPage({ init } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  if (init !== undefined) {
    await page.addInitScript(init);
  }
  const outside = [];
  const errors = [];
  page.on('request', (request) => {
    if (!request.url().startsWith(address) && !request.url().startsWith('blob:')
      && !request.url().startsWith('data:')) {
      outside.push(request.url());
    }
  });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address);
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  return { page, context, outside, errors };
}

function cliDocument(args, name) {
  return sharedCliDocument(cli, work, args, name);
}

// Generate with the dialogs answered; the download's name and bytes.
async function generate(page, { file, frames } = {}) {
  const downloaded = page.waitForEvent('download');
  await page.locator('#cmdGenerate').click(); // "Generate", or "Done!" after a run
  const pathBox = page.locator('#pathDialog[open] input');
  await pathBox.waitFor();
  if (file !== undefined) {
    await pathBox.fill(file);
  }
  await page.keyboard.press('Enter');
  const framesBox = page.locator('#framesDialog[open] input');
  await framesBox.waitFor();
  if (frames !== undefined) {
    await framesBox.fill(frames);
  }
  await page.getByRole('button', { name: 'OK' }).click();
  const download = await downloaded;
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

test('the fields, their labels, texts and tab order are the window\'s', async () => {
  const { page, context, outside } = await openPage();
  const expected = [
    ['Spine Divisions', 'spine-divisions', '15'],
    ['Length Between Divisions', 'spine-length', '20'],
    ['Thread Divisions', 'thread-divisions', '5'],
    ['Length Between Divisions', 'thread-length', '20'],
    ['Speed (# frames/node)', 'speed', '5'],
    ['Intesity', 'intensity', 'Not Now'],
  ];
  const fields = await page.locator('#fields input').evaluateAll((inputs) => inputs.map((input) => [
    input.labels[0].textContent, input.name, input.value, input.type]));
  assert.deepEqual(fields, expected.map((field) => [...field, 'text']));
  assert.equal(await page.title(), 'Form1');
  assert.match(await page.textContent('#help'), /set the speed higher/);
  assert.match(await page.textContent('#help'), /create a square n-gon and subdivide it repeatedly/);
  assert.equal(await page.textContent('#summary'),
    '41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; last key at frame 45'
    + '. Not placed (tracks written, not drawn): threads 30\u201339');

  await page.getByLabel('Spine Divisions').focus();
  const order = [];
  for (let i = 0; i < 6; i += 1) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.name || document.activeElement.textContent));
  }
  assert.deepEqual(order, ['spine-length', 'thread-divisions', 'thread-length', 'speed', 'intensity', 'Generate']);
  assert.deepEqual(outside, []);
  await context.close();
});

test('downloads are wakegen-cli\'s documents, and the numbering goes on', async () => {
  const { page, context, outside, errors } = await openPage();
  const first = await generate(page);
  assert.equal(first.name, 'wake.an8');
  assert.ok(first.bytes.equals(cliDocument(['--frames=45'], 'first.an8')), 'run 1: the default .an8');
  assert.equal(await page.getByRole('button', { name: 'Done!' }).count(), 1);

  // Cancel in either dialog ends the run quietly: no download, the numbering unmoved.
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  await page.getByRole('button', { name: 'Done!' }).click();
  await page.locator('#pathDialog[open]').waitFor();
  assert.equal(await page.inputValue('#pathAnswer'), 'wake.an8');
  await page.keyboard.press('Escape');
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  await page.getByRole('button', { name: 'Generate' }).click();
  await page.locator('#pathDialog[open]').waitFor();
  await page.keyboard.press('Enter');
  await page.locator('#framesDialog[open]').waitFor();
  await page.getByRole('button', { name: 'Cancel' }).click();
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  assert.equal(await page.textContent('#cmdGenerate'), 'Generate');

  // Run 2 as .glb, with new texts typed by their labels, numbered from 262.
  await page.getByLabel('Thread Divisions').fill('7');
  await page.getByLabel('Speed (# frames/node)').fill(' 3 ');
  const second = await generate(page, { file: 'second.glb', frames: '60' });
  assert.equal(second.name, 'second.glb');
  assert.ok(second.bytes.equals(cliDocument(['--thread-divisions=7', '--speed= 3 ', '--frames=60',
    '--first-bone=262'], 'second.glb')), 'run 2: the .glb from bone 262');
  // Once a glTF was written, the summary line says what a glTF of the wake holds, as the
  // window's does.
  await page.waitForFunction(() => /joints? in \d+ skins?/.test(document.querySelector('#summary').textContent));
  const cliSummary = spawnSync(cli, ['--summary', '--format=glb', '--thread-divisions=7', '--speed= 3 '],
    { encoding: 'utf8' }).stdout;
  const gltfPart = cliSummary.match(/\d+ joints? in \d+ skins?/)[0];
  assert.match(await page.textContent('#summary'), new RegExp(`; ${gltfPart}`));

  // Run 3 with the mesh, as .gltf: the path dialog starts with the last name.
  await page.getByLabel('Write the mesh object01').check();
  const texts = ['--thread-divisions=7', '--speed= 3 '];
  const summary = spawnSync(cli, ['--summary', ...texts], { encoding: 'utf8' }).stdout;
  const [, bones] = summary.match(/; (\d+) bones;/);
  const [, lastKey] = summary.match(/last key at frame (\d+)/);
  await page.getByRole('button', { name: 'Done!' }).click();
  await page.locator('#pathDialog[open]').waitFor();
  assert.equal(await page.inputValue('#pathAnswer'), 'second.glb', 'the last name');
  await page.keyboard.press('Escape');
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  const third = await generate(page, { file: 'third.gltf' });
  assert.ok(third.bytes.equals(cliDocument([...texts, `--frames=${lastKey}`,
    `--first-bone=${262 + Number(bones)}`, '--mesh'], 'third.gltf')),
  'run 3: the .gltf after run 2\'s bones, for as many frames as the prompt offered');
  assert.equal(downloads, 2); // runs 2 and 3
  assert.deepEqual(outside, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('Loop and Upright reach the document, and Loop offers the shortest period', async () => {
  const { page, context, errors } = await openPage();
  await page.getByLabel('Loop').check();
  await page.getByLabel('Upright (glTF)').check();
  // The summary line says the least period, as the window's and wakegen-cli's do.
  await page.waitForFunction(() => document.querySelector('#summary').textContent
    .endsWith('; a loop needs at least 21 frames. Not placed (tracks written, not drawn): threads 30\u201339'));
  const downloaded = page.waitForEvent('download');
  await page.locator('#cmdGenerate').click();
  await page.locator('#pathDialog[open] input').fill('loop.glb');
  await page.keyboard.press('Enter');
  await page.locator('#framesDialog[open]').waitFor();
  assert.equal(await page.inputValue('#framesAnswer'), '21', 'the least period of the defaults');
  await page.getByRole('button', { name: 'OK' }).click();
  const download = await downloaded;
  assert.ok(readFileSync(await download.path()).equals(
    cliDocument(['--frames=21', '--loop', '--upright'], 'loop.glb')), 'the looped, upright .glb');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a bad field or frame count shows wakegen-cli\'s message and downloads nothing', async () => {
  const { page, context } = await openPage();
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  // As in the window, the spine divisions are read once the path is given.
  await page.getByLabel('Spine Divisions').fill('abc');
  await page.getByRole('button', { name: 'Generate' }).click();
  await page.locator('#pathDialog[open]').waitFor();
  await page.keyboard.press('Enter');
  await page.getByRole('alert').filter({ hasText: /./ }).waitFor();
  assert.equal(await page.getByRole('alert').textContent(),
    'Spine Divisions: "abc" is not a number (type mismatch)');
  assert.equal(await page.locator('dialog[open]').count(), 0, 'no frame prompt after the failure');
  assert.equal(await page.getByLabel('Spine Divisions').inputValue(), 'abc');
  assert.equal(await page.textContent('#cmdGenerate'), 'Generate');

  await page.getByLabel('Spine Divisions').fill('15');
  await page.getByRole('button', { name: 'Generate' }).click();
  await page.locator('#pathDialog[open]').waitFor();
  await page.keyboard.press('Enter');
  await page.locator('#framesDialog[open]').waitFor();
  await page.locator('#framesAnswer').fill('x');
  await page.keyboard.press('Enter');
  await page.getByRole('alert').filter({ hasText: 'frame count' }).waitFor();
  assert.equal(await page.getByRole('alert').textContent(), 'the frame count: "x" is not a number (type mismatch)');
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  assert.equal(downloads, 0);

  // The numbering did not move: the next run is the first document.
  const run = await generate(page);
  assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after.an8')));
  assert.equal(await page.getByRole('alert').textContent(), '');
  await context.close();
});

test('the preview draws the wake and moves while playing', async () => {
  const { page, context } = await openPage();
  await page.waitForFunction(() => Number(document.getElementById('frame').max) > 1);
  const first = await canvasPicture(page);
  assert.ok(first.width >= 600 && first.height >= 400, `${first.width} x ${first.height}`);
  const later = await nextPicture(page, first);
  assert.ok(later.drawn > 160, `the canvas shows the wake (${later.drawn} pixels drawn)`);
  assert.notEqual(later.digest, first.digest, 'the picture changes while playing');

  // Paused, the slider sets the frame.
  await page.getByRole('button', { name: 'Pause' }).click();
  await page.locator('#frame').fill('0');
  assert.equal(await page.textContent('#play'), 'Play');

  // A wake of more bones than its document's preview draws is drawn as lines, thinned out by
  // pairs, and still moves while playing; one past the window's million says it is too large.
  await page.getByRole('button', { name: 'Play' }).click();
  await page.getByLabel('Spine Divisions').fill('100');
  await page.getByLabel('Thread Divisions').fill('150');
  await page.getByLabel('Length Between Divisions').first().fill('100');
  await page.locator('#viewNote').filter({ hasText: 'one thread in 2 drawn' }).waitFor();
  const lines = await canvasPicture(page);
  const moved = await nextPicture(page, lines);
  assert.ok(moved.drawn > 160, `the canvas shows the lines (${moved.drawn} pixels drawn)`);
  assert.notEqual(moved.digest, lines.digest, 'the lines move while playing');
  await page.getByLabel('Length Between Divisions').first().fill('200000');
  await page.locator('#viewNote').filter({ hasText: 'Too large to draw: 60,400,252 bones (the preview draws wakes of up to 1,000,000).' }).waitFor();
  await context.close();
});

test('Cancel during a long run stops it: nothing downloaded, the numbering unmoved', async () => {
  const { page, context } = await openPage();
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  // The 4 M-bone wake: a document of about 1 GB, seconds of work, so that Cancel comes in the
  // middle of the run.
  const large = [['Spine Divisions', '500'], ['Thread Divisions', '2000'], ['Speed (# frames/node)', '1']];
  for (const [label, text] of large) {
    await page.getByLabel(label).fill(text);
  }
  await page.getByLabel('Length Between Divisions').first().fill('1000');
  await page.locator('#cmdGenerate').click();
  await page.locator('#pathDialog[open]').waitFor();
  await page.keyboard.press('Enter');
  await page.locator('#framesDialog[open]').waitFor();
  await page.locator('#framesAnswer').fill('5000');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Cancel' }).click();
  await page.locator('#cmdGenerate:not([disabled])').waitFor();
  assert.equal(await page.textContent('#cmdGenerate'), 'Generate');
  assert.equal(await page.getByRole('alert').textContent(), '');
  assert.equal(await page.getByLabel('Spine Divisions').inputValue(), '500');

  // The worker that takes over numbers from where the session stood.
  await page.getByLabel('Spine Divisions').fill('15');
  await page.getByLabel('Thread Divisions').fill('5');
  await page.getByLabel('Speed (# frames/node)').fill('5');
  await page.getByLabel('Length Between Divisions').first().fill('20');
  const run = await generate(page);
  assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-cancel.an8')));
  assert.equal(downloads, 1);
  await context.close();
});

test('a document longer than one of the module\'s parts downloads whole', async () => {
  const { page, context } = await openPage();
  const texts = [['Spine Divisions', '300'], ['Thread Divisions', '60'], ['Speed (# frames/node)', '2']];
  for (const [label, text] of texts) {
    await page.getByLabel(label).fill(text);
  }
  await page.getByLabel('Length Between Divisions').first().fill('1000');
  const run = await generate(page, { file: 'parts.an8', frames: '3000' });
  const expected = cliDocument(['--spine-divisions=300', '--spine-length=1000',
    '--thread-divisions=60', '--speed=2', '--frames=3000'], 'parts.an8');
  assert.ok(expected.length > 16 * 1024 * 1024, `${expected.length} bytes`);
  assert.equal(run.bytes.length, expected.length);
  assert.ok(run.bytes.equals(expected));
  await context.close();
});

test('Save to disk streams the document into the picked file instead of a download', async () => {
  const { page, context } = await openPage({
    // The browser's picker, as a test can answer it: a file that keeps what is written to it.
    init: () => {
      window.savedParts = [];
      window.showSaveFilePicker = async ({ suggestedName }) => ({
        name: suggestedName,
        createWritable: async () => new WritableStream({
          write(chunk) { window.savedParts.push(Array.from(chunk)); },
        }),
      });
    },
  });
  let downloads = 0;
  page.on('download', () => { downloads += 1; });
  await page.getByLabel('Save to disk…').check();
  await page.locator('#cmdGenerate').click();
  await page.locator('#pathDialog[open]').waitFor();
  await page.locator('#pathAnswer').fill('picked.glb');
  await page.keyboard.press('Enter');
  await page.locator('#framesDialog[open]').waitFor();
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Done!' }).waitFor();
  const saved = Buffer.from((await page.evaluate(() => window.savedParts)).flat());
  assert.ok(saved.equals(cliDocument(['--frames=45'], 'picked.glb')));
  assert.equal(downloads, 0);
  await context.close();
});

test('without WebGL the page still generates and says why there is no preview', async () => {
  const { page, context, errors } = await openPage({
    init: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function withoutWebGl(type, ...rest) {
        return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
      };
    },
  });
  await page.locator('#viewNote').filter({ hasText: 'needs WebGL' }).waitFor();
  const run = await generate(page, { file: 'no-webgl.gltf' });
  assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'no-webgl.gltf')));
  assert.deepEqual(errors, []);
  await context.close();
});
