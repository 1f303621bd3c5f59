// The page: the window's fields and Generate in HTML, the runs in a Web Worker, the preview
// drawn by three.js. This file holds Generate and puts the parts together.
import { startWorker } from './workers.js';
import { takeFields, commandLine, documentOptions, fieldTexts, meshWanted } from './fields.js';
import { ask } from './prompts.js';
import { download, downloadName, kLargestDownload, pickFile, readable, saveToFile }
  from './saving.js';
import { createPreview } from './preview.js';

// The preview draws wakes of up to this many bones, or chains this many bones deep, from their
// document; larger ones, to the module's limit, as lines thinned out to about this many bones.
const kMaxDrawnBones = 20000;
const kMaxDrawnDepth = 1000;
// The preview follows the fields this long after the last key.
const kPreviewDelayMs = 250;

const byId = (id) => document.getElementById(id);
const button = byId('cmdGenerate');
const summaryLine = byId('summary');
const failure = byId('failure');
const written = byId('written');
const running = byId('running');
const progress = byId('progress');
const progressText = byId('progressText');

let texts = null; // the module's words: captions, initial texts, prompts
let boneCounter = 0; // the session's next bone number, as the last document in place left it
let lastPath = 'wake.an8';
let runBusy = false;
let runReady = false;
let runs = null;
let previews = null;
let preview = null;

// Generate can be pressed once both workers have their module and no run is going on.
function updateButton() {
  button.disabled = runBusy || !runReady || texts === null;
}

// A browser that cannot run the module says so where failures are shown.
function unavailable(message) {
  failure.textContent = `This browser cannot run the page's WebAssembly module: ${message}`;
}

// A count as the window writes it: its digits grouped by threes with no-break spaces.
function groupedNumber(count) {
  return String(count).replace(/\B(?=(\d{3})+$)/g, '\u00a0');
}

// The bytes of the written document in `reply`.
function documentSize(reply) {
  return reply.parts.reduce((size, part) => size + part.size, 0);
}

// What the window says of a document in place: "Wrote wake.an8: 1 857 lines, 53 KB", without the
// lines where they are not known.
function writtenText(name, reply) {
  const lines = reply.lines === undefined ? '' : `${groupedNumber(reply.lines)} lines, `;
  return `Wrote ${name}: ${lines}${sizeText(documentSize(reply))}`;
}

// The size as the window says it: "812 bytes", "53 KB", "49 MB".
function sizeText(bytes) {
  if (bytes < 1000) {
    return `${bytes} bytes`;
  }
  if (bytes < 10000000) {
    return `${Math.round(bytes / 1000)} KB`;
  }
  return `${Math.round(bytes / 1000000)} MB`;
}

function startRunWorker() {
  runReady = false;
  runs = startWorker({
    onReady() {
      runs.post({ type: 'boneCounter', boneCounter });
      runReady = true;
      updateButton();
    },
    onLive(live) {
      if (live.type === 'caption') {
        // "Done!" waits until the document has been handed to the browser.
        if (live.caption !== texts.done) {
          button.textContent = live.caption;
        }
      } else {
        progress.max = Math.max(1, live.total);
        progress.value = Math.min(live.done, progress.max);
        progressText.textContent = `Writing: ${sizeText(live.done)} of about ${sizeText(live.total)}`;
      }
    },
    onUnavailable: unavailable,
    // The run that was going on fails with the worker's message; a new worker takes over.
    onDied: startRunWorker,
  });
}

function startPreviewWorker() {
  previews = startWorker({
    onReady(ready) {
      if (texts === null) {
        start(ready.texts);
      }
      fieldsChanged(0);
    },
    onUnavailable: unavailable,
    onDied: startPreviewWorker,
  });
}

// --- Generate ----------------------------------------------------------------------------------

function takeInput(take) {
  for (const input of document.querySelectorAll('#form input')) {
    input.disabled = !take;
  }
  updateButton();
}

// A step of the run before the one that writes: its captions are shown, but not the idle
// caption a run puts back when it ends there.
async function step(message) {
  const reply = await runs.ask({ ...message, live: false });
  for (const caption of reply.captions ?? []) {
    if (caption !== texts.idle) {
      button.textContent = caption;
    }
  }
  return reply;
}

// Ends the run under way at a prompt the user cancelled, as the window's run ends there.
async function cancelAt(type) {
  await runs.ask(type === 'path' ? { type, path: null } : { type, frames: null });
  button.textContent = texts.idle;
}

function fail(message) {
  button.textContent = texts.idle;
  failure.textContent = message;
  showSummary(lastSummary);
}

// The run's document was not put in place: the run worker's session goes back to the numbering
// of the last document that was.
function notInPlace(message) {
  runs.post({ type: 'boneCounter', boneCounter });
  fail(message);
}

// Hands the written document over: to the picked file, or as a download under a name the
// browser keeps. True once it is in place.
async function handOver(reply, target, path) {
  if (target !== null) {
    try {
      await saveToFile(target, reply.parts);
    } catch (error) {
      notInPlace(`${target.name}: ${error.message} (file error)`);
      return false;
    }
    written.textContent = writtenText(target.name, reply);
    return true;
  }
  const blob = new Blob(reply.parts);
  const { name, typed, changed } = downloadName(path);
  if (!(await readable(blob))) {
    const instead = typeof window.showSaveFilePicker === 'function'
      ? 'tick "Save to disk…" and generate it again' : 'write it with wakegen-cli';
    notInPlace(`${name}: this browser cannot download a document of `
      + `${sizeText(blob.size)} (the page can hand over documents of less than `
      + `${kLargestDownload / 1024 / 1024} MiB); ${instead}.`);
    return false;
  }
  download(blob, name);
  written.textContent = writtenText(name, reply)
    + (changed ? ` (named so for its format; "${typed}" was typed)` : '');
  return true;
}

// The Generate command, as the window's: the fields are read, then the file name is asked,
// then the frame count; each step fails as the window's would, at the same place.
async function generate() {
  if (runBusy || texts === null) {
    return;
  }
  runBusy = true;
  failure.textContent = '';
  written.textContent = '';
  const focused = document.activeElement;
  const request = {
    texts: fieldTexts(),
    mesh: meshWanted(),
    ...documentOptions(),
  };
  let path = null;
  let frames = null;
  takeInput(false);
  try {
    // The module takes the run a step at a time, the prompts asked here between the steps.
    let reply = await step({ type: 'start', request });
    if (reply.outcome === 'failed' || reply.outcome === 'died') {
      fail(reply.message);
      return;
    }
    path = await ask(byId('pathDialog'), texts.pathPrompt, lastPath);
    if (path === null) {
      await cancelAt('path');
      return;
    }
    let target = null;
    if (byId('chkSaveToDisk').checked && path !== '') {
      target = await pickFile(downloadName(path).name);
      if (target === null) {
        await cancelAt('path');
        return;
      }
    }
    reply = await step({ type: 'path', path });
    if (reply.outcome === 'failed' || reply.outcome === 'died') {
      fail(reply.message);
      return;
    }
    // The frame prompt offers the last key, or with Loop the shortest period.
    frames = await ask(byId('framesDialog'), texts.framesPrompt,
      reply.offer === undefined ? '' : String(reply.offer));
    if (frames === null) {
      await cancelAt('frames');
      return;
    }
    progress.value = 0;
    progressText.textContent = '';
    running.hidden = false;
    reply = await runs.ask({ type: 'frames', frames, live: true });
    running.hidden = true;
    if (reply.outcome === 'written') {
      if (await handOver(reply, target, path)) {
        lastCommand = commandLine(path, frames, boneCounter);
        boneCounter = reply.boneCounter;
        lastPath = path;
        byId('copyCommand').hidden = false;
        button.textContent = texts.done;
      }
    } else if (reply.outcome === 'failed' || reply.outcome === 'died') {
      fail(reply.message);
    } else {
      button.textContent = texts.idle;
    }
  } finally {
    running.hidden = true;
    runBusy = false;
    takeInput(true);
    if (focused instanceof HTMLElement) {
      focused.focus();
    }
    fieldsChanged();
  }
}

// Cancel beside the progress bar, or Escape while a run writes: the worker is ended in the
// middle of its run, and a new one takes over the session, whose numbering a cancelled run
// never moves.
function cancelRun() {
  runs.end();
  startRunWorker();
}
byId('cancelRun').addEventListener('click', cancelRun);
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && !running.hidden) {
    cancelRun();
  }
});

// As in the window, Generate goes by a click, or Enter or Space on the focused button; Enter in
// a field does not press it.
button.addEventListener('click', generate);
byId('form').addEventListener('submit', (event) => event.preventDefault());

// "Copy as command": the wakegen-cli line that writes the last document again.
let lastCommand = '';
byId('copyCommand').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(lastCommand);
    written.textContent = `Copied: ${lastCommand}`;
  } catch {
    written.textContent = lastCommand;
  }
});

// --- The summary line and the preview ----------------------------------------------------------

let summaryId = 0;
let previewTimer = 0;
let lastSummary = null;

// The summary line; an error the failure line already shows is not said twice.
function showSummary(summary) {
  lastSummary = summary;
  if (summary === null || summary === undefined) {
    summaryLine.textContent = '';
  } else if (summary.error !== undefined) {
    summaryLine.textContent = summary.error === failure.textContent ? '' : summary.error;
    summaryLine.classList.add('error');
  } else {
    const gltf = summary.gltf ? `; ${summary.gltf}` : '';
    summaryLine.textContent = summary.text + gltf + (summary.unplaced ?? '');
    summaryLine.classList.remove('error');
  }
}

// The summary at once; the preview once the typing has paused for `delay` ms.
function fieldsChanged(delay = kPreviewDelayMs) {
  if (texts === null) {
    return;
  }
  const id = ++summaryId;
  preview.waiting();
  const request = {
    texts: fieldTexts(),
    boneCounter,
    options: documentOptions(),
    // Once the last document written was a glTF, the line says what a glTF would hold.
    gltf: /\.(glb|gltf)$/i.test(lastPath),
    maxBones: kMaxDrawnBones,
    maxDepth: kMaxDrawnDepth,
  };
  previews.ask({ type: 'summary', ...request }).then((reply) => {
    if (id === summaryId && reply.summary !== undefined) {
      showSummary(reply.summary);
    }
  });
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => {
    previews.ask({ type: 'preview', ...request }).then((reply) => {
      if (id === summaryId) {
        if (reply.summary?.bones !== undefined && reply.glb === undefined
          && reply.lines?.spine === undefined && reply.lines?.error === undefined
          && reply.failure === undefined) {
          reply.tooLarge = reply.summary.tooLargeText;
        }
        preview.show(reply, request, id);
      }
    });
  }, delay);
}

// --- Start -------------------------------------------------------------------------------------

function start(moduleTexts) {
  texts = moduleTexts;
  preview = createPreview({
    framesPerSecond: texts.framesPerSecond,
    ask: (message) => previews.ask(message),
    current: () => summaryId,
  });
  takeFields((delay) => {
    failure.textContent = ''; // the last run's failure, which the change may have mended
    written.textContent = '';
    fieldsChanged(delay);
  });
  button.textContent = texts.idle;
  updateButton();
}

byId('saveToDisk').hidden = typeof window.showSaveFilePicker !== 'function';
startRunWorker();
startPreviewWorker();
