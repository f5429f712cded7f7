// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The settings kept in the browser's storage: the game's own (the text of its settings.conf,
// which the game reads and writes itself) and the page's touch controls (their size, how much
// they show, and a left-handed layout, with the stick on the right), chosen in the page's panel.
import { fitCanvas } from './picture.js';
import { elements } from './shared.js';

const GAME_SETTINGS_KEY = 'torvane.settings.conf';
const TOUCH_SETTINGS_KEY = 'torvane.touch';
// The panel's choices, in percent; a stored value out of range gives the default for just it.
const TOUCH_DEFAULTS = { size: 100, opacity: 100, leftHanded: false };
const TOUCH_RANGES = { size: [60, 160], opacity: [20, 100] };

function stored(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;  // storage refused (a private window): nothing kept
  }
}

function store(key, text) {
  try {
    window.localStorage.setItem(key, text);
    return true;
  } catch {
    return false;  // refused, or the storage is full: the old text stays whole
  }
}

// The game's settings text, as its settings.conf would hold it ("" when none is kept).
export function loadGameSettings() {
  return stored(GAME_SETTINGS_KEY) || '';
}

// The game's whole new text, set in one piece; 1 when it was kept.
export function storeGameSettings(text) {
  return store(GAME_SETTINGS_KEY, text) ? 1 : 0;
}

function readTouchSettings() {
  const settings = { ...TOUCH_DEFAULTS };
  let kept = {};
  try {
    kept = JSON.parse(stored(TOUCH_SETTINGS_KEY) || '{}') || {};
  } catch {
    console.warn(`torvane: ${TOUCH_SETTINGS_KEY}: not readable, the touch controls as they come`);
  }
  for (const [name, [low, high]] of Object.entries(TOUCH_RANGES)) {
    const value = kept[name];
    if (Number.isInteger(value) && value >= low && value <= high) settings[name] = value;
  }
  if (typeof kept.leftHanded === 'boolean') settings.leftHanded = kept.leftHanded;
  return settings;
}

const touch = readTouchSettings();

function applyTouchSettings() {
  const controls = elements.touchControls;
  controls.style.setProperty('--touch-size', String(touch.size / 100));
  controls.style.setProperty('--touch-opacity', String(touch.opacity / 100));
  document.body.classList.toggle('left-handed', touch.leftHanded);
}

function showTouchSettings() {
  const { touchSize, touchOpacity, leftHanded } = elements;
  touchSize.value = String(touch.size);
  touchOpacity.value = String(touch.opacity);
  leftHanded.checked = touch.leftHanded;
  elements.touchSizeShown.textContent = touch.size + '%';
  elements.touchOpacityShown.textContent = touch.opacity + '%';
}

function changed() {
  touch.size = Number(elements.touchSize.value);
  touch.opacity = Number(elements.touchOpacity.value);
  touch.leftHanded = elements.leftHanded.checked;
  store(TOUCH_SETTINGS_KEY, JSON.stringify(touch));
  applyTouchSettings();
  showTouchSettings();
}

export function touchSettings() {
  return { ...touch };
}

// The panel opens from the page's bar (the game paused meanwhile) and closes with Done.
export function setUpSettings(pause) {
  const { settingsButton, settingsPanel, settingsDone, touchSize, touchOpacity, leftHanded } =
    elements;
  applyTouchSettings();
  showTouchSettings();
  settingsButton.addEventListener('click', () => {
    pause();
    settingsPanel.hidden = !settingsPanel.hidden;
    fitCanvas();
  });
  settingsDone.addEventListener('click', () => {
    settingsPanel.hidden = true;
    elements.canvas.focus();
  });
  for (const input of [touchSize, touchOpacity, leftHanded]) {
    input.addEventListener('input', changed);
  }
}
