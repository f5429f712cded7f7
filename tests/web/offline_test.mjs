// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The page's registration of its service worker, against registrations as a browser hands them
// over: a newer site's worker takes over once installed, whether it was waiting, installing as
// register() resolved, or found later; a worker that fails to install is never asked.
// usage: node tests/web/offline_test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// The page's module as the browser reads it (a .js file outside any package is no module to
// every Node.js).
const source = readFileSync(new URL('../../web/offline.js', import.meta.url), 'utf8');
const { letNewerWorkersTakeOver } =
  await import(`data:text/javascript,${encodeURIComponent(source)}`);

class FakeWorker extends EventTarget {
  constructor(state) {
    super();
    this.state = state;
    this.messages = [];
  }

  postMessage(message) {
    this.messages.push(message);
  }

  become(state) {
    this.state = state;
    this.dispatchEvent(new Event('statechange'));
  }
}

class FakeRegistration extends EventTarget {
  constructor({ installing = null, waiting = null } = {}) {
    super();
    this.installing = installing;
    this.waiting = waiting;
  }

  // The browser finds a newer worker and begins installing it.
  find(worker) {
    this.installing = worker;
    this.dispatchEvent(new Event('updatefound'));
  }
}

const cases = [
  {
    name: 'a worker already waiting at registration',
    run: () => {
      const worker = new FakeWorker('installed');
      letNewerWorkersTakeOver(new FakeRegistration({ waiting: worker }));
      return [worker, ['take-over']];
    },
  },
  {
    name: 'a worker installing as register() resolves, installed afterwards',
    run: () => {
      const worker = new FakeWorker('installing');
      letNewerWorkersTakeOver(new FakeRegistration({ installing: worker }));
      worker.become('installed');
      return [worker, ['take-over']];
    },
  },
  {
    name: 'a worker installing at registration that is also announced by updatefound',
    run: () => {
      const worker = new FakeWorker('installing');
      const registration = new FakeRegistration({ installing: worker });
      letNewerWorkersTakeOver(registration);
      registration.dispatchEvent(new Event('updatefound'));
      worker.become('installed');
      return [worker, ['take-over']];
    },
  },
  {
    name: 'a worker found later by an update check',
    run: () => {
      const registration = new FakeRegistration();
      letNewerWorkersTakeOver(registration);
      const worker = new FakeWorker('installing');
      registration.find(worker);
      worker.become('installed');
      return [worker, ['take-over']];
    },
  },
  {
    name: 'a worker whose install fails',
    run: () => {
      const worker = new FakeWorker('installing');
      letNewerWorkersTakeOver(new FakeRegistration({ installing: worker }));
      worker.become('redundant');
      return [worker, []];
    },
  },
];

let failed = 0;
for (const { name, run } of cases) {
  const [worker, expected] = run();
  try {
    assert.deepEqual(worker.messages, expected);
    console.log(`ok   ${name}`);
  } catch {
    console.log(`FAIL ${name}: asked ${JSON.stringify(worker.messages)}, ` +
      `expected ${JSON.stringify(expected)}`);
    failed += 1;
  }
}
process.exit(failed ? 1 : 0);
