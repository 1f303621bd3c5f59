// What the page's tests and its picture share: the page's files from one folder on 127.0.0.1
// (an unused port), the system's Chromium, headless, with WebGL drawn in software, a document
// of wakegen-cli to compare a download with, and pictures of the preview's canvas.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Chromium's switches for WebGL drawn in software, on machines without a GPU.
export const kSoftwareWebGl = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--ignore-gpu-blocklist'];

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json' };

// Serves `folder`; resolves to {address, close()}.
export async function servePage(folder) {
  const root = path.resolve(folder);
  const server = createServer((request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, wanted === '/' ? 'index.html' : wanted);
    if (!file.startsWith(root + path.sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    address: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.WAKEGEN_CHROMIUM ?? '/usr/bin/chromium',
    args: kSoftwareWebGl,
  });
}

// The document `cli` writes with `args` as `name` in `folder`, as bytes.
export function cliDocument(cli, folder, args, name) {
  const output = path.join(folder, name);
  rmSync(output, { force: true });
  const run = spawnSync(cli, [...args, `--output=${output}`]);
  assert.equal(run.status, 0, run.stderr.toString());
  return readFileSync(output);
}

// A small digest of what the preview's canvas shows, how many of its pixels differ from its
// corner's colour, and the canvas's size on the page.
export function canvasPicture(page) {
  return page.evaluate(() => {
    const source = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 160;
    copy.height = 100;
    const drawing = copy.getContext('2d', { willReadFrequently: true });
    drawing.drawImage(source, 0, 0, copy.width, copy.height);
    const pixels = drawing.getImageData(0, 0, copy.width, copy.height).data;
    let drawn = 0;
    let digest = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (Math.abs(pixels[i] - pixels[0]) + Math.abs(pixels[i + 1] - pixels[1])
        + Math.abs(pixels[i + 2] - pixels[2]) > 24) {
        drawn += 1;
      }
      digest = (digest * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) >>> 0;
    }
    return { drawn, digest, width: source.clientWidth, height: source.clientHeight };
  });
}

// The canvas once it shows another picture than `before` (or after 10 s, as it is then).
export async function nextPicture(page, before) {
  let picture = before;
  for (let tries = 0; tries < 100 && picture.digest === before.digest; tries += 1) {
    await new Promise((resolve) => { setTimeout(resolve, 100); });
    picture = await canvasPicture(page);
  }
  return picture;
}
