// Finishes the site folder once the game is linked: index.html gets the size of each file the
// page loads (for its progress bar), sw.js gets the list of the site's files and a cache name
// made from their content, so that a new build replaces what a player's browser keeps. Prints
// what each file weighs, as is and compressed (gzip level 9, as `gzip -9`), and the sum.
// usage: node web/make_site.mjs SOURCE_FOLDER SITE_FOLDER
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const GAME_FILES = ['torvane.wasm', 'torvane.data', 'torvane.js'];
const WORKER = 'sw.js';

const [source, site] = process.argv.slice(2);
if (!source || !site) {
  console.error('usage: node make_site.mjs SOURCE_FOLDER SITE_FOLDER');
  process.exit(2);
}

const sizes = {};
for (const name of GAME_FILES) sizes[name] = statSync(join(site, name)).size;
const page = readFileSync(join(source, 'index.html'), 'utf8');
const sizesTag = '<script id="site-sizes" type="application/json">{}</script>';
if (!page.includes(sizesTag)) {
  console.error(`make_site: ${source}/index.html has no ${sizesTag}`);
  process.exit(1);
}
writeFileSync(join(site, 'index.html'),
  page.replace(sizesTag, sizesTag.replace('{}', JSON.stringify(sizes))));

const files = readdirSync(site)
  .filter((name) => name !== WORKER && statSync(join(site, name)).isFile())
  .sort();
const hash = createHash('sha256');
for (const name of files) hash.update(name).update('\0').update(readFileSync(join(site, name)));
const siteHash = hash.digest('hex').slice(0, 16);
const worker = readFileSync(join(source, WORKER), 'utf8')
  .replace('@SITE_HASH@', siteHash)
  .replace('@SITE_FILES@', JSON.stringify(['./', ...files]));
writeFileSync(join(site, WORKER), worker);

let total = 0;
let compressed = 0;
for (const name of [...files, WORKER]) {
  const bytes = readFileSync(join(site, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  compressed += packed;
  console.log(`site: ${name.padEnd(22)} ${String(bytes.length).padStart(8)} bytes, ` +
    `${String(packed).padStart(7)} compressed`);
}
console.log(`site: ${'all'.padEnd(22)} ${String(total).padStart(8)} bytes, ` +
  `${String(compressed).padStart(7)} compressed (cache torvane-${siteHash})`);
