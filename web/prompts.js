// The run's two prompts, the path and the frame count, as modal dialogs.

// Shows `dialog` with `answer` selected; the typed text, or null when cancelled.
export function ask(dialog, message, answer) {
  const input = dialog.querySelector('input');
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
