// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page around the game, one module per job:
// - loading.js: the game's files fetched at once with one progress bar;
// - run.js: a run prepared up to its first pass (level, pictures, sounds), so the player's
//   click only starts the sound and the loop; the end of a run with the offer to play again;
// - picture.js: the picture as large as the room allows, every game pixel crisp, clear of the
//   page's controls, and a picture of the game's own behind "Click to play" and after a run;
// - pointer.js: the mouse and touch on the picture, for the game's menu;
// - settings.js: the settings kept in the browser's storage, the game's own and the touch
//   controls' (size, opacity, left-handed);
// - touch.js: touch controls from the first touch (a stick and Fire and Bomb buttons that hold
//   the same keys as the keyboard), hidden again when a key or a pad is used;
// - sound.js: the sound output and sound on or off (kept for the next visit);
// - controls.js: the page's own controls, full screen, and a pause when the tab is hidden or
//   the page loses the focus, or at a touch of the touch controls' pause; only the player
//   resumes (P, or the resume control shown while paused);
// - replays.js: every run recorded, "Save replay", and replays watched;
// - kept_runs.js: the kept runs' buttons, Watch best run and Recent runs;
// - left_run.js: a run still going when the page is closed, kept aside for the next visit;
// - offline.js: a service worker that keeps the site for play without a network.
// This one hands the game its Module and starts the page.
// window.torvanePage is for anyone who wants to look inside: passes() counts the passes of the
// frame loop, paused() whether the game is paused, state() is the game state as --dump-state
// writes it, timings() the start's figures, watching() whether a replay is watched,
// lastWatch() what the last watching ended with (its words and the final state), takeOver()
// takes the watched replay over (as T; takeOver(pass) at that pass, for the benchmark), keptRunsSaved() how often the kept runs were written to
// the browser's database, overlay() the lines of text shown over the picture, menu() the game's menu shown (its rows, the one chosen,
// its note and where its rows lie on the picture: left, top, width, rowHeight in the picture's
// pixels; no rows while it is closed), touchSettings() the touch controls' settings. A seed in
// the address (?seed=42) makes every run of the page the same course.
import { setUpControls } from './controls.js';
import { setUpKeptRuns } from './kept_runs.js';
import { runLeftOpen, runLeftOpenTaken, setUpRunLeftOpen } from './left_run.js';
import { loadGame } from './loading.js';
import { fitCanvas, setUpCover } from './picture.js';
import { setUpPointer } from './pointer.js';
import { showSave, takeOver, watchStarted } from './replays.js';
import { gameState, pauseGame, prepareRun, runEnded, showPaused, showShipLost } from './run.js';
import { loadGameSettings, setUpSettings, storeGameSettings, touchSettings } from './settings.js';
import { elements, page, say } from './shared.js';
import { showMuted, soundSilenced } from './sound.js';
import { showKeys } from './keys_line.js';
import { setUpTouch } from './touch.js';

// The browser's storage, none where it is refused (every use of it is guarded).
const storage = (() => {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
})();

window.Module = {
  canvas: elements.canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  setStatus: () => {},  // the page shows its own progress
  onRuntimeInitialized: () => {
    // The kept runs read from the browser's database first: the first run's hint knows the best.
    // Then a frame to show "Getting ready" before start-up's work holds the page.
    Module.torvaneKeptRunsLoaded = () => window.requestAnimationFrame(
      () => window.setTimeout(() => prepareRun('Click to play'), 0));
    Module._torvane_load_kept_runs();
  },
  torvaneKeptRunsSaved: () => {
    page.keptRunsSaved += 1;
    showSave();
  },
  torvaneRunLeftOpen: () => runLeftOpen(storage),
  torvaneRunLeftOpenKept: (kept) => runLeftOpenTaken(storage, kept),
  torvaneMessage: (title, text) => say(title + ': ' + text),
  torvaneFirstPass: () => { page.timings.firstPass = performance.now(); },
  torvaneRunEnded: (distance) => runEnded('The run ended: ' + distance + '.'),
  torvanePaused: showPaused,
  torvaneShipLost: showShipLost,
  torvaneOverlay: (lines) => { page.overlay = lines; },
  torvaneTakenOver: () => {  // T took the watched replay over: the player's run from here
    page.watching = false;
    document.body.classList.remove('watching');
    if (elements.status.textContent.startsWith('Watching')) say('');  // no more a watch's note
    showSave();
  },
  torvaneMenu: (menu) => { page.menu = menu; },
  torvaneMenuRow: (text) => { page.menu.rows.push(text); },
  torvaneKeys: (text) => showKeys(elements.controls, text),
  torvaneLoadSettings: loadGameSettings,
  torvaneStoreSettings: storeGameSettings,
  torvaneWatchStarted: watchStarted,
  torvaneWatchEnded: (text) => {
    if (page.startingWatch) say(text);  // the file was refused: the run goes on as it was
    else runEnded(text);
  },
};

setUpTouch(pauseGame);
setUpControls();
setUpPointer();
setUpSettings(pauseGame);
setUpCover();
setUpKeptRuns(pauseGame);
setUpRunLeftOpen(window, document, storage, () => (page.run && page.playing && !page.watching
  ? Module.UTF8ToString(Module._torvane_run_left_open(page.run)) : ''));

window.torvanePage = {
  running: () => page.playing,
  paused: () => page.paused,
  passes: () => (page.run ? Module._torvane_pass_count(page.run) : 0),
  state: () => (page.run ? gameState() : null),
  timings: () => ({ ...page.timings }),
  touchKeys: () => page.touchHeld,
  muted: soundSilenced,
  watching: () => page.watching,
  lastWatch: () => page.lastWatch,
  takeOver,
  keptRunsSaved: () => page.keptRunsSaved,
  overlay: () => [...page.overlay],
  menu: () => structuredClone(page.menu),
  touchSettings,
};

showMuted();
fitCanvas();
loadGame();
