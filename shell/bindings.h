// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The player's controls: each action bound to up to two keys and one pad button, turned into
// the keys the rules and the play session read (W A S D Space E, P Enter - + M F11) before a
// pass reads them, so that every recording holds what the rules saw whatever the binding.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/runtime.h"
#include "world/game.h"

namespace shell {

enum class Action : uint8_t {
  UP,
  DOWN,
  LEFT,
  RIGHT,
  FIRE,
  BOMB,
  PAUSE,
  PLAY_AGAIN,
  SOUND_DOWN,
  SOUND_UP,
  MUTE,
  FULL_SCREEN,
};
constexpr int ACTION_COUNT = 12;
constexpr int KEYS_PER_ACTION = 2;
constexpr int NO_KEY = 0;  // an empty place of a binding

struct ActionInfo {
  std::string_view name;   // in the settings file: key_NAME and pad_NAME
  std::string_view label;  // on the Controls menu
  int rules_key;           // what the rules or the session read while it is held
  std::array<int, KEYS_PER_ACTION> default_keys;
  int default_pad;
};

const ActionInfo& action_info(Action action);
constexpr Action action_at(int index) { return static_cast<Action>(index); }

struct Binding {
  std::array<int, KEYS_PER_ACTION> keys{};  // NO_KEY where empty
  int pad = NO_KEY;
  bool operator==(const Binding&) const = default;
};

// What became of a request to bind.
enum class BindResult {
  BOUND,            // the key was free (or already this action's)
  SWAPPED,          // another action had it and took this action's key in its place
  REFUSED_ESCAPE,   // Escape always quits and goes back: it is nobody's
  REFUSED_LAST,     // the other action would be left with no key at all
  REFUSED_NOT_PAD,  // a pad button asked for a key's place, or a key for the pad's
};

class Bindings {
 public:
  Bindings();  // the defaults
  const Binding& of(Action action) const { return bindings_[static_cast<size_t>(action)]; }
  // Puts `code` in place `slot` (0 or 1) of the action's keys; a key another action holds is
  // swapped with the one it replaces.
  BindResult bind_key(Action action, int slot, int code);
  // The action's pad button; one another action holds is swapped with this action's.
  BindResult bind_pad(Action action, int button);
  // Sets a whole binding as read from the settings file; false (and nothing changed) when it
  // would take a key or button another action holds, or Escape, or leave the action no key.
  bool set(Action action, const Binding& binding);
  void reset() { *this = Bindings(); }
  // Every action's binding at once (the settings file's): false, and nothing changed, unless
  // each action keeps a key, no key or button is held twice, and none is Escape's.
  bool set_all(const std::array<Binding, ACTION_COUNT>& bindings);
  const std::array<Binding, ACTION_COUNT>& all() const { return bindings_; }
  bool operator==(const Bindings&) const = default;

  // The keys the rules and the session read for the player's keys: each held action's key,
  // Escape (the pad's Back too) and the pad's Start as they are, and every key no action
  // holds and no action stands for as it is, so that keys the rules ignore are kept as well.
  runtime::KeySet rules_keys(const runtime::KeySet& player) const;

 private:
  bool held_by_other(Action action, int code) const;
  std::array<Binding, ACTION_COUNT> bindings_;
};

// Turbo fire: while the fire key is held, the rules see a press each time a press would fire a
// volley (the reload run out, the key up in the pass before), and the key up in between.
class TurboFire {
 public:
  // `space` held for the rules in the pass about to run, turned into turbo's presses; called
  // once per pass that runs.
  bool step(bool space, const world::Game& game);

 private:
  bool last_down_ = false;
};

}  // namespace shell
