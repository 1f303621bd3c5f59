// The page as script/web serves it (script/web-server.py, with its headers and the page's policy
// among them) in the system's Chromium: it loads, its worker runs the module, a run downloads
// the same document as wakegen-cli, and nothing breaks the policy.
// usage: WAKEGEN_PAGE=build/web WAKEGEN_CLI=build/ci/src/wakegen-cli node --test tests/web/server.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './serve.mjs';

const pageDir = process.env.WAKEGEN_PAGE;
const cli = process.env.WAKEGEN_CLI;
assert.ok(pageDir && cli, 'WAKEGEN_PAGE and WAKEGEN_CLI');
const serverScript = fileURLToPath(new URL('../../script/web-server.py', import.meta.url));

let server;
let address;
let browser;
const work = mkdtempSync(path.join(tmpdir(), 'wakegen-server-'));

before(async () => {
  server = spawn('python3', [serverScript, pageDir, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  address = await new Promise((resolve, reject) => {
    server.stdout.once('data', (line) => {
      const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(line.toString());
      if (found) {
        resolve(found[0]);
      } else {
        reject(new Error(`the server said: ${line}`));
      }
    });
    server.once('exit', (status) => reject(new Error(`the server ended with ${status}`)));
  });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(work, { recursive: true, force: true });
});

test('the page runs under the server\'s headers and its policy', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(message.text());
    }
  });
  const response = await page.goto(address);
  const meta = await page.evaluate(() => document
    .querySelector('meta[http-equiv="Content-Security-Policy"]').content.split(/\s+/).join(' '));
  assert.equal(response.headers()['content-security-policy'], meta);
  assert.equal(response.headers()['x-content-type-options'], 'nosniff');
  await page.locator('#cmdGenerate:not([disabled])').waitFor();

  const downloaded = page.waitForEvent('download');
  await page.locator('#cmdGenerate').click();
  const pathBox = page.locator('#pathDialog[open] input');
  await pathBox.waitFor();
  await pathBox.fill('wake.glb');
  await page.keyboard.press('Enter');
  const framesBox = page.locator('#framesDialog[open] input');
  await framesBox.waitFor();
  await framesBox.fill('45');
  await page.getByRole('button', { name: 'OK' }).click();
  const bytes = readFileSync(await (await downloaded).path());
  const output = path.join(work, 'wake.glb');
  const run = spawnSync(cli, ['--frames', '45', `--output=${output}`]);
  assert.equal(run.status, 0, run.stderr.toString());
  assert.ok(bytes.equals(readFileSync(output)), 'the download is wakegen-cli\'s document');
  assert.deepEqual(problems, []);
  await context.close();
});
