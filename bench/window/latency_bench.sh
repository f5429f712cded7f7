#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Press to picture in a real window under its own Xvfb, on the real level: a key pressed through
# XTest at a random moment of the frame, and the time until the picture on the screen first
# shows it, for a move (D) and for fire (Space); with the keys read as late as the pace allows
# (as the game does) and, beside it in the same run, right after the frame's hold, a frame
# before their picture (TORVANE_KEY_READ=early, as before).
# usage: latency_bench.sh GAME_BINARY LATENCY_PROBE RUN_FOLDER
# LATENCY_BENCH_PRESSES (default 200) presses of each key in each way.
set -uo pipefail

game=$(realpath "$1")
probe=$(realpath "$2")
PRESSES=${LATENCY_BENCH_PRESSES:-200}
CAPTION='Torvane 2022'
# shellcheck source=bench/window/private_x.sh
. "$(dirname "$0")/private_x.sh" "$(realpath "$3")"

# summary: "median p95 worst best" of the latencies in $work/presses, in ms and in frames of
# the period the probe saw.
summary() {
  local period rejected
  period=$(awk '$1 == "period_ms" { print $2 }' "$work/out")
  rejected=$(awk '$1 == "rejected" { print $2 }' "$work/out")
  awk '$1 == "press" { print $2 }' "$work/out" | sort -g |
    awk -v period="$period" -v rejected="$rejected" '
    { v[NR] = $1 }
    END {
      p95 = int(NR * 0.95 + 0.999)
      printf "%8d %8.1f %8.1f %8.1f %8.1f %8.2f %8.2f %8.2f %10.2f %9d\n", NR, v[int((NR + 1) / 2)],
        v[p95], v[NR], v[1], v[int((NR + 1) / 2)] / period, v[p95] / period, v[NR] / period, period,
        rejected
    }'
}

start_x 1024x768
printf '%-34s %8s %8s %8s %8s %8s %8s %8s %8s %10s %9s\n' "" presses "median" "p95" "worst" "best" \
  "frames" "p95" "worst" "period ms" rejected
for key in move fire; do
  for way in late early; do
    key_read=
    [ "$way" = early ] && key_read=early
    (cd "$work/run" && env TORVANE_KEY_READ="$key_read" SDL_AUDIODRIVER=dummy \
      "$probe" "$key" "$PRESSES" "$CAPTION" "$game" --windowed --no-auto-pause) >"$work/out" ||
      exit 1
    label="$key, keys read $way"
    [ "$way" = early ] && label="$label (before)"
    printf '%-34s %s\n' "$label" "$(summary)"
  done
done
echo "(ms from the press to the picture on the screen; best: a press just before the keys are read,"
echo " that is the time from the reading of the keys to the picture shown; rejected: presses whose"
echo " first changed picture something else passing had changed)"
