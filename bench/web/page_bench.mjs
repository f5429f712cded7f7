// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What the page weighs and how soon its start control is usable, for one or more site folders
// measured in one run (a baseline beside a new build): each file as is and compressed (gzip -9,
// as the site budget counts it), then, in Debian's Chromium, from the address typed to "Click
// to play" (the page's timings().ready) with a cold cache (a new browser profile) and a warm
// one (the same profile visited again: its HTTP cache and the service worker's), rounds of the
// sites interleaved so that a busy machine weighs on all of them alike. Each cold load is timed
// twice: straight from the local server, and over a player's connection (THROTTLE: 20 Mbit/s,
// 40 ms each way), where what the page weighs shows. The files go out compressed (gzip -9), as a
// web server sends them.
// Then the take-over: a run of TAKE_OVER_PASSES passes recorded by the native game
// (TORVANE_NATIVE in its run folder TORVANE_GAME_DIR; the ship weaves and fires in bursts, as
// bench/take_over.cpp plays it), opened in the page and taken over at its last pass: the time
// the page takes to follow it headless to there, beside the native benchmark's figure for the
// same follow (TORVANE_TAKE_OVER_BENCH: the bench_take_over binary, when it is built).
// usage: node bench/web/page_bench.mjs [--rounds N] SITE_FOLDER...
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { createServer } from 'node:http';
import { extname } from 'node:path';
import { CHROMIUM, chromiumArgs } from '../../tests/web/chromium.mjs';
import { TYPES } from '../../web/serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// The puppeteer-core the page's tests pin (tests/web/package-lock.json); it downloads no browser.
const puppeteer = createRequire(join(here, '../../tests/web/package.json'))('puppeteer-core');
const DEFAULT_ROUNDS = 5;
const READY_TIMEOUT_MS = 60000;
const GAME_FILES = ['torvane.wasm', 'torvane.data', 'torvane.js'];
const THROTTLE = { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 5e6 / 8 };

const args = process.argv.slice(2);
let rounds = DEFAULT_ROUNDS;
if (args[0] === '--rounds') {
  rounds = Number(args[1]);
  args.splice(0, 2);
}
if (args.length === 0 || !(rounds > 0)) {
  console.error('usage: node bench/web/page_bench.mjs [--rounds N] SITE_FOLDER...');
  process.exit(2);
}
const sites = args.map((folder) => ({ folder: resolve(folder), label: folder }));

function weigh(folder) {
  const files = readdirSync(folder).filter((name) => statSync(join(folder, name)).isFile()).sort();
  return files.map((name) => {
    const bytes = readFileSync(join(folder, name));
    return { name, size: bytes.length, packed: gzipSync(bytes, { level: 9 }).length };
  });
}

function kb(bytes) {
  return (bytes / 1024).toFixed(1).padStart(7);
}

// One table: the game's files each on their line, the page's other files summed, then all.
function printWeights() {
  const weights = sites.map((site) => weigh(site.folder));
  const row = (name, cells) => console.log(`${name.padEnd(16)}${cells.join('')}`);
  row('KB (gzip -9)', sites.map((site) => basename(site.label).padStart(16)));
  const packedOf = (list, pick) => list.filter(pick).reduce((sum, f) => sum + f.packed, 0);
  for (const name of GAME_FILES) {
    row(name, weights.map((list) => `${kb(packedOf(list, (f) => f.name === name))} KB      `));
  }
  row('page files', weights.map((list) =>
    `${kb(packedOf(list, (f) => !GAME_FILES.includes(f.name)))} KB      `));
  row('all', weights.map((list) => `${kb(packedOf(list, () => true))} KB      `));
  row('all, as is', weights.map((list) =>
    `${kb(list.reduce((sum, f) => sum + f.size, 0))} KB      `));
}

async function readyAfterLoad(page, address) {
  await page.goto(address, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.torvanePage && window.torvanePage.timings().ready !== null,
    { timeout: READY_TIMEOUT_MS, polling: 20 });
  return page.evaluate(() => window.torvanePage.timings().ready);
}

// Once the service worker holds the whole site, the next visit is a warm one.
async function siteKept(page) {
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active) return false;
    const names = (await caches.keys()).filter((name) => name.startsWith('torvane-'));
    return names.length === 1;
  }, { timeout: READY_TIMEOUT_MS, polling: 100 });
}

// The site's files, each compressed once, served on 127.0.0.1 (secure for the service worker).
function serveCompressed(folder) {
  const files = new Map(weigh(folder).map(({ name }) =>
    [`/${name}`, gzipSync(readFileSync(join(folder, name)), { level: 9 })]));
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const body = files.get(path === '/' ? '/index.html' : path);
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(path)] || (path === '/' ? TYPES['.html'] : 'application/octet-stream'),
      'Content-Encoding': 'gzip', 'Content-Length': body.length, 'Cache-Control': 'no-cache',
    });
    response.end(body);
  });
  return new Promise((listening) => server.listen(0, '127.0.0.1', () => listening(server)));
}

async function launch(profile) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: chromiumArgs(),
  });
}

// A fresh profile's first visit (optionally over THROTTLE), then its second.
async function visitTwice(address, throttled) {
  const profile = mkdtempSync(join(tmpdir(), 'torvane-page-bench-'));
  const browser = await launch(profile);
  try {
    const page = await browser.newPage();
    if (throttled) {
      const session = await page.target().createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', THROTTLE);
    }
    const cold = await readyAfterLoad(page, address);
    await siteKept(page);
    const warm = await readyAfterLoad(page, address);
    return { cold, warm };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

async function measure(site) {
  const server = await serveCompressed(site.folder);
  const address = `http://127.0.0.1:${server.address().port}/`;
  try {
    const local = await visitTwice(address, false);
    const slow = await visitTwice(address, true);
    return { cold: local.cold, warm: local.warm, slowCold: slow.cold };
  } finally {
    server.close();
  }
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(0).padStart(5)} ms (${sorted[0].toFixed(0)}-${sorted.at(-1).toFixed(0)})`;
}

printWeights();
const times = sites.map(() => ({ cold: [], warm: [], slowCold: [] }));
for (let round = 0; round < rounds; round++) {
  for (const [i, site] of sites.entries()) {
    const figures = await measure(site);
    for (const key of Object.keys(figures)) times[i][key].push(figures[key]);
  }
}
console.log(`ready ("Click to play") after the address, ${rounds} rounds each:`);
for (const [i, site] of sites.entries()) {
  console.log(`${site.label}: cold ${summary(times[i].cold)}, warm ${summary(times[i].warm)}, ` +
    `cold over 20 Mbit/s ${summary(times[i].slowCold)}`);
}

// ---- the take-over ----
const TAKE_OVER_PASSES = 20000;
const TAKE_OVER_SEED = 7;
const TAKE_OVER_GOAL_MS = 1500;

// The keys bench/take_over.cpp plays: W and S by turns every 200 passes, Space 20 of every 40.
function weavingScript() {
  const lines = [];
  for (let pass = 1; pass <= TAKE_OVER_PASSES; pass += 20) {
    const keys = [pass % 400 < 200 ? 'W' : 'S'];
    if (pass % 40 < 20) keys.push('SPACE');
    lines.push(`${pass} ${keys.join(' ')}`);
  }
  return lines.join('\n') + '\n';
}

// The native recording of the run taken over, in a folder of its own; null without the game.
function recordRun(folder) {
  const { TORVANE_NATIVE: native, TORVANE_GAME_DIR: gameDir } = process.env;
  if (!native || !gameDir) return null;
  const script = join(folder, 'weaving.keys');
  const replay = join(folder, 'take-over.replay');
  writeFileSync(script, weavingScript());
  const made = spawnSync(native, ['--headless', '--seed', String(TAKE_OVER_SEED), '--frames',
    String(TAKE_OVER_PASSES), '--input', script, '--record', replay], { cwd: gameDir, encoding: 'utf8' });
  if (made.status !== 0) throw new Error(`the native game cannot record the run: ${made.stderr}`);
  return replay;
}

// The page opens the recording and takes it over at its last pass: the milliseconds of that
// one call (the follow is done in it), and the pass the player then drives from.
async function takeOverOnce(browser, address, replay) {
  const page = await browser.newPage();
  try {
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('start').hidden,
      { timeout: READY_TIMEOUT_MS });
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
    await chooser.accept([replay]);
    await page.waitForFunction(() => window.torvanePage.watching() && window.torvanePage.passes() > 0,
      { timeout: READY_TIMEOUT_MS, polling: 20 });
    return await page.evaluate((pass) => {
      const start = performance.now();
      const taken = window.torvanePage.takeOver(pass);
      const ms = performance.now() - start;
      return { taken, ms, at: window.torvanePage.passes() };
    }, TAKE_OVER_PASSES);
  } finally {
    await page.close();
  }
}

function nativeTakeOver() {
  const bench = process.env.TORVANE_TAKE_OVER_BENCH;
  if (!bench) return 'not measured (make bench builds bench_take_over)';
  const run = spawnSync(bench, ['--benchmark_repetitions=3', '--benchmark_report_aggregates_only=true'],
    { encoding: 'utf8' });
  const median = /BM_FollowHeadless\S*_median\s+([\d.]+) ms/.exec(run.stdout || '');
  return median ? `${Number(median[1]).toFixed(0)} ms (bench_take_over, median of 3)`
    : `not measured (${(run.stderr || run.stdout || '').trim().split('\n').pop()})`;
}

const takeOverFolder = mkdtempSync(join(tmpdir(), 'torvane-take-over-bench-'));
try {
  const replay = recordRun(takeOverFolder);
  if (!replay) {
    console.log('take-over: not measured (TORVANE_NATIVE and TORVANE_GAME_DIR name the native game)');
  } else {
    console.log(`take-over at pass ${TAKE_OVER_PASSES} (the run followed headless to there), ` +
      `${rounds} rounds each, goal ${TAKE_OVER_GOAL_MS} ms in the page:`);
    for (const site of sites) {
      const server = await serveCompressed(site.folder);
      const profile = mkdtempSync(join(tmpdir(), 'torvane-page-bench-'));
      const browser = await launch(profile);
      try {
        const address = `http://127.0.0.1:${server.address().port}/`;
        const times = [];
        let reached = true;
        for (let round = 0; round < rounds; round++) {
          const once = await takeOverOnce(browser, address, replay);
          reached = reached && once.taken && once.at === TAKE_OVER_PASSES;
          times.push(once.ms);
        }
        console.log(reached ? `${site.label}: page ${summary(times)}`
          : `${site.label}: the page cannot take a run over at a pass of its choosing`);
      } finally {
        await browser.close();
        server.close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
    console.log(`native: ${nativeTakeOver()}`);
  }
} finally {
  rmSync(takeOverFolder, { recursive: true, force: true });
}
