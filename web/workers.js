// The page's two workers, each with a copy of the module: one does the runs (its module keeps
// the session, so the bone numbering goes on), the other the summary line and the preview.
import { embedded } from './embedded.js';

// The script a worker runs: worker.js beside the page, or, in the one-file page, the same
// script and the module's bytes from a blob: address (a file:// page may start no other).
let blobAddress = null;
function workerAddress() {
  if (embedded === null) {
    return 'worker.js';
  }
  if (blobAddress === null) {
    const prelude = `self.wakegenWasmBase64 = ${JSON.stringify(embedded.wasm)};\n`;
    blobAddress = URL.createObjectURL(
      new Blob([prelude, embedded.workerSource], { type: 'text/javascript' }));
  }
  return blobAddress;
}

// What a request still waiting is told when its worker stops in the middle of it: a fault of
// the page's own, not of what was typed.
export const kWorkerStopped = 'the page\'s worker stopped in the middle of its work';
export const kPleaseReport = 'This is the page\'s fault: please report it; the next run starts afresh.';

// A worker with a promise per request: `ask(message)` resolves with the reply of the same id.
// `onReady(data)` once its module has loaded, `onLive(data)` for a run's captions and progress,
// `onUnavailable(message)` when the browser cannot run the module, `onDied(message)` when the
// worker fails after it was ready (its waiting requests are then answered with a failure).
export function startWorker({ onReady, onLive = () => {}, onUnavailable, onDied }) {
  const worker = new Worker(workerAddress());
  const pending = new Map();
  let nextId = 1;
  let ready = false;
  let ended = false;
  const answerAll = (reply) => {
    for (const resolve of pending.values()) {
      resolve(reply);
    }
    pending.clear();
  };
  worker.onerror = (event) => {
    event.preventDefault?.();
    const message = event.message || 'the worker did not start';
    if (!ready) {
      onUnavailable(message);
      return;
    }
    ended = true;
    worker.terminate();
    answerAll({ type: 'result', outcome: 'died',
      message: `${kWorkerStopped} (${message}). ${kPleaseReport}`, captions: [] });
    onDied(message);
  };
  worker.onmessage = (event) => {
    const data = event.data;
    if (data.type === 'ready') {
      ready = true;
      onReady(data);
      return;
    }
    if (data.type === 'unavailable') {
      onUnavailable(data.message);
      return;
    }
    if (data.type === 'caption' || data.type === 'progress') {
      onLive(data);
      return;
    }
    const resolve = pending.get(data.id);
    if (resolve !== undefined) {
      pending.delete(data.id);
      resolve(data);
    }
  };
  return {
    ask(message) {
      if (ended) {
        return Promise.resolve({ type: 'result', outcome: 'died', message: kWorkerStopped,
          captions: [] });
      }
      const id = nextId++;
      message.id = id;
      return new Promise((resolve) => {
        pending.set(id, resolve);
        worker.postMessage(message);
      });
    },
    post(message) {
      if (!ended) {
        worker.postMessage(message);
      }
    },
    // Ends the worker; whoever waits is told the run was cancelled.
    end() {
      ended = true;
      worker.terminate();
      answerAll({ type: 'result', outcome: 'cancelled', message: '', captions: [] });
    },
  };
}
