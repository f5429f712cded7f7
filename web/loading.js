// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Loading: the game's files (torvane.wasm, torvane.data, torvane.js) fetched at once with one
// progress bar, then the game's script started with the compiled game and its data handed to it.
import { elements } from './shared.js';

const GAME_FILES = ['torvane.wasm', 'torvane.data', 'torvane.js'];

function showProgress(share) {
  const percent = Math.min(100, Math.round(share * 100));
  elements.progressDone.style.width = percent + '%';
  elements.progress.setAttribute('aria-valuenow', String(percent));
}

function fileSizes() {
  try {
    return JSON.parse(document.getElementById('site-sizes').textContent);
  } catch {
    return {};
  }
}

// The whole file, telling `counted` of every piece as it arrives.
async function fetchCounted(name, counted) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  if (!response.body) {
    const whole = await response.arrayBuffer();
    counted(whole.byteLength);
    return whole;
  }
  const reader = response.body.getReader();
  const pieces = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    length += value.length;
    counted(value.length);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.length;
  }
  return bytes.buffer;
}

// The three files at once; the game's script runs once all are in, with the compiled game
// and its data handed to it, so nothing is fetched twice.
export async function loadGame() {
  const { loadingText } = elements;
  const sizes = fileSizes();
  const total = GAME_FILES.reduce((sum, name) => sum + (sizes[name] || 0), 0);
  let received = 0;
  const counted = (bytes) => {
    received += bytes;
    if (total) showProgress(received / total);
  };
  try {
    const [wasm, data, script] = await Promise.all(
      GAME_FILES.map((name) => fetchCounted(name, counted)));
    showProgress(1);
    loadingText.textContent = 'Getting ready\u2026';
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data;
    const tag = document.createElement('script');
    tag.src = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
    tag.onerror = () => { loadingText.textContent = 'The game could not be started.'; };
    document.body.appendChild(tag);
  } catch (error) {
    loadingText.textContent = `The game could not be loaded (${error.message}).`;
  }
}
