// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A run still going when the page is hidden for good (the tab closed, the browser left): its
// recording, as the text of a kept run's file, is put in the browser's storage at once, since
// the database the kept runs live in may never finish a write begun then. The next visit hands
// it to the game, which keeps it among its runs; the page then forgets it, or, when the game
// found it damaged, sets it aside under a key of its own. A page shown again forgets it: its run
// goes on and is kept as any run is.

export const RUN_LEFT_KEY = 'torvane.run-left-open';
export const SET_ASIDE_KEY = 'torvane.run-left-open.set-aside';

// The run kept aside ('' for none, or no storage).
export function runLeftOpen(storage) {
  try {
    return storage.getItem(RUN_LEFT_KEY) || '';
  } catch {
    return '';
  }
}

// `text` kept aside in one piece, or forgotten (''); false when the storage refuses it.
export function keepRunAside(storage, text) {
  try {
    if (text) storage.setItem(RUN_LEFT_KEY, text);
    else storage.removeItem(RUN_LEFT_KEY);
    return true;
  } catch {
    return false;  // refused or full: the item as it was, whole
  }
}

// The game has taken the run kept aside (`kept`), or found it damaged: then it is set aside.
export function runLeftOpenTaken(storage, kept) {
  try {
    const text = storage.getItem(RUN_LEFT_KEY);
    if (!kept && text) storage.setItem(SET_ASIDE_KEY, text);
    storage.removeItem(RUN_LEFT_KEY);
  } catch {
    // no storage: nothing was kept aside
  }
}

// `runText()` is the run being played as a kept run's text ('' for none). Hidden, the page keeps
// it aside (a hidden page may be closed without another word); shown again, it forgets what it
// kept itself, never a run an earlier visit left for the game to take.
export function setUpRunLeftOpen(win, doc, storage, runText) {
  let keptHere = false;
  let warned = false;
  const hidden = () => {
    const text = runText();
    if (!text) return;
    keptHere = keepRunAside(storage, text);
    if (keptHere || warned) return;
    warned = true;
    console.warn('torvane: the run being played cannot be kept aside in the browser\'s storage');
  };
  const shown = () => {
    if (keptHere) keepRunAside(storage, '');
    keptHere = false;
  };
  win.addEventListener('pagehide', hidden);
  win.addEventListener('pageshow', shown);
  doc.addEventListener('visibilitychange', () => (doc.hidden ? hidden() : shown()));
}
