// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The line of keys under the picture, from the bindings' text the game hands the page: the
// defaults read as the line always did (with the arrows), a key bound through the menu shows
// there, the keypad's copies are left out beside another key, and a direction without a second key drops the
// second set rather than showing a gap.
// usage: node tests/web/keys_line_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const source = readFileSync(new URL('../../web/keys_line.js', import.meta.url), 'utf8');
const { keyWord, lineWords, parseKeys } =
  await import(`data:text/javascript,${encodeURIComponent(source)}`);

const DEFAULTS = 'up W UP\ndown S DOWN\nleft A LEFT\nright D RIGHT\nfire SPACE\nbomb E\n' +
  'pause P\nplay_again ENTER KP_ENTER\nsound_down MINUS KP_MINUS\nsound_up PLUS KP_PLUS\n' +
  'mute M\nfull_screen F11\n';

const cases = [
  ['the defaults', DEFAULTS, {
    move: 'W A S D or \u2191 \u2190 \u2193 \u2192', fire: 'Space', bomb: 'E', pause: 'P',
    play_again: 'Enter', sound: '- +', mute: 'M',
  }],
  ['fire on J and K', DEFAULTS.replace('fire SPACE', 'fire J K'), { fire: 'J or K' }],
  ['up without its arrow', DEFAULTS.replace('up W UP', 'up W'), { move: 'W A S D' }],
  ['moving on I J K L', DEFAULTS.replace('up W UP', 'up I UP').replace('left A LEFT', 'left J LEFT')
    .replace('down S DOWN', 'down K DOWN').replace('right D RIGHT', 'right L RIGHT'),
  { move: 'I J K L or \u2191 \u2190 \u2193 \u2192' }],
  ['play again only on the keypad', DEFAULTS.replace('ENTER KP_ENTER', 'KP_ENTER'),
    { play_again: 'keypad Enter' }],
];
for (const [what, text, expected] of cases) {
  const words = lineWords(parseKeys(text));
  for (const [place, shown] of Object.entries(expected)) {
    assert.equal(words[place], shown, `${what}: ${place}`);
  }
}
assert.equal(keyWord('RIGHT_SHIFT'), 'Right shift');
assert.equal(keyWord('ESCAPE'), 'Esc');
console.log(`ok: ${cases.length} bindings, each place of the line as the keys bound`);
