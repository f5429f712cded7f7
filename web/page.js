// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page around the game:
// - loading: the game's files (torvane.wasm, torvane.data, torvane.js) fetched at once with one
//   progress bar; then a run is prepared up to its first pass (level, pictures, sounds), so the
//   player's click only starts the sound and the loop;
// - the picture as large as the room allows, every game pixel crisp;
// - touch controls from the first touch (a stick and Fire and Bomb buttons that hold the same
//   keys as the keyboard), hidden again when a key or a pad is used;
// - sound on or off (kept for the next visit) and full screen;
// - the end of a run with the offer to play again, and a service worker that keeps the site
//   for play without a network;
// - a pause when the tab is hidden or the page loses the focus, or at a touch of the touch
//   controls' pause; only the player resumes (P, or the resume control shown while paused);
// - replays: every run is recorded as the native game records it, and "Save replay" downloads
//   the recording (shown while paused, once the ship is lost and after a run); a replay dropped
//   on the page or opened with its button is watched, paced as in the native game, and a replay
//   that goes its own way, or a file that is no replay, is told on the page.
// window.torvanePage is for anyone who wants to look inside: passes() counts the passes of the
// frame loop, paused() whether the game is paused, state() is the game state as --dump-state writes it, timings() the start's
// figures, watching() whether a replay is watched, lastWatch() what the last watching ended with
// (its words and the final state). A seed in the address (?seed=42) makes every run of the page the same course.
'use strict';

(function () {
  const GAME_WIDTH = 800;
  const GAME_HEIGHT = 576;
  // A whole factor is kept when it fills at least this share of the room the picture could take.
  const WHOLE_FACTOR_FILL = 0.85;
  const GAME_FILES = ['torvane.wasm', 'torvane.data', 'torvane.js'];
  const MUTED_KEY = 'torvane.muted';
  // The bits of torvane_set_touch_keys, as web/touch_keys.h names them.
  const TOUCH_UP = 1;
  const TOUCH_LEFT = 2;
  const TOUCH_DOWN = 4;
  const TOUCH_RIGHT = 8;
  const TOUCH_FIRE = 16;
  const TOUCH_BOMB = 32;
  // The stick's eight directions, from right turning clockwise (the page's y grows downwards).
  const STICK_DIRECTIONS = [
    TOUCH_RIGHT, TOUCH_RIGHT | TOUCH_DOWN, TOUCH_DOWN, TOUCH_DOWN | TOUCH_LEFT,
    TOUCH_LEFT, TOUCH_LEFT | TOUCH_UP, TOUCH_UP, TOUCH_UP | TOUCH_RIGHT,
  ];
  const STICK_DEAD_ZONE = 12;  // CSS pixels from where the thumb landed that count as rest
  const STICK_TRAVEL = 40;     // how far the knob follows the thumb, in CSS pixels
  const PAD_PRESSED = 0.5;     // a pad's button or stick beyond this is in use
  const REPLAY_MOST_BYTES = 64 * 1024 * 1024;  // an hour of play records a few megabytes
  const WATCH_NOTE_MS = 4000;  // how long "Watching ..." shows over the picture

  const canvas = document.getElementById('canvas');
  const startButton = document.getElementById('start');
  const status = document.getElementById('status');
  const controls = document.getElementById('controls');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const progressDone = document.getElementById('progress-done');
  const loadingText = document.getElementById('loading-text');
  const muteButton = document.getElementById('mute');
  const fullscreenButton = document.getElementById('fullscreen');
  const touchControls = document.getElementById('touch');
  const stickZone = document.getElementById('stick-zone');
  const stickBase = document.getElementById('stick');
  const stickKnob = document.getElementById('stick-knob');
  const fireButton = document.getElementById('fire');
  const bombButton = document.getElementById('bomb');
  const resumeButton = document.getElementById('resume');
  const saveButton = document.getElementById('save');
  const openButton = document.getElementById('open');
  const replayFile = document.getElementById('replay-file');
  const touchPause = document.getElementById('touch-pause');

  let run = 0;           // the game's run, prepared or playing, until the next one replaces it
  let playing = false;   // its frame loop runs
  let paused = false;    // the game is paused (the game says so: P, or the page's pause)
  let audio = null;      // the sound output of the prepared run: { context, level }
  let muted = readMuted();
  let touchMode = false;
  let touchHeld = 0;     // the TOUCH_ bits the controls hold now
  const timings = { ready: null, click: null, firstPass: null };  // ms on the page's clock
  let watching = false;      // the run shows a replay
  let startingWatch = false; // torvane_watch is being called: what it says is a refusal
  let shipLost = false;      // the ship of the run played is lost
  let lastRecording = null;  // the recording of the last run that ended, as bytes
  let lastWatch = null;      // { text, state } of the last watching that ended

  function seedFromAddress() {
    const seed = new URLSearchParams(window.location.search).get('seed');
    return seed !== null && /^\d+$/.test(seed) ? Number(seed) % 4294967296 : -1;
  }

  // ---- the picture ---------------------------------------------------------------------

  // The largest picture that fits. A whole number of device pixels per game pixel keeps every
  // block the same size; that is worth a little room only where a block is big enough to see
  // (a CSS pixel or more). Smaller blocks, as on a phone, and rooms a whole factor would leave
  // half empty take the smooth fit, still drawn pixelated.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const main = document.querySelector('main');
    const above = parseFloat(getComputedStyle(main).paddingTop) || 0;
    const below = controls.hidden ? 0 : controls.offsetHeight + 6;
    const roomWidth = window.innerWidth * ratio;
    const roomHeight = Math.max(1, window.innerHeight - above - below) * ratio;
    const fit = Math.min(roomWidth / GAME_WIDTH, roomHeight / GAME_HEIGHT);
    const whole = Math.floor(fit);
    const factor = whole >= ratio && whole >= WHOLE_FACTOR_FILL * fit ? whole : fit;
    canvas.style.width = (GAME_WIDTH * factor) / ratio + 'px';
    canvas.style.height = (GAME_HEIGHT * factor) / ratio + 'px';
  }

  function say(text) {
    status.textContent = text;
  }

  function offerStart(label) {
    loading.hidden = true;
    startButton.textContent = label;
    startButton.hidden = false;
    startButton.focus();
  }

  // ---- loading ---------------------------------------------------------------------------

  function showProgress(share) {
    const percent = Math.min(100, Math.round(share * 100));
    progressDone.style.width = percent + '%';
    progress.setAttribute('aria-valuenow', String(percent));
  }

  function fileSizes() {
    try {
      return JSON.parse(document.getElementById('site-sizes').textContent);
    } catch {
      return {};
    }
  }

  // The whole file, telling `counted` of every piece as it arrives.
  async function fetchCounted(name, counted) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
    if (!response.body) {
      const whole = await response.arrayBuffer();
      counted(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader();
    const pieces = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      length += value.length;
      counted(value.length);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes.buffer;
  }

  // The three files at once; the game's script runs once all are in, with the compiled game
  // and its data handed to it, so nothing is fetched twice.
  async function loadGame() {
    const sizes = fileSizes();
    const total = GAME_FILES.reduce((sum, name) => sum + (sizes[name] || 0), 0);
    let received = 0;
    const counted = (bytes) => {
      received += bytes;
      if (total) showProgress(received / total);
    };
    try {
      const [wasm, data, script] = await Promise.all(
        GAME_FILES.map((name) => fetchCounted(name, counted)));
      showProgress(1);
      loadingText.textContent = 'Getting ready\u2026';
      Module.wasmBinary = wasm;
      Module.getPreloadedPackage = () => data;
      const tag = document.createElement('script');
      tag.src = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
      tag.onerror = () => { loadingText.textContent = 'The game could not be started.'; };
      document.body.appendChild(tag);
    } catch (error) {
      loadingText.textContent = `The game could not be loaded (${error.message}).`;
    }
  }

  // ---- sound -----------------------------------------------------------------------------

  function readMuted() {
    try {
      return window.localStorage.getItem(MUTED_KEY) === '1';
    } catch {
      return false;  // storage refused (a private window): sound on, not kept
    }
  }

  // The sound output SDL will play through: the page makes the audio context (it starts
  // suspended, before any gesture) and puts its own level between SDL and the speakers, which
  // the mute control turns to silence. SDL takes a context it finds made.
  function makeAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    audio = null;
    if (!Context) return;
    const context = new Context();
    const level = context.createGain();
    level.gain.value = muted ? 0 : 1;
    level.connect(context.destination);
    Object.defineProperty(context, 'destination', { value: level });
    Module.SDL2 = Module.SDL2 || {};
    Module.SDL2.audioContext = context;
    audio = { context, level };
  }

  function setMuted(value) {
    muted = value;
    try {
      window.localStorage.setItem(MUTED_KEY, muted ? '1' : '0');
    } catch {
      // kept for this visit only
    }
    if (audio) audio.level.gain.value = muted ? 0 : 1;
    showMuted();
  }

  function showMuted() {
    muteButton.setAttribute('aria-pressed', String(muted));
    muteButton.title = muted ? 'Sound on' : 'Sound off (kept for the next visit)';
  }

  // ---- full screen -----------------------------------------------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      // A phone turns to landscape where the browser allows it; elsewhere the player turns it.
      if (touchMode && screen.orientation && screen.orientation.lock) {
        return screen.orientation.lock('landscape');
      }
      return undefined;
    }).catch(() => {});
  }

  // ---- the run ---------------------------------------------------------------------------

  // Everything a run needs before its first pass; the start button offers it.
  function prepareRun(label) {
    shipLost = false;
    showSave();
    makeAudio();
    run = Module._torvane_prepare(seedFromAddress());
    fitCanvas();  // SDL sizes the canvas when it makes its window: the page's size goes back on
    if (!run) {
      offerStart('Try again');
      return;
    }
    Module._torvane_set_touch_keys(run, touchHeld);
    if (timings.ready === null) {
      timings.ready = performance.now();
      keepSiteForOffline();
    }
    offerStart(label);
  }

  // The service worker keeps the site for the next visit. Registered once the game is in, so
  // that its copying does not compete with the first load; a newer site's worker is let take
  // over from then on, as this page needs no file any more.
  function keepSiteForOffline() {
    if (!('serviceWorker' in navigator)) return;
    const takeOver = (worker) => { if (worker) worker.postMessage('take-over'); };
    navigator.serviceWorker.register('sw.js').then((registration) => {
      takeOver(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed') takeOver(worker);
        });
      });
    }).catch((error) => {
      console.warn(`play without a network is not offered: ${error.message}`);
    });
  }

  function startRun(event) {
    timings.click = event.timeStamp;
    timings.firstPass = null;
    if (!run) prepareRun('Try again');  // the first attempt failed: once more, now
    if (!run) return;
    say('');
    startButton.hidden = true;
    if (audio) audio.context.resume().catch(() => {});
    Module._torvane_play(run);
    playing = true;
    canvas.focus();
  }

  // The game paused or resumed: the resume control shows while it is paused.
  function showPaused(value) {
    paused = value;
    resumeButton.hidden = !paused;
    document.body.classList.toggle('paused', paused);
    showSave();
  }

  // A hidden tab or a page left behind pauses the game; the player resumes it.
  function pauseGame() {
    if (run && playing) Module._torvane_pause(run);
  }

  // The run, played or watched, has ended: the page says how and offers a new one.
  function runEnded(text) {
    if (watching) {
      lastWatch = { text, state: JSON.parse(Module.UTF8ToString(Module._torvane_state_json(run))) };
      watching = false;
      document.body.classList.remove('watching');
    }
    lastRecording = recordingBytes() || lastRecording;
    playing = false;
    showPaused(false);
    say(text);
    // After the frame loop's own call has returned, and once the words are on screen.
    window.setTimeout(() => {
      Module._torvane_free(run);
      run = 0;
      prepareRun(timings.click === null ? 'Click to play' : 'Play again');
    }, 0);
  }

  // ---- replays ---------------------------------------------------------------------------

  // The recording of the runs played in this run of the page so far, or null before any pass.
  function recordingBytes() {
    if (!run) return null;
    const at = Module._torvane_save_replay(run);
    const size = Module._torvane_saved_size(run);
    return size ? Module.HEAPU8.slice(at, at + size) : null;
  }

  // "Save replay" while a run is paused or its ship lost, and after a run, never while watching.
  function showSave() {
    const inRun = playing && !watching && (paused || shipLost);
    saveButton.hidden = !(inRun || (!playing && lastRecording !== null));
  }

  function replayName() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `torvane-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
      `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.replay`;
  }

  function saveReplay() {
    const bytes = (playing && !watching && recordingBytes()) || lastRecording;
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
  async function watchFile(file) {
    if (!file) return;
    if (!run) {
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
    if (!run) return;
    const name = copyIn(new TextEncoder().encode(file.name + '\0'));
    const text = copyIn(bytes);
    startingWatch = true;
    const started = Module._torvane_watch(run, name, text, bytes.length);
    startingWatch = false;
    Module._free(name);
    Module._free(text);
    if (!started) return;
    lastRecording = recordingBytes() || lastRecording;
    lastWatch = null;
    watching = true;
    playing = true;
    document.body.classList.add('watching');
    startButton.hidden = true;
    releaseTouches();
    showSave();
    if (audio) audio.context.resume().catch(() => {});
    const note = `Watching ${file.name} \u00b7 P pauses \u00b7 Esc stops`;
    say(note);
    window.setTimeout(() => { if (status.textContent === note) say(''); }, WATCH_NOTE_MS);
    canvas.focus();
  }

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    setStatus: () => {},  // the page shows its own progress
    onRuntimeInitialized: () => {
      // A frame to show "Getting ready" before start-up's work holds the page.
      window.requestAnimationFrame(() => window.setTimeout(() => prepareRun('Click to play'), 0));
    },
    torvaneMessage: (title, text) => say(title + ': ' + text),
    torvaneFirstPass: () => { timings.firstPass = performance.now(); },
    torvaneRunEnded: (passes) => runEnded('The run ended after ' + passes + ' passes.'),
    torvanePaused: showPaused,
    torvaneShipLost: (lost) => {
      shipLost = lost;
      showSave();
    },
    torvaneWatchEnded: (text) => {
      if (startingWatch) say(text);  // the file was refused: the run goes on as it was
      else runEnded(text);
    },
  };

  // ---- touch controls --------------------------------------------------------------------

  function sendTouchKeys() {
    const held = stick.held | (fireTouches.size ? TOUCH_FIRE : 0) |
      (bombTouches.size ? TOUCH_BOMB : 0);
    if (held === touchHeld) return;
    touchHeld = held;
    if (run) Module._torvane_set_touch_keys(run, held);
  }

  function useTouch(on) {
    if (touchMode === on) return;
    touchMode = on;
    touchControls.hidden = !on;
    controls.hidden = on;
    document.body.classList.toggle('touch', on);
    if (!on) releaseTouches();
    else watchPads();
    fitCanvas();
  }

  // A pad in use hands the game back to the keys and the pad.
  function watchPads() {
    if (!touchMode || !navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad) continue;
      const pressed = pad.buttons.some((button) => button.value > PAD_PRESSED) ||
        pad.axes.some((axis) => Math.abs(axis) > PAD_PRESSED);
      if (pressed) {
        useTouch(false);
        return;
      }
    }
    window.requestAnimationFrame(watchPads);
  }

  const stick = { touch: null, x: 0, y: 0, held: 0 };
  const fireTouches = new Set();
  const bombTouches = new Set();

  function stickDirection(dx, dy) {
    if (Math.hypot(dx, dy) < STICK_DEAD_ZONE) return 0;
    const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
    return STICK_DIRECTIONS[(sector + 8) % 8];
  }

  function moveStick(touch) {
    const dx = touch.clientX - stick.x;
    const dy = touch.clientY - stick.y;
    const reach = Math.hypot(dx, dy);
    const scale = reach > STICK_TRAVEL ? STICK_TRAVEL / reach : 1;
    stickKnob.style.transform = `translate(${dx * scale}px, ${dy * scale}px)`;
    stick.held = stickDirection(dx, dy);
    sendTouchKeys();
  }

  function releaseStick() {
    stick.touch = null;
    stick.held = 0;
    stickBase.classList.remove('held');
    stickBase.style.left = stickBase.style.top = stickBase.style.bottom = '';
    stickKnob.style.transform = '';
    sendTouchKeys();
  }

  function releaseTouches() {
    releaseStick();
    fireTouches.clear();
    bombTouches.clear();
    fireButton.classList.remove('held');
    bombButton.classList.remove('held');
    sendTouchKeys();
  }

  // The stick comes to where the thumb lands, and follows it from there.
  stickZone.addEventListener('touchstart', (event) => {
    event.preventDefault();
    if (stick.touch !== null) return;
    const touch = event.changedTouches[0];
    const zone = stickZone.getBoundingClientRect();
    stick.touch = touch.identifier;
    stick.x = touch.clientX;
    stick.y = touch.clientY;
    stickBase.style.left = touch.clientX - zone.left - stickBase.offsetWidth / 2 + 'px';
    stickBase.style.top = touch.clientY - zone.top - stickBase.offsetHeight / 2 + 'px';
    stickBase.style.bottom = 'auto';
    stickBase.classList.add('held');
    moveStick(touch);
  }, { passive: false });
  stickZone.addEventListener('touchmove', (event) => {
    event.preventDefault();
    for (const touch of event.changedTouches) {
      if (touch.identifier === stick.touch) moveStick(touch);
    }
  }, { passive: false });
  for (const type of ['touchend', 'touchcancel']) {
    stickZone.addEventListener(type, (event) => {
      for (const touch of event.changedTouches) {
        if (touch.identifier === stick.touch) releaseStick();
      }
    });
  }

  // A button is held while any finger that landed on it stays down.
  function holdButton(button, touches) {
    button.addEventListener('touchstart', (event) => {
      event.preventDefault();
      for (const touch of event.changedTouches) touches.add(touch.identifier);
      button.classList.add('held');
      sendTouchKeys();
    }, { passive: false });
    for (const type of ['touchend', 'touchcancel']) {
      button.addEventListener(type, (event) => {
        for (const touch of event.changedTouches) touches.delete(touch.identifier);
        if (!touches.size) button.classList.remove('held');
        sendTouchKeys();
      });
    }
  }
  holdButton(fireButton, fireTouches);
  holdButton(bombButton, bombTouches);
  touchControls.addEventListener('contextmenu', (event) => event.preventDefault());
  touchPause.addEventListener('touchstart', (event) => {
    event.preventDefault();
    pauseGame();
  }, { passive: false });
  touchPause.addEventListener('click', pauseGame);

  window.addEventListener('touchstart', () => useTouch(true), { capture: true, passive: true });
  window.addEventListener('keydown', () => useTouch(false), true);

  // ---- the page's own controls -----------------------------------------------------------

  // The keyboard goes back to the game: Space must not press the page's button again.
  function backToGame(button) {
    button.blur();
    canvas.focus();
  }

  muteButton.addEventListener('click', () => {
    setMuted(!muted);
    backToGame(muteButton);
  });
  fullscreenButton.hidden = !document.fullscreenEnabled;
  fullscreenButton.addEventListener('click', () => {
    toggleFullscreen();
    backToGame(fullscreenButton);
  });
  document.addEventListener('fullscreenchange', () => {
    fullscreenButton.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
  });
  startButton.addEventListener('click', startRun);
  resumeButton.addEventListener('click', () => {
    if (run && playing) Module._torvane_resume(run);
    backToGame(resumeButton);
  });
  saveButton.addEventListener('click', () => {
    saveReplay();
    backToGame(saveButton);
  });
  openButton.addEventListener('click', () => replayFile.click());
  replayFile.addEventListener('change', () => {
    const file = replayFile.files[0];
    replayFile.value = '';  // the same file can be chosen again
    watchFile(file).finally(() => backToGame(openButton));
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    watchFile(event.dataTransfer.files[0]);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pauseGame();
  });
  window.addEventListener('blur', pauseGame);
  window.addEventListener('resize', () => window.requestAnimationFrame(fitCanvas));

  window.torvanePage = {
    running: () => playing,
    paused: () => paused,
    passes: () => (run ? Module._torvane_pass_count(run) : 0),
    state: () => (run ? JSON.parse(Module.UTF8ToString(Module._torvane_state_json(run))) : null),
    timings: () => ({ ...timings }),
    touchKeys: () => touchHeld,
    muted: () => (audio ? audio.level.gain.value === 0 : muted),
    watching: () => watching,
    lastWatch: () => lastWatch,
  };

  showMuted();
  fitCanvas();
  loadGame();
})();
