// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the page's parts share: the page's elements, the state of the run it shows, and the
// line under the picture where it speaks to the player.

export const elements = {
  canvas: document.getElementById('canvas'),
  startButton: document.getElementById('start'),
  status: document.getElementById('status'),
  controls: document.getElementById('controls'),
  loading: document.getElementById('loading'),
  progress: document.getElementById('progress'),
  progressDone: document.getElementById('progress-done'),
  loadingText: document.getElementById('loading-text'),
  muteButton: document.getElementById('mute'),
  fullscreenButton: document.getElementById('fullscreen'),
  touchControls: document.getElementById('touch'),
  stickZone: document.getElementById('stick-zone'),
  stickBase: document.getElementById('stick'),
  stickKnob: document.getElementById('stick-knob'),
  fireButton: document.getElementById('fire'),
  bombButton: document.getElementById('bomb'),
  resumeButton: document.getElementById('resume'),
  saveButton: document.getElementById('save'),
  openButton: document.getElementById('open'),
  takeOverButton: document.getElementById('take-over'),
  bestRunButton: document.getElementById('best-run'),
  recentRunsButton: document.getElementById('recent-runs'),
  runsPanel: document.getElementById('runs-panel'),
  runsList: document.getElementById('runs-list'),
  runsDone: document.getElementById('runs-done'),
  replayFile: document.getElementById('replay-file'),
  touchPause: document.getElementById('touch-pause'),
  playAgainButton: document.getElementById('play-again'),
  bar: document.getElementById('bar'),
  cover: document.getElementById('cover'),
  coverTitle: document.getElementById('cover-title'),
  settingsButton: document.getElementById('settings'),
  settingsPanel: document.getElementById('settings-panel'),
  settingsDone: document.getElementById('settings-done'),
  touchSize: document.getElementById('touch-size'),
  touchOpacity: document.getElementById('touch-opacity'),
  leftHanded: document.getElementById('left-handed'),
  touchSizeShown: document.getElementById('touch-size-shown'),
  touchOpacityShown: document.getElementById('touch-opacity-shown'),
};

export const page = {
  run: 0,                // the game's run, prepared or playing, until the next one replaces it
  playing: false,        // its frame loop runs
  paused: false,         // the game is paused (the game says so: P, or the page's pause)
  touchMode: false,      // the touch controls are shown
  touchHeld: 0,          // the TOUCH_ bits the controls hold now
  timings: { ready: null, click: null, firstPass: null },  // ms on the page's clock
  watching: false,       // the run shows a replay
  startingWatch: false,  // torvane_watch is being called: what it says is a refusal
  shipLost: false,       // the ship of the run played is lost
  lastRecording: null,   // the recording of the last run that ended, as bytes
  lastWatch: null,       // { text, state } of the last watching that ended
  overlay: [],           // the lines of text the game shows over the picture now
  menu: { rows: [] },    // the game's menu shown now, and where its rows lie
  coverTaken: false,     // the cover holds a picture of the game's own
  pictureKept: false,    // this visit has kept its picture for the next one
  keptRunsSaved: 0,      // times the kept runs were written to the browser's database
};

export function say(text) {
  elements.status.textContent = text;
}

export function seedFromAddress() {
  const seed = new URLSearchParams(window.location.search).get('seed');
  return seed !== null && /^\d+$/.test(seed) ? Number(seed) % 4294967296 : -1;
}

// ?present=next-frame: the game shows each picture a frame later, as it did before (a baseline
// for measuring the delay from a key to the picture).
export function shownAtNextFrame() {
  return new URLSearchParams(window.location.search).get('present') === 'next-frame';
}
