// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The picture as large as the room allows, every game pixel crisp, clear of the page's own
// controls; and the cover over it before and after a run: a picture of the game's own.
import { elements, page } from './shared.js';

const GAME_WIDTH = 800;
const GAME_HEIGHT = 576;
// A whole factor is kept when it fills at least this share of the room the picture could take.
const WHOLE_FACTOR_FILL = 0.85;
const BAR_MARGIN = 6;  // CSS pixels around the page's bar of controls (#bar in page.css)
// The picture of the first passes kept for the next visit's "Click to play", once a visit.
const PICTURE_KEY = 'torvane.picture';
const KEPT_AT_PASS = 120;
const COVER_EVERY_MS = 250;  // how often the cover takes the picture in play

// The largest picture that fits in a room of these CSS pixels: a whole number of device pixels
// per game pixel keeps every block the same size; that is worth a little room only where a
// block is big enough to see (a CSS pixel or more). Smaller blocks, as on a phone, and rooms a
// whole factor would leave half empty take the smooth fit, still drawn pixelated.
function pictureSize(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const fit = Math.min((width * ratio) / GAME_WIDTH, (Math.max(1, height) * ratio) / GAME_HEIGHT);
  const whole = Math.floor(fit);
  const factor = whole >= ratio && whole >= WHOLE_FACTOR_FILL * fit ? whole : fit;
  return { width: (GAME_WIDTH * factor) / ratio, height: (GAME_HEIGHT * factor) / ratio };
}

// The page's bar of controls sits beside the picture where there is room for it as a column,
// else above it, the picture below it: never over the game's texts, whose sound level shows in
// the picture's top right corner.
function placeBar(main) {
  const { bar } = elements;
  const below = elements.controls.hidden ? 0 : elements.controls.offsetHeight + 6;
  main.style.paddingTop = '';
  document.body.classList.add('bar-column');
  const above = parseFloat(getComputedStyle(main).paddingTop) || 0;
  const column = bar.offsetWidth + 2 * BAR_MARGIN;
  const columnHeight = bar.offsetHeight + 2 * BAR_MARGIN;
  const full = pictureSize(window.innerWidth, window.innerHeight - above - below);
  if ((window.innerWidth - full.width) / 2 >= column && columnHeight <= window.innerHeight) {
    return full;
  }
  document.body.classList.remove('bar-column');
  const row = Math.max(above, bar.offsetHeight + 2 * BAR_MARGIN);
  main.style.paddingTop = row + 'px';
  return pictureSize(window.innerWidth, window.innerHeight - row - below);
}

export function fitCanvas() {
  const size = placeBar(document.querySelector('main'));
  for (const canvas of [elements.canvas, elements.cover]) {
    canvas.style.width = size.width + 'px';
    canvas.style.height = size.height + 'px';
  }
}

// ---- the cover ----

function keptPicture() {
  try {
    return window.localStorage.getItem(PICTURE_KEY);
  } catch {
    return null;
  }
}

function keepPicture() {
  try {
    window.localStorage.setItem(PICTURE_KEY, elements.cover.toDataURL('image/png'));
  } catch {
    // refused or full: the next visit shows the game's name instead
  }
}

const TITLE_PICTURE = 'title.png';  // the sprite tool's, a quarter of the picture's size

// The cover shows the last picture taken, dimmed, or on a first visit the title picture (the
// game's name in words until it is in).
export function showCover(shown) {
  elements.cover.hidden = !shown;
  elements.coverTitle.hidden = !shown || page.coverTaken;
}

// `image` over the whole cover, every pixel of it a crisp block.
function drawCover(image) {
  const { cover } = elements;
  const context = cover.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.drawImage(image, 0, 0, cover.width, cover.height);
  page.coverTaken = true;
  showCover(!cover.hidden);
}

// The picture of the run as it plays, taken now and then (never while paused: the menu is over
// it); the one of the first passes kept for the next visit.
function takePicture() {
  const { cover, canvas } = elements;
  if (page.run && page.playing && !page.paused) {
    cover.getContext('2d').drawImage(canvas, 0, 0, cover.width, cover.height);
    cover.classList.remove('title');
    page.coverTaken = true;
    if (!page.pictureKept && Module._torvane_pass_count(page.run) >= KEPT_AT_PASS) {
      page.pictureKept = true;
      keepPicture();
    }
  }
  window.setTimeout(takePicture, COVER_EVERY_MS);
}

export function setUpCover() {
  const kept = keptPicture();
  const image = new Image();
  image.onload = () => {
    if (page.coverTaken) return;  // a run has shown a newer one
    elements.cover.classList.toggle('title', !kept);  // the title shows undimmed
    drawCover(image);
  };
  image.src = kept || TITLE_PICTURE;
  showCover(true);
  takePicture();
}
