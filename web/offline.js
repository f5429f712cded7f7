// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Offline: a service worker (sw.js) that keeps the site for play without a network.

// A newer site's worker is asked to take over once it has all its files (installed), whenever
// it was found: waiting already, installing as the registration is made (the browser's own
// update check may have begun it), or found later.
export function letNewerWorkersTakeOver(registration) {
  const asked = new WeakSet();
  const takeOverOnceInstalled = (worker) => {
    if (!worker || asked.has(worker)) return;
    asked.add(worker);
    if (worker.state === 'installed') {
      worker.postMessage('take-over');
      return;
    }
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed') worker.postMessage('take-over');
    });
  };
  takeOverOnceInstalled(registration.waiting);
  takeOverOnceInstalled(registration.installing);
  registration.addEventListener('updatefound', () => takeOverOnceInstalled(registration.installing));
}

// The service worker keeps the site for the next visit. Registered once the game is in, so
// that its copying does not compete with the first load; a newer site's worker is let take
// over from then on, as this page needs no file any more.
export function keepSiteForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').then(letNewerWorkersTakeOver).catch((error) => {
    console.warn(`play without a network is not offered: ${error.message}`);
  });
}
