// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The line of keys under the picture names the player's own keys, as the game binds them.

const SHOWN_AS = {
  SPACE: 'Space', ENTER: 'Enter', ESCAPE: 'Esc', TAB: 'Tab', BACKSPACE: 'Backspace',
  MINUS: '-', PLUS: '+', EQUALS: '=', UP: '\u2191', DOWN: '\u2193', LEFT: '\u2190', RIGHT: '\u2192',
};

// A key as the page names it: its sign, its word, or its letter.
export function keyWord(name) {
  if (SHOWN_AS[name]) return SHOWN_AS[name];
  if (name.startsWith('KP_')) return `keypad ${keyWord(name.slice(3))}`;
  if (name.length === 1) return name;
  return name.charAt(0) + name.slice(1).toLowerCase().replaceAll('_', ' ');
}

// The game's text ("fire J\nup W UP\n...") as each action's keys, the keypad's left out
// beside another key: the line names the keys a player reaches for, and the keypad's copies
// are the same again.
export function parseKeys(text) {
  const keys = {};
  for (const line of text.split('\n')) {
    const [action, ...names] = line.trim().split(/\s+/);
    if (!action) continue;
    const main = names.filter((name) => !name.startsWith('KP_'));
    keys[action] = (main.length > 0 ? main : names).map(keyWord);
  }
  return keys;
}

// What each place of the line shows: moving takes four keys in the order W A S D, and a second
// set joined with "or" when every direction has one.
export function lineWords(keys) {
  const of = (action) => keys[action] || [];
  const directions = ['up', 'left', 'down', 'right'].map(of);
  const first = directions.map((k) => k[0] || '?').join(' ');
  const second = directions.every((k) => k.length > 1) ? directions.map((k) => k[1]).join(' ') : '';
  const either = (action) => of(action).join(' or ') || '?';
  return {
    move: second ? `${first} or ${second}` : first,
    fire: either('fire'),
    bomb: either('bomb'),
    pause: either('pause'),
    play_again: either('play_again'),
    sound: `${of('sound_down')[0] || '?'} ${of('sound_up')[0] || '?'}`,
    mute: either('mute'),
  };
}

export function showKeys(line, text) {
  const words = lineWords(parseKeys(text));
  for (const place of line.querySelectorAll('[data-keys]')) {
    const shown = words[place.dataset.keys];
    if (shown) place.textContent = shown;
  }
}
