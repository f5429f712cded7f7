#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Runs each fuzz target for FUZZ_SECONDS (default 60) on its working corpus, seeded from
# tests/fuzz/corpus/<target>; a crash leaves its input in the build folder and fails the run.
# The targets that read level text are given the level file's words (level.dict), the replay
# target a replay's (replay.dict). The replay target plays every replay that reads, whatever its
# length: its inputs go up to a few check lines (the passes it may play are bounded by the file's
# size), and one that takes longer than its time budget fails the run.
# Usage: tests/fuzz/run_fuzz.sh BUILD_DIR [TARGET...]
set -euo pipefail
build=$(realpath "$1")  # absolute: a target may change its working directory
shift
seconds=${FUZZ_SECONDS:-60}
replay_max_bytes=16384  # room for seven check lines, or several short runs
replay_timeout_s=10     # per input: a replay that stalls the verifier fails the run
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus" "$build/crashes"
  options=()
  case "$target" in
    play | level_loader | parse_integer) options+=(-dict="$here/level.dict") ;;
    replay)
      options+=(-dict="$here/replay.dict" -max_len="$replay_max_bytes" -timeout="$replay_timeout_s")
      ;;
  esac
  echo "== fuzz_$target for ${seconds}s"
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$target-" "${options[@]}" "$corpus" "$here/corpus/$target"
done
