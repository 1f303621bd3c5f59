// Runs the Khronos glTF validator on each document named on the command line and fails when the
// report holds any error or warning; the whole report is printed then.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import validator from 'gltf-validator';

let failed = false;
for (const path of process.argv.slice(2)) {
  const bytes = new Uint8Array(await readFile(path));
  const report = await validator.validateBytes(bytes, { uri: basename(path), maxIssues: 100 });
  const { numErrors, numWarnings } = report.issues;
  if (numErrors !== 0 || numWarnings !== 0) {
    failed = true;
    console.error(`${path}: ${numErrors} errors, ${numWarnings} warnings`);
    console.error(JSON.stringify(report, null, 2));
  } else {
    console.log(`${path}: valid (${report.info.totalVertexCount ?? 0} vertices, ` +
                `${report.info.animationCount ?? 0} animations)`);
  }
}
process.exit(failed ? 1 : 0);
