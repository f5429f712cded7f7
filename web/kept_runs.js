// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The kept runs as the page's own buttons, beside "Save replay": Watch best run, and Recent
// runs, a list of buttons (date, distance and time on each, as the game's menu words them),
// each watching that run in the page, with Take over as for any watch.
import { elements, page } from './shared.js';

// The game's lines ("best" or "recent", the day, the distance and time, tab-separated) as runs:
// the best, and the recent ones by their index in the game's list.
export function keptRunsOf(text) {
  const runs = { best: null, recent: [] };
  for (const line of text.split('\n')) {
    const [which, day, words] = line.split('\t');
    if (words === undefined) continue;
    const run = { day, words, label: `${day} \u00b7 ${words}` };
    if (which === 'best') runs.best = run;
    if (which === 'recent') runs.recent.push({ ...run, index: runs.recent.length });
  }
  return runs;
}

function keptRuns() {
  if (!page.run) return { best: null, recent: [] };
  return keptRunsOf(Module.UTF8ToString(Module._torvane_kept_runs(page.run)));
}

// The kept run watched in place of the run: -1 the best, else a recent run's index.
export function watchKept(index) {
  if (!page.run) return;
  elements.runsPanel.hidden = true;
  page.startingWatch = true;
  Module._torvane_watch_kept(page.run, index);  // watchStarted, if it can be watched
  page.startingWatch = false;
}

function runButton(text, index) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = text;
  button.addEventListener('click', () => watchKept(index));
  return button;
}

// The buttons shown where "Save replay" is (`offered`), when there are runs kept.
export function showKeptRuns(offered) {
  const { best, recent } = offered ? keptRuns() : { best: null, recent: [] };
  const { bestRunButton, recentRunsButton, runsList } = elements;
  bestRunButton.hidden = best === null;
  bestRunButton.title = best ? `Watch best run: ${best.label}` : '';
  recentRunsButton.hidden = recent.length === 0;
  if (!offered) elements.runsPanel.hidden = true;
  if (elements.runsPanel.hidden) return;
  runsList.replaceChildren(
    ...(best ? [runButton(`Best run \u00b7 ${best.label}`, -1)] : []),
    ...recent.map((run) => runButton(run.label, run.index)));
}

// The list opens from the bar (the game paused meanwhile) and closes with Done.
export function setUpKeptRuns(pause) {
  const { bestRunButton, recentRunsButton, runsPanel, runsDone } = elements;
  bestRunButton.addEventListener('click', () => watchKept(-1));
  recentRunsButton.addEventListener('click', () => {
    pause();
    runsPanel.hidden = !runsPanel.hidden;
    showKeptRuns(true);
  });
  runsDone.addEventListener('click', () => {
    runsPanel.hidden = true;
    elements.canvas.focus();
  });
}
