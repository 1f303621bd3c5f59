// Runs the core away from the page, so that the page never freezes. One worker does the runs
// (its module keeps the session: the bone numbering goes on); another, started the same way,
// sums up the fields and writes the preview's document.
/* global importScripts, createWakegen */
'use strict';

// The one-file page starts this script from a blob: address with the module's loader and its
// bytes (as base64) already in it; the served page has them as files beside it.
const embeddedWasm = self.wakegenWasmBase64;
if (embeddedWasm === undefined) {
  importScripts('wakegen.js');
}

let wakegen = null;
const waiting = [];

createWakegen(embeddedWasm === undefined ? {}
  : { wasmBinary: Uint8Array.from(atob(embeddedWasm), (letter) => letter.charCodeAt(0)) }
).then((module) => {
  wakegen = module;
  postMessage({ type: 'ready', texts: module.texts() });
  for (const message of waiting.splice(0)) {
    handle(message);
  }
}, (error) => {
  // An older browser without WebAssembly's exception handling cannot compile the module.
  postMessage({ type: 'unavailable', message: String(error?.message ?? error) });
});

// The written document as Blobs of at most one module part each: the parts the module handed
// out while writing, then any it kept, each copied once and let go at once, so that the
// document is never held twice over. (A browser may fail to read one Blob of them all once it
// is large: Chromium cannot read one of 512 MiB or more.)
function takeDocument(handed, count) {
  const parts = handed.splice(0);
  for (let i = 0; i < count; i += 1) {
    parts.push(new Blob([wakegen.documentPart(i)]));
    wakegen.releasePart(i);
  }
  wakegen.release();
  return parts;
}

// One step of the page's Generate, as the module takes it: 'start' (the fields' first checks,
// up to the path prompt), 'path' (its answer: the target opened, the fields read, up to the
// frame prompt) and 'frames' (its answer: the document written). The captions of the steps
// before the last come back with their reply; those of the step that writes (`live`) go to the
// page as they come.
function step(message) {
  const captions = [];
  // The document's parts as the module writes them, copied out at once so that the module's
  // memory holds one part, not the document; dropped unless the run writes the document.
  const handed = [];
  // What went wrong in this worker while the module ran: the run is stopped and fails with it.
  let trouble = null;
  const listener = {
    part(bytes) {
      if (trouble === null) {
        try {
          handed.push(new Blob([bytes]));
        } catch (error) {
          trouble = error;
        }
      }
    },
    caption(caption) {
      if (message.live) {
        postMessage({ type: 'caption', id: message.id, caption });
      } else {
        captions.push(caption);
      }
    },
    progress(done, total) {
      if (message.live) {
        postMessage({ type: 'progress', id: message.id, done, total });
      }
      return trouble === null;
    },
  };
  let result;
  try {
    if (message.type === 'start') {
      result = wakegen.startRun(message.request, listener);
    } else if (message.type === 'path') {
      result = wakegen.answerPath(message.path, listener);
    } else {
      result = wakegen.answerFrames(message.frames, listener);
    }
  } catch (error) {
    trouble = trouble ?? error;
  }
  if (trouble !== null) {
    handed.length = 0;
    result = { outcome: 'failed',
      message: `the page could not keep the document: ${String(trouble?.message ?? trouble)}` };
  }
  const reply = {
    type: 'result',
    id: message.id,
    outcome: result.outcome,
    message: result.message,
    captions,
    boneCounter: wakegen.boneCounter(),
  };
  if (result.hasOffer) {
    // What the frame prompt starts with: the last key, or with Loop the least period.
    reply.offer = result.offer;
  }
  if (result.outcome === 'written') {
    reply.path = result.path;
    reply.lines = result.lines;
    reply.parts = takeDocument(handed, result.parts);
  }
  postMessage(reply);
}

function preview(message) {
  const summary = wakegen.summary(message.texts, message.boneCounter, message.options);
  const reply = { type: 'preview', id: message.id, summary };
  // A chain deeper than `maxDepth` is drawn as lines too: three.js walks a scene's tree by
  // recursion, which a chain of thousands of bones takes past the stack's end.
  if (summary.error === undefined && summary.bones <= message.maxBones
    && summary.depth <= message.maxDepth) {
    // One period with Loop, else the frames up to the last key.
    const last = message.options.loop ? summary.leastLoopPeriod : summary.lastKeyFrame;
    const frames = String(Math.max(1, last ?? 1));
    const result = wakegen.preview(message.texts, message.boneCounter, frames, message.options);
    if (result.outcome === 'written') {
      const glb = new Uint8Array(result.size);
      for (let i = 0, at = 0; i < result.parts; i += 1) {
        const part = wakegen.previewPart(i);
        glb.set(part, at);
        at += part.length;
      }
      reply.glb = glb.buffer;
      reply.frames = Number(frames);
    } else {
      reply.failure = result.message;
    }
  } else if (summary.error === undefined) {
    // Too many bones for the document's preview: the bones as lines, thinned as the window
    // thins them, posed frame by frame on request.
    reply.lines = lines({ ...message, frame: 0 });
  }
  if (reply.lines === undefined) {
    wakegen.releaseLines(); // the model of the lines shown before, no longer wanted
  }
  postMessage(reply, reply.glb ? [reply.glb] : transferable(reply.lines));
}

// The bones of a large wake at `message.frame`, as line segments (see previewLines).
function lines(message) {
  return wakegen.previewLines(message.texts, message.boneCounter, message.options, message.frame,
    message.maxBones);
}

function transferable(bones) {
  return bones === undefined || bones.spine === undefined
    ? [] : [bones.spine.buffer, bones.minusX.buffer, bones.plusX.buffer];
}

function handle(message) {
  switch (message.type) {
    case 'start':
    case 'path':
    case 'frames':
      step(message);
      break;
    case 'summary':
      postMessage({
        type: 'summary',
        id: message.id,
        summary: {
          ...wakegen.summary(message.texts, message.boneCounter, message.options),
          gltf: message.gltf ? wakegen.gltfSummary(message.texts, message.boneCounter) : '',
        },
      });
      break;
    case 'preview':
      preview(message);
      break;
    case 'lines': {
      const bones = lines(message);
      postMessage({ type: 'lines', id: message.id, lines: bones }, transferable(bones));
      break;
    }
    case 'boneCounter':
      wakegen.setBoneCounter(message.boneCounter);
      break;
    default:
      break;
  }
}

onmessage = (event) => {
  if (wakegen === null) {
    waiting.push(event.data);
  } else {
    handle(event.data);
  }
};
