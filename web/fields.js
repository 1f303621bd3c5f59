// The window's fields and check boxes, built from the module's own texts, and the page's
// address that carries them (#spine-divisions=8&speed=2&loop), so a wake can be bookmarked.

const byId = (id) => document.getElementById(id);

// The check boxes the address carries, by their key.
const kBoxes = { mesh: 'chkWriteMesh', loop: 'chkLoop', upright: 'chkGltfUpright' };

let fieldInputs = [];

// The texts and boxes the address gives: {texts: {name: text}, boxes: {key: bool}}; a key
// absent leaves the window's initial text or state.
function fromAddress() {
  const given = new URLSearchParams(window.location.hash.slice(1));
  const texts = {};
  for (const { name } of fieldInputs) {
    if (given.has(name)) {
      texts[name] = given.get(name);
    }
  }
  const boxes = {};
  for (const key of Object.keys(kBoxes)) {
    if (given.has(key)) {
      boxes[key] = given.get(key) !== '0';
    }
  }
  return { texts, boxes };
}

// The address's fragment for the fields as they stand: every text, and the boxes ticked.
function toAddress() {
  const given = new URLSearchParams();
  fieldInputs.forEach((input) => given.set(input.name, input.value));
  for (const [key, id] of Object.entries(kBoxes)) {
    if (byId(id).checked) {
      given.set(key, '');
    }
  }
  return `#${given.toString().replace(/=(?=&|$)/g, '')}`;
}

// The fields' markup, in the window's tab order, with its captions, help and initial texts, from
// the module's `texts`; web/build.mjs writes it into the page, so that the form is there at its
// first paint. `escape` makes a text safe inside HTML.
// Each run field's input is named by its command-line option (spine-divisions, …), which is
// also its key in the address.
export function fieldsMarkup(moduleTexts, escape) {
  return moduleTexts.fields.map((field) => `<label for="${escape(field.control)}">`
    + `${escape(field.caption)}</label>\n      <input id="${escape(field.control)}" `
    + `name="${escape(field.option)}" type="text" value="${escape(field.initial)}" `
    + `title="${escape(field.tooltip)}" spellcheck="false" data-run-field>\n      `).join('');
}

// Takes the fields the page was built with, gives them the address's texts and boxes, and calls
// `changed(delay)` whenever a text or a box changes.
export function takeFields(changed) {
  fieldInputs = [...document.querySelectorAll('#fields input[data-run-field]')];
  const address = fromAddress();
  for (const input of fieldInputs) {
    input.value = address.texts[input.name] ?? input.value;
  }
  for (const [key, id] of Object.entries(kBoxes)) {
    if (address.boxes[key] !== undefined) {
      byId(id).checked = address.boxes[key];
    }
  }
  const remember = () => window.history.replaceState(null, '', toAddress());
  for (const input of fieldInputs) {
    input.addEventListener('input', () => {
      remember();
      changed();
    });
  }
  for (const id of Object.values(kBoxes)) {
    byId(id).addEventListener('change', () => {
      remember();
      changed(0);
    });
  }
  if (document.activeElement === document.body) {
    fieldInputs[0].focus();
  }
}

// The five run fields' texts, in the window's order.
export function fieldTexts() {
  return fieldInputs.map((input) => input.value);
}

// Loop and Upright, which change the document and so the preview drawn from it.
export function documentOptions() {
  return { loop: byId('chkLoop').checked, upright: byId('chkGltfUpright').checked };
}

// Whether the mesh is to be written.
export function meshWanted() {
  return byId('chkWriteMesh').checked;
}

// The wakegen-cli line that writes the document the page writes to `path` for `frames`, its
// bones numbered from `firstBone`.
export function commandLine(path, frames, firstBone) {
  const quote = (text) => (/^[\w./=:-]+$/.test(text) ? text : `'${text.replace(/'/g, `'\\''`)}'`);
  const words = ['wakegen-cli'];
  fieldInputs.forEach((input) => words.push(quote(`--${input.name}=${input.value}`)));
  // The boxes' keys are the options' names.
  for (const [key, id] of Object.entries(kBoxes)) {
    if (byId(id).checked) {
      words.push(`--${key}`);
    }
  }
  if (firstBone !== 0) {
    words.push(`--first-bone=${firstBone}`);
  }
  words.push(quote(`--frames=${frames}`), quote(`--output=${path}`));
  return words.join(' ');
}
