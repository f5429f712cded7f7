// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// The default controls, binding with its swaps and refusals, the player's keys turned into the
// rules' keys, and turbo fire.
#include "shell/bindings.h"

#include <algorithm>

namespace shell {

namespace {

using runtime::KeySet;

// Indexed by the action's own number, so the rows must stay in the order of Action. The third
// value is the code the rules are given whichever key the player has bound; the pair in braces and
// the last value are only the starting keys and pad button.
constexpr ActionInfo ACTIONS[ACTION_COUNT] = {
    {"up", "UP", runtime::SCAN_W, {runtime::SCAN_W, runtime::SCAN_UP}, runtime::SCAN_PAD_UP},
    {"down",
     "DOWN",
     runtime::SCAN_S,
     {runtime::SCAN_S, runtime::SCAN_DOWN},
     runtime::SCAN_PAD_DOWN},
    {"left",
     "LEFT",
     runtime::SCAN_A,
     {runtime::SCAN_A, runtime::SCAN_LEFT},
     runtime::SCAN_PAD_LEFT},
    {"right",
     "RIGHT",
     runtime::SCAN_D,
     {runtime::SCAN_D, runtime::SCAN_RIGHT},
     runtime::SCAN_PAD_RIGHT},
    {"fire", "FIRE", runtime::SCAN_SPACE, {runtime::SCAN_SPACE, NO_KEY}, runtime::SCAN_PAD_A},
    {"bomb", "BOMB", runtime::SCAN_E, {runtime::SCAN_E, NO_KEY}, runtime::SCAN_PAD_B},
    {"pause", "PAUSE", runtime::SCAN_P, {runtime::SCAN_P, NO_KEY}, NO_KEY},
    {"play_again",
     "PLAY AGAIN",
     runtime::SCAN_ENTER,
     {runtime::SCAN_ENTER, runtime::SCAN_KEYPAD_ENTER},
     NO_KEY},
    {"sound_down",
     "SOUND DOWN",
     runtime::SCAN_MINUS,
     {runtime::SCAN_MINUS, runtime::SCAN_KEYPAD_MINUS},
     NO_KEY},
    {"sound_up",
     "SOUND UP",
     runtime::SCAN_EQUALS,
     {runtime::SCAN_EQUALS, runtime::SCAN_KEYPAD_PLUS},
     NO_KEY},
    {"mute", "MUTE", runtime::SCAN_M, {runtime::SCAN_M, NO_KEY}, NO_KEY},
    {"full_screen", "FULL SCREEN", runtime::SCAN_F11, {runtime::SCAN_F11, NO_KEY}, NO_KEY},
};

bool is_pad(int code) { return code >= runtime::SCAN_PAD_FIRST; }

// An empty slot matches nothing, so two actions that both lack a second key or a pad button never
// clash.
bool holds(const Binding& b, int code) {
  return code != NO_KEY && (b.keys[0] == code || b.keys[1] == code || b.pad == code);
}

bool has_key(const Binding& b) { return b.keys[0] != NO_KEY || b.keys[1] != NO_KEY; }

}  // namespace

const ActionInfo& action_info(Action action) { return ACTIONS[static_cast<size_t>(action)]; }

Bindings::Bindings() {
  for (int i = 0; i < ACTION_COUNT; ++i) {
    bindings_[static_cast<size_t>(i)] = {ACTIONS[i].default_keys, ACTIONS[i].default_pad};
  }
}

bool Bindings::held_by_other(Action action, int code) const {
  for (int i = 0; i < ACTION_COUNT; ++i) {
    if (action_at(i) != action && holds(bindings_[static_cast<size_t>(i)], code)) return true;
  }
  return false;
}

// Slot must be 0 or 1, as the other slot is found as 1 - slot. A key already in use elsewhere is
// traded for the one it replaces, so no key ends up with two actions.
BindResult Bindings::bind_key(Action action, int slot, int code) {
  if (code == runtime::SCAN_ESCAPE) return BindResult::REFUSED_ESCAPE;
  if (is_pad(code)) return BindResult::REFUSED_NOT_PAD;
  Binding& mine = bindings_[static_cast<size_t>(action)];
  int& place = mine.keys[static_cast<size_t>(slot)];
  int& other_place = mine.keys[static_cast<size_t>(1 - slot)];
  if (other_place == code) {  // the action's other key: the two change places
    std::swap(place, other_place);
    return BindResult::BOUND;
  }
  for (Binding& other : bindings_) {
    if (&other == &mine) continue;
    for (int& key : other.keys) {
      if (key != code) continue;
      // The other action takes this slot's old key, which may be empty, and is put back if that
      // leaves it without a key. By default, E into fire's first slot gives bomb Space; E into
      // fire's empty second slot would strip bomb of its only key, so it is refused.
      Binding swapped = other;
      key = place;
      if (!has_key(other)) {
        other = swapped;
        return BindResult::REFUSED_LAST;
      }
      place = code;
      return BindResult::SWAPPED;
    }
  }
  const int old = place;
  place = code;
  if (!has_key(mine)) {  // cannot happen with a key given, but keep the rule in one place
    place = old;
    return BindResult::REFUSED_LAST;
  }
  return BindResult::BOUND;
}

// Unlike a key, a button may be taken without anything in return: giving pause the A button leaves
// fire with no pad button, since only keys are required.
BindResult Bindings::bind_pad(Action action, int button) {
  if (!is_pad(button) || button == runtime::SCAN_PAD_START || button == runtime::SCAN_PAD_BACK) {
    return button == runtime::SCAN_PAD_BACK || button == runtime::SCAN_ESCAPE
               ? BindResult::REFUSED_ESCAPE
               : BindResult::REFUSED_NOT_PAD;
  }
  Binding& mine = bindings_[static_cast<size_t>(action)];
  for (Binding& other : bindings_) {
    if (&other != &mine && other.pad == button) {
      other.pad = mine.pad;
      mine.pad = button;
      return BindResult::SWAPPED;
    }
  }
  mine.pad = button;
  return BindResult::BOUND;
}

// Checks everything before storing, so a refused binding changes nothing.
bool Bindings::set(Action action, const Binding& binding) {
  if (!has_key(binding)) return false;
  for (const int key : binding.keys) {
    if (key == runtime::SCAN_ESCAPE || is_pad(key) || held_by_other(action, key)) return false;
  }
  // Two empty slots were refused above, so this catches one key given twice.
  if (binding.keys[0] == binding.keys[1]) return false;
  if (binding.pad != NO_KEY) {
    if (!is_pad(binding.pad) || binding.pad == runtime::SCAN_PAD_START ||
        binding.pad == runtime::SCAN_PAD_BACK || held_by_other(action, binding.pad)) {
      return false;
    }
  }
  bindings_[static_cast<size_t>(action)] = binding;
  return true;
}

bool Bindings::set_all(const std::array<Binding, ACTION_COUNT>& bindings) {
  const Bindings kept = *this;
  // Emptied first so that each entry is checked against the new ones already placed, not the old:
  // a set that merely exchanges two actions' keys would otherwise be refused.
  bindings_ = {};
  for (int i = 0; i < ACTION_COUNT; ++i) {
    if (!set(action_at(i), bindings[static_cast<size_t>(i)])) {
      *this = kept;
      return false;
    }
  }
  return true;
}

// With fire on E and bomb on Space, holding E yields only Space, fire's rules key; E itself is
// claimed and so does not also reach the rules as bomb. Keys no action claims, Escape among them,
// pass unchanged.
KeySet Bindings::rules_keys(const KeySet& player) const {
  KeySet rules;
  KeySet claimed;  // keys some action holds or stands for: they never pass as they are
  for (int i = 0; i < ACTION_COUNT; ++i) {
    const Binding& b = bindings_[static_cast<size_t>(i)];
    claimed.set(static_cast<size_t>(ACTIONS[i].rules_key));
    bool held = false;
    for (const int key : {b.keys[0], b.keys[1], b.pad}) {
      if (key == NO_KEY) continue;
      claimed.set(static_cast<size_t>(key));
      held = held || player[static_cast<size_t>(key)];
    }
    if (held) rules.set(static_cast<size_t>(ACTIONS[i].rules_key));
  }
  // No pad button passes as itself, bound or not; Back and Start are added again below.
  for (int code = runtime::SCAN_PAD_FIRST; code < runtime::SCAN_CODES; ++code) {
    claimed.set(static_cast<size_t>(code));
  }
  rules |= player & ~claimed;
  if (player[runtime::SCAN_PAD_BACK]) rules.set(runtime::SCAN_ESCAPE);
  if (player[runtime::SCAN_PAD_START]) rules.set(runtime::SCAN_PAD_START);
  return rules;
}

bool TurboFire::step(bool space, const world::Game& game) {
  // A press fires in its own pass when the reload, counted down first, reaches zero then.
  const bool fires_now = game.fire_cooldown <= 1;
  // Never true in two calls running: with Space held and the cooldown at 1 or less, the results go
  // true, false, true, so each shot is a new press.
  const bool down = space && !last_down_ && fires_now;
  last_down_ = down;
  return down;
}

}  // namespace shell
