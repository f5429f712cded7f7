// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The run: prepared up to its first pass (level, pictures, sounds) so that the player's click
// only starts the sound and the loop; paused and resumed; ended, with the offer to play again.
import { keepSiteForOffline } from './offline.js';
import { fitCanvas, showCover } from './picture.js';
import { recordingBytes, showSave } from './replays.js';
import { elements, page, say, seedFromAddress, shownAtNextFrame } from './shared.js';
import { prepareAudio, resumeSound } from './sound.js';
import { sendTouchWords } from './touch.js';

function offerStart(label) {
  const { loading, startButton } = elements;
  loading.hidden = true;
  showCover(true);
  startButton.textContent = label;
  startButton.hidden = false;
  showSave();  // the kept runs as they are now
  startButton.focus();
}

// Everything a run needs before its first pass; the start button offers it.
export function prepareRun(label) {
  showShipLost(false);
  prepareAudio();
  page.run = Module._torvane_prepare(seedFromAddress());
  fitCanvas();  // SDL sizes the canvas when it makes its window: the page's size goes back on
  if (!page.run) {
    offerStart('Try again');
    return;
  }
  if (shownAtNextFrame()) Module._torvane_show_at_next_frame(page.run);
  Module._torvane_set_touch_keys(page.run, page.touchHeld);
  sendTouchWords();
  if (page.timings.ready === null) {
    page.timings.ready = performance.now();
    keepSiteForOffline();
  }
  offerStart(label);
}

export function startRun(event) {
  page.timings.click = event.timeStamp;
  page.timings.firstPass = null;
  if (!page.run) prepareRun('Try again');  // the first attempt failed: once more, now
  if (!page.run) return;
  say('');
  elements.startButton.hidden = true;
  showCover(false);
  resumeSound();
  Module._torvane_play(page.run);
  page.playing = true;
  elements.canvas.focus();
}

// The game paused or resumed: the resume control shows while it is paused.
export function showPaused(value) {
  page.paused = value;
  elements.resumeButton.hidden = !page.paused;
  document.body.classList.toggle('paused', page.paused);
  showSave();
  fitCanvas();  // the bar has changed
}

// The ship of the run played is lost, or a new run has it again: "Save replay" and the touch
// controls' Play again show while it is lost.
export function showShipLost(lost) {
  page.shipLost = lost;
  document.body.classList.toggle('lost', lost);
  showSave();
  fitCanvas();
}

// A hidden tab or a page left behind pauses the game; the player resumes it.
export function pauseGame() {
  if (page.run && page.playing) Module._torvane_pause(page.run);
}

// The page's resume control, as P would.
export function resumeGame() {
  if (page.run && page.playing) Module._torvane_resume(page.run);
}

export function gameState() {
  return JSON.parse(Module.UTF8ToString(Module._torvane_state_json(page.run)));
}

// The run, played or watched, has ended: the page says how and offers a new one.
export function runEnded(text) {
  if (page.watching) {
    page.lastWatch = { text, state: gameState() };
    page.watching = false;
    document.body.classList.remove('watching');
  }
  page.lastRecording = recordingBytes() || page.lastRecording;
  page.playing = false;
  showPaused(false);
  say(text);
  // After the frame loop's own call has returned, and once the words are on screen.
  window.setTimeout(() => {
    Module._torvane_free(page.run);
    page.run = 0;
    prepareRun(page.timings.click === null ? 'Click to play' : 'Play again');
  }, 0);
}
