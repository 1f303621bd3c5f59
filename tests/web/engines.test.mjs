// The page in both browser engines, the system's Chromium and Debian's Firefox (ESR), driven by
// puppeteer-core (Firefox through WebDriver BiDi), both as served on 127.0.0.1 and as the one
// file wakegen.html opened from disk: its downloads compared with wakegen-cli's documents, a
// failure's message, Cancel, the preview drawn and moving, axe-core; and a sweep of field texts
// through the preview that checks after each that the page still answers.
// usage: WAKEGEN_PAGE=build/web WAKEGEN_CLI=build/ci/src/wakegen-cli xvfb-run -a node --test tests/web/engines.test.mjs
// (Firefox draws WebGL only in a window, hence the X server; WAKEGEN_ENGINES=chromium picks one.)
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import {
  canvasPicture, cliDocument as sharedCliDocument, kSoftwareWebGl, nextPicture, servePage,
} from './serve.mjs';
import { kPleaseReport, kWorkerStopped } from '../../web/workers.js';

const pageDir = process.env.WAKEGEN_PAGE;
const cli = process.env.WAKEGEN_CLI;
assert.ok(pageDir && cli, 'WAKEGEN_PAGE and WAKEGEN_CLI');
const engines = (process.env.WAKEGEN_ENGINES ?? 'chromium,firefox').split(',');
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const work = mkdtempSync(path.join(tmpdir(), 'wakegen-engines-'));

let served;
before(async () => {
  served = await servePage(pageDir);
});
after(async () => {
  await served?.close();
  rmSync(work, { recursive: true, force: true });
});

// The browser of `engine`, saving every download into `downloads` without asking.
function launch(engine, downloads) {
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.WAKEGEN_FIREFOX ?? '/usr/bin/firefox-esr',
      // Headless Firefox has no WebGL here; under an X server it draws in a window.
      headless: !process.env.DISPLAY,
      extraPrefsFirefox: {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
      },
    });
  }
  return puppeteer.launch({
    browser: 'chrome',
    // The browser itself: Debian's launcher script around it trips over a machine with more
    // than one /dev/shm.
    executablePath: process.env.WAKEGEN_CHROMIUM ?? '/usr/lib/chromium/chromium',
    headless: true,
    // As root (CI's user) Chromium starts only without its sandbox, as playwright starts it.
    args: [...kSoftwareWebGl, ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
}

function cliDocument(args, name) {
  return sharedCliDocument(cli, work, args, name);
}

// Resolves with `promise`'s value, or fails once `seconds` have passed: a page that stops
// answering fails its test instead of holding the run.
function within(seconds, promise, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`${what}: no answer in ${seconds} s`)), seconds * 1000);
    }),
  ]);
}

for (const engine of engines) {
  for (const where of ['served', 'file']) {
    describe(`${engine}, ${where === 'served' ? 'served on 127.0.0.1' : 'wakegen.html from file://'}`, () => {
      let browser;
      const downloads = path.join(work, `${engine}-${where}`);
      const address = () => (where === 'served' ? served.address
        : pathToFileURL(path.resolve(pageDir, 'wakegen.html')).href);

      before(async () => {
        mkdirSync(downloads, { recursive: true });
        browser = await launch(engine, downloads);
      });
      after(async () => {
        await browser?.close();
      });

      // A fresh page, ready to generate, with `init` run before the page's own scripts;
      // `outside` collects requests to any other address than the page's own.
      async function openPage({ init, initArgument, hash = '', viewport = { width: 1280, height: 800 } } = {}) {
        const context = await browser.createBrowserContext({
          downloadBehavior: { policy: 'allow', downloadPath: downloads },
        });
        const page = await context.newPage();
        await page.setViewport(viewport);
        if (init !== undefined) {
          await page.evaluateOnNewDocument(init, initArgument);
        }
        const outside = [];
        const errors = [];
        page.on('request', (request) => {
          const url = request.url();
          const own = where === 'served' ? url.startsWith(served.address) : url.startsWith('file:');
          if (!own && !url.startsWith('blob:') && !url.startsWith('data:')) {
            outside.push(url);
          }
        });
        page.on('pageerror', (error) => errors.push(error.message));
        await page.goto(address() + hash);
        await page.waitForSelector('#cmdGenerate:not([disabled])');
        return { page, context, outside, errors };
      }

      const setField = (page, name, text) => page.$eval(`#fields input[name="${name}"]`, (input, value) => {
        input.value = value;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }, text);
      const setBox = (page, id, checked) => page.$eval(`#${id}`, (box, value) => {
        if (box.checked !== value) {
          box.click();
        }
      }, checked);
      const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

      // Answers a dialog with `answer` (or what it offers) and OK.
      async function answer(page, dialog, reply) {
        await page.waitForSelector(`#${dialog}[open]`);
        if (reply !== undefined) {
          await page.$eval(`#${dialog} input`, (input, value) => { input.value = value; }, reply);
        }
        await page.keyboard.press('Enter');
      }

      // The one file the browser saved once a download is whole (no part file left).
      async function downloaded() {
        for (let tries = 0; tries < 600; tries += 1) {
          const files = readdirSync(downloads);
          if (files.length === 1 && !/\.(part|crdownload)$/.test(files[0])) {
            const file = path.join(downloads, files[0]);
            const bytes = readFileSync(file);
            if (bytes.length > 0) {
              rmSync(file);
              return { name: files[0], bytes };
            }
          }
          await new Promise((resolve) => { setTimeout(resolve, 100); });
        }
        throw new Error(`no download in ${downloads}: ${readdirSync(downloads).join(', ')}`);
      }

      // Generate with the dialogs answered; the download's name and bytes.
      async function generate(page, { file, frames } = {}) {
        rmSync(downloads, { recursive: true, force: true });
        mkdirSync(downloads);
        await page.click('#cmdGenerate');
        await answer(page, 'pathDialog', file);
        await answer(page, 'framesDialog', frames);
        return downloaded();
      }

      test('downloads are wakegen-cli\'s documents, and the numbering goes on', async () => {
        const { page, context, outside, errors } = await openPage();
        const first = await generate(page);
        assert.equal(first.name, 'wake.an8');
        assert.ok(first.bytes.equals(cliDocument(['--frames=45'], 'first.an8')), 'run 1: the default .an8');
        await page.waitForFunction(() => document.getElementById('written').textContent === 'Wrote wake.an8: 1\u00a0857 lines, 53 KB');
        assert.equal(await text(page, '#cmdGenerate'), 'Done!');

        await setField(page, 'thread-divisions', '7');
        await setField(page, 'speed', ' 3 ');
        const second = await generate(page, { file: 'second.glb', frames: '60' });
        assert.equal(second.name, 'second.glb');
        assert.ok(second.bytes.equals(cliDocument(['--thread-divisions=7', '--speed= 3 ', '--frames=60',
          '--first-bone=262'], 'second.glb')), 'run 2: the .glb from bone 262');
        // "Copy as command" puts the wakegen-cli line that writes the same document on the
        // clipboard; run by the shell, it does.
        await page.evaluate(() => {
          navigator.clipboard.writeText = async (copied) => { window.copied = copied; };
        });
        await page.click('#copyCommand');
        const command = await page.evaluate(() => window.copied);
        assert.equal(command, "wakegen-cli --spine-divisions=15 --spine-length=20 --thread-divisions=7 "
          + "--thread-length=20 '--speed= 3 ' --first-bone=262 --frames=60 --output=second.glb");
        const again = path.join(work, 'again');
        mkdirSync(again, { recursive: true });
        const shell = spawnSync('bash', ['-c', command], { cwd: again,
          env: { ...process.env, PATH: `${path.dirname(path.resolve(cli))}:${process.env.PATH}` } });
        assert.equal(shell.status, 0, shell.stderr.toString());
        assert.ok(readFileSync(path.join(again, 'second.glb')).equals(second.bytes), 'the command\'s document');
        // The address carries the texts, so that the wake can be opened again.
        assert.match(await page.evaluate(() => window.location.hash), /thread-divisions=7&thread-length=20&speed=\+3\+$/);
        assert.deepEqual(outside, []);
        assert.deepEqual(errors, []);
        await context.close();
      });

      test('a name the browser would change downloads under one that names its format', async () => {
        const { page, context } = await openPage();
        // typed, downloaded as, the format the bytes are in
        const names = [
          ['wake.glb.', 'wake.glb.an8', 'an8'],
          ['plain', 'plain.an8', 'an8'],
          ['.glb', 'wake.glb', 'glb'],
          ['folder/Upper.GLTF', 'Upper.GLTF', 'gltf'],
        ];
        let firstBone = 0;
        for (const [typed, name, format] of names) {
          const run = await generate(page, { file: typed });
          assert.equal(run.name, name, typed);
          const args = ['--frames=45', `--format=${format}`, `--first-bone=${firstBone}`];
          assert.ok(run.bytes.equals(cliDocument(args, `named.${format}`)), `${typed}: ${format} bytes`);
          firstBone += 262;
          const said = await text(page, '#written');
          assert.equal(said.includes('was typed'), name !== typed.split('/').pop(), said);
        }
        await context.close();
      });

      test('a bad text shows its message once, and the next run is the first document', async () => {
        const { page, context } = await openPage();
        await setField(page, 'spine-divisions', 'abc');
        await page.click('#cmdGenerate');
        await answer(page, 'pathDialog');
        await page.waitForFunction(() => document.getElementById('failure').textContent !== '');
        const message = 'Spine Divisions: "abc" is not a number (type mismatch)';
        assert.equal(await text(page, '#failure'), message);
        assert.equal(await page.$$eval('dialog[open]', (open) => open.length), 0);
        const shown = await page.evaluate(() => document.querySelector('main').innerText);
        assert.equal(shown.split(message).length - 1, 1, 'the message is shown once');
        await setField(page, 'spine-divisions', '15');
        const run = await generate(page);
        assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-failure.an8')));
        assert.equal(await text(page, '#failure'), '');
        await context.close();
      });

      for (const how of ['the Cancel button', 'Escape']) {
        test(`${how} stops a long run: nothing downloaded, the numbering unmoved`, async () => {
          const { page, context } = await openPage();
          rmSync(downloads, { recursive: true, force: true });
          mkdirSync(downloads);
          // The 4 M-bone wake: a document of about 1 GB, seconds of work.
          for (const [name, value] of [['spine-divisions', '500'], ['spine-length', '1000'],
            ['thread-divisions', '2000'], ['speed', '1']]) {
            await setField(page, name, value);
          }
          await page.click('#cmdGenerate');
          await answer(page, 'pathDialog');
          await answer(page, 'framesDialog', '5000');
          await page.waitForSelector('#running:not([hidden])');
          await page.waitForFunction(() => /^Writing: /.test(document.getElementById('progressText').textContent));
          if (how === 'Escape') {
            await page.keyboard.press('Escape');
          } else {
            await page.click('#cancelRun');
          }
          await page.waitForSelector('#cmdGenerate:not([disabled])');
          assert.equal(await text(page, '#cmdGenerate'), 'Generate');
          assert.equal(await text(page, '#failure'), '');
          assert.deepEqual(readdirSync(downloads), [], 'nothing downloaded');
          for (const [name, value] of [['spine-divisions', '15'], ['spine-length', '20'],
            ['thread-divisions', '5'], ['speed', '5']]) {
            await setField(page, name, value);
          }
          const run = await generate(page);
          assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-cancel.an8')));
          await context.close();
        });
      }

      test('a worker that dies fails its run with the page\'s message, and the next run works', async () => {
        const { page, context } = await openPage({
          // The first run that writes meets a worker that fails as an uncaught error would.
          init: () => {
            const RealWorker = window.Worker;
            window.Worker = class extends RealWorker {
              postMessage(message, ...rest) {
                if (message?.type === 'frames' && message.live && !window.wakegenWorkerDied) {
                  window.wakegenWorkerDied = true;
                  this.terminate();
                  this.onerror?.(new ErrorEvent('error', { message: 'Uncaught Error: out of the blue' }));
                  return;
                }
                super.postMessage(message, ...rest);
              }
            };
          },
        });
        await page.click('#cmdGenerate');
        await answer(page, 'pathDialog');
        await answer(page, 'framesDialog');
        await page.waitForSelector('#cmdGenerate:not([disabled])');
        assert.equal(await text(page, '#failure'),
          `${kWorkerStopped} (Uncaught Error: out of the blue). ${kPleaseReport}`);
        const run = await generate(page);
        assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-death.an8')));
        assert.equal(await text(page, '#failure'), '');
        await context.close();
      });

      test('a failed Save to disk… leaves the numbering where it stood', async () => {
        const { page, context } = await openPage({
          // A picker whose file cannot take the document, as a full disk would answer.
          init: () => {
            window.showSaveFilePicker = async ({ suggestedName }) => ({
              name: suggestedName,
              createWritable: async () => new WritableStream({
                write() { throw new DOMException('the disk is full', 'QuotaExceededError'); },
              }),
            });
          },
        });
        await setBox(page, 'chkSaveToDisk', true);
        await page.click('#cmdGenerate');
        await answer(page, 'pathDialog', 'full.an8');
        await answer(page, 'framesDialog');
        await page.waitForFunction(() => document.getElementById('failure').textContent !== '');
        assert.equal(await text(page, '#failure'), 'full.an8: the disk is full (file error)');
        await setBox(page, 'chkSaveToDisk', false);
        const run = await generate(page);
        assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-full.an8')), 'numbered from 0');
        await context.close();
      });

      // Chromium cannot read a Blob of 512 MiB or more, so its download would fail; the page
      // says so and offers what works instead, and "Save to disk…" writes it whole, part by
      // part. Once per engine: the document is 700 MB.
      if (where === 'served') {
        test('a document of 512 MiB or more is not handed over as a download that would fail', async () => {
          const { page, context } = await openPage();
          rmSync(downloads, { recursive: true, force: true });
          mkdirSync(downloads);
          const large = [['spine-divisions', '500'], ['spine-length', '600'],
            ['thread-divisions', '2000'], ['speed', '1']];
          for (const [name, value] of large) {
            await setField(page, name, value);
          }
          await page.click('#cmdGenerate');
          await answer(page, 'pathDialog', 'large.an8');
          await answer(page, 'framesDialog', '5000');
          await page.waitForFunction(() => document.getElementById('failure').textContent !== '',
            { timeout: 240000 });
          const instead = engine === 'chromium' ? 'tick "Save to disk…" and generate it again'
            : 'write it with wakegen-cli';
          assert.match(await text(page, '#failure'), new RegExp('^large\\.an8: this browser cannot download '
            + `a document of \\d+ MB \\(the page can hand over documents of less than 512 MiB\\); ${instead}\\.$`));
          assert.deepEqual(readdirSync(downloads), []);
          for (const [name, value] of [['spine-divisions', '15'], ['spine-length', '20'],
            ['thread-divisions', '5'], ['speed', '5']]) {
            await setField(page, name, value);
          }
          const run = await generate(page);
          assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'after-large.an8')), 'numbered from 0');
          await context.close();

          // "Save to disk…" writes it whole: the picked file (here one that counts and sums up
          // what it is given) gets wakegen-cli's bytes.
          const saving = await openPage({
            init: () => {
              window.saved = { bytes: 0, sum: 0 };
              window.showSaveFilePicker = async ({ suggestedName }) => ({
                name: suggestedName,
                createWritable: async () => new WritableStream({
                  write(chunk) {
                    // Every 4096th byte of the document, wherever the chunks start.
                    for (let i = (4096 - (window.saved.bytes % 4096)) % 4096; i < chunk.length; i += 4096) {
                      window.saved.sum = (window.saved.sum * 31 + chunk[i]) >>> 0;
                    }
                    window.saved.bytes += chunk.length;
                  },
                }),
              });
            },
          });
          for (const [name, value] of large) {
            await setField(saving.page, name, value);
          }
          await setBox(saving.page, 'chkSaveToDisk', true);
          await saving.page.click('#cmdGenerate');
          await answer(saving.page, 'pathDialog', 'large.an8');
          await answer(saving.page, 'framesDialog', '5000');
          await saving.page.waitForFunction(() => document.getElementById('written').textContent !== ''
            || document.getElementById('failure').textContent !== '', { timeout: 240000 });
          assert.equal(await text(saving.page, '#failure'), '');
          assert.match(await text(saving.page, '#written'), /^Wrote large\.an8: [\d\u00a0]+ lines, \d+ MB$/);
          const expected = cliDocument(['--spine-divisions=500', '--spine-length=600',
            '--thread-divisions=2000', '--speed=1', '--frames=5000'], 'large.an8');
          let sum = 0;
          for (let i = 0; i < expected.length; i += 4096) {
            sum = (sum * 31 + expected[i]) >>> 0;
          }
          assert.deepEqual(await saving.page.evaluate(() => window.saved), { bytes: expected.length, sum });
          rmSync(path.join(work, 'large.an8'));
          await saving.context.close();
        });
      }

      test('the address carries the fields, and the page opens with them', async () => {
        const { page, context } = await openPage({ hash: '#spine-divisions=8&speed=2&loop' });
        assert.equal(await page.$eval('[name="spine-divisions"]', (input) => input.value), '8');
        assert.equal(await page.$eval('[name="speed"]', (input) => input.value), '2');
        assert.equal(await page.$eval('[name="thread-divisions"]', (input) => input.value), '5');
        assert.equal(await page.$eval('#chkLoop', (box) => box.checked), true);
        assert.equal(await page.$eval('#chkGltfUpright', (box) => box.checked), false);
        const run = await generate(page, { file: 'hash.glb', frames: '30' });
        assert.ok(run.bytes.equals(cliDocument(['--spine-divisions=8', '--speed=2', '--loop',
          '--frames=30'], 'hash.glb')));
        await context.close();
      });

      test('the preview draws the wake and moves while playing', async () => {
        const { page, context } = await openPage();
        await page.waitForSelector('#view[data-state="drawn"]');
        const first = await canvasPicture(page);
        const later = await nextPicture(page, first);
        assert.ok(later.drawn > 160, `the canvas shows the wake (${later.drawn} pixels drawn)`);
        assert.notEqual(later.digest, first.digest, 'the picture changes while playing');
        await context.close();
      });

      // The .glb of wakegen-cli's default wake with one key time fewer than its values in
      // each channel of the first sampler's times, as a document with a key on its last frame
      // once was: three.js's mixer may never return from such a clip.
      function unplayableGlb() {
        const bytes = cliDocument(['--frames=45'], 'unplayable.glb');
        const jsonLength = bytes.readUInt32LE(12);
        const json = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString());
        json.accessors[json.animations[0].samplers[0].input].count -= 1;
        let text = JSON.stringify(json);
        text += ' '.repeat((4 - (text.length % 4)) % 4);
        const binary = bytes.subarray(20 + jsonLength);
        const header = Buffer.alloc(20);
        header.write('glTF', 0);
        header.writeUInt32LE(2, 4);
        header.writeUInt32LE(20 + text.length + binary.length, 8);
        header.writeUInt32LE(text.length, 12);
        header.write('JSON', 16);
        return Buffer.concat([header, Buffer.from(text), binary]);
      }

      test('a document three.js cannot play is shown at rest, and the page goes on', async () => {
        const { page, context, errors } = await openPage({
          // Every preview the worker writes is swapped for the unplayable document.
          init: (base64) => {
            const unplayable = Uint8Array.from(atob(base64), (letter) => letter.charCodeAt(0));
            const RealWorker = window.Worker;
            window.Worker = class extends RealWorker {
              set onmessage(handler) {
                super.onmessage = (event) => handler(event.data?.type === 'preview' && event.data.glb
                  ? { data: { ...event.data, glb: unplayable.slice().buffer } } : event);
              }
            };
          },
          initArgument: unplayableGlb().toString('base64'),
        });
        await page.waitForSelector('#view[data-state="drawn"]');
        assert.match(await text(page, '#viewNote'), /^The preview cannot play this wake's animation \(the track \S+ has \d+ key times for \d+ values\), so it shows the wake at rest\.$/);
        assert.equal(await within(10, page.evaluate(() => new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(() => resolve('answers')));
        })), 'the page'), 'answers');
        const run = await generate(page);
        assert.ok(run.bytes.equals(cliDocument(['--frames=45'], 'beside-unplayable.an8')));
        assert.deepEqual(errors, []);
        await context.close();
      });

      test('axe-core finds no violation, at a desk and on a phone', async () => {
        for (const viewport of [{ width: 1280, height: 800 },
          { width: 390, height: 844, isMobile: true, hasTouch: true }]) {
          const { page, context } = await openPage({ viewport });
          await page.evaluate(axeSource);
          const violations = await page.evaluate(async () => (await window.axe.run(document))
            .violations.map((violation) => `${violation.id}: ${violation.nodes.map((node) => node.target).join(' ')}`));
          assert.deepEqual(violations, [], `${viewport.width} x ${viewport.height}`);
          await context.close();
        }
      });

      test('on a phone the page fits the screen, its texts whole and apart', async () => {
        for (const viewport of [{ width: 390, height: 844, isMobile: true, hasTouch: true },
          { width: 1280, height: 800 }]) {
          const { page, context } = await openPage({ viewport });
          await page.click('#cmdGenerate');
          await page.waitForSelector('#pathDialog[open]');
          const layout = await page.evaluate(() => {
            const box = (element) => element.getBoundingClientRect();
            const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            const width = document.documentElement.clientWidth;
            const texts = [...document.querySelectorAll('#fields label, #fields input, #help p, #options label')];
            const cut = texts.filter((element) => element.scrollWidth > element.clientWidth + 1
              || box(element).left < 0 || box(element).right > width + 0.5).map((element) => element.id || element.textContent);
            const apart = [];
            for (let i = 0; i < texts.length; i += 1) {
              for (let j = i + 1; j < texts.length; j += 1) {
                if (!texts[i].contains(texts[j]) && !texts[j].contains(texts[i])
                  && overlaps(box(texts[i]), box(texts[j]))) {
                  apart.push(`${texts[i].id || texts[i].textContent} / ${texts[j].id || texts[j].textContent}`);
                }
              }
            }
            // A check box is touched through its label as well.
            const target = (element) => (element.type === 'checkbox' ? element.closest('label') : element);
            const small = [...document.querySelectorAll('button, input')]
              .filter((element) => element.offsetParent !== null || element.closest('dialog[open]'))
              .filter((element) => box(target(element)).height < 24 || box(target(element)).width < 24)
              .map((element) => element.id || element.textContent);
            const dialog = box(document.getElementById('pathDialog'));
            return { scroll: document.documentElement.scrollWidth - width, cut, apart, small,
              dialog: dialog.left >= 0 && dialog.right <= width, view: box(document.getElementById('canvas')).width / width };
          });
          const size = `${viewport.width} x ${viewport.height}`;
          assert.equal(layout.scroll, 0, `${size}: no horizontal scrolling`);
          assert.deepEqual(layout.cut, [], `${size}: texts whole`);
          assert.deepEqual(layout.apart, [], `${size}: texts apart`);
          assert.deepEqual(layout.small, [], `${size}: touch targets of 24 px`);
          assert.ok(layout.dialog, `${size}: the dialog inside the screen`);
          if (viewport.width < 600) {
            assert.ok(layout.view > 0.85, `${size}: the preview ${layout.view} of the width`);
          }
          await page.keyboard.press('Escape');
          await context.close();
        }
      });

      // The sweep: texts tiny to large, the spine much shorter and much longer than the
      // threads, the spine's lengths that once froze the tab (3, 5, 8, 10), a chain 3 000 bones
      // deep, texts that fail; each with Loop and Upright off and on. After each the page still
      // answers, and the preview drew the wake or says why not. Once per engine, from disk.
      if (where === 'file') {
        test('a sweep of texts through the preview never freezes the page', async () => {
          // spine divisions, spine length, thread divisions, thread length, speed
          const rows = [
            ['15', '3', '5', '20', '5'], ['15', '5', '5', '20', '5'], ['15', '8', '5', '20', '5'],
            ['15', '10', '5', '20', '5'], ['20', '20', '5', '20', '5'], ['0', '0', '0', '0', '0'],
            ['1', '1', '1', '1', '1'], ['0', '0', '2', '20', '5'], ['2', '60', '20', '20', '5'],
            ['200', '2', '3', '20', '5'], ['15', '20', '5', '20', '1'], ['15', '20', '5', '20', '7'],
            ['100', '100', '150', '20', '5'], ['0', '0', '3000', '20', '5'], ['15', '200000', '5', '20', '5'],
            ['abc', '20', '5', '20', '5'], ['-5', '20', '5', '20', '5'], ['15', '20', '5', '0.5', '5'],
          ];
          const names = ['spine-divisions', 'spine-length', 'thread-divisions', 'thread-length', 'speed'];
          const { page, context, errors } = await openPage();
          for (const row of rows) {
            for (const [loop, upright] of [[false, false], [true, false], [false, true], [true, true]]) {
              const what = `${row.join('/')}${loop ? ' loop' : ''}${upright ? ' upright' : ''}`;
              await setBox(page, 'chkLoop', loop);
              await setBox(page, 'chkGltfUpright', upright);
              for (const [i, value] of row.entries()) {
                await setField(page, names[i], value);
              }
              await within(60, page.waitForSelector('#view:not([data-state="waiting"])', { timeout: 0 }), what);
              // Two frames later the page still answers.
              const seen = await within(10, page.evaluate(() => new Promise((resolve) => {
                requestAnimationFrame(() => requestAnimationFrame(() => resolve({
                  state: document.getElementById('view').dataset.state,
                  note: document.getElementById('viewNote').textContent,
                  summary: document.getElementById('summary').textContent,
                })));
              })), what);
              assert.ok(seen.state === 'drawn' || seen.note !== '' || seen.summary !== '',
                `${what}: drawn, or a note says why not (${JSON.stringify(seen)})`);
            }
          }
          assert.deepEqual(errors, []);
          // Generate is never held up by the preview.
          assert.equal(await page.$eval('#cmdGenerate', (button) => button.disabled), false);
          await context.close();
        });
      }
    });
  }
}
