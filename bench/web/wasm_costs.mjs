// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// What each part of the page's game costs: the sections of a .wasm linked with its function
// names (the build's torvane_sizes target), then its code by the library each function comes
// from (the static libraries and objects given, asked with llvm-nm), and the largest functions.
// Inlined functions count where they were inlined.
// usage: [TORVANE_NM=emnm] node bench/web/wasm_costs.mjs NAMED_WASM LIBRARY_OR_OBJECT...
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

const SECTION_NAMES = ['custom', 'type', 'import', 'function', 'table', 'memory', 'global',
  'export', 'start', 'element', 'code', 'data', 'data count'];
const TOP_FUNCTIONS = 25;
const OTHER = 'C and C++ runtime (libc, libc++, malloc)';
const NM = process.env.TORVANE_NM || 'llvm-nm';

const [wasmPath, ...libraries] = process.argv.slice(2);
if (!wasmPath) {
  console.error('usage: node bench/web/wasm_costs.mjs NAMED_WASM LIBRARY_OR_OBJECT...');
  process.exit(2);
}
const bytes = readFileSync(wasmPath);
let at = 8;  // after the magic number and the version
function leb() {
  let value = 0;
  let shift = 0;
  for (;;) {
    const byte = bytes[at++];
    value += (byte & 0x7f) * 2 ** shift;
    shift += 7;
    if (byte < 0x80) return value;
  }
}
function name() {
  const length = leb();
  const text = bytes.toString('utf8', at, at + length);
  at += length;
  return text;
}

const sections = [];
let importedFunctions = 0;
const bodySizes = [];
const functionNames = new Map();
while (at < bytes.length) {
  const id = bytes[at++];
  const size = leb();
  const end = at + size;
  let label = SECTION_NAMES[id] || `section ${id}`;
  if (id === 0) label = `custom "${name()}"`;
  if (id === 2) {
    for (let n = leb(); n > 0; n--) {
      name();
      name();
      const kind = bytes[at++];
      if (kind === 0) { leb(); importedFunctions++; }
      else if (kind === 1) { at++; const flags = leb(); leb(); if (flags & 1) leb(); }
      else if (kind === 2) { const flags = leb(); leb(); if (flags & 1) leb(); }
      else if (kind === 3) at += 2;
      else at += 1;
    }
  } else if (id === 10) {
    for (let n = leb(); n > 0; n--) {
      const body = leb();
      bodySizes.push(body);
      at += body;
    }
  } else if (label === 'custom "name"') {
    while (at < end) {
      const kind = bytes[at++];
      const length = leb();
      const next = at + length;
      if (kind === 1) {
        for (let n = leb(); n > 0; n--) functionNames.set(leb(), name());
      }
      at = next;
    }
  }
  sections.push([label, size]);
  at = end;
}

console.log(`${basename(wasmPath)}: sections (bytes)`);
for (const [label, size] of sections) console.log(`  ${label.padEnd(28)} ${String(size).padStart(9)}`);

// Each defined function's library, from the symbol tables (demangled, as the name section is).
const owner = new Map();
for (const library of libraries) {
  const nm = spawnSync(NM, ['-C', '--defined-only', library], { encoding: 'utf8', maxBuffer: 1 << 28 });
  if (nm.status !== 0) {
    console.error(`wasm_costs: ${NM} ${library} failed: ${(nm.stderr || String(nm.error)).trim()}`);
    process.exit(1);
  }
  for (const line of nm.stdout.split('\n')) {
    const match = /^\S*\s+[TtWw]\s+(.*)$/.exec(line);
    if (match && !owner.has(match[1])) owner.set(match[1], basename(library));
  }
}
const byLibrary = new Map();
const functions = bodySizes.map((size, i) => {
  const fn = functionNames.get(importedFunctions + i) || `function ${importedFunctions + i}`;
  const library = owner.get(fn) || OTHER;
  const entry = byLibrary.get(library) || { size: 0, count: 0 };
  byLibrary.set(library, { size: entry.size + size, count: entry.count + 1 });
  return { fn, size, library };
});
const code = bodySizes.reduce((sum, size) => sum + size, 0);
console.log(`code by library (bytes of ${code}, functions):`);
for (const [library, { size, count }] of [...byLibrary].sort((a, b) => b[1].size - a[1].size)) {
  console.log(`  ${library.padEnd(40)} ${String(size).padStart(9)} ${String(count).padStart(6)}`);
}
console.log(`the ${TOP_FUNCTIONS} largest functions (bytes, library):`);
for (const { fn, size, library } of functions.sort((a, b) => b.size - a.size).slice(0, TOP_FUNCTIONS)) {
  console.log(`  ${String(size).padStart(7)}  ${fn.slice(0, 90)}  (${library})`);
}
