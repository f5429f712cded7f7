// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Sound: the sound output SDL plays through, with the page's own level before the speakers,
// and the sound on or off (kept for the next visit).
import { elements } from './shared.js';

const MUTED_KEY = 'torvane.muted';

let audio = null;  // the page's one sound output, made for the first run: { context, level }
let muted = readMuted();

function readMuted() {
  try {
    return window.localStorage.getItem(MUTED_KEY) === '1';
  } catch {
    return false;  // storage refused (a private window): sound on, not kept
  }
}

// The sound output SDL will play through: the page makes the audio context (it starts
// suspended, before any gesture) and puts its own level between SDL and the speakers, which
// the mute control turns to silence. SDL takes a context it finds made.
function makeAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  const context = new Context();
  const level = context.createGain();
  level.gain.value = muted ? 0 : 1;
  level.connect(context.destination);
  Object.defineProperty(context, 'destination', { value: level });
  // SDL closes the context as its run shuts down: the page keeps it for the next run (a browser
  // allows only a few at once, and a new one would start suspended, waiting for a gesture).
  Object.defineProperty(context, 'close', { value: () => Promise.resolve() });
  return { context, level };
}

// Every prepared run plays through the one sound output, made for the first.
export function prepareAudio() {
  audio = audio || makeAudio();
  if (!audio) return;
  Module.SDL2 = Module.SDL2 || {};
  Module.SDL2.audioContext = audio.context;
}

// The sound starts at the player's gesture (browsers allow it no sooner).
export function resumeSound() {
  if (audio) audio.context.resume().catch(() => {});
}

export function isMuted() {
  return muted;
}

// Whether what SDL plays is silenced before the speakers.
export function soundSilenced() {
  return audio ? audio.level.gain.value === 0 : muted;
}

export function setMuted(value) {
  muted = value;
  try {
    window.localStorage.setItem(MUTED_KEY, muted ? '1' : '0');
  } catch {
    // kept for this visit only
  }
  if (audio) audio.level.gain.value = muted ? 0 : 1;
  showMuted();
}

export function showMuted() {
  const { muteButton } = elements;
  muteButton.setAttribute('aria-pressed', String(muted));
  muteButton.title = muted ? 'Sound on' : 'Sound off (kept for the next visit)';
}
