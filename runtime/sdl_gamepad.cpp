// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The first game controller, read each pass as the keys it stands for.
#include "runtime/sdl_gamepad.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace runtime {

namespace {

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Reads the player's mappings beside SDL's own; a file that exists but cannot be read is
// said once, and the pads SDL knows still play.
void add_player_mappings() {
  const std::string path = gamepad_mapping_path();
  if (path.empty() || !file_exists(path)) return;
  if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0) {
    std::fprintf(stderr, "torvane: %s: cannot be read (%s)\n", path.c_str(), SDL_GetError());
  }
}

// The four directions the pad holds: its D-pad, or the left stick past its dead zone.
struct PadDirections {
  bool up, down, left, right;
};

PadDirections directions_of(const PadState& pad) {
  return {.up = pad.up || pad.stick_y < -STICK_DEAD_ZONE,
          .down = pad.down || pad.stick_y > STICK_DEAD_ZONE,
          .left = pad.left || pad.stick_x < -STICK_DEAD_ZONE,
          .right = pad.right || pad.stick_x > STICK_DEAD_ZONE};
}

}  // namespace

KeySet keys_from_pad(const PadState& pad) {
  KeySet keys;
  const PadDirections held = directions_of(pad);
  keys[SCAN_W] = held.up;
  keys[SCAN_S] = held.down;
  keys[SCAN_A] = held.left;
  keys[SCAN_D] = held.right;
  keys[SCAN_SPACE] = pad.south;
  keys[SCAN_E] = pad.east || pad.west;
  keys[SCAN_ESCAPE] = pad.back;
  keys[SCAN_PAD_START] = pad.start;
  return keys;
}

KeySet buttons_from_pad(const PadState& pad) {
  KeySet keys;
  const PadDirections held = directions_of(pad);
  keys[SCAN_PAD_UP] = held.up;
  keys[SCAN_PAD_DOWN] = held.down;
  keys[SCAN_PAD_LEFT] = held.left;
  keys[SCAN_PAD_RIGHT] = held.right;
  keys[SCAN_PAD_A] = pad.south;
  keys[SCAN_PAD_B] = pad.east;
  keys[SCAN_PAD_X] = pad.west;
  keys[SCAN_PAD_Y] = pad.north;
  keys[SCAN_PAD_LEFT_SHOULDER] = pad.left_shoulder;
  keys[SCAN_PAD_RIGHT_SHOULDER] = pad.right_shoulder;
  keys[SCAN_PAD_BACK] = pad.back;
  keys[SCAN_PAD_START] = pad.start;
  return keys;
}

std::string gamepad_mapping_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {  // a relative value is to be ignored
    return std::string(config) + "/torvane/" + GAMEPAD_MAPPING_FILE;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/torvane/" + GAMEPAD_MAPPING_FILE;
  }
  return {};
}

bool Gamepad::start() {
  if (started_) return true;
  // SDL_GAMECONTROLLERCONFIG is read by SDL itself as the subsystem starts.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  add_player_mappings();
  return true;
}

void Gamepad::stop() {
  if (pad_ != nullptr) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

KeySet Gamepad::keys(bool as_buttons) {
  if (!started_) return {};
  // The pads' events are never queued (the game reads no events of theirs), so SDL does not
  // update them by itself: this reads the devices and notices pads plugged in or pulled out.
  SDL_GameControllerUpdate();
  if (pad_ != nullptr && !SDL_GameControllerGetAttached(pad_)) {
    SDL_GameControllerClose(pad_);
    pad_ = nullptr;
  }
  if (pad_ == nullptr) open_first_pad();
  if (pad_ == nullptr) return {};
  return as_buttons ? buttons_from_pad(read_state()) : keys_from_pad(read_state());
}

void Gamepad::open_first_pad() {
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (!SDL_IsGameController(index)) continue;
    pad_ = SDL_GameControllerOpen(index);
    if (pad_ != nullptr) return;
  }
}

PadState Gamepad::read_state() const {
  const auto button = [this](SDL_GameControllerButton b) {
    return SDL_GameControllerGetButton(pad_, b) != 0;
  };
  PadState state;
  state.up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  state.down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  state.left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  state.right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  state.stick_x = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX);
  state.stick_y = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY);
  state.south = button(SDL_CONTROLLER_BUTTON_A);
  state.east = button(SDL_CONTROLLER_BUTTON_B);
  state.west = button(SDL_CONTROLLER_BUTTON_X);
  state.back = button(SDL_CONTROLLER_BUTTON_BACK);
  state.north = button(SDL_CONTROLLER_BUTTON_Y);
  state.left_shoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  state.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  state.start = button(SDL_CONTROLLER_BUTTON_START);
  return state;
}

}  // namespace runtime
