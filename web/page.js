// The page: the window's fields and Generate in HTML, the runs in a Web Worker, and the preview
// drawn by three.js from the same .glb bytes a download of that wake would hold.
import * as THREE from './three/build/three.module.js';
import { GLTFLoader } from './three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from './three/examples/jsm/controls/OrbitControls.js';

// The `name` of each run field's input, in the window's order.
const kFieldNames = ['spine-divisions', 'spine-length', 'thread-divisions', 'thread-length', 'speed'];
// The preview draws wakes of up to this many bones from their document; larger ones, to the
// window's limit, as lines thinned out to about this many bones.
const kMaxDrawnBones = 20000;
const kMaxModelBones = 1000000;
// The preview follows the fields this long after the last key.
const kPreviewDelayMs = 250;

const byId = (id) => document.getElementById(id);
const button = byId('cmdGenerate');
const summaryLine = byId('summary');
const failure = byId('failure');
const running = byId('running');
const progress = byId('progress');

let texts = null; // the module's words: captions, initial texts, prompts
let fieldInputs = [];
let boneCounter = 0; // the session's next bone number, as the run worker last said
let lastPath = 'wake.an8';
let runBusy = false;
let runReady = false;

// Generate can be pressed once both workers have their module and no run is going on.
function updateButton() {
  button.disabled = runBusy || !runReady || texts === null;
}

// --- Workers -----------------------------------------------------------------------------------

// A worker with a promise per request: `ask(message)` resolves with the reply of the same id.
function startWorker(onReady, onLive) {
  const worker = new Worker('worker.js');
  const pending = new Map();
  let nextId = 1;
  worker.onmessage = (event) => {
    const data = event.data;
    if (data.type === 'ready') {
      onReady(data);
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
    worker,
    ask(message) {
      const id = nextId++;
      message.id = id;
      return new Promise((resolve) => {
        pending.set(id, resolve);
        worker.postMessage(message);
      });
    },
    post(message) {
      worker.postMessage(message);
    },
    // Ends the worker; whoever waits is told the run was cancelled.
    end() {
      worker.terminate();
      for (const resolve of pending.values()) {
        resolve({ type: 'result', outcome: 'cancelled', message: '', captions: [] });
      }
      pending.clear();
    },
  };
}

let runs = null;
let previews = null;

function startRunWorker() {
  runReady = false;
  runs = startWorker(
    () => {
      runs.post({ type: 'boneCounter', boneCounter });
      runReady = true;
      updateButton();
    },
    (live) => {
      if (live.type === 'caption') {
        // "Done!" waits until the download has been handed to the browser.
        if (live.caption !== texts.done) {
          button.textContent = live.caption;
        }
      } else {
        progress.max = Math.max(1, live.total);
        progress.value = Math.min(live.done, progress.max);
      }
    },
  );
}

// --- The form ------------------------------------------------------------------------------------

function buildFields(moduleTexts) {
  document.title = moduleTexts.title;
  byId('lblSpeedHelp').textContent = moduleTexts.speedHelp;
  byId('lblSkinHelp').textContent = moduleTexts.skinHelp;
  byId('lblWriteMesh').textContent = moduleTexts.writeMesh;
  const holder = byId('fields');
  const intensityLabel = byId('lblIntensity');
  intensityLabel.textContent = moduleTexts.intensityCaption;
  byId('txtIntensity').value = moduleTexts.intensityText;
  moduleTexts.fields.forEach((field, index) => {
    const label = document.createElement('label');
    label.htmlFor = field.control;
    label.textContent = field.caption;
    const input = document.createElement('input');
    input.type = 'text';
    input.id = field.control;
    input.name = kFieldNames[index];
    input.value = field.initial;
    input.title = field.tooltip;
    input.spellcheck = false;
    holder.insertBefore(label, intensityLabel);
    holder.insertBefore(input, intensityLabel);
    fieldInputs.push(input);
  });
  for (const input of fieldInputs) {
    input.addEventListener('input', () => {
      failure.textContent = ''; // the last run's failure, which the change may have mended
      fieldsChanged();
    });
  }
  for (const box of [byId('chkLoop'), byId('chkGltfUpright')]) {
    box.addEventListener('change', () => fieldsChanged(0));
  }
  fieldInputs[0].focus();
}

function fieldTexts() {
  return fieldInputs.map((input) => input.value);
}

function takeInput(take) {
  for (const input of document.querySelectorAll('#form input')) {
    input.disabled = !take;
  }
  updateButton();
}

// Shows `dialog` with `answer` selected; the typed text, or null when cancelled.
function ask(dialog, input, message, answer) {
  dialog.querySelector('p').textContent = message;
  input.value = answer;
  return new Promise((resolve) => {
    dialog.addEventListener(
      'close',
      () => resolve(dialog.returnValue === 'ok' ? input.value : null),
      { once: true },
    );
    dialog.returnValue = '';
    dialog.showModal();
    input.select();
  });
}

// The file name a download takes from the typed path.
function fileName(path) {
  const name = path.split(/[\\/]/).pop();
  return name === '' ? 'wake.an8' : name;
}

// Where the browser offers it, the file to save to, picked while the user's answer to the path
// prompt still counts as their act; null when they cancel the picker.
async function pickFile(name) {
  try {
    return await window.showSaveFilePicker({ suggestedName: name });
  } catch (error) {
    if (error.name === 'AbortError') {
      return null;
    }
    throw error;
  }
}

// Streams the document into the picked file; the file is replaced once the stream is closed.
async function saveToFile(handle, blob) {
  const writable = await handle.createWritable();
  await blob.stream().pipeTo(writable);
}

function download(blob, name) {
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

// A probe: the run up to the prompt whose answer is null. Its captions are shown, but not the
// idle caption it puts back when it stops there.
async function probe(request) {
  const reply = await runs.ask({ type: 'run', request, live: false });
  if (reply.outcome === 'cancelled') {
    for (const caption of reply.captions) {
      if (caption !== texts.idle) {
        button.textContent = caption;
      }
    }
  }
  return reply;
}

function fail(message) {
  button.textContent = texts.idle;
  failure.textContent = message;
}

// The Generate command, as the window's: the fields are read, then the file name is asked,
// then the frame count; each step fails as the window's would, at the same place.
async function generate() {
  if (runBusy || texts === null) {
    return;
  }
  runBusy = true;
  failure.textContent = '';
  const focused = document.activeElement;
  const request = {
    texts: fieldTexts(),
    path: null,
    frames: null,
    mesh: byId('chkWriteMesh').checked,
    ...documentOptions(),
  };
  takeInput(false);
  try {
    let reply = await probe(request);
    if (reply.outcome === 'failed') {
      fail(reply.message);
      return;
    }
    request.path = await ask(byId('pathDialog'), byId('pathAnswer'), texts.pathPrompt, lastPath);
    if (request.path === null) {
      button.textContent = texts.idle;
      return;
    }
    let target = null;
    if (byId('chkSaveToDisk').checked && request.path !== '') {
      target = await pickFile(fileName(request.path));
      if (target === null) {
        button.textContent = texts.idle;
        return;
      }
    }
    reply = await probe(request);
    if (reply.outcome === 'failed') {
      fail(reply.message);
      return;
    }
    // The frame prompt offers the last key, or with Loop the shortest period.
    const lastKey = request.loop ? reply.summary?.leastLoopPeriod : reply.summary?.lastKeyFrame;
    request.frames = await ask(byId('framesDialog'), byId('framesAnswer'), texts.framesPrompt,
      lastKey === undefined ? '' : String(lastKey));
    if (request.frames === null) {
      button.textContent = texts.idle;
      return;
    }
    progress.value = 0;
    running.hidden = false;
    reply = await runs.ask({ type: 'run', request, live: true });
    running.hidden = true;
    if (reply.outcome === 'written') {
      boneCounter = reply.boneCounter;
      lastPath = request.path;
      if (target === null) {
        download(reply.blob, fileName(request.path));
      } else {
        try {
          await saveToFile(target, reply.blob);
        } catch (error) {
          fail(`${target.name}: ${error.message} (file error)`);
          return;
        }
      }
      button.textContent = texts.done;
    } else if (reply.outcome === 'failed') {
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

// Cancel beside the progress bar: the worker is ended in the middle of its run, and a new one
// takes over the session, whose numbering a cancelled run never moves.
byId('cancelRun').addEventListener('click', () => {
  runs.end();
  startRunWorker();
});

// As in the window, Generate goes by a click, or Enter or Space on the focused button; Enter in
// a field does not press it.
button.addEventListener('click', generate);
byId('form').addEventListener('submit', (event) => event.preventDefault());

// --- The summary line and the preview ----------------------------------------------------------

let summaryId = 0;
let previewTimer = 0;

function showSummary(summary) {
  if (summary.error !== undefined) {
    summaryLine.textContent = summary.error;
    summaryLine.classList.add('error');
  } else {
    const gltf = summary.gltf ? `; ${summary.gltf}` : '';
    summaryLine.textContent = summary.text + gltf + (summary.unplaced ?? '');
    summaryLine.classList.remove('error');
  }
}

// Loop and Upright, which change the document and so the preview drawn from it.
function documentOptions() {
  return { loop: byId('chkLoop').checked, upright: byId('chkGltfUpright').checked };
}

// The summary at once; the preview once the typing has paused for `delay` ms.
function fieldsChanged(delay = kPreviewDelayMs) {
  if (texts === null) {
    return;
  }
  const id = ++summaryId;
  const request = {
    texts: fieldTexts(),
    boneCounter,
    options: documentOptions(),
    // Once the last document written was a glTF, the line says what a glTF would hold.
    gltf: /\.(glb|gltf)$/i.test(lastPath),
  };
  previews.ask({ type: 'summary', ...request }).then((reply) => {
    if (id === summaryId) {
      showSummary(reply.summary);
    }
  });
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => {
    previews.ask({ type: 'preview', ...request, maxBones: kMaxDrawnBones }).then((reply) => {
      if (id === summaryId) {
        showPreview(reply, request);
      }
    });
  }, delay);
}

const canvas = byId('canvas');
const viewNote = byId('viewNote');
const playButton = byId('play');
const frameSlider = byId('frame');
const frameNumber = byId('frameNumber');
// Without WebGL there is no preview, and the rest of the page works as before.
let renderer = null;
try {
  renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio);
} catch {
  renderer = null;
}
const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(40, 1.5, 1, 1e7);
const controls = new OrbitControls(camera, canvas);
scene.add(new THREE.HemisphereLight(0xffffff, 0x445566, 1.6));
const sun = new THREE.DirectionalLight(0xffffff, 2.2);
sun.position.set(1, 2, 1.5);
scene.add(sun);
const loader = new GLTFLoader();
const timer = new THREE.Timer();
let shown = null; // {root, helper, mixer, duration}
let playing = true;
let home = null; // the camera's place that a double-click goes back to

function schemeColours() {
  const style = getComputedStyle(document.documentElement);
  return {
    background: new THREE.Color(style.getPropertyValue('--view-background').trim() || '#f4f4f4'),
    bones: new THREE.Color(style.getPropertyValue('--view-bones').trim() || '#203040'),
  };
}

function note(text) {
  viewNote.textContent = text;
  viewNote.hidden = text === '';
}

function clearShown() {
  if (shown === null) {
    return;
  }
  scene.remove(shown.root);
  if (shown.helper !== null) {
    scene.remove(shown.helper);
    shown.helper.dispose();
  }
  shown.root.traverse((object) => {
    if (object.geometry) {
      object.geometry.dispose();
    }
    if (object.material) {
      object.material.dispose();
    }
  });
  shown = null;
}

function fitCamera(root) {
  const box = new THREE.Box3().setFromObject(root);
  const size = box.getSize(new THREE.Vector3()).length() || 1;
  const centre = box.getCenter(new THREE.Vector3());
  home = {
    position: centre.clone().add(new THREE.Vector3(0.55, 0.75, 0.9).multiplyScalar(size)),
    target: centre,
  };
  camera.near = size / 1000;
  camera.far = size * 100;
  camera.updateProjectionMatrix();
  resetView();
}

function resetView() {
  if (home === null) {
    return;
  }
  camera.position.copy(home.position);
  controls.target.copy(home.target);
  controls.update();
}

function showPreview(reply, request) {
  if (renderer === null) {
    note('The preview needs WebGL, which this browser does not offer.');
    return;
  }
  if (reply.summary.error !== undefined) {
    clearShown();
    note('');
    return;
  }
  if (reply.lines?.spine !== undefined) {
    showLines(reply.lines, request);
    return;
  }
  if (reply.glb === undefined) {
    clearShown();
    note(reply.failure ?? reply.lines?.error
      ?? `Too large to draw: ${reply.summary.bones.toLocaleString('en')} bones `
      + `(the preview draws wakes of up to ${kMaxModelBones.toLocaleString('en')}).`);
    return;
  }
  loader.parse(reply.glb, '', (gltf) => {
    clearShown();
    note('');
    const root = gltf.scene;
    root.traverse((object) => {
      if (object.isMesh) {
        object.material.side = THREE.DoubleSide;
        object.frustumCulled = false;
      }
    });
    const helper = new THREE.SkeletonHelper(root);
    helper.material.color = schemeColours().bones;
    helper.material.depthTest = false;
    const mixer = new THREE.AnimationMixer(root);
    let duration = 0;
    if (gltf.animations.length > 0) {
      mixer.clipAction(gltf.animations[0]).play();
      duration = gltf.animations[0].duration;
    }
    scene.add(root);
    scene.add(helper);
    shown = { root, helper, mixer, duration };
    frameSlider.max = String(Math.max(1, Math.round(duration * texts.framesPerSecond)));
    mixer.setTime(0);
    fitCamera(root);
    // For bench/web.sh: when the first preview was drawn, from the page's start.
    requestAnimationFrame(() => {
      if (performance.getEntriesByName('wakegen-preview-drawn').length === 0) {
        performance.mark('wakegen-preview-drawn');
      }
    });
  }, (error) => note(String(error.message ?? error)));
}

// A wake too large for its document's preview: its bones as lines, the spine whole and the
// threads thinned out by pairs, posed by the preview's worker whenever the frame changes.
function showLines(bones, request) {
  clearShown();
  const root = new THREE.Group();
  const material = new THREE.LineBasicMaterial({ color: schemeColours().bones });
  const segments = ['spine', 'minusX', 'plusX'].map(() => {
    const line = new THREE.LineSegments(new THREE.BufferGeometry(), material);
    line.frustumCulled = false;
    root.add(line);
    return line;
  });
  // The glTF lies on the water unless kept upright; so does its preview.
  root.rotation.x = request.options.upright ? 0 : -Math.PI / 2;
  scene.add(root);
  const lines = { request, frame: 0, asking: false, segments };
  const duration = bones.frames / texts.framesPerSecond;
  shown = { root, helper: null, mixer: null, duration, time: 0, lines };
  placeLines(lines, bones);
  note(bones.step > 1 ? `one thread in ${bones.step} drawn` : '');
  frameSlider.max = String(Math.max(1, bones.frames));
  fitCamera(root);
}

function placeLines(lines, bones) {
  ['spine', 'minusX', 'plusX'].forEach((name, i) => {
    lines.segments[i].geometry.setAttribute('position', new THREE.BufferAttribute(bones[name], 3));
  });
}

// Shows the bones at `frame`: asks for them, or once the answer on its way has come, for the
// frame last wanted.
function poseLines(frame) {
  const lines = shown?.lines;
  if (lines === undefined) {
    return;
  }
  lines.wanted = frame;
  if (lines.asking || frame === lines.frame) {
    return;
  }
  lines.asking = true;
  previews.ask({ type: 'lines', ...lines.request, frame, maxBones: kMaxDrawnBones }).then((reply) => {
    lines.asking = false;
    if (shown?.lines !== lines || reply.lines?.spine === undefined) {
      return;
    }
    lines.frame = frame;
    placeLines(lines, reply.lines);
    if (lines.wanted !== frame) {
      poseLines(lines.wanted);
    }
  });
}

// The time shown, in seconds: the animation's, or the posed lines'.
function shownTime() {
  return shown.mixer !== null ? shown.mixer.time : shown.time;
}

function showTime(time) {
  if (shown.mixer !== null) {
    shown.mixer.setTime(time);
  } else {
    shown.time = time;
    poseLines(Math.round(time * texts.framesPerSecond));
  }
}

function setPlaying(play) {
  playing = play;
  playButton.textContent = play ? 'Pause' : 'Play';
  playButton.setAttribute('aria-pressed', String(play));
}

playButton.addEventListener('click', () => setPlaying(!playing));
frameSlider.addEventListener('input', () => {
  setPlaying(false);
  if (shown !== null) {
    showTime(Number(frameSlider.value) / texts.framesPerSecond);
  }
});
canvas.addEventListener('dblclick', resetView);

function draw() {
  if (renderer === null) {
    return;
  }
  requestAnimationFrame(draw);
  timer.update();
  const delta = timer.getDelta();
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (canvas.width !== Math.floor(width * renderer.getPixelRatio())
    || canvas.height !== Math.floor(height * renderer.getPixelRatio())) {
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(1, height);
    camera.updateProjectionMatrix();
  }
  if (shown !== null && playing && shown.duration > 0) {
    const time = (shownTime() + delta) % shown.duration;
    showTime(time);
    const frame = Math.round(time * texts.framesPerSecond);
    frameSlider.value = String(frame);
    frameNumber.textContent = String(frame);
  } else if (shown !== null) {
    frameNumber.textContent = frameSlider.value;
  }
  const colours = schemeColours();
  scene.background = colours.background;
  renderer.render(scene, camera);
}

// --- Start -------------------------------------------------------------------------------------

byId('saveToDisk').hidden = typeof window.showSaveFilePicker !== 'function';
startRunWorker();
previews = startWorker(
  (ready) => {
    texts = ready.texts;
    buildFields(texts);
    button.textContent = texts.idle;
    updateButton();
    fieldsChanged(0);
  },
  () => {},
);
draw();
