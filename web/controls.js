// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's own controls: start, resume, sound on or off, full screen, save and open a
// replay (or drop one), and the pause when the tab is hidden or the page loses the focus.
import { fitCanvas } from './picture.js';
import { saveReplay, takeOver, watchFile } from './replays.js';
import { pauseGame, resumeGame, startRun } from './run.js';
import { elements, page } from './shared.js';
import { isMuted, setMuted } from './sound.js';

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
    return;
  }
  document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(() => {
    // A phone turns to landscape where the browser allows it; elsewhere the player turns it.
    if (page.touchMode && screen.orientation && screen.orientation.lock) {
      return screen.orientation.lock('landscape');
    }
    return undefined;
  }).catch(() => {});
}

// The keyboard goes back to the game: Space must not press the page's button again.
function backToGame(button) {
  button.blur();
  elements.canvas.focus();
}

export function setUpControls() {
  const { muteButton, fullscreenButton, startButton, resumeButton, saveButton, openButton,
    replayFile, takeOverButton } = elements;
  muteButton.addEventListener('click', () => {
    setMuted(!isMuted());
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
    resumeGame();
    backToGame(resumeButton);
  });
  saveButton.addEventListener('click', () => {
    saveReplay();
    backToGame(saveButton);
  });
  takeOverButton.addEventListener('click', () => {
    takeOver();
    backToGame(takeOverButton);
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
}
