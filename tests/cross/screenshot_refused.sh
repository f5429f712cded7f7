#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The rules-only build writes no picture: --screenshot is a usage error (one line naming it,
# exit code 2) before anything is played or written, not a failure found at the end.
# usage: screenshot_refused.sh "QEMU RULES_BINARY" LEVEL_FILE WORK_FOLDER
set -uo pipefail

read -r -a rules <<< "$1"
level=$2
work=$3

rm -rf "$work"
mkdir -p "$work/run/data"
work=$(realpath "$work")
cp "$level" "$work/run/data/mapa.px"

fail() {
  echo "FAIL: $*" >&2
  sed 's/^/  stderr: /' "$work/err" >&2
  exit 1
}

(cd "$work/run" && "${rules[@]}" --headless --frames 10 --record "$work/run.replay" \
  --screenshot "$work/shot.png" >"$work/out" 2>"$work/err")
code=$?
[ "$code" = 2 ] || fail "exit code $code, expected 2"
[ "$(wc -l <"$work/err")" = 1 ] || fail "expected one line on stderr"
grep -q -- '--screenshot' "$work/err" || fail "the message does not name --screenshot"
[ -e "$work/run.replay" ] && fail "the run was recorded: it was played"
[ -e "$work/shot.png" ] && fail "a picture was written"
echo "refused: $(cat "$work/err")"
