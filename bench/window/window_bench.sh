#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The game in a real window under its own Xvfb (software OpenGL), on the real level: processor
# time per presented frame, paced at 60 frames a second, and the time from the start of the
# process to the window shown with its first picture; for the presenting path the game uses and
# for the full upload it had before (TORVANE_PRESENT=full), side by side in one run, in a window
# at scale 1 and 2 and in desktop full screen (2x on 2560 x 1440; filled and at 1x on 1920 x
# 1080); then the time a stop signal takes to end the game.
# usage: window_bench.sh GAME_BINARY WINDOW_PROBE RUN_FOLDER
# WINDOW_BENCH_RUNS (default 3) runs of each; the median is shown. WINDOW_BENCH_SECONDS (default
# 10) of play are measured in each run, after 2 s of warm-up.
set -uo pipefail

game=$(realpath "$1")
probe=$(realpath "$2")
run_folder=$(realpath "$3")
RUNS=${WINDOW_BENCH_RUNS:-3}
MEASURE_S=${WINDOW_BENCH_SECONDS:-10}
WARM_UP_S=2
CAPTION='Torvane 2022'

# shellcheck source=bench/window/private_x.sh
. "$(dirname "$0")/private_x.sh" "$run_folder"

# measure PATH ARGS...: "FIRST_FRAME_MS CPU_MS_PER_FRAME", the medians of RUNS runs.
measure() {
  local path=$1
  shift
  : >"$work/results"
  for _ in $(seq "$RUNS"); do
    (cd "$work/run" && env TORVANE_PRESENT="$path" SDL_AUDIODRIVER=dummy \
      "$probe" "$CAPTION" "$WARM_UP_S" "$MEASURE_S" "$game" "$@" --no-auto-pause) \
      >>"$work/results" || exit 1
  done
  echo "$(awk '{ print $2 }' "$work/results" | median) $(awk '{ print $4 }' "$work/results" | median)"
}

printf '%-26s %22s %22s %8s %22s %22s %8s\n' "" "cpu ms/frame (changes)" "(whole, before)" ratio \
  "first frame ms (changes)" "(whole, before)" ratio
while read -r label screen args; do
  start_x "$screen"
  # shellcheck disable=SC2086  # the options are words
  new=$(measure "" $args) || exit 1
  # shellcheck disable=SC2086
  full=$(measure full $args) || exit 1
  read -r new_first new_cpu <<<"$new"
  read -r full_first full_cpu <<<"$full"
  printf '%-26s %22s %22s %8s %22s %22s %8s\n' "$label" "$new_cpu" "$full_cpu" \
    "$(awk -v a="$new_cpu" -v b="$full_cpu" 'BEGIN { printf "%.2f", a / b }')" \
    "$new_first" "$full_first" \
    "$(awk -v a="$new_first" -v b="$full_first" 'BEGIN { printf "%.2f", a / b }')"
done <<'END'
window 1024x768 --windowed
window-scale-2 1920x1200 --windowed --scale 2
desktop-fullscreen-2560x1440 2560x1440 --desktop-fullscreen
desktop-fill-1920x1080 1920x1080 --desktop-fullscreen
desktop-whole-1920x1080 1920x1080 --desktop-fullscreen --scaling whole
END

# How long a stop signal (Ctrl-C, kill, a closed terminal) takes to end a full-screen game: from
# the signal to the process gone, its display given back and its state dump written; the median
# of RUNS runs of each.
window_shown() {
  xwininfo -root -tree 2>/dev/null | grep -F "\"$CAPTION\":" | awk '{print $1}' |
    while read -r id; do xwininfo -id "$id" | grep -q 'IsViewable' && echo "$id"; done | grep -q .
}
stop_ms() {
  local signal=$1 pid sent tries
  (cd "$work/run" && exec env SDL_AUDIODRIVER=dummy "$game" --fullscreen \
    --dump-state "$work/state.json" >/dev/null 2>&1) &
  pid=$!
  for tries in $(seq 200); do
    window_shown && break
    sleep 0.05
  done
  sleep 1  # playing
  sent=$(date +%s%N)
  kill -s "$signal" "$pid"
  wait "$pid"
  echo $((($(date +%s%N) - sent) / 1000000))
}
start_x 1024x768
printf '\n%-26s %22s\n' "stop signal, full screen" "ms to the end"
for signal in TERM INT HUP; do
  printf '%-26s %22s\n' "SIG$signal" "$(for run in $(seq "$RUNS"); do stop_ms "$signal"; done | median)"
done
