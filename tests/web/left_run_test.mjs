// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's run left open, against a storage and page events as a browser hands them over: a
// run still going is kept aside in one piece when the page is hidden or left, forgotten when the
// page is shown again, never when there is no run; what an earlier visit left stays for the game
// to take, which then forgets it or, when the game found it damaged, sets it aside; a storage
// that refuses or is full leaves what it held whole and says so once.
// usage: node tests/web/left_run_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// The page's module as the browser reads it (a .js file outside any package is no module to
// every Node.js).
const source = readFileSync(new URL('../../web/left_run.js', import.meta.url), 'utf8');
const { RUN_LEFT_KEY, SET_ASIDE_KEY, runLeftOpen, runLeftOpenTaken, setUpRunLeftOpen } =
  await import(`data:text/javascript,${encodeURIComponent(source)}`);

class FakeStorage {
  constructor({ full = false } = {}) {
    this.items = new Map();
    this.full = full;
  }

  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }

  setItem(key, value) {
    if (this.full) throw new Error('QuotaExceededError');
    this.items.set(key, String(value));
  }

  removeItem(key) {
    this.items.delete(key);
  }
}

class FakeDocument extends EventTarget {
  hidden = false;

  become(hidden) {
    this.hidden = hidden;
    this.dispatchEvent(new Event('visibilitychange'));
  }
}

function pageWith(storage, runText) {
  const win = new EventTarget();
  const doc = new FakeDocument();
  setUpRunLeftOpen(win, doc, storage, runText);
  return { win, doc };
}

const warnings = [];
console.warn = (line) => warnings.push(line);

// Hidden with a run going: kept aside whole; shown again: forgotten; left: kept again.
{
  const storage = new FakeStorage();
  let run = '# torvane replay 1\n...\n# kept distance 3 passes 200 date 1 taken-over 0\n';
  const { win, doc } = pageWith(storage, () => run);
  doc.become(true);
  assert.equal(storage.getItem(RUN_LEFT_KEY), run);
  doc.become(false);
  assert.equal(storage.getItem(RUN_LEFT_KEY), null, 'a page shown again forgets its run');
  run = run.replace('passes 200', 'passes 400');
  win.dispatchEvent(new Event('pagehide'));
  assert.equal(storage.getItem(RUN_LEFT_KEY), run, 'the page left keeps the run as it is now');
  win.dispatchEvent(new Event('pageshow'));
  assert.equal(storage.getItem(RUN_LEFT_KEY), null, 'restored from the back-forward cache');
}

// What an earlier visit left stays for the game to take, whatever this page does meanwhile.
{
  const storage = new FakeStorage();
  storage.setItem(RUN_LEFT_KEY, 'the run of the last visit');
  const { win, doc } = pageWith(storage, () => '');
  win.dispatchEvent(new Event('pageshow'));
  doc.become(true);
  doc.become(false);
  win.dispatchEvent(new Event('pagehide'));
  assert.equal(runLeftOpen(storage), 'the run of the last visit');
  runLeftOpenTaken(storage, true);
  assert.equal(runLeftOpen(storage), '');
  assert.equal(storage.getItem(SET_ASIDE_KEY), null, 'a run kept is not set aside');
}

// A damaged run is set aside under its own key, and the game's next visit finds none.
{
  const storage = new FakeStorage();
  storage.setItem(RUN_LEFT_KEY, 'half a run');
  runLeftOpenTaken(storage, false);
  assert.equal(storage.getItem(SET_ASIDE_KEY), 'half a run');
  assert.equal(runLeftOpen(storage), '');
}

// A full storage keeps what it held and says so once; no storage at all reads as nothing.
{
  const storage = new FakeStorage();
  storage.setItem(RUN_LEFT_KEY, 'an older run');
  storage.full = true;
  const { doc } = pageWith(storage, () => 'the run now');
  doc.become(true);
  doc.become(false);
  doc.become(true);
  assert.equal(storage.getItem(RUN_LEFT_KEY), 'an older run', 'a storage that refuses keeps its item');
  assert.equal(warnings.length, 1, `one line for a run that cannot be kept aside (${warnings})`);
  assert.equal(runLeftOpen(null), '');
  runLeftOpenTaken(null, false);
}

console.log('ok the run left open is kept aside, taken and set aside as the page says');
