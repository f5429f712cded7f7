// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A game controller as the keyboard the game knows: the first pad plugged in (at start or
// later) holds W/A/S/D with its D-pad or left stick, Space with the south button, E with the
// east or west button and Escape with Back; Start holds SCAN_PAD_START, the play session's
// pause and play again. Mappings come from SDL's own list, from SDL_GAMECONTROLLERCONFIG and
// from the player's gamecontrollerdb.txt.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "runtime/runtime.h"

namespace runtime {

constexpr int STICK_DEAD_ZONE = 32767 / 4;  // a quarter of the stick's travel counts as rest
constexpr char GAMEPAD_MAPPING_FILE[] = "gamecontrollerdb.txt";

// What of a pad the game reads, button by button.
struct PadState {
  bool up = false, down = false, left = false, right = false;  // the D-pad
  int stick_x = 0;  // left stick, -32768 (left) .. 32767 (right)
  int stick_y = 0;  // -32768 (up) .. 32767 (down)
  bool south = false, east = false, west = false, back = false;
  bool north = false, left_shoulder = false, right_shoulder = false;  // only for the bindings
  bool start = false;  // the play session's pause and play again, never a key of the rules
};

// The keys a pad state holds, in the pad's fixed layout.
KeySet keys_from_pad(const PadState& pad);
// The pad's own buttons a pad state holds (SCAN_PAD_A...; the stick past its dead zone as the
// D-pad), for the player's bindings to turn into keys.
KeySet buttons_from_pad(const PadState& pad);

// Where the player's own mappings live: $XDG_CONFIG_HOME/torvane/gamecontrollerdb.txt, or
// ~/.config/torvane/gamecontrollerdb.txt; empty when neither variable is set.
std::string gamepad_mapping_path();

class Gamepad {
 public:
  Gamepad() = default;
  Gamepad(const Gamepad&) = delete;
  Gamepad& operator=(const Gamepad&) = delete;
  ~Gamepad() { stop(); }

  // Starts SDL's controller support and reads the player's mapping file when there is one.
  // False (and the game plays on with the keyboard) when controllers cannot be had.
  bool start();
  void stop();
  // The keys the pad holds now (its buttons when `as_buttons`). Opens the first pad plugged in
  // when none is open, and lets go of one that has been unplugged: its keys are released at once.
  KeySet keys(bool as_buttons = false);

 private:
  void open_first_pad();
  PadState read_state() const;

  bool started_ = false;
  SDL_GameController* pad_ = nullptr;
};

}  // namespace runtime
