// Checks what `wakegen-cli --summary --json` says of a glTF against each document named after
// it, read back from the document: the joints (nodes any skin names), the skins, the clip (the
// last key time any sampler holds) and the frame of the wake's last key; and every node's name:
// letters, digits and underscores, starting with a letter, unique in the document.
// usage: node summary_check.mjs SUMMARY.json DOCUMENT...
import { readFileSync } from 'node:fs';
import { floats, readDocument } from './document.mjs';

const summary = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const problems = [];
for (const path of process.argv.slice(3)) {
  const document = readDocument(path);
  const { json } = document;
  const names = new Set();
  for (const node of json.nodes ?? []) {
    if (!/^[A-Za-z][A-Za-z0-9_]*$/.test(node.name ?? '')) {
      problems.push(`${path}: node name "${node.name}" is not letters, digits and underscores`);
    }
    if (names.has(node.name)) {
      problems.push(`${path}: two nodes named "${node.name}"`);
    }
    names.add(node.name);
  }
  const joints = new Set((json.skins ?? []).flatMap((skin) => skin.joints));
  // The clip ends at the last key of any channel. A channel whose last key repeats the value
  // of the one before only holds it to that end: the wake's last key is the one before.
  let clipEnd = null;
  let lastWaveTime = null;
  const later = (a, b) => (a === null ? b : Math.max(a, b));
  for (const sampler of json.animations?.[0]?.samplers ?? []) {
    const times = floats(document, sampler.input);
    const values = floats(document, sampler.output);
    let last = times.length - 1;
    clipEnd = later(clipEnd, times[last]);
    const value = (k) => values.slice(4 * k, 4 * k + 4).join();
    if (last > 0 && value(last) === value(last - 1)) {
      --last;
    }
    lastWaveTime = later(lastWaveTime, times[last]);
  }
  const fps = json.animations?.[0]?.extras?.framesPerSecond;
  const lastFrame = lastWaveTime === null ? null : Math.round(lastWaveTime * fps);
  const compare = (what, said, held) => {
    if (said !== held) {
      problems.push(`${path}: the summary says ${what} ${said}, the document holds ${held}`);
    }
  };
  compare('joints', summary.joints, joints.size);
  compare('skins', summary.skins, (json.skins ?? []).length);
  compare('clip_seconds', Math.fround(summary.clip_seconds), clipEnd ?? 0);
  compare('last_document_key_frame', summary.last_document_key_frame, lastFrame);
}
// The first problems say what is wrong; a broken document would repeat them by the thousand.
for (const problem of problems.slice(0, 20)) {
  console.error(problem);
}
if (problems.length > 20) {
  console.error(`... and ${problems.length - 20} more`);
}
if (problems.length === 0) {
  console.log(`the summary is what ${process.argv.length - 3} document(s) hold`);
}
process.exit(problems.length === 0 ? 0 : 1);
