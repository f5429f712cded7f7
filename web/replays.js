// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Replays: every run is recorded as the native game records it, and "Save replay" downloads
// the recording (shown while paused, once the ship is lost and after a run); a replay dropped
// on the page or opened with its button is watched, paced as in the native game, and a replay
// that goes its own way, or a file that is no replay, is told on the page.
import { showKeptRuns } from './kept_runs.js';
import { showCover } from './picture.js';
import { elements, page, say } from './shared.js';
import { resumeSound } from './sound.js';
import { releaseTouches } from './touch.js';

const REPLAY_MOST_BYTES = 64 * 1024 * 1024;  // an hour of play records a few megabytes
const WATCH_NOTE_MS = 4000;  // how long "Watching ..." shows over the picture

// The recording of the runs played in this run of the page so far, or null before any pass.
export function recordingBytes() {
  if (!page.run) return null;
  const at = Module._torvane_save_replay(page.run);
  const size = Module._torvane_saved_size(page.run);
  return size ? Module.HEAPU8.slice(at, at + size) : null;
}

// "Save replay" while a run is paused or its ship lost, and after a run, never while watching;
// "Take over" while a replay is watched. The kept runs' buttons where "Save replay" can be, and
// before a run.
export function showSave() {
  const inRun = page.playing && !page.watching && (page.paused || page.shipLost);
  elements.saveButton.hidden = !(inRun || (!page.playing && page.lastRecording !== null));
  elements.takeOverButton.hidden = !(page.playing && page.watching);
  showKeptRuns(inRun || !page.playing);
}

// The watched replay taken over, as T: the player's keys drive from the next pass. At `pass`
// far into the run for the page's benchmark (none: the pass shown).
export function takeOver(pass = 0) {
  return page.watching && Module._torvane_take_over(page.run, pass) === 1;
}

function replayName() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `torvane-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.replay`;
}

export function saveReplay() {
  const bytes = (page.playing && !page.watching && recordingBytes()) || page.lastRecording;
  if (!bytes) {
    say('Nothing has been played yet.');
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
  link.download = replayName();
  document.body.appendChild(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Bytes into the game's memory, freed by the caller.
function copyIn(bytes) {
  const at = Module._malloc(Math.max(1, bytes.length));
  Module.HEAPU8.set(bytes, at);
  return at;
}

// A replay file watched in place of the run: the player's run ends (its recording kept for
// "Save replay"); a file that cannot be watched leaves the run as it was and says why.
export async function watchFile(file) {
  if (!file) return;
  if (!page.run) {
    say('The game is still getting ready: try again in a moment.');
    return;
  }
  if (file.size > REPLAY_MOST_BYTES) {
    say(`${file.name}: too large to be a replay`);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    say(`${file.name}: cannot be read`);
    return;
  }
  if (!page.run) return;
  const name = copyIn(new TextEncoder().encode(file.name + '\0'));
  const text = copyIn(bytes);
  page.startingWatch = true;
  Module._torvane_watch(page.run, name, text, bytes.length);  // watchStarted, if it can be
  page.startingWatch = false;
  Module._free(name);
  Module._free(text);
}

// A replay (a file given to the page or a kept run the menu picked) is being watched.
export function watchStarted(name) {
  page.lastRecording = recordingBytes() || page.lastRecording;
  page.lastWatch = null;
  page.watching = true;
  page.playing = true;
  document.body.classList.add('watching');
  elements.startButton.hidden = true;
  showCover(false);
  releaseTouches();
  showSave();
  resumeSound();
  const note = page.touchMode ? `Watching ${name} \u00b7 Take over plays on from here`
    : `Watching ${name} \u00b7 T takes over \u00b7 P pauses \u00b7 Esc stops`;
  say(note);
  window.setTimeout(() => { if (elements.status.textContent === note) say(''); }, WATCH_NOTE_MS);
  elements.canvas.focus();
}
