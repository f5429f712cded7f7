// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture as large as the room allows, every game pixel crisp.
import { elements } from './shared.js';

const GAME_WIDTH = 800;
const GAME_HEIGHT = 576;
// A whole factor is kept when it fills at least this share of the room the picture could take.
const WHOLE_FACTOR_FILL = 0.85;

// The largest picture that fits. A whole number of device pixels per game pixel keeps every
// block the same size; that is worth a little room only where a block is big enough to see
// (a CSS pixel or more). Smaller blocks, as on a phone, and rooms a whole factor would leave
// half empty take the smooth fit, still drawn pixelated.
export function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const main = document.querySelector('main');
  const above = parseFloat(getComputedStyle(main).paddingTop) || 0;
  const below = elements.controls.hidden ? 0 : elements.controls.offsetHeight + 6;
  const roomWidth = window.innerWidth * ratio;
  const roomHeight = Math.max(1, window.innerHeight - above - below) * ratio;
  const fit = Math.min(roomWidth / GAME_WIDTH, roomHeight / GAME_HEIGHT);
  const whole = Math.floor(fit);
  const factor = whole >= ratio && whole >= WHOLE_FACTOR_FILL * fit ? whole : fit;
  elements.canvas.style.width = (GAME_WIDTH * factor) / ratio + 'px';
  elements.canvas.style.height = (GAME_HEIGHT * factor) / ratio + 'px';
}
