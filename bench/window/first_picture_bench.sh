#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The first picture against its floor, under its own Xvfb: the time from the start of the
# process to its window shown with a picture in it, for the game on the real level, for the game
# with its first present as before (TORVANE_FIRST_PRESENT=whole: the whole screen filled and
# sent), and for the floor, the least SDL2 program that shows a picture (floor_window), run in
# turn, in a window and in desktop full screen at 1920 x 1080 and 2560 x 1440.
# usage: first_picture_bench.sh GAME_BINARY WINDOW_PROBE FLOOR_BINARY RUN_FOLDER
# FIRST_PICTURE_RUNS (default 5) rounds; the medians are shown.
set -uo pipefail

game=$(realpath "$1")
probe=$(realpath "$2")
floor=$(realpath "$3")
RUNS=${FIRST_PICTURE_RUNS:-5}
CAPTION='Torvane 2022'
FLOOR_CAPTION='Torvane floor'
# shellcheck source=bench/window/private_x.sh
. "$(dirname "$0")/private_x.sh" "$(realpath "$4")"

# first_ms TITLE [ENV=VALUE...] -- PROGRAM ARGS...: the milliseconds to its first picture.
first_ms() {
  local title=$1
  shift
  local settings=()
  while [ "$1" != -- ]; do settings+=("$1"); shift; done
  shift
  (cd "$work/run" && env "${settings[@]}" SDL_AUDIODRIVER=dummy "$probe" "$title" 0 0 "$@") |
    awk '{ print $2 }'
}

printf '%-30s %12s %16s %12s %14s %14s\n' "" "game ms" "(before)" "floor ms" "game - floor" \
  "(before)"
while read -r label screen floor_args args; do
  start_x "$screen"
  [ "$floor_args" = window ] && floor_args=
  : >"$work/game" && : >"$work/before" && : >"$work/floor"
  for _ in $(seq "$RUNS"); do
    # shellcheck disable=SC2086  # the options are words
    first_ms "$FLOOR_CAPTION" -- "$floor" "$FLOOR_CAPTION" $floor_args >>"$work/floor" || exit 1
    # shellcheck disable=SC2086
    first_ms "$CAPTION" -- "$game" $args --no-auto-pause >>"$work/game" || exit 1
    # shellcheck disable=SC2086
    first_ms "$CAPTION" TORVANE_FIRST_PRESENT=whole -- "$game" $args --no-auto-pause \
      >>"$work/before" || exit 1
  done
  game_ms=$(median <"$work/game")
  before_ms=$(median <"$work/before")
  floor_ms=$(median <"$work/floor")
  printf '%-30s %12s %16s %12s %14s %14s\n' "$label" "$game_ms" "$before_ms" "$floor_ms" \
    "$(awk -v a="$game_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", a - b }')" \
    "$(awk -v a="$before_ms" -v b="$floor_ms" 'BEGIN { printf "%.1f", a - b }')"
done <<'END'
window 1024x768 window --windowed
desktop-fullscreen-1920x1080 1920x1080 --desktop-fullscreen --desktop-fullscreen
desktop-fullscreen-2560x1440 2560x1440 --desktop-fullscreen --desktop-fullscreen
END
echo "(medians of $RUNS, the three run in turn)"
