// The tab's memory while the page makes the large wake (500/1000/200/20/1, 5000 frames) and hands
// it to the download, in headless Chromium: the peak resident memory (VmHWM) of the tab's
// renderer process, where the page and the module's worker run, against the document's size.
// A fresh browser for each document, so that each peak is that document's. For comparison, the
// same peak for the defaults' document. Prints Markdown rows.
// usage: node bench/web-memory.mjs PAGE-FOLDER
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { launchChromium, servePage } from '../tests/web/serve.mjs';

const [folder] = process.argv.slice(2);
const page = await servePage(folder);

// The process ids under `root`, found by their parents in /proc.
function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // the process ended meanwhile
    }
  }
  const found = [];
  const queue = [root];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

// The largest peak resident memory (bytes) of the renderer processes under this node process.
function rendererPeak() {
  let peak = 0;
  for (const pid of descendants(process.pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('--type=renderer')) {
        continue;
      }
      const status = readFileSync(`/proc/${pid}/status`, 'latin1');
      peak = Math.max(peak, Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) * 1024);
    } catch {
      // the process ended meanwhile
    }
  }
  return peak;
}

// Generates `texts` with `frames` into `file` in a fresh browser; the renderer's peak and the
// downloaded document's size.
async function measure(texts, file, frames) {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const tab = await context.newPage();
    await tab.goto(page.address);
    await tab.locator('#cmdGenerate:not([disabled])').waitFor();
    const spine = tab.getByLabel('Length Between Divisions');
    await tab.getByLabel('Spine Divisions').fill(texts[0]);
    await spine.first().fill(texts[1]);
    await tab.getByLabel('Thread Divisions').fill(texts[2]);
    await spine.last().fill(texts[3]);
    await tab.getByLabel('Speed (# frames/node)').fill(texts[4]);
    const downloaded = tab.waitForEvent('download', { timeout: 300000 });
    await tab.locator('#cmdGenerate').click();
    await tab.locator('#pathDialog[open] input').fill(file);
    await tab.keyboard.press('Enter');
    await tab.locator('#framesDialog[open] input').fill(frames);
    await tab.keyboard.press('Enter');
    const download = await downloaded;
    const size = statSync(await download.path()).size;
    return { peak: rendererPeak(), size };
  } finally {
    await browser.close();
  }
}

const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
try {
  const defaults = await measure(['15', '20', '5', '20', '5'], 'defaults.an8', '50');
  console.log(`| the defaults' .an8 (${mb(defaults.size)}) | ${mb(defaults.peak)} | | |`);
  for (const file of ['large.an8', 'large.glb']) {
    const large = await measure(['500', '1000', '200', '20', '1'], file, '5000');
    console.log(`| the large wake's ${file.slice(5)} | ${mb(large.peak)} | document ${mb(large.size)} | ${(large.peak / large.size).toFixed(2)} |`);
  }
} finally {
  await page.close();
}
