// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Offline: a service worker (sw.js) that keeps the site for play without a network.

// The service worker keeps the site for the next visit. Registered once the game is in, so
// that its copying does not compete with the first load; a newer site's worker is let take
// over from then on, as this page needs no file any more.
export function keepSiteForOffline() {
  if (!('serviceWorker' in navigator)) return;
  const takeOver = (worker) => { if (worker) worker.postMessage('take-over'); };
  navigator.serviceWorker.register('sw.js').then((registration) => {
    takeOver(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed') takeOver(worker);
      });
    });
  }).catch((error) => {
    console.warn(`play without a network is not offered: ${error.message}`);
  });
}
