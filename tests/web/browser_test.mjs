// The web build in Debian's Chromium, headless, as a player meets it: the page loads without a
// console error, the canvas is scaled by a whole factor, a click starts the game, holding D
// moves the ship right, Space fires a volley, the frame loop runs at 60 passes a second, and
// the canvas shows the HUD. The canvas is kept as a screenshot in the work folder.
// usage: node tests/web/browser_test.mjs SITE_FOLDER WORK_FOLDER
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../../web/serve.mjs';

const CHROMIUM = process.env.TORVANE_CHROMIUM || '/usr/bin/chromium';
const SEED = 20221;
const VIEWPORT = { width: 1700, height: 1300 };  // room for the picture at twice its size
const PLAYER_SLOT = 1024;
const FIELD = { kind: 0, x: 2, y: 3, vx: 4, hp: 17 };
const KIND_PROJECTILE = 3;
const LIFE_BAR_ROW = 5;
const LIFE_BAR_FIRST_COLUMN = 4;
const BAR_RED = [255, 0, 0];

const [siteFolder, workFolder] = process.argv.slice(2);
if (!siteFolder || !workFolder) {
  console.error('usage: node browser_test.mjs SITE_FOLDER WORK_FOLDER');
  process.exit(2);
}
mkdirSync(workFolder, { recursive: true });

const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function state(page) {
  return page.evaluate(() => window.torvanePage.state());
}

// The player's shots on screen: projectiles flying right.
function shotsInFlight(gameState) {
  return gameState.entities.filter((e) => e[FIELD.kind] === KIND_PROJECTILE && e[FIELD.vx] > 0)
    .length;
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

const server = await serve(siteFolder, 0);
const address = `http://127.0.0.1:${server.address().port}/?seed=${SEED}`;
const browser = await puppeteer.launch({
  executablePath: CHROMIUM,
  headless: true,
  // Root in a container has no sandbox to enter; the audio goes nowhere.
  args: ['--no-sandbox', '--mute-audio', `--window-size=${VIEWPORT.width},${VIEWPORT.height}`],
});
let exitCode = 0;
let page;
const consoleLines = [];
try {
  page = await browser.newPage();
  await page.setViewport(VIEWPORT);
  const consoleErrors = [];
  page.on('console', (message) => {  // every line is shown when something fails
    consoleLines.push(`${message.type()}: ${message.text()}`);
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('requestfailed', (request) => consoleErrors.push(`failed: ${request.url()}`));

  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(
    () => document.getElementById('start').textContent === 'Click to play', { timeout: 60000 });
  check(true, 'the page loads and offers "Click to play"');

  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(await page.evaluate(() => window.torvanePage.running()), 'a click starts the game');

  const size = await page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return [box.width, box.height, getComputedStyle(document.getElementById('canvas')).imageRendering];
  });
  check(size[0] === 1600 && size[1] === 1152 && size[2] === 'pixelated',
    `the canvas is shown at twice its size, pixelated (${size.join(' x ')})`);

  const rate = await passRate(page, 3000);
  check(rate > 54 && rate < 66, `the frame loop runs at about 60 passes a second (${rate.toFixed(1)})`);

  const start = await state(page);
  const startX = start.entities[PLAYER_SLOT][FIELD.x];
  await page.keyboard.down('d');
  await sleep(1000);
  await page.keyboard.up('d');
  const moved = await state(page);
  const movedX = moved.entities[PLAYER_SLOT][FIELD.x];
  check(movedX > startX + 50, `holding D for a second moves the ship right (x ${startX} -> ${movedX})`);

  const shotsBefore = shotsInFlight(moved);
  await page.keyboard.down('Space');
  await sleep(150);
  const firing = await state(page);
  await page.keyboard.up('Space');
  const shotsAfter = shotsInFlight(firing);
  check(shotsAfter > shotsBefore, `Space fires a volley (shots in flight ${shotsBefore} -> ${shotsAfter})`);

  // The HUD: the life bar, one red column per hit point, from column 4 of rows 5 and 6.
  await sleep(200);
  const hp = (await state(page)).entities[PLAYER_SLOT][FIELD.hp];
  const row = await canvasRow(page, LIFE_BAR_ROW, LIFE_BAR_FIRST_COLUMN, hp + 2);
  const red = row.filter((p) => p.every((v, i) => v === BAR_RED[i])).length;
  check(hp > 0 && red === hp, `the canvas shows the life bar of the HUD (${red} red columns, hp ${hp})`);
  const screenshot = join(workFolder, 'canvas.png');
  await (await page.$('#canvas')).screenshot({ path: screenshot });
  console.log(`screenshot of the canvas: ${screenshot}`);

  // Held for a few frames: the game reads the keyboard's state once a pass, as a player's
  // press is never shorter than that.
  await page.keyboard.down('Escape');
  await sleep(100);
  await page.keyboard.up('Escape');
  await page.waitForFunction(() => !window.torvanePage.running(), { timeout: 5000 });
  const offer = await page.evaluate(() => document.getElementById('start').textContent);
  check(offer === 'Play again', 'Escape ends the run and the page offers to play again');
  await page.click('#start');
  await page.waitForFunction(() => window.torvanePage.passes() > 10, { timeout: 20000 });
  check(true, 'a second run starts');

  check(consoleErrors.length === 0, `no console error (${consoleErrors.join(' | ') || 'none'})`);
} catch (error) {
  console.error(`FAIL ${error.stack || error}`);
  exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
if (failures.length) exitCode = 1;
if (exitCode) {
  console.log('the page\'s console:');
  for (const line of consoleLines) console.log(`  ${line}`);
}
process.exit(exitCode);
