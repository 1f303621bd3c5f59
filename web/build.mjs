// Builds the page into one folder from web/ and the module's two files (build/wasm/web): the
// served page (index.html, its script bundled and minified with the parts of three.js it uses,
// style.css, worker.js, wakegen.js, wakegen.wasm) and wakegen.html, the whole page in one file
// that works opened from disk: the same script with the worker and the module's bytes inside,
// the styles inline, and a policy that lets in only those.
// usage: node web/build.mjs MODULE-FOLDER OUT-FOLDER
import { build, transform } from 'esbuild';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fieldsMarkup } from './fields.js';

const web = path.dirname(fileURLToPath(import.meta.url));
const [moduleDir, out] = process.argv.slice(2);
if (!moduleDir || !out) {
  console.error('usage: node web/build.mjs MODULE-FOLDER OUT-FOLDER');
  process.exit(2);
}
mkdirSync(out, { recursive: true });

// The page's script: page.js and what it imports, three.js's licence comment kept.
async function bundle(plugins = []) {
  const result = await build({
    entryPoints: [path.join(web, 'page.js')],
    bundle: true,
    minify: true,
    format: 'esm',
    target: ['es2022'],
    legalComments: 'eof',
    write: false,
    plugins,
  });
  return result.outputFiles[0].text;
}

// index.html with the module's texts in it: the fields, their captions and help, the title.
const wakegen = await createRequire(import.meta.url)(path.resolve(moduleDir, 'wakegen.js'))(
  { wasmBinary: readFileSync(path.join(moduleDir, 'wakegen.wasm')) });
const texts = wakegen.texts();
const escape = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;')
  .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
let page = readFileSync(path.join(web, 'index.html'), 'utf8');
const fills = [
  ['<title>wakegen</title>', `<title>${escape(texts.title)}</title>`],
  ['<label id="lblIntensity" for="txtIntensity"></label>',
    `${fieldsMarkup(texts, escape)}<label id="lblIntensity" for="txtIntensity">${escape(texts.intensityCaption)}</label>`],
  ['<input id="txtIntensity" name="intensity" type="text" spellcheck="false">',
    `<input id="txtIntensity" name="intensity" type="text" value="${escape(texts.intensityText)}" spellcheck="false">`],
  ['<p id="lblSpeedHelp"></p>', `<p id="lblSpeedHelp">${escape(texts.speedHelp)}</p>`],
  ['<p id="lblSkinHelp"></p>', `<p id="lblSkinHelp">${escape(texts.skinHelp)}</p>`],
  ['<span id="lblWriteMesh"></span>', `<span id="lblWriteMesh">${escape(texts.writeMesh)}</span>`],
];

// `html` with each [from, to] of `swaps` made; a `from` it does not hold stops the build.
function swapped(html, swaps) {
  let result = html;
  for (const [from, to] of swaps) {
    if (!(typeof from === 'string' ? result.includes(from) : from.test(result))) {
      console.error(`web/build.mjs: index.html has no ${from}`);
      process.exit(1);
    }
    result = result.replace(from, () => to);
  }
  return result;
}
page = swapped(page, fills);
writeFileSync(path.join(out, 'index.html'), page);
writeFileSync(path.join(out, 'page.js'), await bundle());
for (const file of ['style.css', 'worker.js']) {
  copyFileSync(path.join(web, file), path.join(out, file));
}
for (const file of ['wakegen.js', 'wakegen.wasm']) {
  copyFileSync(path.join(moduleDir, file), path.join(out, file));
}
copyFileSync(path.join(web, 'node_modules/three/LICENSE'), path.join(out, 'three-LICENSE'));

// wakegen.html: embedded.js holds the worker (the module's loader, then worker.js) and the
// module's bytes.
const workerSource = (await transform(
  `${readFileSync(path.join(moduleDir, 'wakegen.js'), 'utf8')}\n${readFileSync(path.join(web, 'worker.js'), 'utf8')}`,
  { minify: true, target: 'es2022' })).code;
const embedding = {
  name: 'embedded',
  setup(builder) {
    builder.onLoad({ filter: /[\\/]embedded\.js$/ }, () => ({
      contents: `export const embedded = ${JSON.stringify({
        workerSource,
        wasm: readFileSync(path.join(moduleDir, 'wakegen.wasm')).toString('base64'),
      })};`,
      loader: 'js',
    }));
  },
};
const script = await bundle([embedding]);
const style = readFileSync(path.join(web, 'style.css'), 'utf8');
if (/<\/(script|style)/i.test(script + style)) {
  console.error('web/build.mjs: the script or the styles would end their element early');
  process.exit(1);
}
const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;
// Nothing but the page's own script and styles, the module compiled from its bytes, and its
// workers from blob: addresses; no address to fetch from at all.
const policy = `default-src 'none'; script-src ${hash(script)} 'wasm-unsafe-eval'; `
  + `style-src ${hash(style)}; img-src blob: data:; worker-src blob:; connect-src blob: data:`;
const html = swapped(page, [
  [/content="default-src 'self';[^"]*"/, `content="${policy}"`],
  ['<link rel="stylesheet" href="style.css">', `<style>${style}</style>`],
  ['<script type="module" src="page.js"></script>', `<script type="module">${script}</script>`],
]);
writeFileSync(path.join(out, 'wakegen.html'), html);
