// What the one-file page carries inside itself: the worker's script with the module's loader,
// and the module's bytes. The served page loads them as files instead; web/build.mjs puts the
// real values here when it builds wakegen.html.
export const embedded = null;
