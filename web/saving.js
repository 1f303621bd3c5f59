// Handing a written document over: a download, or the file picked by "Save to disk…".

// The formats by the extension a name ends with, as the run picks them (FormatFromPath in
// src/output/DocumentFormat.cpp); any other name is written as Anim8or's .an8.
const kFormatExtensions = ['.glb', '.gltf'];
const kDefaultExtension = '.an8';

// The extension the run's document of `path` has: .glb, .gltf or .an8.
export function formatExtension(path) {
  const lower = path.toLowerCase();
  return kFormatExtensions.find((extension) => lower.endsWith(extension)) ?? kDefaultExtension;
}

// The name a download of `path`'s document takes: the typed file name where the browser keeps
// it as it is, else one the browser keeps whose extension names the document's format (a
// browser drops trailing dots and spaces and would add ".txt" to a name without a known
// extension). {name, typed (the name as typed, without its folders), changed}.
export function downloadName(path) {
  const typed = path.split(/[\\/]/).pop();
  const extension = formatExtension(path);
  let name = typed.replace(/[. ]+$/, '');
  if (name.toLowerCase() === extension) {
    name = ''; // a name that is only its extension: the browser would hide or rename the file
  }
  if (name === '') {
    name = 'wake';
  }
  if (!name.toLowerCase().endsWith(extension)) {
    name += extension;
  }
  return { name, typed, changed: name !== typed };
}

// Where the browser offers it, the file to save to, picked while the user's answer to the path
// prompt still counts as their act; null when they cancel the picker.
export async function pickFile(name) {
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') {
      return null;
    }
    throw error;
  }
}

// Writes the document's `parts` (Blobs) into the picked file one after another, each read on
// its own, so that a document too large to read as one Blob is saved whole; the file is
// replaced once the stream is closed, and left as it was when a write fails.
export async function saveToFile(handle, parts) {
  const writer = (await handle.createWritable()).getWriter();
  try {
    for (const part of parts) {
      await writer.write(new Uint8Array(await part.arrayBuffer()));
    }
    await writer.close();
  } catch (error) {
    await writer.abort(error).catch(() => {});
    throw error;
  }
}

// Chromium cannot read a Blob of 512 MiB or more (its download then fails with "Network
// error"): a document that large is not handed over as a download, which must be one Blob.
export const kLargestDownload = 512 * 1024 * 1024;

// Whether the browser can read `blob` whole: its first and last bytes are read back.
export async function readable(blob) {
  if (blob.size >= kLargestDownload) {
    return false;
  }
  try {
    await blob.slice(0, 1).arrayBuffer();
    await blob.slice(Math.max(0, blob.size - 1)).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}

// Hands `blob` to the browser as a download named `name`.
export function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  // The browser has taken the document; the address goes once it has had time to read it.
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
