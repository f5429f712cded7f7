// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The mouse and a finger on the picture, for the game's menu: where they are in the picture's
// own pixels (the page's scaling of the canvas undone, as the native window undoes its own), and
// a press there counted as a click; a tap picks the row under it.
import { elements, page } from './shared.js';

function tellPointer(event, over, pressed) {
  if (!page.run) return;
  const { canvas } = elements;
  const area = canvas.getBoundingClientRect();
  if (area.width <= 0 || area.height <= 0) return;
  const x = Math.floor((event.clientX - area.left) * canvas.width / area.width);
  const y = Math.floor((event.clientY - area.top) * canvas.height / area.height);
  const inside = x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
  Module._torvane_set_pointer(page.run, x, y, over && inside ? 1 : 0, pressed && inside ? 1 : 0);
}

export function setUpPointer() {
  const { canvas } = elements;
  canvas.addEventListener('pointermove', (event) => tellPointer(event, true, false));
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button === 0) tellPointer(event, true, true);
  });
  // A finger lifted is over nothing any more; the mouse stays where it is until it leaves.
  canvas.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'mouse') tellPointer(event, false, false);
  });
  canvas.addEventListener('pointerleave', (event) => tellPointer(event, false, false));
}
