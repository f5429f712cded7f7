// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Touch controls from the first touch: a stick and Fire and Bomb buttons that hold the same
// keys as the keyboard, a pause, and Play again (Enter) once the ship is lost or while paused;
// hidden again when a key or a pad is used. The texts over the picture name them meanwhile.
import { fitCanvas } from './picture.js';
import { elements, page } from './shared.js';

// The bits of torvane_set_touch_keys, as web/touch_keys.h names them.
const TOUCH_UP = 1;
const TOUCH_LEFT = 2;
const TOUCH_DOWN = 4;
const TOUCH_RIGHT = 8;
const TOUCH_FIRE = 16;
const TOUCH_BOMB = 32;
const TOUCH_PLAY_AGAIN = 64;
// The stick's eight directions, from right turning clockwise (the page's y grows downwards).
const STICK_DIRECTIONS = [
  TOUCH_RIGHT, TOUCH_RIGHT | TOUCH_DOWN, TOUCH_DOWN, TOUCH_DOWN | TOUCH_LEFT,
  TOUCH_LEFT, TOUCH_LEFT | TOUCH_UP, TOUCH_UP, TOUCH_UP | TOUCH_RIGHT,
];
const STICK_DEAD_ZONE = 12;  // CSS pixels from where the thumb landed that count as rest
const STICK_TRAVEL = 40;     // how far the knob follows the thumb, in CSS pixels
const PAD_PRESSED = 0.5;     // a pad's button or stick beyond this is in use
// Play again is held at least this long: the game reads the keys once a pass, and a paused
// game once an animation frame.
const PLAY_AGAIN_SHORTEST_MS = 100;

const { stickZone, stickBase, stickKnob, fireButton, bombButton } = elements;
const stick = { touch: null, x: 0, y: 0, held: 0 };
const fireTouches = new Set();
const bombTouches = new Set();
const playAgainTouches = new Set();
let playAgainHeld = false;  // held on, after its finger has gone, for the shortest press

function sendTouchKeys() {
  const held = stick.held | (fireTouches.size ? TOUCH_FIRE : 0) |
    (bombTouches.size ? TOUCH_BOMB : 0) |
    (playAgainTouches.size || playAgainHeld ? TOUCH_PLAY_AGAIN : 0);
  if (held === page.touchHeld) return;
  page.touchHeld = held;
  if (page.run) Module._torvane_set_touch_keys(page.run, held);
}

// The texts over the picture name the touch buttons on a touch screen, else the keys.
export function sendTouchWords() {
  if (page.run) Module._torvane_set_touch_words(page.run, page.touchMode ? 1 : 0);
}

function useTouch(on) {
  if (page.touchMode === on) return;
  page.touchMode = on;
  sendTouchWords();
  elements.touchControls.hidden = !on;
  elements.controls.hidden = on;
  document.body.classList.toggle('touch', on);
  if (!on) releaseTouches();
  else watchPads();
  fitCanvas();
}

// A pad in use hands the game back to the keys and the pad.
function watchPads() {
  if (!page.touchMode || !navigator.getGamepads) return;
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

// Every finger let go: no key is held by touch.
export function releaseTouches() {
  releaseStick();
  fireTouches.clear();
  bombTouches.clear();
  playAgainTouches.clear();
  playAgainHeld = false;
  fireButton.classList.remove('held');
  bombButton.classList.remove('held');
  elements.playAgainButton.classList.remove('held');
  sendTouchKeys();
}

// The stick comes to where the thumb lands, and follows it from there.
function setUpStick() {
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

// `pause` pauses the game: the touch controls' own pause.
// Play again holds Enter as a button holds its key, and for the shortest press however quick
// the tap.
function holdPlayAgain() {
  const button = elements.playAgainButton;
  holdButton(button, playAgainTouches);
  button.addEventListener('touchstart', () => {
    playAgainHeld = true;
    window.setTimeout(() => {
      playAgainHeld = false;
      sendTouchKeys();
    }, PLAY_AGAIN_SHORTEST_MS);
  });
}

export function setUpTouch(pause) {
  setUpStick();
  holdButton(fireButton, fireTouches);
  holdButton(bombButton, bombTouches);
  holdPlayAgain();
  elements.touchControls.addEventListener('contextmenu', (event) => event.preventDefault());
  elements.touchPause.addEventListener('touchstart', (event) => {
    event.preventDefault();
    pause();
  }, { passive: false });
  elements.touchPause.addEventListener('click', pause);

  window.addEventListener('touchstart', () => useTouch(true), { capture: true, passive: true });
  window.addEventListener('keydown', () => useTouch(false), true);
}
