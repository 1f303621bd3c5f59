// Prints the names of the joints every skin of the documents names, one per line.
// usage: node joint_names.mjs DOCUMENT...
import { readDocument } from './document.mjs';

for (const path of process.argv.slice(2)) {
  const { json } = readDocument(path);
  for (const joint of new Set((json.skins ?? []).flatMap((skin) => skin.joints))) {
    console.log(json.nodes[joint].name);
  }
}
