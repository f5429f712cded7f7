# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# Sourced by the window benchmarks: a private X server of their own (never the desktop's), a
# work folder, and the run folder of the real level; all of it goes when the script ends.
# usage: . private_x.sh RUN_FOLDER   (sets $work and DISPLAY; start_x WIDTHxHEIGHT)

command -v Xvfb >/dev/null || { echo "${0##*/}: Xvfb is missing (make deps-bench)" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# start_x WIDTHxHEIGHT: a private 24-bit X server on a free display; DISPLAY names it.
start_x() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local display
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "${0##*/}: Xvfb did not start" >&2; exit 1; }
  display=$(head -n 1 "$work/display")
  export DISPLAY=":$display"
}

# The real level, its pictures and sounds, in a folder of the run's own.
mkdir -p "$work/run/data"
for folder in img sound; do ln -s "$1/$folder" "$work/run/$folder"; done
ln -s "$1/data/mapa.px" "$work/run/data/mapa.px"

# median: the middle one of the numbers on stdin.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
