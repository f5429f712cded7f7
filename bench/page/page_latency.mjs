// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Press to picture in the page, in Debian's Chromium (headless) driven from outside through the
// DevTools protocol (the puppeteer-core that tests/web pins): the built site served on this
// machine, a key sent at a random moment of the frame, and the first animation frame whose
// canvas shows it (the ship a pixel further right for D, the reload bar lit for Space); the
// distribution in milliseconds and in frames. Run by `make bench` once the site is built.
// Both ways of showing a picture are measured in one run, in turn: as its animation frame ends
// (the page as it is) and at the next frame's first flip (?present=next-frame, as before).
// Beside them, the loop's account of the time, from what the page's clock saw of each press:
// the key's event, the animation frame whose pass read it, the present of the picture that
// shows it (the canvas's putImageData), the start of the next animation frame (the browser
// composites the frame's canvas before it) and the look that saw it.
// usage: node bench/page/page_latency.mjs SITE_FOLDER [PRESSES]
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../web/serve.mjs';
import { CHROMIUM, chromiumArgs } from '../../tests/web/chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(join(here, '../../tests/web/package.json'))('puppeteer-core');
const FRAME_MS = 1000 / 60;
const SETTLE_MS = 250;     // the ship coasts to a stop between presses
const HOLD_MS = 50;        // a short tap: a few frames
const EFFECT_MS = 500;     // a press not seen by then is rejected
// Where the ship starts and stays, in game pixels: the rows it fills, the columns it may reach,
// and how many bright pixels make a column of its hull (a star is one pixel).
const SHIP = { top: 250, bottom: 284, left: 60, right: 400, hull: 2, bright: 384,
  length: 40, steps: 12 };  // nose to tail with room; the furthest a tap moves it
const FIRST_STEP_MAX = 2;   // a pixel a pass, and a picture may show two passes
const RELOAD = { x: 4, y: 16 };  // the reload bar's first segment, red while the gun reloads

const [siteFolder, pressesText] = process.argv.slice(2);
const PRESSES = Number(pressesText || 200);
if (!siteFolder) {
  console.error('usage: node page_latency.mjs SITE_FOLDER [PRESSES]');
  process.exit(2);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const now = () => performance.timeOrigin + performance.now();  // the page's clock is the same

// In the page: what the canvas shows now, read back from its 2-D context.
function installLooks(ship, reload) {
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', { willReadFrequently: true });
  // The rightmost column of the ship's hull, looked for only near `last` where it was (all the
  // columns it may reach without one), so that a ship or shot passing ahead is not taken for it.
  const nose = (last) => {
    const from = Math.max(ship.left, last === undefined ? ship.left : last - ship.length);
    const to = Math.min(ship.right, last === undefined ? ship.right : last + ship.steps);
    if (to <= from) return -1;
    const w = to - from;
    const h = ship.bottom - ship.top;
    const data = context.getImageData(from, ship.top, w, h).data;
    for (let x = w - 1; x >= 0; --x) {
      let lit = 0;
      for (let y = 0; y < h; ++y) {
        const i = 4 * (y * w + x);
        if (data[i] + data[i + 1] + data[i + 2] > ship.bright) ++lit;
      }
      if (lit >= ship.hull) return from + x;
    }
    return -1;
  };
  const reloading = () => {
    const d = context.getImageData(reload.x, reload.y, 1, 1).data;
    return d[0] > 200 && d[1] < 80;
  };
  // Resolves with the time of the first animation frame at which `changed` gives a value, and
  // that value; the time is -1 when none came in time.
  const firstFrame = (changed, timeoutMs) => new Promise((resolve) => {
    const until = performance.now() + timeoutMs;
    const look = () => {
      const value = changed();
      if (value !== null) resolve([performance.timeOrigin + performance.now(), value]);
      else if (performance.now() > until) resolve([-1, null]);
      else window.rawAnimationFrame(look);
    };
    window.rawAnimationFrame(look);
  });
  window.latencyLooks = { nose, reloading, firstFrame };
}

// In the page, before anything of it runs: a log of the animation frames (their time, when the
// callback began and ended, the passes counted after it), of the canvas's presents and of the
// keys' events, while `on`. The looks use the browser's own animation frame, unlogged.
function installAccount() {
  const log = { on: false, frames: [], presents: [], keys: [], passesAtStart: 0 };
  window.latencyLog = log;
  const raw = window.requestAnimationFrame.bind(window);
  window.rawAnimationFrame = raw;
  window.requestAnimationFrame = (callback) => raw((time) => {
    const start = performance.now();
    callback(time);
    if (log.on && window.torvanePage) {
      log.frames.push([time, start, performance.now(), window.torvanePage.passes()]);
    }
  });
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putLogged(...args) {
    const start = performance.now();
    put.apply(this, args);
    if (log.on) log.presents.push([start, performance.now()]);
  };
  document.addEventListener('keydown', (event) => {
    if (log.on && !event.repeat) log.keys.push(event.timeStamp);
  }, true);
}

// The account of one press seen at `shownAt`, pressed at `pressed` (both on the page's clock,
// ms since its origin), from the log: the times of its stages, or null where one is missing.
function accountOf(log, pressed, shownAt) {
  const key = log.keys.find((t) => t >= pressed - 1);
  if (key === undefined) return null;
  let read = null;
  let passesBefore = log.passesAtStart;
  for (const frame of log.frames) {
    const [, start, , passes] = frame;
    if (start >= key && passes > passesBefore) { read = frame; break; }
    passesBefore = passes;
  }
  const shown = log.presents.filter(([start]) => start <= shownAt).at(-1);
  if (!read || !shown) return null;
  const next = log.frames.find(([time]) => time > shownAt);
  if (!next) return null;
  return { pressed, key, read: read[1], passEnd: read[2], present: shown[0], presented: shown[1],
    seen: shownAt, nextFrame: next[0] };
}

// One press of `key` with the ship's nose at `before` (move); the milliseconds until the
// canvas showed it, or -1 when it did not, or its first changed picture had changed for
// something else (the ship a pixel or two further on is the press's).
async function pressOnce(page, key, kind, before) {
  // Armed before the key goes down; the press comes at a random moment of the frame.
  const seen = page.evaluate((kind, before, timeout) => {
    const looks = window.latencyLooks;
    const changed = kind === 'move'
      ? () => { const now = looks.nose(before); return now !== before ? now : null; }
      : () => (looks.reloading() ? true : null);
    return looks.firstFrame(changed, timeout);
  }, kind, before, EFFECT_MS);
  await sleep(Math.random() * FRAME_MS);
  await page.evaluate(() => {
    const log = window.latencyLog;
    log.frames.length = log.presents.length = log.keys.length = 0;
    log.passesAtStart = window.torvanePage.passes();
    log.on = true;
  });
  const pressed = now();
  await page.keyboard.down(key);
  const [shownAt, value] = await seen;
  await sleep(Math.max(0, pressed + HOLD_MS - now()));
  await page.keyboard.up(key);
  if (shownAt < 0) return { latency: -1 };
  if (kind === 'move' && (value <= before || value > before + FIRST_STEP_MAX)) return { latency: -1 };
  const account = await page.evaluate((accountOf, pressed, shownAt) => {
    const log = window.latencyLog;
    log.on = false;
    const origin = performance.timeOrigin;
    return new Function(`return (${accountOf})`)()(log, pressed - origin, shownAt - origin);
  }, accountOf.toString(), pressed, shownAt);
  return { latency: shownAt - pressed, account };
}

const quantile = (values, q) => {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.min(v.length - 1, Math.ceil(q * v.length) - 1)];
};

function summary(label, latencies, rejected) {
  const v = [...latencies].sort((a, b) => a - b);
  const cells = [quantile(v, 0.5), quantile(v, 0.95), v.at(-1), v[0]].map((x) => x.toFixed(1).padStart(8));
  const frames = [quantile(v, 0.5), quantile(v, 0.95), v.at(-1)]
    .map((x) => (x / FRAME_MS).toFixed(2).padStart(8));
  console.log(`${label.padEnd(24)} ${String(v.length).padStart(8)} ${cells.join(' ')} ` +
    `${frames.join(' ')} ${String(rejected).padStart(9)}`);
}

// The loop's account: the median of each stage of the presses, in ms.
const STAGES = [
  ['key sent -> its event', 'pressed', 'key'],
  ['event -> the pass reads it', 'key', 'read'],
  ['pass and drawing', 'read', 'present'],
  ['present (putImageData)', 'present', 'presented'],
  ['present -> the look that saw it', 'presented', 'seen'],
  ['look -> next frame begins (composited by then)', 'seen', 'nextFrame'],
];
function accountSummary(label, accounts) {
  const cells = STAGES.map(([, from, to]) =>
    quantile(accounts.map((a) => a[to] - a[from]), 0.5).toFixed(2).padStart(9));
  const callback = quantile(accounts.map((a) => a.passEnd - a.read), 0.5).toFixed(2).padStart(9);
  console.log(`${label.padEnd(24)} ${String(accounts.length).padStart(7)} ${cells.join(' ')} ${callback}`);
}

const server = await serve(siteFolder, 0);
const profile = mkdtempSync(join(tmpdir(), 'torvane-latency-'));
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  userDataDir: profile,
  args: chromiumArgs(['--window-size=1700,1300']),
});
let exitCode = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1700, height: 1300 });
  await page.evaluateOnNewDocument(installAccount);
  const MODES = [['now', ''], ['before', '&present=next-frame']];
  // Each key on a fresh page: its run begins with the ship where it starts.
  const startGame = async (mode) => {
    await page.goto(`http://127.0.0.1:${server.address().port}/?seed=31${mode}`, { waitUntil: 'load' });
    await page.waitForSelector('#start', { visible: true, timeout: 60000 });
    await page.click('#start');
    await page.waitForFunction(() => window.torvanePage.passes() > 60, { timeout: 20000 });
    await page.evaluate(installLooks, SHIP, RELOAD);
  };
  const nose = (last) => page.evaluate((last) => window.latencyLooks.nose(last), last);
  // The ways take turns, a block of presses each, so that both meet the machine as busy.
  const BLOCKS = 4;
  const measured = new Map();
  for (let block = 0; block < BLOCKS; ++block) {
    for (const [kind, key] of [['move', 'd'], ['fire', 'Space']]) {
      for (const [way, mode] of MODES) {
        const label = `page, ${kind}, ${way}`;
        if (!measured.has(label)) measured.set(label, { latencies: [], accounts: [], rejected: 0 });
        const m = measured.get(label);
        await startGame(mode);
        let last = await nose();  // before any enemy comes near
        const presses = Math.ceil(PRESSES / BLOCKS);
        for (let i = 0; i < presses; ++i) {
          let before = -1;
          if (kind === 'move') {
            before = await nose(last);
            if (before < 0) {  // the ship was lost: a new page, and the ship where it starts
              await startGame(mode);
              last = await nose();
              --i;
              continue;
            }
          } else {
            while (await page.evaluate(() => window.latencyLooks.reloading())) await sleep(100);
          }
          const { latency, account } = await pressOnce(page, key, kind, before);
          if (latency < 0) ++m.rejected;
          else {
            m.latencies.push(latency);
            if (account) m.accounts.push(account);
          }
          if (kind === 'move') {
            await sleep(SETTLE_MS);
            await page.keyboard.down('a');  // back as far, unmeasured
            await sleep(HOLD_MS);
            await page.keyboard.up('a');
            await sleep(SETTLE_MS);
            const back = await nose(before);
            if (back >= 0) last = back;
          } else if (latency < 0) {
            await startGame(mode);  // no gun: the ship was lost
          }
        }
      }
    }
  }
  console.log(`${''.padEnd(24)} ${'presses'.padStart(8)} ${'median'.padStart(8)} ${'p95'.padStart(8)} ` +
    `${'worst'.padStart(8)} ${'best'.padStart(8)} ${'frames'.padStart(8)} ${'p95'.padStart(8)} ` +
    `${'worst'.padStart(8)} ${'rejected'.padStart(9)}`);
  for (const [label, m] of measured) summary(label, m.latencies, m.rejected);
  console.log('(ms from the key sent through the DevTools protocol to the start of the first ' +
    'animation frame whose canvas shows it; frames of 1/60 s; now: shown as its animation frame ' +
    'ends; before: ?present=next-frame)');
  console.log(`the loop's account, medians in ms:\n${''.padEnd(24)} ${'presses'.padStart(7)} ` +
    STAGES.map(([name], i) => `${String(i + 1).padStart(9)}`).join(' ') + `${'callback'.padStart(10)}`);
  for (const [label, m] of measured) accountSummary(label, m.accounts);
  console.log(STAGES.map(([name], i) => `${i + 1}: ${name}`).join('; ') +
    '; callback: the animation frame that read it, from its start to its end');
} catch (error) {
  console.error(`page_latency: ${error.message}`);
  exitCode = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(exitCode);
