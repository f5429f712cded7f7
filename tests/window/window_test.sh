#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Real-window tests of the game: each case starts its own Xvfb, runs the game in a fresh folder
# (the run folder's img/, sound/ and level linked in), and plays the player's part with xdotool.
# usage: window_test.sh CASE GAME_BINARY X_HELPER RUN_FOLDER
set -uo pipefail

case_name=$1
game=$(realpath "$2")
x_helper=$(realpath "$3")
run_folder=$(realpath "$4")

QUESTION_TITLE='Setup Display'
CAPTION='Torvane 2022'
WAIT_S=10  # the longest any awaited thing may take
PASSES_PER_S=60  # the game's pace in a window
# The busy player's script outlasts its play time by this much: the start, the grab, some room.
BUSY_SPARE_S=7

work=$(mktemp -d)
# The player's own settings (settings.conf, the pad mappings) are the test's, never the person's
# running it.
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"  # and so are the kept runs
# In the sanitizer build the display's own libraries (the GL driver that SDL loads and unloads)
# leave allocations that no suppression can name; the game's own code is leak-checked by the
# headless tests, so here only memory errors count.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
game_pid=
xvfb_pid=
wm_pid=

cleanup() {
  # SIGKILL: a game that hangs must not outlive its test.
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -s "$work/err" ] && sed 's/^/  game stderr: /' "$work/err" >&2
  exit 1
}

# poll SECONDS COMMAND...: true as soon as COMMAND succeeds, false after SECONDS.
poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# start_x [WIDTHxHEIGHT]: a private X server with one 24-bit screen, 1024 x 768 unless told.
start_x() {
  rm -f "$work/display"  # a case may start a second server
  # -displayfd: the server picks a free display number itself and writes it when ready.
  # -noreset: a server left by its last client resets, and refuses whoever comes meanwhile.
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  poll "$WAIT_S" test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# The run folder's pictures and sounds; its level too unless the case wants an empty one (the
# game then creates the file empty: nothing comes on, nothing moves but stars and effects).
prepare_run_folder() {
  mkdir -p "$work/run/data"
  for folder in img sound; do
    [ -d "$run_folder/$folder" ] && ln -s "$run_folder/$folder" "$work/run/$folder"
  done
  if [ "${1:-}" != empty_level ] && [ -f "$run_folder/data/mapa.px" ]; then
    ln -s "$run_folder/data/mapa.px" "$work/run/data/mapa.px"
  fi
  return 0
}

start_game() {
  (cd "$work/run" && exec env SDL_AUDIODRIVER=dummy "$game" "$@" >"$work/out" 2>"$work/err") &
  game_pid=$!
}

game_running() { kill -0 "$game_pid" 2>/dev/null; }
game_ended() { ! game_running; }

# Waits for the game to end; its exit code in exit_code.
await_game_end() {
  poll "$WAIT_S" game_ended || fail "the game did not end"
  exit_code=0
  wait "$game_pid" || exit_code=$?
  game_pid=
}

# find_window TITLE: the id of a shown window with exactly that title, or nothing. (xwininfo
# rather than xdotool: xdotool cannot match titles stored as UTF-8, as SDL's boxes store them.)
find_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\":" | awk '{print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id" && return
  done
}
window_shown() { [ -n "$(find_window "$1")" ]; }

question_gone() { ! window_shown "$QUESTION_TITLE"; }

window_shown_or_game_ended() { window_shown "$1" || game_ended; }

await_window() {
  poll "$WAIT_S" window_shown_or_game_ended "$1" || fail "no window titled \"$1\" appeared"
  game_running || fail "the game ended before a window titled \"$1\" appeared"
  find_window "$1"
}

# hold_key_until_end WINDOW KEY: the player holds KEY on the focused window until the game ends.
hold_key_until_end() {
  xdotool windowfocus --sync "$1" || fail "cannot focus window $1"
  xdotool keydown "$2"
  poll "$WAIT_S" game_ended
  xdotool keyup "$2"
}

# window_info WINDOW FIELD: one field of xwininfo, e.g. "Width".
window_info() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }

# keep_pictures [PREFIX]: with WINDOW_TEST_KEEP set, the screen and the game's picture are kept
# there for a person to look at.
keep_pictures() {
  [ -n "${WINDOW_TEST_KEEP:-}" ] || return 0
  mkdir -p "$WINDOW_TEST_KEEP"
  cp "$work/screen.png" "$WINDOW_TEST_KEEP/${1:-}screen.png"
  cp "$work/game.png" "$WINDOW_TEST_KEEP/${1:-}game.png"
}

expect_exit_code() {
  await_game_end
  [ "$exit_code" = "$1" ] || fail "exit code $exit_code, expected $1"
}

# ---- the cases ----------------------------------------------------------------------------

# Yes on the display question opens the 800 x 576 window at (0, 0); Escape ends with code 0.
case_question_yes() {
  prepare_run_folder
  start_x
  start_game
  local question window
  question=$(await_window "$QUESTION_TITLE") || exit 1
  xdotool windowfocus --sync "$question" && xdotool key Return
  window=$(await_window "$CAPTION") || exit 1
  window_shown "$QUESTION_TITLE" && fail "the question is still shown"
  [ "$(window_info "$window" Width)" = 800 ] || fail "drawing area width $(window_info "$window" Width)"
  [ "$(window_info "$window" Height)" = 576 ] || fail "drawing area height $(window_info "$window" Height)"
  [ "$(window_info "$window" 'Absolute upper-left X')" = 0 ] || fail "window not at x 0"
  [ "$(window_info "$window" 'Absolute upper-left Y')" = 0 ] || fail "window not at y 0"
  # Resizable and maximisable, never below the drawing area's own size.
  xprop -id "$window" WM_NORMAL_HINTS | grep -q 'minimum size: 800 by 576' ||
    fail "the window can be made smaller than its picture"
  xprop -id "$window" WM_NORMAL_HINTS | grep -q 'maximum size' && fail "the window cannot grow"
  game_running || fail "the game ended by itself"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
}

# Cancel (Escape on the question) ends with code 0 before any game window is shown.
case_question_cancel() {
  prepare_run_folder
  start_x
  start_game
  local question
  question=$(await_window "$QUESTION_TITLE") || exit 1
  xdotool windowfocus --sync "$question" && xdotool key Escape
  while game_running; do
    window_shown "$CAPTION" && fail "a game window appeared after Cancel"
    sleep 0.02
  done
  expect_exit_code 0
}

# Closing the question box counts as Cancel.
case_question_closed() {
  prepare_run_folder
  start_x
  start_game
  local question
  question=$(await_window "$QUESTION_TITLE") || exit 1
  "$x_helper" close "$question" || fail "cannot ask the question box to close"
  while game_running; do
    window_shown "$CAPTION" && fail "a game window appeared after the box was closed"
    sleep 0.02
  done
  expect_exit_code 0
}

# The window's close box ends the game with code 0.
case_close_box() {
  prepare_run_folder
  start_x
  start_game --windowed
  local window
  window=$(await_window "$CAPTION") || exit 1
  game_running || fail "the game ended by itself"
  "$x_helper" close "$window" || fail "cannot ask the window to close"
  expect_exit_code 0
}

# True when the running game has the OpenGL library loaded.
game_uses_opengl() { grep -q 'libGL' "/proc/$game_pid/maps"; }

# What the window shows is the game's back buffer, unstretched at (0, 0): the last screen the
# player saw matches the game's own screenshot of its last pass. GL says whether the picture is
# to reach the window through OpenGL (the player chose it) or without (the default).
screenshot_run() {
  local gl=$1 window
  prepare_run_folder empty_level
  start_x
  start_game --windowed --frames 120 --screenshot "$work/game.png"
  window=$(await_window "$CAPTION") || exit 1
  if [ "$gl" = with-gl ]; then
    game_uses_opengl || fail "the renderer the player chose is not OpenGL's"
  else
    ! game_uses_opengl || fail "the picture goes through OpenGL, which only slows the start"
  fi
  "$x_helper" watch "$window" "$work/screen.png" || fail "cannot watch the window"
  expect_exit_code 0
  [ -s "$work/game.png" ] || fail "the game wrote no screenshot"
  keep_pictures
  "$x_helper" compare "$work/screen.png" "$work/game.png" 0 0 ||
    fail "the window does not show the game's picture"
}

case_screenshot() { screenshot_run without-gl; }

# The player's own SDL_RENDER_DRIVER still chooses the renderer, with the same picture.
case_screenshot_opengl() {
  export SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1
  screenshot_run with-gl
}

# The keys held on the focused window reach the game under their scan codes (W 17, Up 200);
# while another window has the focus every key reads as up.
case_keyboard() {
  prepare_run_folder
  start_x
  # Played on without the focus: this case looks at the keys then, not at the pause.
  start_game --windowed --no-auto-pause --record "$work/keys.txt"
  local window
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  xdotool keydown w q  # Q: a key no action holds, kept as it is
  sleep 0.5  # some passes with the keys down
  "$x_helper" unfocus
  sleep 0.5  # some passes without the focus, the keys still held
  xdotool keyup w q
  "$x_helper" close "$window"
  expect_exit_code 0
  grep -Eq '^[0-9]+ W 16$' "$work/keys.txt" || fail "W and Q never seen: $(cat "$work/keys.txt")"
  grep -v '^#' "$work/keys.txt" | tail -n 1 | grep -Eq '^[0-9]+$' ||
    fail "keys still down without the focus"
}

# A run recorded in a real window, the player steering, firing and moving the pointer over it,
# verifies headless: the window's keys and events are in the replay, and nothing else counts.
case_replay_recorded() {
  prepare_run_folder
  start_x
  start_game --windowed --record "$work/run.replay"
  local window
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  xdotool keydown d space
  sleep 0.4
  xdotool mousemove --window "$window" 100 100 mousemove --window "$window" 300 200
  xdotool keyup space keydown s
  sleep 0.4
  xdotool keyup d s key e
  # The check line of pass 300 is flushed as it is written: the file shows it while the game runs.
  poll 30 grep -q '^# check 300 ' "$work/run.replay" || fail "no check line of pass 300"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  grep -q '^# display windowed$' "$work/run.replay" || fail "no window in the replay header"
  grep -Eq '^[0-9]+ D SPACE$' "$work/run.replay" || fail "D SPACE never recorded"
  grep -Eq '^[0-9]+ ESCAPE$' "$work/run.replay" || fail "Escape not recorded"
  # The sound output (SDL's dummy driver here) is the runtime's own: the device it adds, at a
  # pass that depends on its opener's thread, is no event of the rules.
  ! grep -Eq '^# event [0-9]+ (4352|4353)$' "$work/run.replay" ||
    fail "an audio device's event reached the rules: $(grep '^# event' "$work/run.replay")"
  local verified
  verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$work/run.replay" 2>&1) ||
    fail "verify: $verified"
  echo "$verified" | grep -Eq ' [0-9]+ passes verified$' || fail "verify said: $verified"
}

# Full screen on a display that has the 800 x 600 mode: an 800 x 600 display without the
# pointer; Escape ends it, with code 0.
case_fullscreen() {
  prepare_run_folder
  start_x 800x600
  start_game --fullscreen
  local window
  window=$(await_window "$CAPTION") || exit 1
  [ "$(window_info "$window" Width)" = 800 ] || fail "display width $(window_info "$window" Width)"
  [ "$(window_info "$window" Height)" = 600 ] || fail "display height $(window_info "$window" Height)"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
}

# A close request (the close box, or the window manager's close) ends the game with code 0 and
# the usual end (the state dump written) in every state of the display: a window, the full
# screen, the desktop full screen, and each after F11 (where the game keeps the display mode it
# was started with, and full screen reads no window events).
case_close_request() {
  prepare_run_folder
  start_x 800x600  # a display with the full screen's own mode
  local options toggle window
  while read -r options toggle; do
    rm -f "$work/state.json"
    start_game "$options" --dump-state "$work/state.json"
    window=$(await_window "$CAPTION") || exit 1
    sleep 0.5  # playing, or still loading: either way the request must be acted on
    if [ "$toggle" = F11 ]; then
      xdotool windowfocus --sync "$window" || fail "$options: cannot focus the display"
      tap F11
      sleep 0.5  # some passes in the new state
      game_running || fail "$options: F11 ended the game"
    fi
    "$x_helper" close "$window" || fail "$options $toggle: cannot ask the display to close"
    poll "$WAIT_S" game_ended || fail "$options $toggle: a close request did not end the game"
    expect_exit_code 0
    grep -q '^{"frame":[0-9]' "$work/state.json" || fail "$options $toggle: no state dump"
  done <<'END'
--windowed -
--windowed F11
--fullscreen -
--fullscreen F11
--desktop-fullscreen -
--desktop-fullscreen F11
END
  return 0
}

# The screen with the game held still: the game is stopped (SIGSTOP) while it plays, so that a
# slow grab of a large screen under load (the sanitizer build, other tests beside it) cannot lag
# the picture; then it is ended as a stop signal ends it, its screenshot written at the usual
# end. That screenshot is the pass after the one shown (a pass presents the last pass's picture
# before drawing its own), a frame apart, which compare allows.
grab_frozen_game() {
  sleep "${PLAY_S:-1.5}"  # past the loading, some passes played
  kill -STOP "$game_pid"
  sleep 0.2  # the X server draws what it was sent
  "$x_helper" grab "$work/screen.png" || fail "cannot grab the screen"
  kill -TERM "$game_pid"  # held until the game goes on
  kill -CONT "$game_pid"
  expect_exit_code 0
}

# The screen then lags the screenshot by a pass (two when the stop came before the pass
# presented), and about one pass in eleven the highlighted item of the bar turns to its next
# frame, which alone moves a tenth of the coloured pixels: such a run is run again, up to five
# times, while a real fault fails every run.
up_to_five_runs() {
  local attempt
  for attempt in 1 2 3 4 5; do
    "$@" && return 0
    echo "attempt $attempt: the screen does not match the last picture"
  done
  return 1
}

# --scale 2: a 1600 x 1152 window at (0, 0) in which every pixel of the game's picture is a
# 2 x 2 block. One run; true when the screen shows the picture so.
scale_run() {
  prepare_run_folder empty_level
  start_x 1920x1200
  start_game --windowed --scale 2 --no-auto-pause --screenshot "$work/game.png"
  local window
  window=$(await_window "$CAPTION") || exit 1
  [ "$(window_info "$window" Width)" = 1600 ] || fail "drawing area width $(window_info "$window" Width)"
  [ "$(window_info "$window" Height)" = 1152 ] || fail "drawing area height $(window_info "$window" Height)"
  [ "$(window_info "$window" 'Absolute upper-left X')" = 0 ] || fail "window not at x 0"
  grab_frozen_game
  keep_pictures scale2-
  kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  rm -rf "$work/run"
  "$x_helper" compare "$work/screen.png" "$work/game.png" 0 0 2
}

case_scale() {
  up_to_five_runs scale_run || fail "the window does not show the game's picture scaled 2x"
}

# --desktop-fullscreen keeps the screen's resolution and shows the 800 x 600 picture centred on
# black: with whole factors only at the largest that fits (1x on 1920 x 1080, 2x on 2560 x
# 1440), and by default filled where a whole factor would leave much of the screen black
# (1440 x 1080 on 1920 x 1080). The display is the whole screen, and the screen is exactly one
# of the run's last pictures (see present_run below), however far the grab lags the game on a
# busy machine.
case_desktop_fullscreen() {
  local screen left top scale options
  while read -r screen left top scale options; do
    # shellcheck disable=SC2086  # the options are words
    PRESENT_SCREEN_WHOLE=1 present_run empty_level "$screen" "$left" "$top" "$scale" \
      --desktop-fullscreen $options ||
      fail "the $screen screen $options does not show the picture at $scale, centred on black"
  done <<'END'
1920x1080 560 240 1 --scaling whole
2560x1440 480 120 2
1920x1080 240 0 1440x1080
1920x1080 240 0 1440x1080 --scaling fill
END
  return 0
}

# A window resized (as a window manager resizes or maximises it) shows its picture filled onto
# the new size, centred: 1200 x 900 takes the 800 x 576 picture at 1200 x 864, 18 rows down.
case_window_resized() {
  PRESENT_RESIZE="1200 900" present_run empty_level 1920x1080 0 18 1200x864 --windowed ||
    fail "the resized window does not show the picture filled"
  PRESENT_RESIZE="1600 1152" present_run empty_level 1920x1200 0 0 2 --windowed ||
    fail "the window resized to twice its size does not show the picture 2x"
}

# The window tests that need a window manager run a real one from Debian (openbox, as a player's
# desktop would), and wmctrl asks it for what its title bar's buttons do.
WINDOW_MANAGER=openbox
SKIPPED=77  # ctest's SKIP_RETURN_CODE for these cases

# start_window_manager: the window manager on the private X server, once it has taken the root.
start_window_manager() {
  "$WINDOW_MANAGER" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  poll "$WAIT_S" window_manager_running || fail "$WINDOW_MANAGER did not start: $(cat "$work/wm.log")"
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
stop_window_manager() {
  [ -n "$wm_pid" ] || return 0
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=
}

# maximise WINDOW add|remove: the window manager maximises the window, or gives it back its own
# size (as the title bar's button does); true once the window has taken it.
maximise() {
  wmctrl -i -r "$1" -b "$2,maximized_vert,maximized_horz" || return 1
  poll "$WAIT_S" maximised_is "$1" "$2"
}
maximised_is() {
  local state size
  state=$(xprop -id "$1" _NET_WM_STATE)
  size="$(window_info "$1" Width)x$(window_info "$1" Height)"
  if [ "$2" = add ]; then
    [[ $state == *_NET_WM_STATE_MAXIMIZED_HORZ* && $size != 800x576 ]]
  else
    [[ $state != *_NET_WM_STATE_MAXIMIZED_HORZ* && $size == 800x576 ]]
  fi
}

# drawing_area WINDOW: "X Y WIDTH HEIGHT" of the window's drawing area on the screen.
drawing_area() {
  echo "$(window_info "$1" 'Absolute upper-left X') $(window_info "$1" 'Absolute upper-left Y')" \
    "$(window_info "$1" Width) $(window_info "$1" Height)"
}

# placed WIDTH HEIGHT: "LEFT TOP SCALE" of the 800 x 576 picture on a drawing area of that size,
# as the scaling's default (auto) has it: the largest whole factor, centred, unless it leaves
# more than a quarter of the height unused; then filled, the tighter side whole and the other
# keeping the picture's shape (rounded down), centred, its SCALE WIDTHxHEIGHT.
placed() {
  awk -v w="$1" -v h="$2" 'BEGIN {
    k = int(w / 800); if (int(h / 576) < k) k = int(h / 576); if (k < 1) k = 1
    if ((h - 576 * k) * 4 <= h) { print int((w - 800 * k) / 2), int((h - 576 * k) / 2), k; exit }
    fw = w; fh = int(576 * w / 800)
    if (w * 576 > h * 800) { fh = h; fw = int(800 * h / 576) }
    print int((w - fw) / 2), int((h - fh) / 2), fw "x" fh
  }'
}

# Maximised by a real window manager, the window's picture fills its drawing area as the
# scaling says (filled on 1280 x 800, whose maximised window 1x would leave more than a quarter
# black; 2x whole on 1920 x 1200), centred on black, and given back its size the window shows
# the picture at 1x again. Each screen is exactly one of the run's last pictures.
case_window_maximised() {
  if ! command -v "$WINDOW_MANAGER" >/dev/null || ! command -v wmctrl >/dev/null; then
    echo "SKIP ($case_name): needs $WINDOW_MANAGER and wmctrl (scripts/install-deps test)"
    exit "$SKIPPED"
  fi
  local screen how
  while read -r screen how; do
    PRESENT_MAXIMISE=$how WITH_WINDOW_MANAGER=1 present_run empty_level "$screen" 0 0 placed \
      --windowed || fail "$how on $screen: the window does not show the picture as placed there"
  done <<'END'
1280x800 maximise
1280x800 restore
1920x1200 maximise
END
  return 0
}

# ---- what reaches the screen: only the changes are sent ------------------------------------

# The screen grabbed with the game stopped is exactly one of the last pictures of the run, made
# again headless from its recording (stopped in its wait, the screen lags the last pass by one;
# stopped elsewhere, by two). A pixel left behind by an earlier picture or overlay fails it.
# usage: shows_a_last_picture LEFT TOP SCALE [black-around]; a SCALE of WIDTHxHEIGHT is the
# picture filled onto that rectangle, its block middles compared.
shows_a_last_picture() {
  local passes pass check=same
  [[ $3 == *x* ]] && check=filled
  passes=$(sed -n 's/^# end \([0-9]*\) .*/\1/p' "$work/run.replay" | tail -n 1)
  [ -n "$passes" ] || fail "the recording has no end line"
  for pass in $((passes - 1)) $((passes - 2)) "$passes" $((passes - 3)); do
    [ "$pass" -gt 0 ] || continue
    rm -f "$work/pass.png"
    (cd "$work/run" && env -u DISPLAY "$game" --headless --replay "$work/run.replay" \
      --frames "$pass" --screenshot "$work/pass.png" >/dev/null 2>&1)
    [ -s "$work/pass.png" ] || fail "the recording made no picture of pass $pass"
    "$x_helper" "$check" "$work/screen.png" "$work/pass.png" "$@" >/dev/null && return 0
  done
  echo "the screen is none of passes $((passes - 3)) to $passes; against pass $((passes - 3)):"
  "$x_helper" "$check" "$work/screen.png" "$work/pass.png" "$@"
  return 1
}

# write_busy_script PASSES: the player on the real level weaves up and down, taps fire every
# other pass and drops a bomb now and then, for PASSES passes: shots, hits and blasts all over
# the picture.
write_busy_script() {
  awk -v passes="$1" 'BEGIN {
    for (pass = 1; pass <= passes; ++pass) {
      keys = (int(pass / 60) % 2 == 0) ? "D W" : "S"
      if (pass % 2 == 1) keys = keys " SPACE"
      if (pass % 45 == 0) keys = keys " E"
      print pass, keys
    }
  }' >"$work/busy.txt"
}

# One run on LEVEL (empty_level: stars only, a little changes each frame; busy_level: the real
# level played as above, changes everywhere) on a screen of SCREEN with the game's OPTIONS;
# true when the screen is exactly a picture of the run, at SCALE with its corner at (LEFT, TOP).
present_run() {
  local level=$1 screen=$2 left=$3 top=$4 scale=$5 around= input=()
  shift 5
  [ "$left" -gt 0 ] && around=black-around
  local play_s=${PRESENT_PLAY_S:-3}
  [ "$level" = busy_level ] && write_busy_script $(((play_s + BUSY_SPARE_S) * PASSES_PER_S)) &&
    input=(--input "$work/busy.txt")
  start_x "$screen"
  [ -z "${WITH_WINDOW_MANAGER:-}" ] || start_window_manager
  prepare_run_folder "$level"
  start_game --seed 7 --no-auto-pause --record "$work/run.replay" "${input[@]}" "$@"
  local window
  window=$(await_window "$CAPTION") || exit 1
  [ -z "${PRESENT_SCREEN_WHOLE:-}" ] || window_size_is "$window" "$screen" ||
    fail "$*: the display is not the whole $screen screen"
  if [ -n "${PRESENT_TOGGLE:-}" ]; then
    sleep 1  # past the loading: the key is read between passes
    xdotool windowfocus --sync "$window" || fail "$*: cannot focus the display"
    tap "$PRESENT_TOGGLE"
  fi
  local client=
  if [ -n "${PRESENT_MAXIMISE:-}" ]; then
    sleep 1  # past the loading, as the player would be
    maximise "$window" add || fail "$*: the window manager did not maximise the window"
    [ "$PRESENT_MAXIMISE" = restore ] &&
      { maximise "$window" remove || fail "$*: the window manager did not restore the window"; }
    client=$(drawing_area "$window")
    # shellcheck disable=SC2086  # width height
    [ "$scale" = placed ] && read -r left top scale < <(placed ${client#* * })
    around=
    [ "$left" -gt 0 ] && around=black-around
    echo "$PRESENT_MAXIMISE on $screen: drawing area $client, the picture at $left $top $scale"
  fi
  if [ -n "${PRESENT_RESIZE:-}" ]; then
    sleep 1  # past the loading: the first picture shown at the window's own size
    # shellcheck disable=SC2086  # width and height
    xdotool windowsize --sync "$window" $PRESENT_RESIZE || fail "$*: cannot resize the window"
    window_size_is "$window" "${PRESENT_RESIZE/ /x}" || fail "$*: the window kept its size"
  fi
  PLAY_S=$play_s grab_frozen_game
  # Under a window manager the window's drawing area alone, without its frame.
  # shellcheck disable=SC2086  # x y width height
  [ -z "$client" ] || "$x_helper" crop "$work/screen.png" $client "$work/screen.png" ||
    fail "$*: cannot cut the window's drawing area out of the screen"
  stop_window_manager
  kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  [ -n "${WINDOW_TEST_KEEP:-}" ] && mkdir -p "$WINDOW_TEST_KEEP" &&
    cp "$work/screen.png" "$WINDOW_TEST_KEEP/present-$level-$screen-x$scale${PRESENT_RESIZE:+-resized}.png"
  shows_a_last_picture "$left" "$top" "$scale" $around
  local shown=$?
  rm -rf "$work/run"
  return $shown
}

# present_cases LEVEL: in a window at scale 1 and 2, and in desktop full screen at 2x and filled.
present_cases() {
  local screen left top scale options
  while read -r screen left top scale options; do
    # shellcheck disable=SC2086  # the options are words
    present_run "$1" "$screen" "$left" "$top" "$scale" $options ||
      fail "$options on $screen: the screen is not the game's picture"
  done <<'END'
1024x768 0 0 1 --windowed
1920x1200 0 0 2 --windowed --scale 2
2560x1440 480 120 2 --desktop-fullscreen
1920x1080 240 0 1440x1080 --desktop-fullscreen
END
  return 0
}

case_present_stars() { present_cases empty_level; }
# PRESENT_BUSY_S (default 8) seconds of play before the screen is grabbed: a minute is
# PRESENT_BUSY_S=60, with WINDOW_TEST_KEEP to look at the screens.
case_present_busy() { PRESENT_PLAY_S=${PRESENT_BUSY_S:-8} present_cases busy_level; }

# --fullscreen on a display that cannot switch to 800 x 600 (none of its modes is) shows the
# picture as the desktop full screen does: the display is the whole screen, and the picture is
# whole on it, filled (1280 x 960 on 1280 x 1024, where 1x would leave 40% of the height black)
# or with whole factors only at the largest that fits, centred on black; also after F11 has
# made it a window.
case_fullscreen_without_mode() {
  local screen left top scale toggle options
  while read -r screen left top scale toggle options; do
    # shellcheck disable=SC2086  # the options are words
    PRESENT_SCREEN_WHOLE=1 PRESENT_TOGGLE=${toggle#-} present_run empty_level "$screen" "$left" \
      "$top" "$scale" --fullscreen $options ||
      fail "$toggle $options on $screen: the screen is not the whole picture at $scale, centred on black"
  done <<'END'
1280x1024 0 32 1280x960 -
1280x1024 0 32 1280x960 F11
1280x1024 240 212 1 - --scaling whole
1280x1024 240 212 1 F11 --scaling whole
1600x1200 0 0 2 -
END
  return 0
}

# The pause overlay comes and goes over a picture that changes only a little: once the game
# plays on, not one of its pixels is left on the screen.
case_present_overlay_gone() {
  prepare_run_folder empty_level
  start_x
  start_game --windowed --seed 7 --record "$work/run.replay"
  local window white
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  sleep 1
  "$x_helper" unfocus
  sleep 0.5  # paused, the overlay shown
  white=$("$x_helper" grab "$work/paused.png" && "$x_helper" white "$work/paused.png" 0 150 800 300)
  [ "$white" -gt 1000 ] || fail "no pause overlay on the screen ($white white pixels)"
  xdotool windowfocus --sync "$window" || fail "cannot focus the window again"
  tap p
  PLAY_S=1 grab_frozen_game
  shows_a_last_picture 0 0 1 || fail "the screen after the pause is not the game's picture"
}

# A display that opens but cannot show the picture (no renderer, or no texture to stream the
# picture through) is a display that cannot be opened: one line on stderr and exit code 1, in a
# window and in full screen alike. NO_PICTURE_SHIM takes the part away inside SDL.
case_no_picture() {
  [ -f "${NO_PICTURE_SHIM:-}" ] || fail "NO_PICTURE_SHIM names no library"
  prepare_run_folder
  start_x
  local part mode
  while read -r part mode; do
    # The sanitizers' runtime need not come first: the shim only stands in for two functions.
    (cd "$work/run" && exec env SDL_AUDIODRIVER=dummy NO_PICTURE="$part" \
      LD_PRELOAD="$NO_PICTURE_SHIM" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
      "$game" "$mode" >"$work/out" 2>"$work/err") &
    game_pid=$!
    expect_exit_code 1
    [ "$(wc -l <"$work/err")" = 1 ] || fail "no $part, $mode: expected one line on stderr"
    grep -q "no $part" "$work/err" || fail "no $part, $mode: the message does not say why"
    grep -qi 'picture' "$work/err" || fail "no $part, $mode: the message does not mention the picture"
  done <<'END'
renderer --windowed
renderer --fullscreen
renderer --desktop-fullscreen
texture --windowed
texture --fullscreen
END
  return 0
}

# Ctrl-C, kill and a closed terminal end even a full-screen game as Escape does: exit code 0
# and the state dump written at the usual end. The test waits for the end (the wait only
# guards against a hang); how long the end takes is measured by the window benchmark.
case_stop_signals() {
  prepare_run_folder
  start_x
  local signal window
  for signal in TERM INT HUP; do
    rm -f "$work/state.json"
    start_game --fullscreen --dump-state "$work/state.json"
    window=$(await_window "$CAPTION") || exit 1
    sleep 0.3  # playing, or still loading: either way the usual end follows
    kill -s "$signal" "$game_pid"
    poll "$WAIT_S" game_ended || fail "SIG$signal did not end the game"
    expect_exit_code 0
    grep -q '^{"frame":[0-9]' "$work/state.json" || fail "no state dump after SIG$signal"
    window_shown "$CAPTION" && fail "the display is still shown after SIG$signal"
  done
  return 0
}

# A stop signal while the display question waits ends the game at once with code 0: the box
# goes and no game window opens. Sent to the game alone (kill) and, as Ctrl-C is, to its whole
# process group.
case_stop_signals_at_question() {
  prepare_run_folder
  start_x
  local signal target deadline
  for signal in TERM INT HUP INT-GROUP; do
    rm -f "$work/state.json"
    # A group of its own, so that a signal to the group reaches the game and nothing else here.
    (cd "$work/run" && exec setsid env SDL_AUDIODRIVER=dummy "$game" --dump-state "$work/state.json" \
      >"$work/out" 2>"$work/err") &
    game_pid=$!
    await_window "$QUESTION_TITLE" >/dev/null || exit 1
    target=$game_pid
    [ "$signal" = INT-GROUP ] && target=-$game_pid
    kill -s "${signal%-GROUP}" -- "$target"
    deadline=$((SECONDS + WAIT_S))
    while game_running; do
      window_shown "$CAPTION" && fail "a game window opened after SIG$signal"
      [ "$SECONDS" -ge "$deadline" ] && fail "SIG$signal did not end the game"
      sleep 0.02
    done
    expect_exit_code 0
    grep -q '^{"frame":0' "$work/state.json" || fail "no state dump after SIG$signal"
    poll "$WAIT_S" question_gone || fail "the question is still shown after SIG$signal"
  done
  return 0
}

# ---- pause, play again, full-screen toggle ------------------------------------------------

# file_size FILE: its size in bytes, 0 while it does not exist.
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# passes_stand_still TRACE: nothing is added to the trace for a second (no pass runs).
passes_stand_still() {
  local before
  before=$(file_size "$1")
  sleep 1
  [ "$(file_size "$1")" = "$before" ]
}

passes_run() {
  local before
  before=$(file_size "$1")
  sleep 1
  [ "$(file_size "$1")" -gt "$before" ]
}

# tap KEY: the player presses KEY (or a chord, alt+Return) for a tenth of a second: the game
# reads the keyboard once a pass, so a press must outlast a pass to be seen.
tap() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

# keep_shot NAME: with WINDOW_TEST_KEEP set, the screen as the player sees it now is kept.
keep_shot() {
  [ -n "${WINDOW_TEST_KEEP:-}" ] || return 0
  mkdir -p "$WINDOW_TEST_KEEP"
  "$x_helper" grab "$WINDOW_TEST_KEEP/$1.png"
}

# Another window takes the focus: the game pauses by itself (the trace stops growing) and the
# screen shows the pause overlay (its white texts in the middle of the picture); coming back
# does not resume it, P does.
case_pause_on_focus_loss() {
  prepare_run_folder
  start_x
  start_game --windowed --seed 3 --trace "$work/trace.jsonl"
  local window white
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the game does not run"
  "$x_helper" unfocus
  sleep 0.3  # the next iteration sees the focus gone
  passes_stand_still "$work/trace.jsonl" || fail "passes ran after the focus was lost"
  "$x_helper" grab "$work/paused.png" || fail "cannot grab the screen"
  white=$("$x_helper" white "$work/paused.png" 0 150 800 300)
  [ "$white" -gt 1000 ] || fail "no pause overlay on the screen ($white white pixels)"
  keep_shot pause-overlay
  xdotool windowfocus --sync "$window" || fail "cannot focus the window again"
  passes_stand_still "$work/trace.jsonl" || fail "the focus coming back resumed the game"
  tap p
  passes_run "$work/trace.jsonl" || fail "P did not resume the game"
  white=$("$x_helper" grab "$work/playing.png" && "$x_helper" white "$work/playing.png" 0 150 800 300)
  [ "$white" -lt 1000 ] || fail "the overlay stayed after resuming ($white white pixels)"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
}

# A replay watched in a window answers the watcher's keys: P pauses it (the passes stand still)
# and resumes it, and the watch still ends in the state the recording ended in; Escape ends a
# watch early, with code 0.
case_replay_keys() {
  local passes=720 window lines
  prepare_run_folder
  printf '1 D SPACE\n90 W\n200 S SPACE\n400 D\n' >"$work/course.txt"
  (cd "$work/run" && env -u DISPLAY "$game" --headless --seed 9 --frames "$passes" \
    --input "$work/course.txt" --record "$work/run.replay" --dump-state "$work/recorded.json") ||
    fail "the recording could not be made"
  start_x
  start_game --replay "$work/run.replay" --trace "$work/trace.jsonl" --dump-state "$work/watched.json"
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the watch does not run"
  tap p
  sleep 0.3  # the pass in flight ends
  passes_stand_still "$work/trace.jsonl" || fail "P did not pause the watch"
  tap p
  passes_run "$work/trace.jsonl" || fail "P did not resume the watch"
  poll $((passes / PASSES_PER_S + WAIT_S)) game_ended || fail "the watch did not end"
  expect_exit_code 0
  cmp -s "$work/recorded.json" "$work/watched.json" ||
    fail "the paused watch ended in another state than the recording"

  rm -f "$work/trace.jsonl"
  start_game --replay "$work/run.replay" --trace "$work/trace.jsonl"
  window=$(await_window "$CAPTION") || exit 1
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the second watch does not run"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  lines=$(wc -l <"$work/trace.jsonl")
  [ "$lines" -lt "$passes" ] || fail "Escape did not end the watch early ($lines passes)"
}

# A recording made in full screen, and one of two runs (the second of no pass: play again from
# the pause, then Escape at once), watched on the real display: each watch ends in the state its
# recording ended in, the full-screen one in full screen as recorded.
case_replay_display_modes() {
  local passes=240 name
  prepare_run_folder
  printf '1 D SPACE\n90 W\n200 S SPACE\n' >"$work/course.txt"
  printf '1 D SPACE\n100 P\n101\n102 DOWN\n103\n104 ENTER\n105 ESCAPE\n' >"$work/two.txt"  # Play again: the menu's second row
  start_x
  start_game --fullscreen --seed 5 --frames "$passes" --input "$work/course.txt" \
    --record "$work/full.replay" --dump-state "$work/full.json"
  poll $((passes / PASSES_PER_S + WAIT_S)) game_ended || fail "the full-screen run did not end"
  expect_exit_code 0
  grep -q '^# display fullscreen$' "$work/full.replay" || fail "no full screen in the replay header"
  (cd "$work/run" && env -u DISPLAY "$game" --headless --seed 6 --input "$work/two.txt" \
    --record "$work/two.replay" --dump-state "$work/two.json") || fail "two runs not recorded"
  grep -q '^# run 2 seed ' "$work/two.replay" || fail "no second run in the recording"
  for name in full two; do
    start_game --replay "$work/$name.replay" --dump-state "$work/$name-watched.json"
    poll $((passes / PASSES_PER_S + WAIT_S)) game_ended || fail "the watch of $name.replay did not end"
    expect_exit_code 0
    cmp -s "$work/$name.json" "$work/$name-watched.json" ||
      fail "watching $name.replay ended in another state than the recording"
  done
}

# window_size_is WINDOW WxH
window_size_is() { [ "$(window_info "$1" Width)x$(window_info "$1" Height)" = "$2" ]; }

# Alt+Enter and F11 turn the window into the whole screen and back; the game plays on.
case_fullscreen_toggle() {
  prepare_run_folder
  start_x 1024x768
  start_game --windowed --seed 2 --trace "$work/trace.jsonl"
  local window keys
  window=$(await_window "$CAPTION") || exit 1
  for keys in alt+Return F11; do
    xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    tap "$keys"
    poll "$WAIT_S" window_size_is "$window" 1024x768 ||
      fail "$keys: the window is $(window_info "$window" Width)x$(window_info "$window" Height), not the screen"
    keep_shot "toggled-$keys"
    xdotool windowfocus --sync "$window" || fail "cannot focus the full screen"
    tap "$keys"
    poll "$WAIT_S" window_size_is "$window" 800x576 || fail "$keys: not back to the 800x576 window"
  done
  passes_run "$work/trace.jsonl" || fail "the game stopped"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
}

# ship_lost TRACE: a complete trace line without the ship's slot.
ship_lost() { grep -v '\[1024,' "$1" 2>/dev/null | grep -q ']}$'; }

# hint_shown: the screen's bottom lines hold the white text of the play-again hint.
hint_shown() {
  "$x_helper" grab "$work/hint.png" || return 1
  [ "$("$x_helper" white "$work/hint.png" 0 500 800 40)" -gt 100 ]
}

# On the small level that destroys the ship: a few seconds after it is lost the hint shows;
# Enter begins a new run in the same window (its seed in the recording), which verifies.
case_play_again() {
  prepare_run_folder empty_level
  cp "$(dirname "$0")/../replays/small_levels/destruction/data/mapa.px" "$work/run/data/mapa.px"
  start_x
  start_game --windowed --seed 5 --trace "$work/trace.jsonl" --record "$work/run.replay"
  local window verified
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll 30 ship_lost "$work/trace.jsonl" || fail "the ship was never lost"
  # The hint comes a few seconds (180 passes) after the ship is lost; slower under load.
  poll 20 hint_shown || fail "no play-again hint at the bottom"
  keep_shot play-again-hint
  xdotool windowfocus --sync "$window" && tap Return
  poll "$WAIT_S" grep -q '^# run 2 seed ' "$work/run.replay" || fail "Enter began no new run"
  window_shown "$CAPTION" || fail "the window went with the old run"
  sleep 0.5
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  [ "$(grep -c '^{"frame":1,' "$work/trace.jsonl")" = 2 ] || fail "the trace does not show two runs"
  verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$work/run.replay" 2>&1) ||
    fail "verify: $verified"
  echo "$verified" | grep -q '2 runs' || fail "verify said: $verified"
}

# verify_headless REPLAY: the recording verifies headless; what the verifier said in verified.
verify_headless() {
  verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$1" 2>&1) ||
    fail "verify: $verified"
  echo "$verified" | grep -Eq ' [0-9]+ passes verified$' || fail "verify said: $verified"
}

# A run in a window recorded and ended by the close box verifies headless, as one ended by
# Escape does: the pass that took the close request is no part of the run.
case_close_box_recorded() {
  prepare_run_folder
  start_x
  start_game --windowed --seed 4 --record "$work/run.replay"
  local window verified
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  xdotool keydown d
  poll 30 grep -q '^# check 300 ' "$work/run.replay" || fail "no check line of pass 300"
  xdotool keyup d
  "$x_helper" close "$window" || fail "cannot ask the window to close"
  expect_exit_code 0
  grep -q '^# end ' "$work/run.replay" || fail "no end line"
  verify_headless "$work/run.replay"
}

# On the small level that destroys the ship: once it is lost, R rewinds to ten seconds before
# (here the run's start) and the ship flies again under the player's keys; the recording holds
# the run lost and the run rewound, and verifies.
case_rewind() {
  prepare_run_folder empty_level
  cp "$(dirname "$0")/../replays/small_levels/destruction/data/mapa.px" "$work/run/data/mapa.px"
  start_x
  start_game --windowed --seed 5 --trace "$work/trace.jsonl" --record "$work/run.replay"
  local window verified
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll 30 ship_lost "$work/trace.jsonl" || fail "the ship was never lost"
  sleep 0.5
  keep_shot rewind-lost
  tap r
  poll "$WAIT_S" grep -q '^# taken over at pass 0 from run 1$' "$work/run.replay" ||
    fail "R did not rewind: $(grep '^# [rte]' "$work/run.replay")"
  : >"$work/trace.jsonl"  # the rewound run's passes from here
  xdotool keydown s
  sleep 1
  keep_shot rewind-flying
  xdotool keyup s
  grep -q '\[1024,' "$work/trace.jsonl" || fail "no ship after the rewind"
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  grep -q '^# run 2 seed 5$' "$work/run.replay" || fail "the rewound run is not in the recording"
  verify_headless "$work/run.replay"
  echo "$verified" | grep -q '2 runs' || fail "verify said: $verified"
}

# T while a replay is watched takes it over: the player's keys drive from the next pass; the
# recording holds the watched keys before, the player's after, and verifies.
case_take_over() {
  prepare_run_folder
  printf '1 D SPACE\n90 W\n200 S SPACE\n400 D\n' >"$work/course.txt"
  (cd "$work/run" && env -u DISPLAY "$game" --headless --seed 9 --frames 3000 \
    --input "$work/course.txt" --record "$work/watched.replay") || fail "no recording to watch"
  start_x
  start_game --replay "$work/watched.replay" --record "$work/run.replay" --trace "$work/trace.jsonl"
  local window verified pass
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll 30 grep -q '^# check 300 ' "$work/run.replay" || fail "the watch did not reach pass 300"
  tap t
  poll "$WAIT_S" grep -q "^# taken over at pass [0-9]* from $work/watched.replay\$" \
    "$work/run.replay" || fail "T did not take the watch over"
  xdotool keydown a
  sleep 0.5
  keep_shot taken-over
  xdotool keyup a
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  pass=$(sed -n 's/^# taken over at pass \([0-9]*\) .*/\1/p' "$work/run.replay")
  grep -Eq '^[0-9]+ A$' "$work/run.replay" || fail "the player's A never recorded"
  verify_headless "$work/run.replay"
  diff <(awk -v p="$pass" '$1 == "#" && $2 == "check" && $3 <= p' "$work/watched.replay") \
    <(awk -v p="$pass" '$1 == "#" && $2 == "check" && $3 <= p' "$work/run.replay") ||
    fail "the checks before pass $pass are not the watched run's"
}

# kept_files FOLDER: how many kept runs the folder holds.
kept_files() { find "$XDG_DATA_HOME/torvane/$1" -name '*.replay' 2>/dev/null | wc -l; }

# A run practised from a recording is kept among the last runs, marked taken over, and never as
# the level's best; a run played from the start is.
case_taken_over_never_best() {
  prepare_run_folder
  printf '1 D SPACE\n90 W\n200 S SPACE\n400 D\n' >"$work/course.txt"
  (cd "$work/run" && env -u DISPLAY "$game" --headless --seed 9 --frames 1500 \
    --input "$work/course.txt" --record "$work/watched.replay") || fail "no recording to practise"
  start_x
  start_game --windowed --practice "$work/watched.replay:12"
  local window
  window=$(await_window "$CAPTION") || exit 1
  sleep 1
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  [ "$(kept_files recent)" = 1 ] || fail "the practised run is not among the last runs"
  grep -q '^# kept .*taken-over 1' "$XDG_DATA_HOME"/torvane/recent/*.replay ||
    fail "the practised run is not marked taken over"
  [ "$(kept_files best)" = 0 ] || fail "a run taken over became the best"
  start_game --windowed --seed 9
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  xdotool keydown d
  sleep 2
  xdotool keyup d
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  [ "$(kept_files best)" = 1 ] || fail "the run played from its start is not the best"
  [ "$(kept_files recent)" = 2 ] || fail "the last runs are not both kept"
}

# second_run_lost TRACE: a complete line of the second run without the ship's slot.
second_run_lost() {
  awk '/^\{"frame":1,/ { runs++ } runs >= 2' "$1" 2>/dev/null | grep -v '\[1024,' | grep -q ']}$'
}

# second_run_begun TRACE: the first pass of a second run is in the trace.
second_run_begun() { [ "$(grep -c '^{"frame":1,' "$1" 2>/dev/null)" -ge 2 ]; }

# distance_shown: over the hint, the yellow line of how far the run went.
distance_shown() {
  "$x_helper" grab "$work/distance.png" || return 1
  [ "$("$x_helper" white "$work/distance.png" 0 470 800 30 FFD040)" -gt 100 ]
}

# The player's runs are kept: on the small level that destroys the ship, the first run lost
# shows how far it went, a new best; the second, played again, the best of the first with its
# date. Both runs' replays are kept in the test's data folder (never the tester's), the best
# among them, and each verifies.
case_kept_runs() {
  prepare_run_folder empty_level
  cp "$(dirname "$0")/../replays/small_levels/destruction/data/mapa.px" "$work/run/data/mapa.px"
  start_x
  start_game --windowed --seed 5 --trace "$work/trace.jsonl"
  local window kept file verified
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll 30 ship_lost "$work/trace.jsonl" || fail "the ship was never lost"
  poll 20 distance_shown || fail "no distance over the hint"
  keep_shot kept-runs-new-best
  xdotool windowfocus --sync "$window" && tap Return
  kept="$XDG_DATA_HOME/torvane"
  poll "$WAIT_S" ls "$kept/best/"*.replay >/dev/null 2>&1 || fail "the first run was not kept"
  poll 30 second_run_lost "$work/trace.jsonl" || fail "the second ship was never lost"
  poll 20 distance_shown || fail "no distance over the second hint"
  keep_shot kept-runs-best
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  [ "$(ls "$kept/recent/"*.replay | wc -l)" = 2 ] || fail "not both runs kept: $(ls -R "$kept")"
  [ "$(ls "$kept/best/"*.replay | wc -l)" = 1 ] || fail "no one best: $(ls -R "$kept")"
  for file in "$kept/recent/"*.replay "$kept/best/"*.replay; do
    verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$file" 2>&1) ||
      fail "verify $file: $verified"
  done
  [ ! -s "$work/err" ] || fail "the game said: $(cat "$work/err")"
  # The list names both, the newest first, in the hint's words; the best is watched to its end.
  (cd "$work/run" && env -u DISPLAY "$game" --recent-runs >"$work/list" 2>&1) ||
    fail "--recent-runs: $(cat "$work/list")"
  [ "$(grep -c ' · Column [0-9]* of 512 · 0:0[0-9]  /' "$work/list")" = 2 ] ||
    fail "--recent-runs said: $(cat "$work/list")"
  start_game --watch-best
  await_window "$CAPTION" >/dev/null || exit 1
  await_game_end
  [ "$exit_code" = 0 ] || fail "--watch-best ended with $exit_code: $(cat "$work/err")"
  [ "$(ls "$kept/recent/"*.replay | wc -l)" = 2 ] || fail "watching kept a run of its own"
}

# From the menu: Watch best run ends the run being played and shows the kept best in the same
# window; at its end play comes back, a new run. Recent runs lists the kept runs by date,
# distance and time. The watched run is kept as no run of the player's.
case_menu_watch() {
  prepare_run_folder empty_level
  local small replay kept window hash verified
  small="$(dirname "$0")/../replays/small_levels/destruction"
  cp "$small/data/mapa.px" "$work/run/data/mapa.px"
  replay="$small/destruction.replay"
  hash=$(sed -n 's/^# level //p' "$replay")
  kept="$XDG_DATA_HOME/torvane"
  mkdir -p "$kept/best" "$kept/recent"
  { cat "$replay"; echo "# kept distance 3 passes 200 date 1797033600 taken-over 0"; } \
    >"$kept/best/$hash.replay"
  cp "$kept/best/$hash.replay" "$kept/recent/1797033600-000001.replay"
  start_x
  start_game --windowed --seed 9 --trace "$work/trace.jsonl" --record "$work/run.replay"
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the game did not start"
  tap p
  sleep 0.3
  taps Down Down Down Down Down Down Return  # Recent runs
  sleep 0.5
  keep_shot menu-recent-runs
  taps Escape Up Return  # back, then Watch best run
  sleep 2
  keep_shot menu-watching-best
  # The best's 699 passes, about 12 s, then a new run of the player's.
  poll 40 second_run_begun "$work/trace.jsonl" || fail "play did not come back after the watch"
  # Watched again, the close box ends the game, not the watch alone; the recording of the
  # player's runs stays whole and verifies.
  sleep 0.5
  tap p
  sleep 0.3
  taps Down Down Down Down Down Return
  sleep 1
  game_running || fail "the game ended with the second watch"
  "$x_helper" close "$window" || fail "cannot ask the window to close"
  expect_exit_code 0
  [ "$(ls "$kept/recent/"*.replay | wc -l)" = 3 ] ||
    fail "not the two runs played beside the kept one: $(ls "$kept/recent")"
  [ ! -s "$work/err" ] || fail "the game said: $(cat "$work/err")"
  verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$work/run.replay" 2>&1) ||
    fail "verify: $verified"
}

# keep_pilot_as_best: the real level's long pilot run (20000 passes, past column 257) kept as
# the level's best; its file in best_file.
keep_pilot_as_best() {
  local pilot hash
  pilot="$(dirname "$0")/../replays/real_level/pilot_20000.replay"
  hash=$(sed -n 's/^# level //p' "$pilot")
  mkdir -p "$XDG_DATA_HOME/torvane/best"
  best_file="$XDG_DATA_HOME/torvane/best/$hash.replay"
  { cat "$pilot"; echo "# kept distance 300 passes 20000 date 1797033600 taken-over 0"; } \
    >"$best_file"
  cp "$best_file" "$work/best.replay"
}

# checks_up_to PASS FILE: the check lines of FILE up to PASS.
checks_up_to() { awk -v p="$1" '$1 == "#" && $2 == "check" && $3 <= p' "$2"; }

# From the menu: Practice lists the stretches the best reached; COLUMN 65 ends the run being
# played and takes the best over where it first reached that column, in the same window; the
# ship flies on from there under the player's keys. The recording holds both runs and verifies,
# with the best's checks up to the pass taken over; the practised run is kept, marked taken
# over, and the best stays the one it was.
case_menu_practice() {
  prepare_run_folder
  keep_pilot_as_best
  start_x
  start_game --windowed --seed 9 --trace "$work/trace.jsonl" --record "$work/run.replay"
  local window pass
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the game did not start"
  tap p
  sleep 0.3
  taps Up Up Return  # from Resume up past Quit to Practice
  sleep 0.5
  keep_shot menu-practice
  taps Down Return  # COLUMN 65
  poll "$WAIT_S" grep -q "^# taken over at pass [0-9]* from $best_file\$" "$work/run.replay" ||
    fail "Practice took nothing over: $(grep '^# [rte]' "$work/run.replay")"
  pass=$(sed -n 's/^# taken over at pass \([0-9]*\) .*/\1/p' "$work/run.replay")
  [ "$pass" -gt 3000 ] || fail "taken over at pass $pass, before the stretch"
  poll "$WAIT_S" grep -q "^{\"frame\":$((pass + 1))," "$work/trace.jsonl" ||
    fail "no pass played after $pass"
  xdotool keydown w
  sleep 0.5
  keep_shot menu-practice-flying
  xdotool keyup w
  grep -q '\[1024,' <(tail -n 5 "$work/trace.jsonl") || fail "no ship in the stretch practised"

  hold_key_until_end "$window" Escape
  expect_exit_code 0
  grep -Eq '^[0-9]+ W$' "$work/run.replay" || fail "the player's W never recorded"
  verify_headless "$work/run.replay"
  echo "$verified" | grep -q '2 runs' || fail "verify said: $verified"
  diff <(checks_up_to "$pass" "$work/best.replay") \
    <(awk '/^# run 2 /{ on = 1 } on' "$work/run.replay" | checks_up_to "$pass" /dev/stdin) ||
    fail "the checks before pass $pass are not the best's"
  [ "$(kept_files recent)" = 2 ] || fail "not both runs kept: $(ls "$XDG_DATA_HOME/torvane/recent")"
  [ "$(grep -l '^# kept .*taken-over 1' "$XDG_DATA_HOME"/torvane/recent/*.replay | wc -l)" = 1 ] ||
    fail "the practised run is not kept as taken over"
  cmp -s "$best_file" "$work/best.replay" || fail "the practised run became the best"
  [ ! -s "$work/err" ] || fail "the game said: $(cat "$work/err")"
}

# T while the best is watched from the menu takes it over: the recording's new run holds the
# best's keys up to the pass shown and the player's after, and verifies.
case_menu_watch_take_over() {
  prepare_run_folder
  keep_pilot_as_best
  start_x
  start_game --windowed --seed 9 --trace "$work/trace.jsonl" --record "$work/run.replay"
  local window pass
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  poll "$WAIT_S" passes_run "$work/trace.jsonl" || fail "the game did not start"
  tap p
  sleep 0.3
  taps Down Down Down Down Down Return  # Watch best run
  sleep 2
  tap t
  poll "$WAIT_S" grep -q "^# taken over at pass [0-9]* from $best_file\$" "$work/run.replay" ||
    fail "T did not take the watch over: $(grep '^# [rte]' "$work/run.replay")"
  pass=$(sed -n 's/^# taken over at pass \([0-9]*\) .*/\1/p' "$work/run.replay")
  [ "$pass" -gt 0 ] || fail "taken over at pass $pass"
  xdotool keydown w
  sleep 0.5
  keep_shot menu-watch-taken-over
  xdotool keyup w
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  grep -Eq '^[0-9]+ W$' "$work/run.replay" || fail "the player's W never recorded"
  verify_headless "$work/run.replay"
  echo "$verified" | grep -q '2 runs' || fail "verify said: $verified"
  diff <(checks_up_to "$pass" "$work/best.replay") \
    <(awk '/^# run 2 /{ on = 1 } on' "$work/run.replay" | checks_up_to "$pass" /dev/stdin) ||
    fail "the checks before pass $pass are not the best's"
  grep -q '^# kept .*taken-over 1' "$(ls -t "$XDG_DATA_HOME"/torvane/recent/*.replay | head -n 1)" ||
    fail "the run taken over is not kept as taken over"
  cmp -s "$best_file" "$work/best.replay" || fail "the run taken over became the best"
  [ ! -s "$work/err" ] || fail "the game said: $(cat "$work/err")"
}

# Without any display the game says so on one line of stderr and ends with code 1.
case_no_display() {
  prepare_run_folder
  (cd "$work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    SDL_AUDIODRIVER=dummy "$game" >"$work/out" 2>"$work/err") &
  game_pid=$!
  expect_exit_code 1
  [ "$(wc -l <"$work/err")" = 1 ] || fail "expected one line on stderr"
  grep -qi 'display' "$work/err" || fail "the message does not mention the display"
  [ -s "$work/out" ] && fail "unexpected output on stdout"
  return 0
}

# taps KEY...: each key pressed and let go in turn, with room for the paused menu's steps.
taps() {
  local key
  for key in "$@"; do
    tap "$key"
    sleep 0.1
  done
}

# The menu opened with P, fire bound to J through it (Controls, four rows down, Enter, J): the
# settings file keeps it; the game quit with Escape and started again fires with J, and its
# recording holds the rules' Space and verifies.
case_menu_binding() {
  prepare_run_folder
  start_x
  start_game --windowed --seed 3
  local window white
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  sleep 0.5
  taps p
  sleep 0.3
  white=$("$x_helper" grab "$work/menu.png" && "$x_helper" white "$work/menu.png" 0 0 800 600)
  [ "$white" -gt 1000 ] || fail "no menu on the screen ($white white pixels)"
  keep_shot menu-top
  taps Down Down Return Down Down Down Down Return
  sleep 0.3
  keep_shot menu-controls-press-a-key
  taps j
  sleep 0.3
  keep_shot menu-controls-bound
  grep -q '^key_fire = J$' "$XDG_CONFIG_HOME/torvane/settings.conf" ||
    fail "the binding was not kept: $(cat "$XDG_CONFIG_HOME/torvane/settings.conf" 2>&1)"
  taps Escape Down Down Return
  sleep 0.3
  keep_shot menu-display
  taps Escape Escape
  expect_exit_code 0
  start_game --windowed --seed 3 --record "$work/run.replay"
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window again"
  sleep 0.5
  xdotool keydown j Right  # fire with J, move with an arrow key
  sleep 0.5
  xdotool keyup j Right
  sleep 0.2
  hold_key_until_end "$window" Escape
  expect_exit_code 0
  grep -Eq '^[0-9]+ D SPACE$' "$work/run.replay" ||
    fail "J and Right did nothing: $(grep -v '^# end' "$work/run.replay")"
  grep -Eq '^[0-9]+ .*36' "$work/run.replay" && fail "the recording holds the player's J"
  local verified
  verified=$(cd "$work/run" && env -u DISPLAY "$game" --verify-replay "$work/run.replay" 2>&1) ||
    fail "verify: $verified"
}

# The mouse picks a row of the menu: at scale 2 (the window's coordinates twice the picture's)
# a click on Quit ends the game; no key is pressed after P.
case_menu_mouse() {
  prepare_run_folder
  start_x 1800x1400
  start_game --windowed --scale 2
  local window x y
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  sleep 0.5
  taps p
  sleep 0.3
  # Quit is the eighth row, after Watch best run and Recent runs (the game keeps the test's
  # runs): the rows begin at y = 96 in the picture, 26 pixels apart.
  x=$((400 * 2))
  y=$(((96 + 7 * 26 + 13) * 2))
  xdotool mousemove --window "$window" "$x" "$y"
  sleep 0.3
  keep_shot menu-mouse-over-quit
  game_running || fail "the game ended before the click"
  xdotool click 1
  expect_exit_code 0
}

# The pointer over a filled picture is read in the picture's own pixels: on 1920 x 1080 the
# picture is 1.8 times larger from x = 240, and the Quit row's middle (y = 239 in the picture,
# the sixth row: no kept runs offered without the player's files) is at y = 430 of the screen (at
# 1x from y = 240, that is the Sound row).
case_menu_mouse_filled() {
  prepare_run_folder
  start_x 1920x1080
  start_game --desktop-fullscreen --no-user-files
  local window
  window=$(await_window "$CAPTION") || exit 1
  xdotool windowfocus --sync "$window" || fail "cannot focus the display"
  sleep 0.5
  taps p
  sleep 0.3
  xdotool mousemove --window "$window" $((240 + 400 * 18 / 10)) $(((96 + 5 * 26 + 13) * 18 / 10))
  sleep 0.3
  keep_shot menu-mouse-over-quit-filled
  game_running || fail "the game ended before the click"
  xdotool click 1
  expect_exit_code 0
}

# A scale too large for the desktop is lowered to the largest that fits, with one line.
case_scale_clamped() {
  prepare_run_folder
  start_x 1280x800
  start_game --windowed --scale 2
  local window
  window=$(await_window "$CAPTION") || exit 1
  [ "$(window_info "$window" Width)" = 800 ] || fail "width $(window_info "$window" Width), expected 800"
  "$x_helper" close "$window"
  expect_exit_code 0
  [ "$(wc -l <"$work/err")" = 1 ] || fail "expected one line on stderr"
  grep -q 'does not fit the 1280 x 800 desktop: scale 1 is used' "$work/err" || fail "the line: $(cat "$work/err")"
}

# A settings file with bad lines: one line on stderr for each, naming the file and the line, and
# the game starts with the good lines' settings (the scale of 2 here); --no-user-files reads
# nothing of it.
case_settings_bad_lines() {
  prepare_run_folder
  start_x 1800x1400
  mkdir -p "$XDG_CONFIG_HOME/torvane"
  local conf="$XDG_CONFIG_HOME/torvane/settings.conf" window
  printf 'version = 1\nscale = 2\nvolume = 250\nkey_fire = JUMP\nmy_own = kept\n' >"$conf"
  start_game --windowed
  window=$(await_window "$CAPTION") || exit 1
  [ "$(window_info "$window" Width)" = 1600 ] || fail "the file's scale was not taken"
  "$x_helper" close "$window"
  expect_exit_code 0
  [ "$(wc -l <"$work/err")" = 3 ] || fail "expected three lines on stderr"
  grep -q "settings.conf:3: volume: '250' is not 0 to 100" "$work/err" || fail "no line for line 3"
  grep -q "settings.conf:4: key_fire: no key is called 'JUMP'" "$work/err" || fail "no line for line 4"
  grep -q "settings.conf:5: no setting is called 'my_own'" "$work/err" || fail "no line for line 5"
  start_game --windowed --no-user-files
  window=$(await_window "$CAPTION") || exit 1
  [ "$(window_info "$window" Width)" = 800 ] || fail "--no-user-files read the file's scale"
  "$x_helper" close "$window"
  expect_exit_code 0
  [ -s "$work/err" ] && fail "--no-user-files said: $(cat "$work/err")"
  grep -q '^my_own = kept$' "$conf" || fail "the file was changed"
}

"case_$case_name"
echo "PASS ($case_name)"
