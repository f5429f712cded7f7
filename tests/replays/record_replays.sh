#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Records every replay under tests/replays again with the game itself, after a change that
# alters the course of the game on purpose (the commit says why). Each small level is written
# from its cells; the real level is flown by the sighted pilot, whose keys the game replays.
# usage: tests/replays/record_replays.sh BUILD_FOLDER
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
game=$build/game/torvane
pilot=$build/tests/replays/fly_pilot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# level COLUMNS < "COLUMN ROW FIELD..." lines: the level file with those cells, every other
# line 0. A cell's fields are the 26 of the map in table order; missing ones are 0.
level() {
  awk -v columns="$1" '
    { for (f = 3; f <= NF; ++f) cell[$1, $2, f - 2] = $f }
    END {
      for (c = 1; c <= columns; ++c)
        for (r = 1; r <= 18; ++r)
          for (f = 1; f <= 26; ++f) print ((c, r, f) in cell) ? cell[c, r, f] : 0
    }'
}

# A cell's fields: kind layer x y vx vy frame frame_first frame_last frame_delay frame_timer
# hold_delay hold_timer anim_mode anim_direction aux_byte radius hp damage behaviour
# fire_interval fire_timer shot_speed power shot_frame drops_capsule.
turret() { echo "$1 $2 4 2 0 0 0 0 36 36 39 8 0 0 0 1 0 0 14 1000 0 $3 $4 0 $5 $6 1001 0"; }
drone() { echo "$1 $2 2 2 0 0 0 0 40 40 43 8 0 0 0 1 0 0 12 1000 5 2 0 0 40 0 1001 0"; }
shooter() { echo "$1 $2 4 2 0 0 -45 0 36 36 39 8 0 0 0 1 0 0 10 1000 0 $3 60 0 2 $((10 + $3)) 1002 0"; }
carrier() { echo "$1 $2 4 2 0 0 0 0 58 58 61 8 0 0 0 1 0 0 16 0 0 0 0 0 0 0 1001 1"; }
ram() { echo "$1 $2 2 2 0 0 -45 0 54 54 57 8 0 0 0 1 0 0 16 1000 150 0 0 0 0 0 1001 0"; }

# record NAME SEED PASSES SCRIPT: a headless recording in small_levels/NAME/ on its level.
record() {
  local folder=$here/small_levels/$1
  printf '%b' "$4" >"$work/$1.txt"
  (cd "$folder" && "$game" --headless --seed "$2" --frames "$3" --input "$work/$1.txt" \
    --record "$folder/$1.replay" >/dev/null)
}

make_level() {
  mkdir -p "$here/small_levels/$1/data"
  level "$2" >"$here/small_levels/$1/data/mapa.px"
}

# Every kind of enemy fire: an aimed turret, a homing drone, and the eight fixed directions;
# the ship weaves and fires back until they destroy it (pass 252).
{
  turret 1 8 1 40 30 7
  drone 1 3
  for b in 4 5 6 7 8 9 10 11; do shooter 2 $((2 * (b - 4) + 1)) "$b"; done
} | make_level enemy_fire 3
record enemy_fire 11 900 '1 W\n60 W SPACE\n61 W\n100 S\n140 S SPACE\n141 S\n200 SPACE\n201\n260 E\n261\n300 D SPACE\n301 D\n400 A\n500 SPACE\n501\n600 W\n700 S SPACE\n701 S\n'

# Capsules: the first carrier is shot and its capsule taken without charge (pass 579), the
# second's with the fire key held until charged (pass 665); a bomb falls between them.
{
  carrier 1 8
  carrier 5 8
} | make_level capsules 6
record capsules 3 900 '70 SPACE\n71\n150 D\n300 D E\n301 D\n590 D SPACE\n'

# The ship's destruction: a heavy striker rams it (pass 202); the run goes on without it until
# Escape.
ram 1 8 | make_level destruction 2
record destruction 5 1000 '1 SPACE\n2\n700 ESCAPE\n'

# The real level for 20,000 passes, flown by the sighted pilot.
mkdir -p "$here/real_level"
(cd "$build/game" && "$pilot" data/mapa.px 2022 20000 >"$work/pilot.txt" &&
  "$game" --headless --seed 2022 --frames 20000 --input "$work/pilot.txt" \
    --record "$here/real_level/pilot_20000.replay" >/dev/null)
echo "recorded: $(cd "$here" && ls real_level/*.replay small_levels/*/*.replay | tr '\n' ' ')"
