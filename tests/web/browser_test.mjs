// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The web build in Debian's Chromium, headless, as players meet it:
// - on a desktop: the page loads without a console error, with a moving progress bar, the
//   picture scaled by a whole factor, a click starts the game, D moves the ship right, Space
//   fires, the loop runs at 60 passes a second, the canvas shows the HUD, the sound control
//   silences the game and its choice outlives a reload, full screen comes and goes, Escape ends
//   the run and the page offers another, whose run plays through the same audio context;
// - on a phone (landscape and portrait, touch, three device pixels per CSS pixel): the picture
//   fills the height in landscape and the width in portrait, the touch controls appear at the
//   first touch, the stick held right moves the ship right, Fire held fires while a second
//   finger steers, Bomb drops a bomb, and a key hides the controls again; the pause screen and
//   the play-again hint name the touch buttons (no key), and Play again, a touch target, begins
//   a new run from the pause and once the ship is lost;
// - pause and play again: P pauses (the passes stand still, the sound stops, the picture dims)
//   and resumes, so does the resume control; a tab put behind another pauses and stays paused
//   until the player resumes; M mutes; Enter does nothing in play and, once the ship is lost,
//   begins a new run without reloading; the texts over the picture name the keys of a browser
//   tab (no "Esc: quit", no F11);
// - the touch controls' pause pauses, and the sound with it;
// - replays: a run played in the page (two runs with play again; one steered by touch), saved
//   with "Save replay" from the pause, verifies in the native game and in its Node.js twin; a
//   replay recorded by the native game, opened in the page, is watched to its end with the
//   state the native --replay ends in, whatever keys the watcher presses, with pause; a replay
//   that went its own way (dropped on the page), and a file that is no replay, say so;
// - kept runs at phone size: a run lost shows its distance and time ("New best" on a fresh
//   profile), the best outlives a reload (the next visit's loss says "best: column ..."), the
//   menu's Watch best run watches it and a tap on Take over plays on from there, in a recording
//   that verifies; the kept runs' own buttons beside "Save replay" (Watch best run, Recent runs
//   with the date, distance and time of each), a recent run watched from its button and taken
//   over, the menu's Practice taking the best over at a stretch, a run still going when the tab
//   is closed kept at the next visit, and a damaged one set aside with one console line;
// - a first visit shows the title picture behind "Click to play"; the page's Controls list no
//   full screen, the browser's own;
// - installable, and offline: once visited, the page loads and plays with the server gone.
// It prints the figures of the start (ready, click to first pass) and what the site weighs
// compressed, and keeps screenshots in the work folder (and SHOTS_FOLDER when given).
// The native game (TORVANE_NATIVE), its run folder (TORVANE_GAME_DIR) and the Node.js twin
// (TORVANE_NODE_TWIN) verify and record the replays.
// usage: node tests/web/browser_test.mjs SITE_FOLDER WORK_FOLDER [SHOTS_FOLDER]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/serve.mjs';
import { CHROMIUM, chromiumArgs } from './chromium.mjs';

const SEED = 20221;
const DESKTOP = { width: 1700, height: 1300 };  // room for the picture at twice its size
const PHONES = [
  { name: 'landscape', width: 844, height: 390 },
  { name: 'portrait', width: 390, height: 844 },
];
const PHONE_PIXEL_RATIO = 3;
const SITE_BUDGET = 550 * 1024;  // the whole site, each file compressed (gzip -9)
const PLAYER_SLOT = 1024;
const FIELD = { kind: 0, x: 2, y: 3, vx: 4, vy: 5, hp: 17 };
const KIND_PROJECTILE = 3;
const LIFE_BAR_ROW = 5;
const LIFE_BAR_FIRST_COLUMN = 4;
const BAR_RED = [255, 0, 0];
const TOUCH_RIGHT = 8;  // touch.js's bits for the keys the touch controls hold
const TOUCH_FIRE = 16;

const WATCH_SEED = 4242;
const WATCH_PASSES = 700;      // the natively recorded replay the page watches: 12 s
const TAMPERED_CHECK = 300;    // its first check line, changed in the tampered copy

const [siteFolder, workFolder, shotsFolder] = process.argv.slice(2);
const { TORVANE_NATIVE: native, TORVANE_GAME_DIR: gameDir, TORVANE_NODE_TWIN: twin } = process.env;
if (!siteFolder || !workFolder || !native || !gameDir || !twin) {
  console.error('usage: TORVANE_NATIVE=... TORVANE_GAME_DIR=... TORVANE_NODE_TWIN=... ' +
    'node browser_test.mjs SITE_FOLDER WORK_FOLDER [SHOTS_FOLDER]');
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
mkdirSync(workFolder, { recursive: true });
if (shotsFolder) mkdirSync(shotsFolder, { recursive: true });

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function state(page) {
  return page.evaluate(() => window.torvanePage.state());
}

// True once the fire cooldown is back at 0 (within three seconds): a press then fires.
async function fireReady(page) {
  const deadline = Date.now() + 3000;
  while (Date.now() < deadline) {
    if ((await state(page)).globals.fire_cooldown === 0) return true;
    await sleep(50);
  }
  return false;
}

function ship(gameState) {
  return gameState.entities[PLAYER_SLOT];
}

// The player's shots on screen: projectiles flying right.
function shotSlots(gameState) {
  const slots = [];
  gameState.entities.forEach((e, slot) => {
    if (e[FIELD.kind] === KIND_PROJECTILE && e[FIELD.vx] > 0) slots.push(slot);
  });
  return slots;
}

// Shots in `later` fired since `earlier`: a slot that held no shot then, or one further right
// (shots only fly right, so its shot has gone and a new one took the slot).
function newShots(earlier, later) {
  return shotSlots(later).filter((slot) => {
    const then = earlier.entities[slot];
    return !(then[FIELD.kind] === KIND_PROJECTILE && then[FIELD.vx] > 0 &&
      then[FIELD.x] < later.entities[slot][FIELD.x]);
  }).length;
}

// Passes counted by the page over `ms` of wall-clock time, per second.
async function passRate(page, ms) {
  const before = await page.evaluate(() => [window.torvanePage.passes(), performance.now()]);
  await sleep(ms);
  const after = await page.evaluate(() => [window.torvanePage.passes(), performance.now()]);
  return ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
}

// One row of the canvas as [r, g, b] triples, read back from its 2-D context.
async function canvasRow(page, y, from, count) {
  return page.evaluate((y, from, count) => {
    const data = document.getElementById('canvas').getContext('2d')
      .getImageData(from, y, count, 1).data;
    const row = [];
    for (let i = 0; i < count; ++i) row.push([data[4 * i], data[4 * i + 1], data[4 * i + 2]]);
    return row;
  }, y, from, count);
}

// The peak of the game's sound over its last 0.7 s, as it leaves the page for the speakers.
async function loudness(page) {
  return page.evaluate(async () => {
    const context = window.Module.SDL2.audioContext;
    if (!window.testEar) {
      window.testEar = context.createAnalyser();
      window.testEar.fftSize = 32768;  // the last 0.7 s
      context.destination.connect(window.testEar);  // the page's level, between SDL and the speakers
    }
    await new Promise((done) => setTimeout(done, 800));
    const samples = new Float32Array(window.testEar.fftSize);
    window.testEar.getFloatTimeDomainData(samples);
    return Math.max(...samples.map(Math.abs));
  });
}

async function box(page, selector) {
  return page.evaluate((selector) => {
    const element = document.querySelector(selector);
    const r = element.getBoundingClientRect();
    const shown = !element.closest('[hidden]') && r.width > 0;
    return { x: r.x, y: r.y, width: r.width, height: r.height, shown,
             cx: r.x + r.width / 2, cy: r.y + r.height / 2 };
  }, selector);
}

async function screenshot(page, name) {
  const paths = [join(workFolder, name)];
  if (shotsFolder) paths.push(join(shotsFolder, name));
  for (const path of paths) await page.screenshot({ path });
  console.log(`screenshot: ${paths.join(' and ')}`);
}

// What each file of the site weighs compressed, as `gzip -9` packs it.
function siteWeight() {
  const parts = readdirSync(siteFolder)
    .filter((name) => statSync(join(siteFolder, name)).isFile())
    .map((name) => [name, gzipSync(readFileSync(join(siteFolder, name)), { level: 9 }).length]);
  return { parts, total: parts.reduce((sum, [, bytes]) => sum + bytes, 0) };
}

// "0:11": the time of so many passes, as the page tells the player.
function clockTime(passes) {
  const seconds = Math.floor(passes / 60);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// ---- replays: downloads caught in a folder, verified by the native game and the twin ----
const downloads = resolve(workFolder, 'downloads');

// Every download of the browser lands in `downloads` under its own name.
async function catchDownloads(browser) {
  rmSync(downloads, { recursive: true, force: true });
  mkdirSync(downloads, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
}

// Clicks (or taps) the control and waits for the file it downloads: its path, or null.
async function download(press) {
  const before = new Set(readdirSync(downloads));
  await press();
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    const name = readdirSync(downloads).find((n) => !before.has(n) && n.endsWith('.replay'));
    if (name) return join(downloads, name);
    await sleep(100);
  }
  return null;
}

// The native game's `torvane ARGS` in its run folder, or the twin's.
function runGame(which, args) {
  const command = which === 'native' ? [native, args] : [process.execPath, [twin, ...args]];
  const result = spawnSync(command[0], command[1], { cwd: gameDir, encoding: 'utf8' });
  return { status: result.status, out: (result.stdout + result.stderr).trim() };
}

// A replay saved by the page verifies in the native game and in the twin.
function verifiesBoth(path, what) {
  for (const which of ['native', 'twin']) {
    const result = runGame(which, ['--verify-replay', path]);
    check(result.status === 0 && result.out.includes('passes verified'),
      `${what}: the ${which} game's --verify-replay verifies it (${result.out})`);
  }
}

let current = null;  // the page under test, shown in failure.png when something fails

// Collects the page's console errors and failed requests; every line is shown on a failure.
const consoleLines = [];
function watch(page, errors) {
  page.on('console', (message) => {
    consoleLines.push(`${message.type()}: ${message.text()}`);
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`failed: ${request.url()}`));
}

async function waitForOffer(page, label) {
  await page.waitForFunction((label) => {
    const start = document.getElementById('start');
    return !start.hidden && start.textContent === label;
  }, { timeout: 60000 }, label);
}

// ---- touches, through the DevTools protocol: several fingers at once ----
class Fingers {
  constructor(session) {
    this.session = session;
    this.down = new Map();  // id -> [x, y]
  }

  points() {
    return [...this.down].map(([id, [x, y]]) => ({ x, y, id, radiusX: 8, radiusY: 8 }));
  }

  async press(id, x, y) {
    this.down.set(id, [x, y]);
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
  }

  async move(id, x, y) {
    this.down.set(id, [x, y]);
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
  }

  // Lifts one finger (a touchEnd naming it): the others stay where they are.
  async lift(id) {
    const [x, y] = this.down.get(id);
    this.down.delete(id);
    await this.session.send('Input.dispatchTouchEvent',
      { type: 'touchEnd', touchPoints: [{ x, y, id, radiusX: 8, radiusY: 8 }] });
  }

  async tap(x, y) {
    await this.press(99, x, y);
    await sleep(60);
    await this.lift(99);
  }
}

// A first visit: behind "Click to play" the title picture the sprite tool drew, undimmed, each of
// its pixels a 4 x 4 block of the cover, and no words in its place.
async function titleBehindPlay(page) {
  await page.waitForFunction(() => document.getElementById('cover').classList.contains('title'),
    { timeout: 5000 }).catch(() => {});
  const seen = await page.evaluate(async () => {
    const image = new Image();
    image.src = 'title.png';
    await image.decode();
    const small = document.createElement('canvas');
    small.width = image.width;
    small.height = image.height;
    const context = small.getContext('2d');
    context.drawImage(image, 0, 0);
    const title = context.getImageData(0, 0, image.width, image.height).data;
    const cover = document.getElementById('cover');
    const shown = cover.getContext('2d').getImageData(0, 0, cover.width, cover.height).data;
    const scale = cover.width / image.width;
    let differing = 0;
    for (let y = 0; y < cover.height; ++y) {
      for (let x = 0; x < cover.width; ++x) {
        const from = 4 * (Math.floor(y / scale) * image.width + Math.floor(x / scale));
        const at = 4 * (y * cover.width + x);
        if ([0, 1, 2].some((i) => title[from + i] !== shown[at + i])) ++differing;
      }
    }
    const colours = new Set();
    for (let i = 0; i < title.length; i += 4) colours.add(title.slice(i, i + 3).join());
    return { width: image.width, height: image.height, scale, differing, colours: colours.size,
      dimmed: getComputedStyle(cover).filter !== 'none',
      words: !document.getElementById('cover-title').hidden };
  });
  check(seen.scale === 4 && seen.differing === 0 && seen.colours > 8 && !seen.dimmed && !seen.words,
    `a first visit shows the title picture behind "Click to play" (${seen.width} x ${seen.height}, ` +
    `${seen.colours} colours, shown ${seen.scale} times as large, ${seen.differing} pixels off, ` +
    `${seen.dimmed ? 'dimmed' : 'undimmed'}, the name in words ${seen.words ? 'shown' : 'gone'})`);
  await screenshot(page, 'first-visit-title.png');
}

async function desktop(browser, address) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport(DESKTOP);
  const errors = [];
  watch(page, errors);
  // The progress bar's values as the page shows them, from the very first; every audio context
  // the page makes.
  await page.evaluateOnNewDocument(() => {
    window.audioContexts = [];
    window.AudioContext = class extends window.AudioContext {
      constructor(...options) {
        super(...options);
        window.audioContexts.push(this);
      }
    };
    window.progressSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('progress');
      new MutationObserver(() => window.progressSeen.push(Number(bar.getAttribute('aria-valuenow'))))
        .observe(bar, { attributes: true, attributeFilter: ['aria-valuenow'] });
    });
  });

  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  check(true, 'the page loads and offers "Click to play"');
  await titleBehindPlay(page);
  const progressSeen = await page.evaluate(() => window.progressSeen);
  check(progressSeen.some((v) => v > 0 && v < 100) && progressSeen.at(-1) === 100,
    `a progress bar fills while the files load (${progressSeen.join(' ')})`);

  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(await page.evaluate(() => window.torvanePage.running()), 'a click starts the game');
  const timings = await page.evaluate(() => window.torvanePage.timings());
  check(timings.ready !== null && timings.firstPass !== null, 'the page timed its start');
  const weight = siteWeight();
  console.log(`figures: ready ${timings.ready.toFixed(0)} ms after the page was asked for; ` +
    `click to first pass ${(timings.firstPass - timings.click).toFixed(1)} ms`);
  console.log(`figures: the site weighs ${(weight.total / 1024).toFixed(1)} KB compressed: ` +
    weight.parts.map(([name, bytes]) => `${name} ${(bytes / 1024).toFixed(1)}`).join(', '));
  check(weight.total <= SITE_BUDGET,
    `the site is within ${SITE_BUDGET / 1024} KB compressed (${(weight.total / 1024).toFixed(1)} KB)`);

  const size = await page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return [box.width, box.height, getComputedStyle(document.getElementById('canvas')).imageRendering];
  });
  check(size[0] === 1600 && size[1] === 1152 && size[2] === 'pixelated',
    `the canvas is shown at twice its size, pixelated (${size.join(' x ')})`);

  const rate = await passRate(page, 3000);
  check(rate > 54 && rate < 66, `the frame loop runs at about 60 passes a second (${rate.toFixed(1)})`);

  const start = await state(page);
  const startX = ship(start)[FIELD.x];
  await page.keyboard.down('d');
  await sleep(1000);
  await page.keyboard.up('d');
  const moved = await state(page);
  const movedX = ship(moved)[FIELD.x];
  check(movedX > startX + 50, `holding D for a second moves the ship right (x ${startX} -> ${movedX})`);

  const shotsBefore = shotSlots(moved).length;
  await page.keyboard.down('Space');
  await sleep(150);
  const firing = await state(page);
  await page.keyboard.up('Space');
  const shotsAfter = shotSlots(firing).length;
  check(shotsAfter > shotsBefore, `Space fires a volley (shots in flight ${shotsBefore} -> ${shotsAfter})`);

  // The HUD: the life bar, one red column per hit point, from column 4 of rows 5 and 6.
  await sleep(200);
  const hp = ship(await state(page))[FIELD.hp];
  const row = await canvasRow(page, LIFE_BAR_ROW, LIFE_BAR_FIRST_COLUMN, hp + 2);
  const red = row.filter((p) => p.every((v, i) => v === BAR_RED[i])).length;
  check(hp > 0 && red === hp, `the canvas shows the life bar of the HUD (${red} red columns, hp ${hp})`);
  const canvasShot = join(workFolder, 'canvas.png');
  await (await page.$('#canvas')).screenshot({ path: canvasShot });
  console.log(`screenshot of the canvas: ${canvasShot}`);
  check(!(await box(page, '#touch')).shown, 'no touch controls for a keyboard player');

  // Sound off, kept for the next visit; the page's control silences the game's output: what SDL
  // plays, listened to where it leaves for the speakers.
  const heard = await loudness(page);
  await page.click('#mute');
  const silenced = await loudness(page);
  check(heard > 0.001 && silenced === 0 && await page.evaluate(() => window.torvanePage.muted()),
    `the sound control silences the game (peak ${heard.toFixed(4)} -> ${silenced})`);
  const passesBefore = await page.evaluate(() => window.torvanePage.passes());
  await page.keyboard.down('Space');  // the control has let go of the keyboard: Space is the game's
  await sleep(100);
  await page.keyboard.up('Space');
  check(await page.evaluate(() => window.torvanePage.muted()),
    'Space after the sound control fires, and leaves the sound off');
  check(await page.evaluate((n) => window.torvanePage.passes() > n, passesBefore),
    'the game plays on after the sound control');

  // Full screen and back.
  await page.click('#fullscreen');
  const entered = await page.waitForFunction(() => document.fullscreenElement !== null,
    { timeout: 5000 }).then(() => true, () => false);
  check(entered, 'the full-screen control makes the page full screen');
  await page.click('#fullscreen');
  const left = await page.waitForFunction(() => document.fullscreenElement === null,
    { timeout: 5000 }).then(() => true, () => false);
  check(left, 'and back');

  // Held for a few frames: the game reads the keyboard's state once a pass, as a player's
  // press is never shorter than that.
  await page.keyboard.down('Escape');
  await sleep(100);
  await page.keyboard.up('Escape');
  await waitForOffer(page, 'Play again');
  check(!(await page.evaluate(() => window.torvanePage.running())),
    'Escape ends the run and the page offers to play again');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(true, 'a second run starts');
  const contexts = await page.evaluate(() => window.audioContexts.map((c) => c.state));
  check(contexts.length === 1 && contexts[0] === 'running',
    `one sound output serves both prepared runs (audio contexts: ${contexts.join(' ') || 'none'})`);
  const again = await page.evaluate(() => window.torvanePage.timings());
  console.log(`figures: play again, click to first pass ${(again.firstPass - again.click).toFixed(1)} ms`);

  await page.reload({ waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  check(await page.evaluate(() =>
    window.torvanePage.muted() && document.getElementById('mute').getAttribute('aria-pressed') === 'true'),
  'the sound stays off on the next visit');
  await page.click('#mute');
  check(!(await page.evaluate(() => window.torvanePage.muted())), 'and the control turns it on again');

  check(errors.length === 0, `no console error on a desktop (${errors.join(' | ') || 'none'})`);
  await page.close();
}

// Where the canvas shows the ship at the end of every animation frame that ran a pass, beside
// where that frame's passes left it (the game's state): [nose column - x] for each such frame,
// while D is held and after, with `query` added to the address.
async function shipShownAtFrameEnds(browser, address, query) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport(DESKTOP);
  // Every animation frame's callback, followed as it returns: the frame's end for the game.
  await page.evaluateOnNewDocument((slot, fields) => {
    window.frameEnds = { on: false, seen: [] };
    const raw = window.requestAnimationFrame.bind(window);
    let passes = 0;
    window.requestAnimationFrame = (callback) => raw((time) => {
      callback(time);
      const log = window.frameEnds;
      if (!log.on || window.torvanePage.passes() === passes) return;
      passes = window.torvanePage.passes();
      const ship = window.torvanePage.state().entities[slot];
      // Where the picture puts it: to the nearest pixel, halves away from zero.
      const onScreen = (v) => Math.sign(v) * Math.round(Math.abs(v));
      const x = onScreen(ship[fields.x]);
      const y = onScreen(ship[fields.y]);
      const from = Math.max(0, x - 16);
      const w = 96;
      const h = 48;
      const data = document.getElementById('canvas').getContext('2d', { willReadFrequently: true })
        .getImageData(from, Math.max(0, y - 8), w, h).data;
      let nose = -1;
      for (let c = w - 1; c >= 0 && nose < 0; --c) {
        let lit = 0;
        for (let r = 0; r < h; ++r) {
          const i = 4 * (r * w + c);
          if (data[i] + data[i + 1] + data[i + 2] > 384) ++lit;
        }
        if (lit >= 2) nose = from + c;
      }
      log.seen.push([x, nose]);
    });
  }, PLAYER_SLOT, FIELD);
  await page.goto(address + query, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 60, { timeout: 20000 });
  await page.evaluate(() => { window.frameEnds.on = true; });
  await page.keyboard.down('d');
  await sleep(400);
  await page.keyboard.up('d');
  await sleep(300);
  const seen = await page.evaluate(() => { window.frameEnds.on = false; return window.frameEnds.seen; });
  await page.close();
  return seen;
}

// The picture shown at the end of an animation frame is the picture of that frame's last pass:
// the ship on the canvas stands where the pass left it, moving or not. Shown a frame later, as
// before (?present=next-frame), it trails the moving ship.
async function shownAsItsFrameEnds(browser, address) {
  for (const [query, sameFrame] of [['', true], ['&present=next-frame', false]]) {
    const seen = await shipShownAtFrameEnds(browser, address, query);
    const offsets = new Set(seen.map(([x, nose]) => nose - x));
    const xs = seen.map(([x]) => x);
    const moved = Math.max(...xs) - Math.min(...xs);
    const way = sameFrame ? 'as its frame ends' : 'a frame later (?present=next-frame)';
    check(moved >= 20 && seen.every(([, nose]) => nose >= 0),
      `shown ${way}: the ship moved ${moved} pixels over ${seen.length} frames, seen in each`);
    check((offsets.size === 1) === sameFrame,
      `shown ${way}: the canvas at the end of each animation frame ${sameFrame ? 'shows' : 'trails'} ` +
      `where its pass left the ship (nose - x: ${[...offsets].join(' ')})`);
  }
}

async function tap(page, key) {
  await page.keyboard.down(key);
  await sleep(100);  // a few passes: the game reads the keys once a pass
  await page.keyboard.up(key);
  await sleep(60);  // and let go for a few: the next tap of the same key is a press of its own
}

// The passes counted over `ms`: [before, after].
async function passesOver(page, ms) {
  const before = await page.evaluate(() => window.torvanePage.passes());
  await sleep(ms);
  return [before, await page.evaluate(() => window.torvanePage.passes())];
}

// The lines of text the game shows over the picture now, as the page is told them.
async function overlayLines(page) {
  return page.evaluate(() => window.torvanePage.overlay());
}

// Words that fit a browser tab: nothing quits the browser's tab, F11 is the browser's own.
function tabWords(lines) {
  return lines.every((line) => !line.includes('Esc: quit') && !line.includes('F11'));
}

// Words that fit a touch screen: no key at all.
function touchWords(lines) {
  return lines.every((line) => !/Esc|F11|Enter|P:|M:/.test(line));
}

async function waitPaused(page, paused) {
  return page.waitForFunction((paused) => window.torvanePage.paused() === paused,
    { timeout: 5000 }, paused).then(() => true, () => false);
}

async function pauseAndPlayAgain(browser, address) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport(DESKTOP);
  const errors = [];
  watch(page, errors);
  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(!(await page.evaluate(() => window.torvanePage.paused())) && !(await box(page, '#resume')).shown,
    'a run starts unpaused, with no resume control');
  check(!(await box(page, '#save')).shown, 'and no "Save replay" while the ship flies');

  await tap(page, 'p');
  check(await waitPaused(page, true), 'P pauses');
  const pauseLines = await overlayLines(page);
  check(pauseLines.includes('PAUSED') && pauseLines.some((line) => line.includes('ESC: END THE RUN')) &&
    tabWords(pauseLines),
  `the pause's menu names the keys of a browser tab ("${pauseLines.join(' / ')}")`);
  check(!(await box(page, '#play-again')).shown, 'no touch Play again for a keyboard player');
  let [before, after] = await passesOver(page, 600);
  check(before === after, `no pass runs while paused (passes ${before} -> ${after})`);
  check((await box(page, '#resume')).shown, 'the resume control shows while paused');
  const bar = await canvasRow(page, LIFE_BAR_ROW, LIFE_BAR_FIRST_COLUMN, 4);
  check(bar.every((p) => p[0] > 0 && p[0] < BAR_RED[0]),
    `the paused picture shows dimmed (the life bar's red ${bar.map((p) => p[0]).join(' ')})`);
  const quiet = await loudness(page);
  check(quiet === 0, `the sound stops while paused (peak ${quiet})`);
  await screenshot(page, 'paused.png');
  await tap(page, 'p');
  check(await waitPaused(page, false), 'P again resumes');
  [before, after] = await passesOver(page, 300);
  check(after > before, `the passes go on after P (${before} -> ${after})`);
  const heard = await loudness(page);
  check(heard > 0.001, `and the sound with them (peak ${heard.toFixed(4)})`);

  await tap(page, 'm');
  const muted = await loudness(page);
  await tap(page, 'm');
  const unmuted = await loudness(page);
  check(muted === 0 && unmuted > 0.001,
    `M mutes the game and unmutes it (peak ${muted} -> ${unmuted.toFixed(4)})`);

  // Another tab in front: the page is hidden and pauses, and stays paused when it is back.
  const other = await browser.newPage();
  await other.bringToFront();
  await sleep(200);
  check(await page.evaluate(() => document.hidden && window.torvanePage.paused()),
    'a tab put behind another pauses');
  [before, after] = await passesOver(page, 600);
  check(before === after, `no pass runs while the tab is hidden (passes ${before} -> ${after})`);
  const hiddenPeak = await loudness(page);
  check(hiddenPeak === 0, `and no sound plays while it is hidden (peak ${hiddenPeak})`);
  await page.bringToFront();
  await other.close();
  await sleep(300);
  [before, after] = await passesOver(page, 300);
  check(await page.evaluate(() => window.torvanePage.paused()) && before === after,
    `back in front it stays paused until the player resumes (passes ${before} -> ${after})`);
  await page.click('#resume');
  check(await waitPaused(page, false), 'the resume control resumes');
  [before, after] = await passesOver(page, 300);
  check(after > before && !(await box(page, '#resume')).shown,
    `the passes go on and the control goes (${before} -> ${after})`);

  await tap(page, 'Enter');
  [before, after] = await passesOver(page, 200);
  check(after > before && before > 100, `Enter in play begins no new run (passes ${before} -> ${after})`);

  // Flown by nobody, the ship is destroyed within about a minute on this course.
  await page.waitForFunction((slot) => window.torvanePage.state().entities[slot][0] === 0,
    { timeout: 150000, polling: 500 }, PLAYER_SLOT);
  const lostAt = await page.evaluate(() => window.torvanePage.passes());
  check(true, `the ship is lost (pass ${lostAt})`);
  check((await box(page, '#save')).shown, 'once the ship is lost, "Save replay" is offered');
  await sleep(3500);  // the hint comes three seconds after
  await screenshot(page, 'play-again-hint.png');
  const hint = await overlayLines(page);
  check(hint.some((line) => line.includes('Enter: play again')) && tabWords(hint),
    `the hint names the keys of a browser tab ("${hint.join(' / ')}")`);
  await tap(page, 'Enter');
  const again = await page.waitForFunction(
    (slot, lostAt) => window.torvanePage.passes() < lostAt &&
      window.torvanePage.state().entities[slot][0] !== 0,
    { timeout: 5000 }, PLAYER_SLOT, lostAt).then(() => true, () => false);
  check(again, 'Enter once the ship is lost begins a new run with the ship');
  [before, after] = await passesOver(page, 300);
  check(after > before && await page.evaluate(() => window.torvanePage.running()),
    `the new run plays on the same page (passes ${before} -> ${after})`);

  // Both runs in one recording, saved from the pause.
  await tap(page, 'p');
  check(await waitPaused(page, true) && (await box(page, '#save')).shown,
    'paused in the second run, "Save replay" is offered');
  const saved = await download(() => page.click('#save'));
  check(saved !== null && /^torvane-\d{8}-\d{6}\.replay$/.test(saved.split('/').pop()),
    `"Save replay" downloads the recording (${saved})`);
  if (saved) {
    const text = readFileSync(saved, 'utf8');
    check(/^# run 2 seed \d+$/m.test(text) && (text.match(/^# end /gm) || []).length === 2,
      'it holds both runs, each with its end line');
    verifiesBoth(saved, 'the two runs played on a desktop');
  }
  check(errors.length === 0, `no console error in pause and play again (${errors.join(' | ') || 'none'})`);
  await page.close();
}

// ---- the game's menu in the page ----

async function shownMenu(page) {
  return page.evaluate(() => window.torvanePage.menu());
}

// The point of the page over the middle of row `row` of the menu shown (the menu's layout is in
// the picture's pixels).
async function menuRowPoint(page, row) {
  const menu = await shownMenu(page);
  const picture = await box(page, '#canvas');
  const size = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return [canvas.width, canvas.height];
  });
  return {
    x: picture.x + (menu.left + menu.width / 2) * picture.width / size[0],
    y: picture.y + (menu.top + (row + 0.5) * menu.rowHeight) * picture.height / size[1],
  };
}

async function waitMenu(page, test) {
  return page.waitForFunction(test, { timeout: 5000 }).then(() => true, () => false);
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The page's bar of controls (every one of them shown, as when paused with the ship lost) lies
// clear of the picture, and so of everything the game shows over it.
async function barClear(page, what) {
  const bar = await box(page, '#bar');
  const picture = await box(page, '#canvas');
  check(!overlaps(bar, picture), `${what}: the page's controls are clear of the picture ` +
    `(bar ${bar.x.toFixed(0)},${bar.y.toFixed(0)} ${bar.width.toFixed(0)}x${bar.height.toFixed(0)}, ` +
    `picture ${picture.x.toFixed(0)},${picture.y.toFixed(0)} ${picture.width.toFixed(0)}x${picture.height.toFixed(0)})`);
}

// The cover's pixels along the life bar's row: the picture kept of a run shows the HUD.
async function coverRow(page) {
  return page.evaluate((y, from) => {
    const data = document.getElementById('cover').getContext('2d').getImageData(from, y, 4, 1).data;
    return [0, 1, 2, 3].map((i) => [data[i * 4], data[i * 4 + 1], data[i * 4 + 2]]);
  }, LIFE_BAR_ROW, LIFE_BAR_FIRST_COLUMN);
}

// On a desktop: the menu with the keyboard and the mouse, a key bound through it that moves the
// ship, a level that outlives a reload; the picture behind "Click to play"; the page's controls
// clear of the picture at every size.
// The runs the page keeps in the browser's database forgotten, as on a first visit.
// (A file of the site's origin, not the game's page, deletes its databases: none is open then.)
async function forgetKeptRuns(page, address) {
  await page.goto(new URL('/page.css', address).href, { waitUntil: 'networkidle0' });
  await page.evaluate(async () => {
    localStorage.removeItem('torvane.run-left-open');  // a run of the visits before
    for (const { name } of await indexedDB.databases()) {
      await new Promise((done) => {
        const request = indexedDB.deleteDatabase(name);
        request.onsuccess = request.onerror = request.onblocked = done;
      });
    }
  });
}

async function menuInPage(browser, address) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport(DESKTOP);
  const errors = [];
  watch(page, errors);
  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await sleep(300);  // the kept picture decoded
  const cover = await box(page, '#cover');
  const canvas = await box(page, '#canvas');
  const kept = await coverRow(page);
  check(cover.shown && Math.abs(cover.width - canvas.width) < 1 && Math.abs(cover.y - canvas.y) < 1 &&
    kept.every((p) => p[0] === BAR_RED[0] && p[1] === 0),
  `behind "Click to play" is a picture of the game's own, kept from a run (the life bar's red ${kept.map((p) => p[0]).join(' ')})`);
  await screenshot(page, 'click-to-play.png');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(!(await box(page, '#cover')).shown, 'the cover goes when the run starts');
  await page.mouse.move(2, 2);  // off the picture: the keys work the menu

  await tap(page, 'p');
  check(await waitPaused(page, true), 'P opens the menu');
  let menu = await shownMenu(page);
  const lines = await overlayLines(page);
  // The rows of the kept runs come with the first run kept (by the visits before, here).
  const keptRows = ['WATCH BEST RUN', 'RECENT RUNS', 'PRACTICE'];
  const ownRows = menu.rows.filter((row) => !keptRows.includes(row));
  const keptShown = menu.rows.filter((row) => keptRows.includes(row));
  check(JSON.stringify(ownRows) === JSON.stringify(['RESUME', 'PLAY AGAIN', 'CONTROLS', 'SOUND', 'QUIT']) &&
    menu.rows.slice(4, 4 + keptShown.length).join() === keptShown.join() &&
    menu.selected === 0, `the menu's rows, without the window's display (${menu.rows.join(' / ')})`);
  check(lines.some((line) => line.includes('ESC: END THE RUN')),
    `its help names what Escape does in a tab ("${lines.join(' / ')}")`);
  await screenshot(page, 'menu.png');
  await barClear(page, 'desktop, paused');

  // The keyboard: down to Sound, the music two tenths down.
  for (let i = 0; i < 3; ++i) await tap(page, 'ArrowDown');
  await tap(page, 'Enter');
  check(await waitMenu(page, () => (window.torvanePage.menu().rows[0] || '').startsWith('VOLUME')),
    'the arrows and Enter open Sound');
  await tap(page, 'ArrowDown');
  await tap(page, 'ArrowLeft');
  await tap(page, 'ArrowLeft');
  menu = await shownMenu(page);
  check(menu.selected === 1 && menu.rows[1].includes(' 80%'), `left steps the music down ("${menu.rows[1]}")`);
  const storedText = await page.evaluate(() => localStorage.getItem('torvane.settings.conf') || '');
  check(/^music = 80$/m.test(storedText) && /^version = 1$/m.test(storedText) && !/^scale/m.test(storedText),
    `the browser's storage holds the settings' text, only what changed (${JSON.stringify(storedText)})`);
  await screenshot(page, 'menu-sound.png');

  // Escape goes back; Controls: up bound to I, through the menu.
  await tap(page, 'Escape');
  check(await waitMenu(page, () => window.torvanePage.menu().rows[0] === 'RESUME' &&
    window.torvanePage.menu().selected === 3), 'Escape goes back to the top, Sound chosen');
  await tap(page, 'ArrowUp');
  await tap(page, 'Enter');
  check(await waitMenu(page, () => (window.torvanePage.menu().rows[0] || '').startsWith('UP')), 'Enter opens Controls');
  const controlRows = (await shownMenu(page)).rows;
  check(controlRows.length === 14 && !controlRows.some((row) => /FULL SCREEN|F11/.test(row)) &&
    controlRows[11].startsWith('TURBO FIRE'),
  `the page's Controls list every action but full screen, the browser's own (${controlRows.length} rows: ${controlRows.slice(9, 12).join(' / ')})`);
  await tap(page, 'Enter');
  check(await waitMenu(page, () => window.torvanePage.menu().note.startsWith('PRESS A KEY')),
    'Enter on a key waits for the key');
  await screenshot(page, 'menu-controls-binding.png');
  await tap(page, 'i');
  menu = await shownMenu(page);
  check(menu.note === 'BOUND' && /^UP\s+\[I\]/.test(menu.rows[0]), `I is bound to up ("${menu.rows[0]}", ${menu.note})`);
  const keysLine = await page.$eval('#controls', (line) => line.textContent.replace(/\s+/g, ' '));
  check(keysLine.includes('I A S D or \u2191 \u2190 \u2193 \u2192 move') && keysLine.includes('Space fire'),
    `the line of keys under the picture names I for up ("${keysLine.slice(0, 60)}")`);

  // The mouse: back, then Resume clicked.
  const back = await menuRowPoint(page, menu.rows.length - 1);
  await page.mouse.click(back.x, back.y);
  check(await waitMenu(page, () => window.torvanePage.menu().rows[0] === 'RESUME'), 'a click on Back goes back');
  const resume = await menuRowPoint(page, 0);
  await page.mouse.move(resume.x, resume.y);
  await page.mouse.click(resume.x, resume.y);
  check(await waitPaused(page, false), 'a click on Resume resumes');
  const before = ship(await state(page));
  await page.keyboard.down('i');
  await sleep(500);
  await page.keyboard.up('i');
  const after = ship(await state(page));
  check(after[FIELD.y] < before[FIELD.y], `I moves the ship up (y ${before[FIELD.y]} -> ${after[FIELD.y]})`);

  // Kept across a reload.
  await page.reload({ waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  await page.mouse.move(2, 2);
  await tap(page, 'p');
  await waitPaused(page, true);
  for (let i = 0; i < 3; ++i) await tap(page, 'ArrowDown');
  await tap(page, 'Enter');
  check(await waitMenu(page, () => (window.torvanePage.menu().rows[1] || '').includes(' 80%')),
    `after a reload the music is still at 80% ("${(await shownMenu(page)).rows[1]}")`);
  await tap(page, 'Escape');
  await tap(page, 'ArrowUp');
  await tap(page, 'Enter');
  check(await waitMenu(page, () => /^UP\s+\[?I\]?\s/.test(window.torvanePage.menu().rows[0] || '')),
    `and up is still I (${(await shownMenu(page)).rows[0]})`);

  // Bad lines in the stored text: one line each on the console naming it, the default for just
  // that setting; a line the game does not know is kept when it writes.
  await page.evaluate(() => localStorage.setItem('torvane.settings.conf',
    'version = 1\nmusic = 85\nvolume = 70\nkey_up = NOSUCHKEY\nmy_own = 1\n'));
  const said = consoleLines.length;
  await page.reload({ waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  const told = consoleLines.slice(said).filter((line) => line.includes("settings.conf (the browser's storage):"));
  const named = [':2: music', ':4: key_up', ':5: no setting'];
  check(told.length === 3 && named.every((part) => told.some((line) => line.includes(part))),
    `each bad or unknown stored line is named on the console (${told.join(' | ')})`);
  errors.splice(0, errors.length, ...errors.filter((e) => !e.includes("settings.conf (the browser's storage):")));
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  await page.mouse.move(2, 2);
  await tap(page, 'p');
  await waitPaused(page, true);
  for (let i = 0; i < 3; ++i) await tap(page, 'ArrowDown');
  await tap(page, 'Enter');
  await waitMenu(page, () => (window.torvanePage.menu().rows[0] || '').startsWith('VOLUME'));
  menu = await shownMenu(page);
  check(menu.rows[0].includes(' 70%') && menu.rows[1].includes(' 100%'),
    `the good line is read, the bad one gives its default (${menu.rows[0]} / ${menu.rows[1]})`);
  await tap(page, 'ArrowRight');
  const rewritten = await page.evaluate(() => localStorage.getItem('torvane.settings.conf') || '');
  check(/^volume = 80$/m.test(rewritten) && /^my_own = 1$/m.test(rewritten),
    `a change rewrites the text, the unknown line kept (${JSON.stringify(rewritten)})`);

  // The page's controls clear of the picture, at the sizes players have.
  for (const [width, height] of [[1920, 1080], [1366, 768], [1280, 720], [1024, 768], [800, 600]]) {
    await page.setViewport({ width, height });
    await sleep(200);
    await barClear(page, `${width} x ${height}`);
  }
  await page.setViewport(DESKTOP);
  await page.evaluate(() => localStorage.removeItem('torvane.settings.conf'));
  check(errors.length === 0, `no console error in the menu (${errors.join(' | ') || 'none'})`);
  await page.close();
}

// The touch controls as the player sets them in the page's panel: larger, fainter, the stick on
// the right; kept across a reload.
async function touchSettingsKept(browser, address) {
  const layout = PHONES[0];
  const page = await browser.newPage();
  current = page;
  await page.setViewport({ width: layout.width, height: layout.height,
    deviceScaleFactor: PHONE_PIXEL_RATIO, isMobile: true, hasTouch: true, isLandscape: true });
  const errors = [];
  watch(page, errors);
  const fingers = new Fingers(await page.target().createCDPSession());
  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  const start = await box(page, '#start');
  await fingers.tap(start.cx, start.cy);
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  const fireBefore = await box(page, '#fire');
  const settings = await box(page, '#settings');
  await fingers.tap(settings.cx, settings.cy);
  check((await box(page, '#settings-panel')).shown && await waitPaused(page, true),
    'the touch controls\' settings open from the bar, the game paused');
  await page.evaluate(() => {
    const set = (id, value) => {
      const input = document.getElementById(id);
      if (input.type === 'checkbox') input.checked = value; else input.value = String(value);
      input.dispatchEvent(new Event('input'));
    };
    set('touch-size', 140);
    set('touch-opacity', 50);
    set('left-handed', true);
  });
  await screenshot(page, 'phone-touch-settings.png');
  const done = await box(page, '#settings-done');
  await fingers.tap(done.cx, done.cy);
  await page.reload({ waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  const again = await box(page, '#start');
  await fingers.tap(again.cx, again.cy);
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  const fire = await box(page, '#fire');
  const zone = await box(page, '#stick-zone');
  const opacity = await page.evaluate(() => getComputedStyle(document.getElementById('touch')).opacity);
  check(fire.width > fireBefore.width * 1.3 && fire.x < layout.width / 2 &&
    zone.x > layout.width / 2 - 1 && Number(opacity) === 0.5,
  `after a reload the controls are larger (Fire ${fireBefore.width.toFixed(0)} -> ${fire.width.toFixed(0)} px), ` +
    `at half opacity (${opacity}), Fire on the left and the stick on the right`);
  await screenshot(page, 'phone-left-handed.png');
  await page.evaluate(() => localStorage.removeItem('torvane.touch'));
  check(errors.length === 0, `no console error in the touch settings (${errors.join(' | ') || 'none'})`);
  await page.close();
}

// T while the natively recorded replay is watched takes it over: the player's keys drive, and
// the recording saved holds the watched run's passes up to there and verifies natively and in
// the twin.
async function takeOverInThePage(browser, address) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport(DESKTOP);
  const errors = [];
  watch(page, errors);
  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await openReplay(page, resolve(workFolder, 'native.replay'));
  await page.waitForFunction(() => window.torvanePage.watching(), { timeout: 5000 });
  await page.waitForFunction(() => window.torvanePage.passes() > 120, { timeout: 10000 });
  await page.focus('#canvas');
  await tap(page, 't');
  const taken = await page.waitForFunction(() => !window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false);
  check(taken, 'T takes the watched replay over');
  await page.keyboard.down('a');
  await sleep(300);
  await page.keyboard.up('a');
  await tap(page, 'p');
  check(await waitPaused(page, true) && (await box(page, '#save')).shown,
    'the run taken over pauses, and "Save replay" is offered');
  const saved = await download(() => page.click('#save'));
  if (saved) {
    const text = readFileSync(saved, 'utf8');
    check(/^# taken over at pass \d+ from native\.replay$/m.test(text),
      'its recording says where it was taken over');
    check(/^\d+ A$/m.test(text), 'and holds the player\'s keys after it');
    verifiesBoth(saved, 'a replay taken over in the page');
  } else {
    check(false, 'the run taken over can be saved');
  }
  check(errors.length === 0, `no console error in a take-over (${errors.join(' | ') || 'none'})`);
  await page.close();
}

async function phone(browser, address, layout) {
  const page = await browser.newPage();
  current = page;
  await page.setViewport({ width: layout.width, height: layout.height,
    deviceScaleFactor: PHONE_PIXEL_RATIO, isMobile: true, hasTouch: true,
    isLandscape: layout.name === 'landscape' });
  const errors = [];
  watch(page, errors);
  const fingers = new Fingers(await page.target().createCDPSession());
  const what = (text) => `${layout.name}: ${text}`;

  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  check(!(await box(page, '#touch')).shown, what('no touch controls before the first touch'));
  const start = await box(page, '#start');
  await fingers.tap(start.cx, start.cy);
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(true, what('a tap starts the game'));

  const picture = await box(page, '#canvas');
  if (layout.name === 'landscape') {
    check(Math.abs(picture.height - layout.height) < 0.5,
      what(`the picture takes the full height (${picture.width.toFixed(1)} x ${picture.height.toFixed(1)} CSS pixels)`));
  } else {
    check(Math.abs(picture.width - layout.width) < 0.5,
      what(`the picture takes the full width (${picture.width.toFixed(1)} x ${picture.height.toFixed(1)} CSS pixels)`));
  }
  const zone = await box(page, '#stick-zone');
  const fire = await box(page, '#fire');
  const bomb = await box(page, '#bomb');
  check(zone.shown && fire.shown && bomb.shown, what('the first touch shows the stick, Fire and Bomb'));
  const inside = (b) => b.x >= 0 && b.y >= 0 && b.x + b.width <= layout.width &&
    b.y + b.height <= layout.height;
  check(inside(fire) && inside(bomb), what('Fire and Bomb are on the screen'));
  if (layout.name === 'portrait') {
    check(fire.y > picture.y + picture.height && bomb.y > picture.y + picture.height,
      what('Fire and Bomb are below the picture'));
  } else {
    check(fire.x > picture.x + picture.width, what('Fire is beside the picture'));
  }
  await screenshot(page, `phone-${layout.name}.png`);

  // The stick: a drag to the right of where the thumb lands, held for a second.
  const thumbX = zone.x + Math.min(90, zone.width / 3);
  const thumbY = zone.y + zone.height * 0.6;
  const before = ship(await state(page));
  await fingers.press(1, thumbX, thumbY);
  await fingers.move(1, thumbX + 30, thumbY);
  await fingers.move(1, thumbX + 60, thumbY);
  const heldRight = await page.evaluate(() => window.torvanePage.touchKeys());
  await sleep(1000);
  const after = ship(await state(page));
  check(heldRight === TOUCH_RIGHT, what(`the stick dragged right holds D alone (bits ${heldRight})`));
  check(after[FIELD.x] > before[FIELD.x] + 50,
    what(`the stick held right moves the ship right (x ${before[FIELD.x]} -> ${after[FIELD.x]})`));
  await screenshot(page, `phone-${layout.name}-stick.png`);

  // Two fingers: the stick turned up-left while Fire is pressed twice (a volley each press, a
  // charge while held).
  await fingers.move(1, thumbX - 45, thumbY - 45);
  await sleep(300);  // the ship's way to the right spent
  const steering = await state(page);
  await fingers.press(2, fire.cx, fire.cy);
  const bothHeld = await page.evaluate(() => window.torvanePage.touchKeys());
  await sleep(300);
  const firstVolley = await state(page);
  await screenshot(page, `phone-${layout.name}-fire.png`);
  await fingers.lift(2);
  await sleep(100);
  const fireLifted = await page.evaluate(() => window.torvanePage.touchKeys());
  // The next volley only once the gun has reloaded (50 passes after the first), however long
  // the screenshot above took.
  const reloaded = await fireReady(page);
  const beforeSecond = await state(page);
  await fingers.press(2, fire.cx, fire.cy);
  await sleep(200);
  const secondVolley = await state(page);
  await fingers.lift(2);
  check(reloaded, what('the gun reloads while the stick is held'));
  check((bothHeld & TOUCH_FIRE) !== 0 && (bothHeld & ~TOUCH_FIRE) !== 0,
    what(`two fingers hold Fire and the stick at once (bits ${bothHeld})`));
  check((fireLifted & TOUCH_FIRE) === 0 && fireLifted !== 0,
    what(`lifting the finger from Fire lets go of Space, the stick still held (bits ${fireLifted})`));
  const first = newShots(steering, firstVolley);
  const second = newShots(beforeSecond, secondVolley);
  check(first > 0 && second > 0,
    what(`Fire fires a volley at each press while the stick is held (${first} and ${second} new shots)`));
  check(firstVolley.globals.charge_timer > 0,
    what(`Fire held charges (charge ${firstVolley.globals.charge_timer})`));
  const moving = [steering, firstVolley, secondVolley].map((s) => ship(s)[FIELD.x]);
  check(moving[1] < moving[0] && moving[2] < moving[1],
    what(`the ship keeps moving left meanwhile (x ${moving.join(' -> ')})`));
  await fingers.lift(1);
  await sleep(100);
  check(await page.evaluate(() => window.torvanePage.touchKeys()) === 0,
    what('lifting the fingers lets go of every key'));

  // Bomb: a press drops one.
  const bombsBefore = (await state(page)).player_stats.bomb_count;
  await fingers.press(3, bomb.cx, bomb.cy);
  await sleep(150);
  await fingers.lift(3);
  const bombed = await state(page);
  const falling = bombed.entities.filter((e) => e[FIELD.kind] === KIND_PROJECTILE && e[FIELD.vy] > 0 &&
    e[FIELD.vx] === 0).length;
  check(bombed.player_stats.bomb_count === bombsBefore - 1 && falling > 0,
    what(`Bomb drops a bomb (bombs ${bombsBefore} -> ${bombed.player_stats.bomb_count}, ${falling} falling)`));

  // The touch controls' pause: the passes stand still, and the resume control takes over.
  const pause = await box(page, '#touch-pause');
  check(pause.shown && inside(pause), what('the touch controls have a pause control on the screen'));
  await fingers.tap(pause.cx, pause.cy);
  check(await waitPaused(page, true), what('a touch on the pause control pauses'));
  const [pausedBefore, pausedAfter] = await passesOver(page, 500);
  check(pausedBefore === pausedAfter,
    what(`no pass runs while paused (passes ${pausedBefore} -> ${pausedAfter})`));
  check((await box(page, '#resume')).shown && !(await box(page, '#touch-pause')).shown,
    what('the resume control shows in place of the pause control'));
  await screenshot(page, `phone-${layout.name}-paused.png`);
  await barClear(page, what('paused'));
  const offScreen = await page.evaluate((width, height) => [...document.querySelectorAll('#bar button')]
    .filter((b) => !b.hidden && getComputedStyle(b).display !== 'none').filter((b) => {
      const r = b.getBoundingClientRect();
      return r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height;
    }).map((b) => b.id), layout.width, layout.height);
  check(offScreen.length === 0, what(`paused, every control of the page's bar is on the screen (${offScreen.join(' ') || 'none off it'})`));
  if (layout.name === 'landscape') {
    const save = await box(page, '#save');
    const saved = await download(() => fingers.tap(save.cx, save.cy));
    check(saved !== null, what(`a touch on "Save replay" downloads the run (${saved})`));
    if (saved) verifiesBoth(saved, what('the run steered by touch'));
  }
  const resume = await box(page, '#resume');
  await fingers.tap(resume.cx, resume.cy);
  check(await waitPaused(page, false), what('a touch on the resume control resumes'));
  if (layout.name === 'landscape') await playAgainByTouch(page, fingers, inside);

  // A key hands the game back to the keyboard.
  await page.keyboard.press('d');
  check(!(await box(page, '#touch')).shown, what('a key hides the touch controls'));

  check(errors.length === 0, what(`no console error (${errors.join(' | ') || 'none'})`));
  return page;
}

// On a touch screen the texts over the picture name the touch buttons, and each has its target:
// Resume and Play again from the pause, Play again once the ship is lost.
async function playAgainByTouch(page, fingers, inside) {
  const what = (text) => `landscape: ${text}`;
  const passes = () => page.evaluate(() => window.torvanePage.passes());
  const newRun = (lostAt) => page.waitForFunction(
    (slot, lostAt) => window.torvanePage.passes() < lostAt &&
      window.torvanePage.state().entities[slot][0] !== 0 && !window.torvanePage.paused(),
    { timeout: 5000 }, PLAYER_SLOT, lostAt).then(() => true, () => false);
  check(!(await box(page, '#play-again')).shown, what('no Play again while the ship flies'));

  const pause = await box(page, '#touch-pause');
  await fingers.tap(pause.cx, pause.cy);
  check(await waitPaused(page, true), what('the pause control pauses once more'));
  const pauseLines = await overlayLines(page);
  const pauseMenu = await shownMenu(page);
  check(pauseLines.includes('PAUSED') && touchWords(pauseLines) &&
    pauseLines.some((line) => line.includes('TAP A ROW')) && pauseMenu.rows.includes('PLAY AGAIN'),
  what(`the pause's menu says a tap picks a row, no key ("${pauseLines.join(' / ')}")`));
  // Sound and back, by touch.
  const soundRow = await menuRowPoint(page, pauseMenu.rows.indexOf('SOUND'));
  await fingers.tap(soundRow.x, soundRow.y);
  check(await waitMenu(page, () => (window.torvanePage.menu().rows[0] || '').startsWith('VOLUME')),
    what('a tap on Sound opens it'));
  await screenshot(page, 'phone-landscape-menu-sound.png');
  const backRow = await menuRowPoint(page, (await shownMenu(page)).rows.length - 1);
  await fingers.tap(backRow.x, backRow.y);
  check(await waitMenu(page, () => window.torvanePage.menu().rows[0] === 'RESUME'),
    what('a tap on Back goes back'));
  const resumeText = await page.evaluate(() => document.getElementById('resume').innerText.trim());
  check(resumeText === 'Resume', what(`the resume control says its name ("${resumeText}")`));
  const point = await menuRowPoint(page, pauseMenu.rows.indexOf('PLAY AGAIN'));
  const fromPause = { x: point.x - 20, y: point.y - 8, width: 40, height: 16, cx: point.x, cy: point.y,
    shown: true };
  const others = [];
  for (const selector of ['#resume', '#save', '#open', '#mute', '#fire', '#bomb', '#stick']) {
    const other = await box(page, selector);
    if (other.shown) others.push([selector, other]);
  }
  const overlapped = others.filter(([, o]) => o.x < fromPause.x + fromPause.width &&
    fromPause.x < o.x + o.width && o.y < fromPause.y + fromPause.height &&
    fromPause.y < o.y + o.height).map(([selector]) => selector);
  check(inside(fromPause) && overlapped.length === 0,
    what(`the menu's Play again is on the screen while paused, clear of the page's controls (${overlapped.join(' ') || 'none in the way'})`));
  const pausedAt = await passes();
  await fingers.tap(fromPause.cx, fromPause.cy);
  check(await newRun(pausedAt), what(`a tap on the menu's Play again begins a new run (from pass ${pausedAt})`));

  // Flown by nobody, the ship is destroyed within about a minute on this course.
  await page.waitForFunction((slot) => window.torvanePage.state().entities[slot][0] === 0,
    { timeout: 150000, polling: 500 }, PLAYER_SLOT);
  const lostAt = await passes();
  const lost = await box(page, '#play-again');
  check(lost.shown && inside(lost), what(`once the ship is lost Play again is on the screen (pass ${lostAt})`));
  await page.waitForFunction(() => window.torvanePage.overlay().length > 0, { timeout: 10000 });
  const hint = await overlayLines(page);
  check(touchWords(hint) && hint.some((line) => line.includes('Play again')),
    what(`the hint names the touch button, no key ("${hint.join(' / ')}")`));
  await screenshot(page, 'phone-landscape-play-again.png');
  await fingers.tap(lost.cx, lost.cy);
  check(await newRun(lostAt), what('a touch on Play again once the ship is lost begins a new run with the ship'));
  check(!(await box(page, '#play-again')).shown, what('and Play again goes with the lost ship'));
}

// A tap on Play (a first visit's or the next one's) and the ship lost on this course, flown by
// nobody: the line of the hint that tells how far the run went.
async function distanceOfALoss(page, fingers) {
  await waitForOffer(page, 'Click to play');
  const start = await box(page, '#start');
  await fingers.tap(start.cx, start.cy);
  await page.waitForFunction((slot) => window.torvanePage.passes() > 10 &&
    window.torvanePage.state().entities[slot][0] === 0,
  { timeout: 150000, polling: 500 }, PLAYER_SLOT);
  await page.waitForFunction(() => window.torvanePage.overlay().some((l) => /^column \d+/i.test(l)),
    { timeout: 10000 }).catch(() => {});
  return (await overlayLines(page)).find((line) => /^column \d+/i.test(line)) || '';
}

// Kept runs in the page at phone size, by touch: the distance of a run lost, the best kept
// through a reload, and the best run watched from the menu and taken over with a tap.
async function keptRunsInThePage(browser, address) {
  const page = await browser.newPage();
  current = page;
  const layout = PHONES[0];
  await page.setViewport({ width: layout.width, height: layout.height,
    deviceScaleFactor: PHONE_PIXEL_RATIO, isMobile: true, hasTouch: true, isLandscape: true });
  const errors = [];
  await forgetKeptRuns(page, address);  // (the style sheet's visit asks for a favicon: none)
  await sleep(500);                     // its 404 told before the console is watched
  watch(page, errors);
  const fingers = new Fingers(await page.target().createCDPSession());
  const what = (text) => `kept runs: ${text}`;
  await page.goto(address, { waitUntil: 'load' });

  const first = await distanceOfALoss(page, fingers);
  check(/^column \d+ of 512 \u00b7 \d+:\d\d \u00b7 new best$/i.test(first),
    what(`a run lost at phone size says how far it went, a new best on a fresh profile ("${first}")`));
  await screenshot(page, 'phone-kept-new-best.png');
  const column = (/^column (\d+)/i.exec(first) || [])[1];
  const again = await box(page, '#play-again');
  await fingers.tap(again.cx, again.cy);
  const saved = await page.waitForFunction(() => window.torvanePage.keptRunsSaved() > 0,
    { timeout: 10000 }).then(() => true, () => false);
  check(saved, what('Play again keeps the run in the browser\'s database'));

  await page.reload({ waitUntil: 'load' });
  const second = await distanceOfALoss(page, fingers);
  check(column !== undefined && new RegExp(`best: column ${column} \\(\\d+ \\w+\\)$`, 'i').test(second),
    what(`after a reload the same course's loss says the best kept ("${second}")`));
  await screenshot(page, 'phone-kept-best.png');

  const pause = await box(page, '#touch-pause');
  await fingers.tap(pause.cx, pause.cy);
  check(await waitPaused(page, true), what('the pause control opens the menu'));
  const menu = await shownMenu(page);
  check(menu.rows.includes('WATCH BEST RUN') && menu.rows.includes('RECENT RUNS'),
    what(`the menu offers the kept runs (${menu.rows.join(' / ')})`));
  await screenshot(page, 'phone-kept-menu.png');
  const row = await menuRowPoint(page, menu.rows.indexOf('WATCH BEST RUN'));
  await fingers.tap(row.x, row.y);
  const watching = await page.waitForFunction(() => window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false);
  check(watching, what('a tap on Watch best run watches it'));
  await page.waitForFunction(() => window.torvanePage.passes() > 120, { timeout: 10000 });
  const takeOver = await box(page, '#take-over');
  check(takeOver.shown && takeOver.x + takeOver.width <= layout.width && takeOver.y >= 0,
    what('while it is watched, Take over is on the screen'));
  await screenshot(page, 'phone-kept-watching.png');
  await fingers.tap(takeOver.cx, takeOver.cy);
  const taken = await page.waitForFunction(() => !window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false);
  check(taken && !(await box(page, '#take-over')).shown,
    what('a tap on Take over takes the best run over, and the button goes'));
  const stick = await box(page, '#stick-zone');
  await fingers.press(1, stick.x + 60, stick.y + stick.height * 0.6);
  await fingers.move(1, stick.x + 120, stick.y + stick.height * 0.6);
  await sleep(300);
  await fingers.lift(1);
  const pauseAgain = await box(page, '#touch-pause');
  await fingers.tap(pauseAgain.cx, pauseAgain.cy);
  check(await waitPaused(page, true), what('the run taken over pauses'));
  const save = await box(page, '#save');
  const file = await download(() => fingers.tap(save.cx, save.cy));
  if (file) {
    const text = readFileSync(file, 'utf8');
    check(/^# taken over at pass \d+ from [0-9a-f]+\.replay$/m.test(text),
      what('its recording says where and from which kept run it was taken over'));
    check(/^\d+ D$/m.test(text), what('and holds the keys of the player\'s touch after it'));
    verifiesBoth(file, what('the best run taken over by touch'));
  } else {
    check(false, what('the run taken over can be saved'));
  }
  const reopened = await keptRunsButtonsAndPractice(browser, address, page, fingers, errors);
  check(errors.length === 0, what(`no console error (${errors.join(' | ') || 'none'})`));
  await reopened.close();
}

// The rows of the page's list of kept runs, opened with its button.
async function keptRunRows(page, fingers) {
  const button = await box(page, '#recent-runs');
  await fingers.tap(button.cx, button.cy);
  await page.waitForFunction(() => !document.getElementById('runs-panel').hidden &&
    document.querySelectorAll('#runs-list button').length > 0, { timeout: 5000 }).catch(() => {});
  return page.evaluate(() => [...document.querySelectorAll('#runs-list button')]
    .map((b) => b.textContent));
}

// "2:23" of a kept run's row, in seconds.
function rowSeconds(row) {
  const [minutes, seconds] = (/(\d+):(\d\d)$/.exec(row) || [0, 0, 0]).slice(1).map(Number);
  return minutes * 60 + seconds;
}

// Paused in a run taken over: the kept runs' buttons beside "Save replay" (date, distance and time
// on each), a recent run watched from its button and taken over by touch, the menu's Practice at
// its first stretch, then the tab closed mid-run and opened again: the run is among the kept
// ones; a damaged run left in the browser's storage is set aside with one console line. Returns
// the page opened again.
async function keptRunsButtonsAndPractice(browser, address, page, fingers, errors) {
  const what = (text) => `kept runs: ${text}`;
  const save = await box(page, '#save');
  const best = await box(page, '#best-run');
  const recent = await box(page, '#recent-runs');
  const bar = await box(page, '#bar');
  check(save.shown && best.shown && recent.shown && overlaps(bar, best) && overlaps(bar, recent),
    what('paused, Watch best run and Recent runs stand beside "Save replay" in the page\'s bar'));
  const bestTitle = await page.evaluate(() => document.getElementById('best-run').title);
  const runWords = /^\d+ \w+ \u00b7 (Column \d+|Loop \d+, column \d+) of 512 \u00b7 \d+:\d\d$/;
  check(runWords.test(bestTitle.replace(/^Watch best run: /, '')),
    what(`Watch best run names the best's date, distance and time ("${bestTitle}")`));
  const rows = await keptRunRows(page, fingers);
  check(rows.length >= 3 && rows[0].startsWith('Best run \u00b7 ') &&
    runWords.test(rows[0].replace(/^Best run \u00b7 /, '')) && rows.slice(1).every((r) => runWords.test(r)),
  what(`Recent runs lists the best and each kept run by date, distance and time ("${rows.join('" / "')}")`));
  await screenshot(page, 'phone-kept-recent-runs.png');
  const newest = await box(page, '#runs-list button:nth-child(2)');
  await fingers.tap(newest.cx, newest.cy);
  check(await page.waitForFunction(() => window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false) && !(await box(page, '#runs-panel')).shown,
  what('a tap on a recent run watches it, the list gone'));
  await page.waitForFunction(() => window.torvanePage.passes() > 90, { timeout: 10000 });
  await screenshot(page, 'phone-recent-watching.png');
  const takeOver = await box(page, '#take-over');
  await fingers.tap(takeOver.cx, takeOver.cy);
  check(await page.waitForFunction(() => !window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false), what('and Take over plays on from it'));

  // Practice, from the menu by touch: its stretches, the first picked.
  const pause = await box(page, '#touch-pause');
  await fingers.tap(pause.cx, pause.cy);
  check(await waitPaused(page, true), what('the run taken over pauses'));
  const menu = await shownMenu(page);
  check(menu.rows.includes('PRACTICE'), what(`the page's menu offers Practice (${menu.rows.join(' / ')})`));
  const practiceRow = await menuRowPoint(page, menu.rows.indexOf('PRACTICE'));
  await fingers.tap(practiceRow.x, practiceRow.y);
  const stretches = await page.waitForFunction(() => window.torvanePage.menu().rows[0] === 'COLUMN 1',
    { timeout: 5000 }).then(() => true, () => false);
  const stretchRows = (await shownMenu(page)).rows;
  check(stretches && stretchRows.at(-1) === 'BACK' &&
    stretchRows.slice(0, -1).every((row, i) => row === `COLUMN ${1 + 64 * i}`),
  what(`Practice lists the stretches the best reached (${stretchRows.join(' / ')})`));
  await screenshot(page, 'phone-practice-menu.png');
  const first = await menuRowPoint(page, 0);
  await fingers.tap(first.x, first.y);
  check(await waitPaused(page, false), what('a tap on a stretch plays it'));
  const practised = await state(page);
  check(!(await page.evaluate(() => window.torvanePage.watching())) && ship(practised)[FIELD.kind] !== 0,
    what(`the ship flies in the stretch practised (pass ${practised.frame})`));
  const stick = await box(page, '#stick-zone');
  await fingers.press(1, stick.x + 60, stick.y + stick.height * 0.6);
  await fingers.move(1, stick.x + 120, stick.y + stick.height * 0.6);
  await sleep(400);
  await fingers.lift(1);
  await screenshot(page, 'phone-practising.png');
  const pauseAgain = await box(page, '#touch-pause');
  await fingers.tap(pauseAgain.cx, pauseAgain.cy);
  await waitPaused(page, true);
  const saveAgain = await box(page, '#save');
  const file = await download(() => fingers.tap(saveAgain.cx, saveAgain.cy));
  if (file) {
    const text = readFileSync(file, 'utf8');
    const marks = text.match(/^# taken over at pass \d+ from .*$/gm) || [];
    // The best is the first visit's first run, of the address's seed.
    check(marks.length === 2 && /^# taken over at pass [1-9]\d* from [0-9a-f]{16}\.replay$/.test(marks[1]) &&
      new RegExp(`^# run 2 seed ${SEED}$`, 'm').test(text),
    what(`the stretch practised is a run of its own in the recording, of the best's seed, marked as taken over from the best ("${marks.at(-1)}")`));
    verifiesBoth(file, what('a recent run taken over, then a stretch practised'));
  } else {
    check(false, what('the run practised can be saved'));
  }
  const resume = await box(page, '#resume');
  await fingers.tap(resume.cx, resume.cy);
  await waitPaused(page, false);
  await sleep(1500);

  // The tab closed mid-run, and opened again.
  const closedAt = await page.evaluate(() => window.torvanePage.state().frame);
  await page.close();
  const again = await browser.newPage();
  current = again;
  const layout = PHONES[0];
  await again.setViewport({ width: layout.width, height: layout.height,
    deviceScaleFactor: PHONE_PIXEL_RATIO, isMobile: true, hasTouch: true, isLandscape: true });
  watch(again, errors);
  const fingersAgain = new Fingers(await again.target().createCDPSession());
  await again.goto(address, { waitUntil: 'load' });
  await waitForOffer(again, 'Click to play');
  const left = await again.evaluate(() => localStorage.getItem('torvane.run-left-open'));
  const rowsAgain = await keptRunRows(again, fingersAgain);
  const seconds = rowSeconds(rowsAgain[1] || '');
  const closedSeconds = Math.floor(closedAt / 60);
  check(left === null && rowsAgain.length >= rows.length && seconds >= closedSeconds &&
    seconds <= closedSeconds + 2,
  what(`the run going when the tab was closed is the newest kept run when it is opened again ("${rowsAgain[1]}", closed at ${clockTime(closedAt)})`));
  await screenshot(again, 'phone-reopened-recent-runs.png');
  const done = await box(again, '#runs-done');
  await fingersAgain.tap(done.cx, done.cy);

  // A damaged run left in the storage: one console line, set aside, and the game plays.
  const damaged = '# torvane replay 1\n# level 00000000000000';
  await again.evaluate((text) => localStorage.setItem('torvane.run-left-open', text), damaged);
  const said = consoleLines.length;
  await again.reload({ waitUntil: 'load' });
  await waitForOffer(again, 'Click to play');
  const told = consoleLines.slice(said).filter((line) => line.includes('the run left open when the page was closed'));
  const aside = await again.evaluate(() => [localStorage.getItem('torvane.run-left-open'),
    localStorage.getItem('torvane.run-left-open.set-aside')]);
  errors.splice(0, errors.length, ...errors.filter((e) => !e.includes('the run left open when the page was closed')));
  const start = await box(again, '#start');
  await fingersAgain.tap(start.cx, start.cy);
  const plays = await again.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 })
    .then(() => true, () => false);
  check(told.length === 1 && aside[0] === null && aside[1] === damaged && plays,
    what(`a damaged run left open is set aside with one console line, and the game plays (${told.join(' | ')})`));
  await again.evaluate(() => localStorage.removeItem('torvane.run-left-open.set-aside'));
  return again;
}

// The page's state JSON and the native dump, compared as values.
function sameState(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

async function watchEnded(page, timeout) {
  await page.waitForFunction(() => window.torvanePage.lastWatch() !== null,
    { timeout, polling: 200 });
  return page.evaluate(() => window.torvanePage.lastWatch());
}

// Opens `path` with the page's replay button (a file chooser).
async function openReplay(page, path) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([path]);
}

// Drops the file at `path` on the picture, as a player drags it there from a file manager.
async function dropReplay(page, path) {
  const session = await page.target().createCDPSession();
  const at = await box(page, '#canvas');
  const data = { items: [], files: [path], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, x: at.cx, y: at.cy, data });
  }
  await session.detach();
}

// Replays recorded natively, watched in the page at phone size with touch.
async function watchReplays(browser, address) {
  const page = await browser.newPage();
  current = page;
  const layout = PHONES[0];
  await page.setViewport({ width: layout.width, height: layout.height,
    deviceScaleFactor: PHONE_PIXEL_RATIO, isMobile: true, hasTouch: true, isLandscape: true });
  const errors = [];
  watch(page, errors);
  const fingers = new Fingers(await page.target().createCDPSession());
  // Everything the page says under the picture, however briefly.
  await page.evaluateOnNewDocument(() => {
    window.statusSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const status = document.getElementById('status');
      new MutationObserver(() => window.statusSeen.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
  });

  const recorded = resolve(workFolder, 'native.replay');
  const nativeState = resolve(workFolder, 'native-state.json');
  const record = runGame('native', ['--headless', '--seed', String(WATCH_SEED), '--frames',
    String(WATCH_PASSES), '--input', join(here, 'twin_course.keys'), '--record', recorded]);
  const replayed = runGame('native', ['--headless', '--replay', recorded, '--dump-state', nativeState]);
  check(record.status === 0 && replayed.status === 0,
    `the native game records a run and watches it (${record.out} ${replayed.out})`);
  const tampered = resolve(workFolder, 'tampered.replay');
  writeFileSync(tampered, readFileSync(recorded, 'utf8').replace(
    new RegExp(`^# check ${TAMPERED_CHECK} [0-9a-f]+`, 'm'), `# check ${TAMPERED_CHECK} 0123456789abcdef`));
  const notReplay = resolve(workFolder, 'notes.txt');
  writeFileSync(notReplay, 'a shopping list\n');

  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await openReplay(page, notReplay);
  await page.waitForFunction(() => document.getElementById('status').textContent !== '',
    { timeout: 5000 });
  const refusal = await page.evaluate(() => document.getElementById('status').textContent);
  check(refusal.startsWith('notes.txt:1: not a replay') &&
    !(await page.evaluate(() => window.torvanePage.watching())),
  `a file that is no replay says why, and nothing is watched ("${refusal}")`);

  await openReplay(page, recorded);
  // The page reads the file before it watches it: a moment on a busy machine.
  check(await page.waitForFunction(() => window.torvanePage.watching(), { timeout: 5000 })
    .then(() => true, () => false), 'a replay opened in the page is watched');
  // The watcher's keys steer nothing: the course stays the recorded one.
  await page.waitForFunction(() => window.torvanePage.passes() > 60, { timeout: 10000 });
  await tap(page, 'w');
  await page.keyboard.down('Space');
  await sleep(300);
  await page.keyboard.up('Space');
  const canvas = await box(page, '#canvas');
  await fingers.tap(canvas.cx, canvas.cy);  // the touch controls, for the pause
  check((await box(page, '#touch-pause')).shown && !(await box(page, '#fire')).shown,
    'while watching, the touch controls offer the pause but no stick or buttons');
  check(!(await box(page, '#save')).shown, 'and "Save replay" is not offered for a replay watched');
  await sleep(500);
  await screenshot(page, 'watching-landscape.png');
  const pause = await box(page, '#touch-pause');
  await fingers.tap(pause.cx, pause.cy);
  check(await waitPaused(page, true), 'the pause control pauses the watching');
  const [before, after] = await passesOver(page, 500);
  check(before === after && before < WATCH_PASSES, `and the passes stand still (${before} -> ${after})`);
  await tap(page, 'p');
  check(await waitPaused(page, false), 'P resumes it');
  const watched = await watchEnded(page, 60000);
  check(watched.text === `The replay was watched to its end: ${clockTime(WATCH_PASSES)}.`,
    `the replay is watched to its end ("${watched.text}")`);
  const expected = JSON.parse(readFileSync(nativeState, 'utf8'));
  check(sameState(watched.state, expected),
    `its final state is the native --replay's (pass ${watched.state.frame ?? '?'})`);
  await waitForOffer(page, 'Click to play');
  check(true, 'then the page offers a run of the player\'s own');

  await fingers.tap(canvas.x + 20, canvas.y + canvas.height - 20);  // touch once more, after P
  await dropReplay(page, tampered);
  // The page reads the file before it watches it; the last watching's end is still there.
  await page.waitForFunction(() => window.torvanePage.watching(), { timeout: 5000 });
  const desync = await watchEnded(page, 30000);
  const notes = await page.evaluate(() => window.statusSeen.filter((t) => t.startsWith('Watching')));
  check(notes.length === 2 && /\bP\b.*Esc/.test(notes[0]) && !/\bP\b|Esc/.test(notes[1]),
    `the note of a replay watched names its keys, after a touch the touch controls ("${notes.join('" then "')}")`);
  check(desync.text.startsWith(
    `This replay does not match this game: it went its own way at pass ${TAMPERED_CHECK}`),
  `a tampered replay dropped on the page says so ("${desync.text}")`);
  await waitForOffer(page, 'Click to play');

  // A recording whose second run has no pass (play again from the pause, then Escape at once):
  // its "# end 0" line is compared as the verifier compares it, so the page says "watched to
  // its end" for exactly the copy that verifies.
  const course = resolve(workFolder, 'two-runs.keys');
  // Play again is the menu's second row.
  writeFileSync(course, '1 D SPACE\n100 P\n101\n102 DOWN\n103\n104 ENTER\n105 ESCAPE\n');
  const twoRuns = resolve(workFolder, 'two-runs.replay');
  const recordedTwo = runGame('native', ['--headless', '--seed', String(WATCH_SEED), '--input',
    course, '--record', twoRuns]);
  const twoRunsText = readFileSync(twoRuns, 'utf8');
  check(recordedTwo.status === 0 && /\n# run 2 seed \d+\n1 ESCAPE\n# end 0 /.test(twoRunsText),
    `the native game records a second run of no pass (${recordedTwo.out})`);
  const endZeroChanged = resolve(workFolder, 'two-runs-end-0-changed.replay');
  writeFileSync(endZeroChanged, twoRunsText.replace(/\n# end 0 ([0-9a-f])/,
    (line, digit) => line.slice(0, -1) + (digit === '0' ? '1' : '0')));
  for (const path of [twoRuns, endZeroChanged]) {
    const verified = runGame('native', ['--verify-replay', path]).status === 0;
    // The end of this watching, not of the one before: a new object, whatever its words.
    await page.evaluate(() => { window.watchBefore = window.torvanePage.lastWatch(); });
    await dropReplay(page, path);
    await page.waitForFunction(() => {
      const last = window.torvanePage.lastWatch();
      return last !== null && last !== window.watchBefore;
    }, { timeout: 30000, polling: 100 });
    const lastText = (await page.evaluate(() => window.torvanePage.lastWatch())).text;
    const toItsEnd = lastText.startsWith('The replay was watched to its end');
    check(toItsEnd === verified, `${basename(path)}: the page's watch ("${lastText}") agrees with ` +
      `--verify-replay (${verified ? 'verified' : 'not verified'})`);
    await waitForOffer(page, 'Click to play');
  }
  check(errors.length === 0, `no console error in watching (${errors.join(' | ') || 'none'})`);
  await page.close();
}

// The page visited once more with the server gone and the browser offline.
async function offline(page, server, address) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    while (!navigator.serviceWorker.controller) await new Promise((done) => setTimeout(done, 50));
  });
  check(true, 'the service worker controls the page after the first visit');
  const session = await page.target().createCDPSession();
  const manifest = await session.send('Page.getAppManifest');
  check(manifest.errors.length === 0 && manifest.data.includes('"fullscreen"'),
    `the web app manifest reads without an error (${manifest.errors.map((e) => e.message).join(' | ') || 'none'})`);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0,
    `the page can be installed (${installabilityErrors.map((e) => e.errorId).join(' ') || 'nothing in the way'})`);
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  await page.setOfflineMode(true);
  await page.goto(address, { waitUntil: 'load' });
  await waitForOffer(page, 'Click to play');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 30, { timeout: 20000 });
  check(true, 'offline, a second visit loads and plays');
  const cached = await page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('torvane-')));
  check(cached.length === 1, `one cache of the site, named by its content (${cached.join(' ')})`);
  // Every file of the site is kept, the page's modules among them.
  const kept = await page.evaluate(async (name) => (await (await caches.open(name)).keys())
    .map((request) => new URL(request.url).pathname.slice(1)), cached[0]);
  const siteFiles = readdirSync(siteFolder).filter((n) => statSync(join(siteFolder, n)).isFile() &&
    n !== 'sw.js');
  const missing = siteFiles.filter((n) => !kept.includes(n));
  check(missing.length === 0 && siteFiles.includes('touch.js'),
    `the cache holds every file of the site (${missing.join(' ') || 'none missing'})`);
}

const server = await serve(siteFolder, 0);
const address = `http://127.0.0.1:${server.address().port}/?seed=${SEED}`;
const profile = join(workFolder, 'profile');
rmSync(profile, { recursive: true, force: true });
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  userDataDir: profile,
  args: chromiumArgs([`--window-size=${DESKTOP.width},${DESKTOP.height}`]),
});
let exitCode = 0;
try {
  await catchDownloads(browser);
  await desktop(browser, address);
  await shownAsItsFrameEnds(browser, address);
  await watchReplays(browser, address);
  await takeOverInThePage(browser, address);
  await pauseAndPlayAgain(browser, address);
  await menuInPage(browser, address);
  await keptRunsInThePage(browser, address);
  await touchSettingsKept(browser, address);
  let last = null;
  for (const layout of PHONES) {
    if (last) await last.close();
    last = await phone(browser, address, layout);
  }
  await offline(last, server, address);
} catch (error) {
  console.error(`FAIL ${error.stack || error}`);
  exitCode = 1;
  if (current) await current.screenshot({ path: join(workFolder, 'failure.png') }).catch(() => {});
} finally {
  await browser.close();
  server.close();
}
if (failures.length) exitCode = 1;
if (exitCode) {
  console.log('the pages\' console:');
  for (const line of consoleLines) console.log(`  ${line}`);
}
process.exit(exitCode);
