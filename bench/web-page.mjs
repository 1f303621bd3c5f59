// How soon the page shows the defaults' preview in headless Chromium (software WebGL): from the
// start of the page's load to the first frame drawn with the wake, over RUNS fresh loads; and,
// as the baseline of the same run, how soon the same browser shows an empty page served the same
// way. Prints one Markdown row.
// usage: node bench/web-page.mjs PAGE-FOLDER RUNS
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, servePage } from '../tests/web/serve.mjs';

const [folder, runs = '5'] = process.argv.slice(2);
const empty = mkdtempSync(path.join(tmpdir(), 'wakegen-empty-'));
writeFileSync(path.join(empty, 'index.html'), '<!doctype html><title>empty</title><p>empty');
const page = await servePage(folder);
const blank = await servePage(empty);
const browser = await launchChromium();
const median = (values) => values.sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const drawn = [];
const baseline = [];
try {
  for (let i = 0; i < Number(runs); i += 1) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const tab = await context.newPage();
    await tab.goto(blank.address);
    baseline.push(await tab.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
    await tab.goto(page.address);
    await tab.waitForFunction(() => performance.getEntriesByName('wakegen-preview-drawn').length > 0);
    drawn.push(await tab.evaluate(() => performance.getEntriesByName('wakegen-preview-drawn')[0].startTime));
    await context.close();
  }
} finally {
  await browser.close();
  await page.close();
  await blank.close();
  rmSync(empty, { recursive: true, force: true });
}
const a = median(drawn);
const b = median(baseline);
console.log(`| the defaults' preview drawn after the page's start | ${a.toFixed(0)} ms | an empty page loaded: ${b.toFixed(0)} ms | ${(a / b).toFixed(1)} |`);
