// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// How the page's tests and benchmarks start Debian's Chromium: headless, with nothing reaching
// beyond the page's own server, and the sound going nowhere.

export const CHROMIUM = process.env.TORVANE_CHROMIUM || '/usr/bin/chromium';

// Chromium's flags, `extra` after them. Root (in a container) has no sandbox to enter, so only
// there is it turned off.
export function chromiumArgs(extra = []) {
  const asRoot = process.getuid?.() === 0;
  return [...(asRoot ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--mute-audio', ...extra];
}
