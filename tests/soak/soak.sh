#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# A long headless run of the real game with a seeded random player: it must end with exit 0,
# and its resident memory must not grow once it has warmed up.
# Usage: tests/soak/soak.sh BINARY GAME_DIR [PASSES] [WARMUP_SECONDS]
set -euo pipefail
binary=$(realpath "$1")
game_dir=$2
passes=${3:-1000000}
warmup=${4:-60}
interval=${SOAK_INTERVAL:-5}
allowed_growth_kib=${SOAK_GROWTH_KIB:-512}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v passes="$passes" -v seed=2022 -f "$here/random_player.awk" > "$work/player.txt"
echo "soak: $passes passes, $(grep -vc '^#' "$work/player.txt") script lines"

cd "$game_dir"
start=$(date +%s)
"$binary" --headless --unpaced --mute --seed 2022 --frames "$passes" --input "$work/player.txt" \
  > "$work/stdout.txt" 2> "$work/stderr.txt" &
pid=$!

baseline=""
peak_after=0
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2> /dev/null || true)
  elapsed=$(($(date +%s) - start))
  if [ -n "$rss" ]; then
    echo "soak: ${elapsed}s VmRSS ${rss} kB"
    if [ "$elapsed" -ge "$warmup" ]; then
      [ -z "$baseline" ] && baseline=$rss
      [ "$rss" -gt "$peak_after" ] && peak_after=$rss
    fi
  fi
  sleep "$interval"
done
status=0
wait "$pid" || status=$?
echo "soak: exit $status after $(($(date +%s) - start))s"
if [ -s "$work/stderr.txt" ]; then
  echo "soak: stderr:"
  cat "$work/stderr.txt"
fi
[ "$status" -eq 0 ] || exit 1
if [ -n "$baseline" ]; then
  echo "soak: VmRSS at warm-up ${baseline} kB, highest afterwards ${peak_after} kB"
  if [ "$peak_after" -gt $((baseline + allowed_growth_kib)) ]; then
    echo "soak: resident memory grew"
    exit 1
  fi
fi
