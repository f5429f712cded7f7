// The page around the game: the "click to play" start (browsers start sound only after a
// gesture), the canvas scaled by the largest whole factor that fits the window, the end of a run
// with the offer to play again, and window.torvanePage for anyone who wants to look inside:
// passes() counts the passes of the frame loop, state() is the game state as --dump-state
// writes it. A seed in the address (?seed=42) makes every run of the page the same course.
'use strict';

(function () {
  const GAME_WIDTH = 800;
  const GAME_HEIGHT = 576;
  const canvas = document.getElementById('canvas');
  const startButton = document.getElementById('start');
  const status = document.getElementById('status');
  const controls = document.getElementById('controls');
  let run = 0;  // the game's run, from its start until the next one replaces it

  function seedFromAddress() {
    const seed = new URLSearchParams(window.location.search).get('seed');
    return seed !== null && /^\d+$/.test(seed) ? Number(seed) % 4294967296 : -1;
  }

  // The largest whole number of device pixels per game pixel that fits beside the controls;
  // a window too small for even one is given the picture shrunk to fit.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const reserved = controls.offsetHeight + status.offsetHeight + 16;
    const roomWidth = window.innerWidth * ratio;
    const roomHeight = Math.max(1, window.innerHeight - reserved) * ratio;
    const fit = Math.min(roomWidth / GAME_WIDTH, roomHeight / GAME_HEIGHT);
    const factor = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = (GAME_WIDTH * factor) / ratio + 'px';
    canvas.style.height = (GAME_HEIGHT * factor) / ratio + 'px';
  }

  function say(text) {
    status.textContent = text;
    fitCanvas();
  }

  function offerStart(label) {
    startButton.textContent = label;
    startButton.disabled = false;
    startButton.hidden = false;
    startButton.focus();
  }

  function startRun() {
    if (run) Module._torvane_free(run);
    run = 0;
    say('');
    startButton.hidden = true;
    run = Module._torvane_start(seedFromAddress());
    if (!run) {
      offerStart('Try again');
      return;
    }
    // SDL sizes the canvas when it makes its window: the page's scale goes back on after it.
    fitCanvas();
    canvas.focus();
  }

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    setStatus: (text) => { if (!run && text) startButton.textContent = text; },
    onRuntimeInitialized: () => offerStart('Click to play'),
    torvaneMessage: (title, text) => say(title + ': ' + text),
    torvaneRunEnded: (passes) => {
      say('The run ended after ' + passes + ' passes.');
      offerStart('Play again');
    },
  };

  window.torvanePage = {
    running: () => run !== 0 && startButton.hidden,
    passes: () => (run ? Module._torvane_pass_count(run) : 0),
    state: () => (run ? JSON.parse(Module.UTF8ToString(Module._torvane_state_json(run))) : null),
  };

  startButton.addEventListener('click', startRun);
  window.addEventListener('resize', () => window.requestAnimationFrame(fitCanvas));
  fitCanvas();
})();
