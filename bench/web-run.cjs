// One run of the page's WebAssembly module in node: the wake given by the arguments, handed out
// of the module's memory part by part as the page's runs hand it. Prints the seconds the run took once the module
// was loaded, and the document's size.
// usage: node --no-experimental-fetch bench/web-run.cjs MODULE FILE FRAMES SPINE-DIVS SPINE-LEN THR-DIV THR-LEN SPEED
'use strict';
const path = require('node:path');

const [modulePath, file, frames, ...texts] = process.argv.slice(2);
require(path.resolve(modulePath))().then((wakegen) => {
  const start = process.hrtime.bigint();
  // The parts are taken as the page's worker takes them: each copied out once full.
  const parts = [];
  const result = wakegen.generate({ texts, path: file, frames, mesh: false },
    { part: (bytes) => parts.push(Buffer.from(bytes)) });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (result.outcome !== 'written') {
    console.error(`web-run: ${result.message}`);
    process.exit(1);
  }
  console.log(`${seconds.toFixed(3)} ${result.size}`);
});
