// The preview: the wake drawn by three.js from the same .glb bytes a download of it would hold,
// playing; a wake too large (or too deep) for its document's preview as lines posed by the
// preview's worker. What three.js is handed is checked first, so that no document can hang the
// page: one it cannot play is shown at rest, with a note that says why.
import {
  AnimationMixer, Box3, BufferAttribute, BufferGeometry, Color, DirectionalLight, DoubleSide,
  Group, HemisphereLight, LineBasicMaterial, LineSegments, MeshLambertMaterial, PerspectiveCamera, Scene,
  SkeletonHelper, Timer, Vector3, WebGLRenderer,
} from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

const byId = (id) => document.getElementById(id);

// The values a key of a glTF track holds, by three.js's type of track: a rotation's quaternion,
// a translation's or a scale's vector (three times as many for a cubic spline's tangents).
const kValueSizes = { quaternion: 4, vector: 3 };

// Why the clip of a document cannot be played safely, or null when it can: every track has as
// many keys as values, its times finite and strictly increasing, its values finite. three.js
// plays no such track reliably (a short one hangs AnimationMixer.setTime).
export function clipFault(clip) {
  for (const track of clip.tracks) {
    const times = track.times;
    const perKey = track.values.length / times.length;
    const size = kValueSizes[track.ValueTypeName];
    if (times.length === 0 || !Number.isInteger(perKey)
      || (size !== undefined && perKey !== size && perKey !== 3 * size)) {
      return `the track ${track.name} has ${times.length} key times for ${track.values.length} values`;
    }
    for (let i = 0; i < times.length; i += 1) {
      if (!Number.isFinite(times[i]) || (i > 0 && !(times[i] > times[i - 1]))) {
        return `the track ${track.name}'s key times do not increase at key ${i}`;
      }
    }
    if (!track.values.every(Number.isFinite)) {
      return `the track ${track.name} holds a value that is not a number`;
    }
  }
  return null;
}

// The preview in `canvas`; `framesPerSecond` turns its frames into times, `ask(message)` asks
// the preview's worker (for a large wake's poses), `current()` is the id of the fields' latest
// change.
export function createPreview({ framesPerSecond, ask, current }) {
  const canvas = byId('canvas');
  const viewNote = byId('viewNote');
  const playButton = byId('play');
  const frameSlider = byId('frame');
  const frameNumber = byId('frameNumber');
  const view = byId('view');
  // Without WebGL there is no preview, and the rest of the page works as before.
  let renderer = null;
  try {
    renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setPixelRatio(window.devicePixelRatio);
  } catch {
    renderer = null;
  }
  const scene = new Scene();
  const camera = new PerspectiveCamera(40, 1.5, 1, 1e7);
  const controls = new OrbitControls(camera, canvas);
  // Lit from above and, more softly, from below: the surface seen from under the water is not
  // left in the dark.
  scene.add(new HemisphereLight(0xffffff, 0x8090a0, 1.6));
  const sun = new DirectionalLight(0xffffff, 2.2);
  sun.position.set(1, 2, 1.5);
  scene.add(sun);
  const under = new DirectionalLight(0xffffff, 1.1);
  under.position.set(-1, -2, -1.5);
  scene.add(under);
  const loader = new GLTFLoader();
  const timer = new Timer();
  let shown = null; // {root, helper, mixer, duration}
  let playing = true;
  let home = null; // the camera's place that a double-click goes back to

  function schemeColours() {
    const style = getComputedStyle(document.documentElement);
    return {
      background: new Color(style.getPropertyValue('--view-background').trim() || '#f4f4f4'),
      bones: new Color(style.getPropertyValue('--view-bones').trim() || '#203040'),
    };
  }

  function note(text) {
    viewNote.textContent = text;
    viewNote.hidden = text === '';
  }

  // What the view shows, for whoever watches the page (its tests): "waiting" for a preview,
  // "drawn" once the wake is, "note" when only the note says why not.
  function settle(state) {
    view.dataset.state = state;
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
      object.geometry?.dispose();
      object.material?.dispose();
    });
    shown = null;
  }

  // The preview gives up on what it was drawing and says why, in its own words.
  function giveUp(error) {
    clearShown();
    settle('note');
    note(`The preview cannot draw this wake (${String(error?.message ?? error)}); Generate `
      + 'still writes its document.');
  }

  function fitCamera(root) {
    const box = new Box3().setFromObject(root);
    const size = box.getSize(new Vector3()).length() || 1;
    const centre = box.getCenter(new Vector3());
    home = {
      position: centre.clone().add(new Vector3(0.55, 0.75, 0.9).multiplyScalar(size)),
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

  function markDrawn() {
    // For bench/web.sh and the tests: when the first preview was drawn, from the page's start.
    requestAnimationFrame(() => {
      settle(shown === null ? 'note' : 'drawn');
      if (performance.getEntriesByName('wakegen-preview-drawn').length === 0) {
        performance.mark('wakegen-preview-drawn');
      }
    });
  }

  function showModel(gltf, id) {
    if (id !== current()) {
      return; // the fields changed while it was read: a newer preview is on its way
    }
    clearShown();
    const root = gltf.scene;
    // The surface in a plain diffuse material of the document's colour: it reads as well as the
    // document's physically based one and its shader compiles in a fraction of the time, which
    // a phone's first preview feels.
    root.traverse((object) => {
      if (object.isMesh) {
        const { color } = object.material;
        object.material.dispose();
        object.material = new MeshLambertMaterial({ color, side: DoubleSide });
        object.frustumCulled = false;
      }
    });
    const helper = new SkeletonHelper(root);
    helper.material.color = schemeColours().bones;
    helper.material.depthTest = false;
    const clip = gltf.animations[0];
    const fault = clip === undefined ? null : clipFault(clip);
    let mixer = null;
    let duration = 0;
    if (clip !== undefined && fault === null) {
      mixer = new AnimationMixer(root);
      mixer.clipAction(clip).play();
      duration = clip.duration;
    }
    scene.add(root);
    scene.add(helper);
    shown = { root, helper, mixer, duration, time: 0 };
    note(fault === null ? ''
      : `The preview cannot play this wake's animation (${fault}), so it shows the wake at rest.`);
    frameSlider.max = String(Math.max(1, Math.round(duration * framesPerSecond)));
    mixer?.setTime(0);
    fitCamera(root);
    markDrawn();
  }

  // A wake too large for its document's preview: its bones as lines, the spine whole and the
  // threads thinned out by pairs, posed by the preview's worker whenever the frame changes.
  function showLines(bones, request, id) {
    clearShown();
    const root = new Group();
    const material = new LineBasicMaterial({ color: schemeColours().bones });
    const segments = ['spine', 'minusX', 'plusX'].map(() => {
      const line = new LineSegments(new BufferGeometry(), material);
      line.frustumCulled = false;
      root.add(line);
      return line;
    });
    // The glTF lies on the water unless kept upright; so does its preview.
    root.rotation.x = request.options.upright ? 0 : -Math.PI / 2;
    scene.add(root);
    const lines = { request, id, frame: 0, asking: false, failed: false, segments };
    const duration = bones.frames / framesPerSecond;
    shown = { root, helper: null, mixer: null, duration, time: 0, lines };
    placeLines(lines, bones);
    note(bones.step > 1 ? `one thread in ${bones.step} drawn` : '');
    frameSlider.max = String(Math.max(1, bones.frames));
    fitCamera(root);
    markDrawn();
  }

  // Puts the bones' new places into the lines' buffers: the same buffers frame after frame, as a
  // model's lines keep their number.
  function placeLines(lines, bones) {
    ['spine', 'minusX', 'plusX'].forEach((name, i) => {
      const geometry = lines.segments[i].geometry;
      const values = bones[name];
      const position = geometry.getAttribute('position');
      if (position !== undefined && position.array.length === values.length) {
        position.copyArray(values);
        position.needsUpdate = true;
      } else {
        geometry.dispose();
        geometry.setAttribute('position', new BufferAttribute(values, 3));
      }
    });
  }

  // Shows the bones at `frame`: asks for them, or once the answer on its way has come, for the
  // frame last wanted.
  function poseLines(frame) {
    const lines = shown?.lines;
    // Once the fields have changed, the lines wait for the newer preview instead of asking for
    // the old wake; a wake that failed to be posed is not asked for again.
    if (lines === undefined || lines.id !== current() || lines.failed) {
      return;
    }
    lines.wanted = frame;
    if (lines.asking || frame === lines.frame) {
      return;
    }
    lines.asking = true;
    ask({ type: 'lines', ...lines.request, frame }).then((reply) => {
      lines.asking = false;
      if (shown?.lines !== lines) {
        return;
      }
      if (reply.lines?.spine === undefined) {
        lines.failed = true;
        note(reply.lines?.error ?? reply.message ?? 'Too large to draw.');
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
    } else if (shown.lines !== undefined) {
      shown.time = time;
      poseLines(Math.round(time * framesPerSecond));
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
      showTime(Number(frameSlider.value) / framesPerSecond);
    }
  });
  canvas.addEventListener('dblclick', resetView);

  function draw() {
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
    try {
      if (shown !== null && playing && shown.duration > 0) {
        const time = (shownTime() + delta) % shown.duration;
        showTime(time);
        const frame = Math.round(time * framesPerSecond);
        frameSlider.value = String(frame);
        frameNumber.textContent = String(frame);
      } else if (shown !== null) {
        frameNumber.textContent = frameSlider.value;
      }
      scene.background = schemeColours().background;
      renderer.render(scene, camera);
    } catch (error) {
      giveUp(error);
    }
  }
  if (renderer !== null) {
    draw();
  }

  return {
    // The fields changed: a new preview is on its way.
    waiting() {
      settle('waiting');
    },
    // Shows the preview's reply to the fields' change `id`.
    show(reply, request, id) {
      if (renderer === null) {
        note('The preview needs WebGL, which this browser does not offer.');
        settle('note');
        return;
      }
      if (reply.summary === undefined || reply.summary.error !== undefined) {
        // The worker stopped, or the texts make no wake: the summary line says which.
        clearShown();
        note(reply.message ?? '');
        settle('note');
        return;
      }
      if (reply.lines?.spine !== undefined) {
        showLines(reply.lines, request, id);
        return;
      }
      if (reply.glb === undefined) {
        clearShown();
        note(reply.failure ?? reply.lines?.error ?? reply.tooLarge);
        settle('note');
        return;
      }
      try {
        loader.parse(reply.glb, '', (gltf) => {
          try {
            showModel(gltf, id);
          } catch (error) {
            giveUp(error);
          }
        }, giveUp);
      } catch (error) {
        giveUp(error);
      }
    },
  };
}
