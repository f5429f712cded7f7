#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The native game and its Node.js twin fly the same scripted course over the real level with the
# same seed: their traces, state dumps, recordings and screenshots must be equal byte for byte,
# the same course on another machine architecture and C library.
# usage: twin_matches_native.sh NATIVE_BINARY "NODE TWIN.js" RUN_FOLDER WORK_FOLDER
set -euo pipefail

native=$(realpath "$1")
read -r -a twin <<< "$2"
run_folder=$3
mkdir -p "$4"
work=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
passes=3000
seed=20221

rm -rf "$work"
mkdir -p "$work/native" "$work/twin"

fly() {
  local out=$1
  shift
  (cd "$run_folder" && "$@" --headless --seed "$seed" --frames "$passes" \
     --input "$here/twin_course.keys" --trace "$out/trace.jsonl" --dump-state "$out/state.json" \
     --record "$out/run.replay" --screenshot "$out/last.png")
}

fly "$work/native" "$native"
fly "$work/twin" "${twin[@]}"

status=0
for file in trace.jsonl state.json run.replay last.png; do
  if cmp -s "$work/native/$file" "$work/twin/$file"; then
    echo "same: $file ($(wc -c < "$work/native/$file") bytes)"
  else
    echo "DIFFERENT: $file"
    cmp "$work/native/$file" "$work/twin/$file" | head -n 1 || true
    status=1
  fi
done
lines=$(wc -l < "$work/native/trace.jsonl")
[ "$lines" -eq "$passes" ] || { echo "the native trace has $lines lines, not $passes"; status=1; }
# The course must have been a real one: shots fired and enemies met, not an empty sky.
grep -q '"sounds":\[[^]]' "$work/native/trace.jsonl" || { echo "no sound in the whole course"; status=1; }
# And the twin can verify the native recording (and the native the twin's, being equal).
(cd "$run_folder" && "${twin[@]}" --verify-replay "$work/native/run.replay") || status=1
exit $status
