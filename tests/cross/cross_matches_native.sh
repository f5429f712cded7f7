#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The native game and the rules-only build for another processor (under qemu-user) fly the same
# scripted course over the real level with the same seed: their traces, state dumps and
# recordings must be equal byte for byte, and each must verify the other's recording. Both run
# in a folder holding only the level, so that neither has a song or a sound to load.
# usage: cross_matches_native.sh NATIVE_BINARY "QEMU RULES_BINARY" LEVEL_FILE WORK_FOLDER
set -euo pipefail

native=$(realpath "$1")
read -r -a cross <<< "$2"
level=$3
work=$4
# The Node.js twin's course: weaving, firing, bombing, long enough for the enemies to shoot back.
course=$(cd "$(dirname "$0")/../web" && pwd)/twin_course.keys
passes=3000
seed=20221

rm -rf "$work"
mkdir -p "$work/run/data" "$work/native" "$work/cross"
work=$(realpath "$work")
cp "$level" "$work/run/data/mapa.px"

fly() {
  local out=$1
  shift
  (cd "$work/run" && "$@" --headless --seed "$seed" --frames "$passes" --input "$course" \
     --trace "$out/trace.jsonl" --dump-state "$out/state.json" --record "$out/run.replay")
}

fly "$work/native" "$native"
fly "$work/cross" "${cross[@]}"

status=0
for file in trace.jsonl state.json run.replay; do
  if cmp -s "$work/native/$file" "$work/cross/$file"; then
    echo "same: $file ($(wc -c < "$work/native/$file") bytes)"
  else
    echo "DIFFERENT: $file"
    cmp "$work/native/$file" "$work/cross/$file" | head -n 1 || true
    status=1
  fi
done
lines=$(wc -l < "$work/native/trace.jsonl")
[ "$lines" -eq "$passes" ] || { echo "the native trace has $lines lines, not $passes"; status=1; }
# The course must have been a real one: shots fired and enemies shooting back.
grep -q '"sounds":\[[^]]' "$work/native/trace.jsonl" || { echo "no sound in the whole course"; status=1; }
# Each verifies the other's recording.
(cd "$work/run" && "${cross[@]}" --verify-replay "$work/native/run.replay") || status=1
(cd "$work/run" && "$native" --verify-replay "$work/cross/run.replay") || status=1
exit $status
